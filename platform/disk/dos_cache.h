#pragma once
// The one cache type of the disk layer: values by key up to a total weight (entries,
// names, directories), the oldest let go first. Whoever looks a value up checks that it
// is still current; the cache only keeps and bounds.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <unordered_map>
#include <utility>

namespace kelp {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class BoundedCache {
public:
    explicit BoundedCache(std::size_t limit) : limit_(limit) {}

    Value* find(const Key& key) {
        const auto it = slots_.find(key);
        return it == slots_.end() ? nullptr : &it->second.value;
    }

    // Keeps `value` under `key` in place of what was there, then lets the oldest go while
    // the weight is over the limit; the value just kept always stays.
    Value& put(const Key& key, Value value, std::size_t weight) {
        const auto [at, added] = slots_.try_emplace(key);
        if (added) {
            order_.push_back(key);
        } else {
            weight_ -= at->second.weight;
        }
        at->second = {std::move(value), weight};
        weight_ += weight;
        while (weight_ > limit_ && order_.size() > 1 && !(order_.front() == key)) {
            const auto oldest = slots_.find(order_.front());
            weight_ -= oldest->second.weight;
            slots_.erase(oldest);
            order_.pop_front();
        }
        return at->second.value;
    }

    void erase(const Key& key) {
        const auto it = slots_.find(key);
        if (it == slots_.end()) return;
        weight_ -= it->second.weight;
        slots_.erase(it);
        order_.erase(std::find(order_.begin(), order_.end(), key));
    }

    void clear() {
        slots_.clear();
        order_.clear();
        weight_ = 0;
    }

private:
    struct Slot {
        Value value{};
        std::size_t weight = 0;
    };
    std::unordered_map<Key, Slot, Hash> slots_;
    std::deque<Key> order_;  // oldest first
    std::size_t weight_ = 0;
    std::size_t limit_;
};

}  // namespace kelp
