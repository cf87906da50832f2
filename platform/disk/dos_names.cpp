#include "platform/disk/dos_names.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelp {

namespace {

constexpr std::string_view ShortNamePunctuation = "!#$%&'()-@^_`{}~";
// One look-up a character: every name of a directory is checked, character by character.
constexpr std::array<bool, 256> ShortNameChars = [] {
    std::array<bool, 256> chars{};
    for (int c = 0; c < 256; ++c)
        chars[static_cast<std::size_t>(c)] =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    for (char c : ShortNamePunctuation) chars[static_cast<unsigned char>(c)] = true;
    return chars;
}();
constexpr std::size_t NameLength = 8;
constexpr std::size_t ExtensionLength = 3;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool allShortNameChars(std::string_view text) {
    for (char c : text)
        if (!IsShortNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

// The first `limit` valid characters of `text`, upper-cased.
std::string validPrefix(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() == limit) break;
        if (IsShortNameChar(static_cast<unsigned char>(c))) out += upper(c);
    }
    return out;
}

// Fills `field` from one part of a pattern or name, padding with blanks.
void fillField(std::string_view part, char* field, std::size_t length) {
    std::size_t i = 0;
    for (; i < length && i < part.size(); ++i) {
        if (part[i] == '*') {
            std::memset(field + i, '?', length - i);
            return;
        }
        field[i] = upper(part[i]);
    }
    std::memset(field + i, ' ', length - i);
}

void fillFields(std::string_view name, std::array<char, 11>& fields) {
    std::size_t dot = name.find('.');
    if (name == "." || name == "..") dot = std::string_view::npos;
    fillField(name.substr(0, dot), fields.data(), NameLength);
    fillField(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1),
              fields.data() + NameLength, ExtensionLength);
}

// The upper-case form of an 8.3 name (at most 12 characters), with a position.
using NameText = std::array<char, 12>;
struct ShortKey {
    NameText text{};
    std::size_t index = 0;

    static ShortKey of(std::string_view name, std::size_t index) {
        ShortKey key;
        for (std::size_t i = 0; i < name.size() && i < key.text.size(); ++i)
            key.text[i] = upper(name[i]);
        key.index = index;
        return key;
    }
    bool sameName(const ShortKey& other) const { return text == other.text; }
    // By name, then position.
    bool operator<(const ShortKey& other) const {
        return text != other.text ? text < other.text : index < other.index;
    }
};

// Pairs in the order of their keys, equal keys by their seconds: put in place by the
// keys' bytes from the highest, the pairs of each byte moved into its run where the runs
// lie (no second array), and a run of a few sorted by comparison. A comparison sort of
// many pairs reads each some 17 times all over the array; this reads each a few times.
constexpr std::size_t SortedByComparison = 64;
void sortByKey(KeyedOrder::iterator first, KeyedOrder::iterator last, unsigned shift) {
    const auto digit = [&shift](const auto& pair) {
        return static_cast<std::size_t>(pair.first >> shift & 0xFF);
    };
    const auto size = static_cast<std::size_t>(last - first);
    if (size <= SortedByComparison) {
        std::sort(first, last);
        return;
    }
    std::array<std::size_t, 256> count;
    for (;;) {  // over the bytes that every pair has alike
        count.fill(0);
        for (auto pair = first; pair != last; ++pair) ++count[digit(*pair)];
        if (count[digit(*first)] < size) break;
        if (shift == 0) {
            std::sort(first, last);  // equal keys
            return;
        }
        shift -= 8;
    }
    std::array<KeyedOrder::iterator, 256> next, end;
    for (std::size_t b = 0, at = 0; b < 256; at += count[b++]) {
        next[b] = first + static_cast<std::ptrdiff_t>(at);
        end[b] = next[b] + static_cast<std::ptrdiff_t>(count[b]);
    }
    // The pair in hand goes on to the run of its byte, taking the one there, until one of
    // this run's byte comes back.
    for (std::size_t b = 0; b < 256; ++b)
        while (next[b] != end[b]) {
            auto held = *next[b];
            for (std::size_t d = digit(held); d != b; d = digit(held)) std::swap(held, *next[d]++);
            *next[b]++ = held;
        }
    for (std::size_t b = 0; b < 256; ++b) {
        const auto run = end[b] - static_cast<std::ptrdiff_t>(count[b]);
        if (count[b] < 2) continue;
        if (shift == 0)
            std::sort(run, end[b]);  // equal keys
        else
            sortByKey(run, end[b], shift - 8);
    }
}
void sortByKey(KeyedOrder& pairs) { sortByKey(pairs.begin(), pairs.end(), 56); }

std::uint64_t mixBits(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct NameTextHash {
    std::size_t operator()(const NameText& text) const {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, text.data(), 8);
        std::memcpy(&b, text.data() + 8, 4);
        return static_cast<std::size_t>(mixBits(a ^ mixBits(b)));
    }
};

// A set of names of one directory, open addressing in one array: a directory of many
// names that share a stem tries many values for each, and each try is one probe. The
// array grows with the names put in, which are few where the stems' bitmaps hold them.
class NameSet {
public:
    NameSet() : slots_(16), mask_(15) {}
    bool contains(const NameText& text) const {
        for (std::size_t at = NameTextHash()(text) & mask_;; at = (at + 1) & mask_) {
            if (slots_[at][0] == '\0') return false;
            if (slots_[at] == text) return true;
        }
    }
    // Adds `text`; false when it is there already.
    bool insert(const NameText& text) {
        for (std::size_t at = NameTextHash()(text) & mask_;; at = (at + 1) & mask_) {
            NameText& slot = slots_[at];
            if (slot[0] == '\0') {
                slot = text;
                if (++used_ * 2 > slots_.size()) grow();
                return true;
            }
            if (slot == text) return false;
        }
    }

private:
    void grow() {
        std::vector<NameText> old = std::move(slots_);
        slots_.assign(old.size() * 2, NameText{});
        mask_ = slots_.size() - 1;
        used_ = 0;
        for (const NameText& text : old)
            if (text[0] != '\0') insert(text);
    }
    std::vector<NameText> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

std::string textOf(const NameText& text) {
    return std::string(text.data(), std::find(text.begin(), text.end(), '\0'));
}

// An alias is a few characters of the host name's stem, `~`, a hash of the whole host
// name in digits and letters, and the first characters of its last extension. A clash
// with another name of the same directory moves the later one (in byte order; a case twin
// after every other name) on to the next hash value; when the short form has no room
// left near its hash, longer hashes with shorter stems follow.
struct AliasForm {
    std::size_t stemLength;
    std::size_t hashLength;
    std::uint64_t tries;   // values tried in this form before the next one
    std::uint64_t values;  // hash values of hashLength digits
};
constexpr std::string_view HashDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint64_t HashValues(std::size_t digits) {
    return digits == 0 ? 1 : HashDigits.size() * HashValues(digits - 1);
}
constexpr std::array<AliasForm, 3> AliasForms = {{{4, 3, 16, HashValues(3)},
                                                  {2, 5, 64, HashValues(5)},
                                                  {0, 7, ~std::uint64_t{0}, HashValues(7)}}};

// FNV-1a: the same host name gives the same alias on every host and in every run.
std::uint64_t nameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The parts of a host name an alias is made of.
struct AliasSource {
    std::string stem;  // valid characters, upper-cased, at most 4
    std::string extension;
    std::uint64_t hash;

    explicit AliasSource(std::string_view host) : hash(nameHash(host)) {
        // Leading dots (hidden names) are not an extension separator.
        host.remove_prefix(std::min(host.find_first_not_of('.'), host.size()));
        const std::size_t dot = host.rfind('.');
        stem = validPrefix(host.substr(0, dot), AliasForms[0].stemLength);
        if (stem.empty()) stem = "FILE";
        if (dot != std::string_view::npos)
            extension = validPrefix(host.substr(dot + 1), ExtensionLength);
    }

    // What the aliases of `form` share: the stem, cut to the form's, and the extension.
    NameText group(const AliasForm& form) const {
        NameText text{};
        const std::size_t stemLength = std::min(stem.size(), form.stemLength);
        std::copy_n(stem.begin(), stemLength, text.begin());
        text[stemLength] = '.';
        std::copy(extension.begin(), extension.end(),
                  text.begin() + static_cast<std::ptrdiff_t>(stemLength + 1));
        return text;
    }

    // The hash value of the alias in `form`, `step` values on from the name's own.
    std::uint64_t value(const AliasForm& form, std::uint64_t step) const {
        return (hash + step) % form.values;
    }
    // That alias.
    NameText alias(const AliasForm& form, std::uint64_t step) const {
        NameText text{};
        const std::size_t stemLength = std::min(stem.size(), form.stemLength);
        std::copy_n(stem.begin(), stemLength, text.begin());
        text[stemLength] = '~';
        std::uint64_t value = this->value(form, step);
        for (std::size_t i = stemLength + form.hashLength; i > stemLength;
             value /= HashDigits.size())
            text[i--] = HashDigits[value % HashDigits.size()];
        std::size_t at = stemLength + form.hashLength + 1;
        if (!extension.empty()) {
            text[at++] = '.';
            std::copy(extension.begin(), extension.end(),
                      text.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return text;
    }
};

}  // namespace

bool IsShortNameChar(unsigned char c) { return ShortNameChars[c]; }

bool IsValidShortName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    if (stem.empty() || stem.size() > NameLength || !allShortNameChars(stem)) return false;
    if (dot == std::string_view::npos) return true;
    const std::string_view extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= ExtensionLength &&
           allShortNameChars(extension);
}

bool HasWildcardOrControl(std::string_view name) {
    for (char c : name)
        if (c == '*' || c == '?' || static_cast<unsigned char>(c) < 32) return true;
    return false;
}

std::string UpperName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = upper(c);
    return out;
}

KeyedOrder KeyedByteOrder(std::size_t count,
                          const std::function<std::string_view(std::size_t)>& text) {
    std::size_t shared = 0;  // the length of the part every text begins with
    if (count > 0) {
        const std::string_view first = text(0);
        shared = first.size();
        for (std::size_t i = 1; i < count && shared > 0; ++i) {
            const std::string_view other = text(i).substr(0, shared);
            shared = static_cast<std::size_t>(
                std::mismatch(other.begin(), other.end(), first.begin()).first - other.begin());
        }
    }
    // The next 8 bytes, first byte highest, 0 past the end: keys that differ are in the
    // texts' order, equal ones are told apart by the texts. Each key is kept beside its
    // position, so that ordering them reads no other array.
    KeyedOrder keyed(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view rest = text(i).substr(shared);
        std::uint64_t key = 0;
        for (std::size_t b = 0; b < 8; ++b)
            key = key << 8 | (b < rest.size() ? static_cast<unsigned char>(rest[b]) : 0u);
        keyed[i] = {key, static_cast<std::uint32_t>(i)};
    }
    sortByKey(keyed);
    // Equal keys by their texts, then positions.
    for (auto run = keyed.begin(); run != keyed.end();) {
        const auto end = std::find_if(run + 1, keyed.end(),
                                      [&](const auto& pair) { return pair.first != run->first; });
        if (end - run > 1)
            std::sort(run, end, [&](const auto& a, const auto& b) {
                const std::string_view x = text(a.second), y = text(b.second);
                return x != y ? x < y : a.second < b.second;
            });
        run = end;
    }
    return keyed;
}

std::vector<std::uint32_t> ByteOrder(std::size_t count,
                                     const std::function<std::string_view(std::size_t)>& text) {
    const KeyedOrder keyed = KeyedByteOrder(count, text);
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = keyed[i].second;
    return order;
}

namespace {

// The alias each name of a directory takes (empty for a name that is its own DOS name),
// and whether that is another than its first.
struct Assigned {
    NameText alias{};
    bool moved = false;
};

// The names that the short form has no room for, in the second form, each given the first
// value of its own at first. Only names of one group whose first values lie within the
// form's tries of each other (around the end of the values too) can want a value that
// another holds: those are settled among themselves in the order they came, as one after
// another would be, and no other name is looked at again unless a kept name may hold
// its alias. A directory of many such names costs a sort, not a search of a set each.
class SecondForm {
public:
    // A name of that source: given its first alias (in `assigned`) until it is settled.
    void add(const AliasSource& source, std::uint32_t name, std::vector<Assigned>& assigned) {
        assigned[name] = {source.alias(Form, 0), true};
        const std::uint32_t group =
            groups_.try_emplace(source.group(Form), static_cast<std::uint32_t>(groups_.size()))
                .first->second;
        firsts_.emplace_back(std::uint64_t{group} << 32 | source.value(Form, 0),
                             static_cast<std::uint32_t>(names_.size()));
        names_.push_back(name);
    }

    // Moves on the names whose first alias another holds (a kept name among `taken`);
    // gives back those that the form has no room for, in the order they came.
    std::vector<std::uint32_t> settle(const std::vector<std::string_view>& hosts,
                                      std::vector<Assigned>& assigned, bool keptAliasLike,
                                      const NameSet& taken) {
        sortByKey(firsts_);
        std::vector<std::uint32_t> unplaced;  // places in names_
        std::vector<std::uint32_t> run;       // positions in firsts_, then places in names_
        // A run of names of distinct first values in which no kept name holds one leaves
        // each name its first value: another name can take a value of its window only
        // after it has moved on.
        const auto settleRun = [&] {
            bool moves = false;
            for (std::size_t j = 0; j < run.size() && !moves; ++j)
                moves = (j > 0 && firsts_[run[j]].first == firsts_[run[j - 1]].first) ||
                        (keptAliasLike &&
                         taken.contains(assigned[names_[firsts_[run[j]].second]].alias));
            if (!moves) return;
            for (std::uint32_t& k : run) k = firsts_[k].second;
            std::sort(run.begin(), run.end());
            std::vector<std::uint64_t> held;
            for (const std::uint32_t place : run) {
                const std::uint32_t i = names_[place];
                const AliasSource source(hosts[i]);
                bool found = false;
                for (std::uint64_t step = 0; step < Form.tries && !found; ++step) {
                    const std::uint64_t value = source.value(Form, step);
                    if (std::find(held.begin(), held.end(), value) != held.end()) continue;
                    const NameText candidate = source.alias(Form, step);
                    if (keptAliasLike && taken.contains(candidate)) continue;
                    held.push_back(value);
                    assigned[i] = {candidate, true};
                    found = true;
                }
                if (!found) unplaced.push_back(place);
            }
        };
        const auto group = [&](std::size_t k) { return firsts_[k].first >> 32; };
        const auto value = [&](std::size_t k) { return firsts_[k].first & 0xFFFFFFFFu; };
        std::vector<std::size_t> starts;  // of the runs of windows that overlap, in a group
        for (std::size_t first = 0, end = 0; first < firsts_.size(); first = end) {
            starts.assign(1, first);
            for (end = first + 1; end < firsts_.size() && group(end) == group(first); ++end)
                if (value(end) - value(end - 1) >= Form.tries) starts.push_back(end);
            starts.push_back(end);
            // The last run's windows reaching past the last value on to the first run's.
            const std::size_t runs = starts.size() - 1;
            const std::uint64_t reach = value(end - 1) + Form.tries - 1;
            const bool wraps =
                runs > 1 && reach >= Form.values && value(first) <= reach - Form.values;
            for (std::size_t r = wraps ? 1 : 0; r < runs; ++r) {
                run.clear();
                for (std::size_t k = starts[r]; k < starts[r + 1]; ++k)
                    run.push_back(static_cast<std::uint32_t>(k));
                if (wraps && r == runs - 1)
                    for (std::size_t k = starts[0]; k < starts[1]; ++k)
                        run.push_back(static_cast<std::uint32_t>(k));
                settleRun();
            }
        }
        std::sort(unplaced.begin(), unplaced.end());
        for (std::uint32_t& place : unplaced) place = names_[place];
        return unplaced;
    }

private:
    static constexpr const AliasForm& Form = AliasForms[1];
    static_assert(Form.values <= std::uint64_t{1} << 32);  // a value beside its group
    std::unordered_map<NameText, std::uint32_t, NameTextHash> groups_;
    KeyedOrder firsts_;  // each name's group and first value, beside its place in names_
    std::vector<std::uint32_t> names_;  // the names, in the order they came
};

std::vector<Assigned> assignAliases(const std::vector<std::string_view>& sortedHostNames) {
    const std::size_t count = sortedHostNames.size();
    std::vector<Assigned> names(count);
    // Valid names by upper case, then byte order: the first of each case group keeps it,
    // the others (case twins) need an alias as much as the names that are no 8.3 names.
    // Grown as names come, not reserved for all: a directory holds mostly one kind.
    std::vector<ShortKey> valid;
    std::vector<std::uint32_t> own;  // no 8.3 names: an alias of their own
    for (std::size_t i = 0; i < count; ++i) {
        if (IsValidShortName(sortedHostNames[i]))
            valid.push_back(ShortKey::of(sortedHostNames[i], i));
        else
            own.push_back(static_cast<std::uint32_t>(i));
    }
    std::sort(valid.begin(), valid.end());
    std::vector<std::uint32_t> twins;
    for (std::size_t k = 1; k < valid.size(); ++k)
        if (valid[k].sameName(valid[k - 1]))
            twins.push_back(static_cast<std::uint32_t>(valid[k].index));
    if (own.empty() && twins.empty()) return names;
    // Every alias holds a `~`: only a kept name with one can be taken for an alias.
    NameSet taken;
    bool keptAliasLike = false;
    for (const ShortKey& key : valid) {
        if (std::find(key.text.begin(), key.text.end(), '~') == key.text.end()) continue;
        taken.insert(key.text);
        keptAliasLike = true;
    }
    // The values of the short form taken, by stem and extension: in the set of names
    // while they are few, then in a bitmap, so that a directory of many names of one stem
    // tries its values without a miss of the cache for each; when all are taken, a name
    // of that stem tries none of them.
    struct ShortGroup {
        std::uint64_t count = 0;
        std::vector<std::uint16_t> values;  // while there is no bitmap
        std::vector<std::uint64_t> bits;
    };
    const AliasForm& shortForm = AliasForms[0];
    constexpr std::size_t BitmapFrom = 256;
    std::unordered_map<NameText, ShortGroup, NameTextHash> shortGroups;
    // Each name on to its next value that no name holds: first the names that are no 8.3
    // names, in byte order, then the case twins, so that a twin added never moves the
    // alias of another name. The aliases of one form never equal those of another (the
    // `~` of each stands where the other has a digit), so each form is settled for all
    // names before the next; a name the short form has no room for takes the first value
    // of the second form here, and is moved on from it below if another holds it.
    SecondForm second;
    std::sort(twins.begin(), twins.end());
    for (const std::vector<std::uint32_t>* group : {&own, &twins}) {
        for (const std::size_t i : *group) {
            const AliasSource source(sortedHostNames[i]);
            ShortGroup& g = shortGroups[source.group(shortForm)];
            bool found = false;
            for (std::uint64_t step = 0; step < shortForm.tries && g.count < shortForm.values;
                 ++step) {
                const std::uint64_t value = source.value(shortForm, step);
                const std::uint64_t bit = std::uint64_t{1} << (value % 64);
                if (!g.bits.empty() && (g.bits[value / 64] & bit) != 0) continue;
                const NameText candidate = source.alias(shortForm, step);
                if (!g.bits.empty()) {
                    if (keptAliasLike && taken.contains(candidate)) continue;
                    g.bits[value / 64] |= bit;
                } else {
                    if (!taken.insert(candidate)) continue;
                    g.values.push_back(static_cast<std::uint16_t>(value));
                    if (g.values.size() == BitmapFrom) {
                        g.bits.assign((shortForm.values + 63) / 64, 0);
                        for (std::uint16_t v : g.values)
                            g.bits[v / 64] |= std::uint64_t{1} << (v % 64);
                        g.values = {};
                    }
                }
                ++g.count;
                names[i] = {candidate, step != 0};
                found = true;
                break;
            }
            if (!found) second.add(source, static_cast<std::uint32_t>(i), names);
        }
    }
    // The last form has room for every name: each takes its next value no name holds.
    for (const std::uint32_t i : second.settle(sortedHostNames, names, keptAliasLike, taken)) {
        const AliasSource source(sortedHostNames[i]);
        for (std::uint64_t step = 0;; ++step) {
            const NameText candidate = source.alias(AliasForms[2], step);
            if (taken.insert(candidate)) {
                names[i] = {candidate, true};
                break;
            }
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> Aliases(const std::vector<std::string_view>& sortedHostNames) {
    const std::vector<Assigned> assigned = assignAliases(sortedHostNames);
    std::vector<std::string> names(assigned.size());
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = textOf(assigned[i].alias);
    return names;
}

std::string ShortNameAlone(std::string_view hostName) {
    if (IsValidShortName(hostName)) return std::string(hostName);
    return textOf(AliasSource(hostName).alias(AliasForms[0], 0));
}

std::vector<std::string> ShortNames(const std::vector<std::string_view>& sortedHostNames) {
    std::vector<std::string> names = Aliases(sortedHostNames);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].empty()) names[i] = sortedHostNames[i];
    return names;
}

NamePattern::NamePattern(std::string_view pattern) {
    fillFields(pattern, fields_);
    matchesAll_ = std::all_of(fields_.begin(), fields_.end(), [](char c) { return c == '?'; });
}

bool NamePattern::matches(std::string_view dosName) const {
    return matchesAll_ || fieldsMatch(dosName, 0);
}

bool NamePattern::aliasesMayMatch() const {
    return std::any_of(fields_.begin(), fields_.begin() + NameLength,
                       [](char c) { return c == '?' || c == '~'; });
}

bool NamePattern::mayMatchAlias(std::string_view firstAlias) const {
    return matchesAll_ || (aliasesMayMatch() && fieldsMatch(firstAlias, NameLength));
}

bool NamePattern::fieldsMatch(std::string_view name, std::size_t from) const {
    std::array<char, 11> fields;
    fillFields(name, fields);
    for (std::size_t i = from; i < fields.size(); ++i)
        if (fields_[i] != '?' && fields_[i] != fields[i]) return false;
    return true;
}

}  // namespace kelp

namespace kelp {

namespace {

// Case-insensitive order of names (ASCII), as unsigned bytes.
int compareUpper(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(upper(a[i]));
        const auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Moved names whose tries are followed back when a DOS name goes; past this many, the
// DOS names are all worked out again instead.
constexpr std::size_t MovedFollowed = 64;
// Removed slots kept until they are this many and more than the live ones.
constexpr std::size_t DeadKept = 1024;
// Changes left unmerged in the indexes until they are more than this many and than the
// square root of the names: each costs a search past them, each merge a pass over all.
constexpr std::size_t UnmergedKept = 64;

}  // namespace

NameTable::NameTable(const Listing& listing) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < listing.size(); ++i) characters += listing.name(i).size() + 1;
    text_.reserve(characters);
    std::vector<std::uint32_t>& byHost = byHost_.sorted;
    byHost = ByteOrder(listing.size(), [&](std::size_t i) { return listing.name(i); });
    slots_.reserve(listing.size());
    listed_.resize(listing.size());
    // The names are gathered in byte order from all over the listing: each is fetched a
    // few names ahead, so that the waits for memory overlap.
    constexpr std::size_t FetchAhead = 16;
    for (std::uint32_t k = 0; k < byHost.size(); ++k) {
        if (k + FetchAhead < byHost.size())
            __builtin_prefetch(listing.name(byHost[k + FetchAhead]).data());
        slots_.push_back(made(listing.name(byHost[k]), listing.type(byHost[k])));
        listed_[byHost[k]] = k;
        byHost[k] = k;
    }
    asMade_ = true;
}

NameTable::Slot NameTable::made(std::string_view name, unsigned char type) {
    Slot slot;
    slot.at = static_cast<std::uint32_t>(text_.size());
    slot.length = static_cast<std::uint32_t>(name.size());
    slot.type = type;
    text_.append(name);
    text_.push_back('\0');
    return slot;
}

bool NameTable::sameListing(const Listing& listing) const {
    if (!asMade_ || listing.size() != slots_.size()) return false;
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (slots_[listed_[i]].type != listing.type(i) ||
            nameOf(slots_[listed_[i]]) != listing.name(i))
            return false;
    return true;
}

void NameTable::indexUpper() {
    if (upperIndexed_) return;
    merge();
    const std::vector<std::uint32_t>& byHost = byHost_.sorted;
    // The names upper-cased once, in one block beside their own; equal ones in byte order,
    // as byHost_ has them.
    std::string upperText(text_);
    for (char& c : upperText) c = upper(c);
    const std::vector<std::uint32_t> order = ByteOrder(byHost.size(), [&](std::size_t k) {
        const Slot& slot = slots_[byHost[k]];
        return std::string_view(upperText).substr(slot.at, slot.length);
    });
    byUpper_.sorted.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) byUpper_.sorted[i] = byHost[order[i]];
    upperIndexed_ = true;
}

void NameTable::indexDos() {
    if (dosIndexed_) return;
    if (!aliasesCurrent_) makeAliases();
    merge();
    // Each DOS name worked out once, not at every comparison of the sort.
    std::vector<std::pair<Text, std::uint32_t>> keys;
    keys.reserve(byHost_.sorted.size());
    for (std::uint32_t id : byHost_.sorted) keys.emplace_back(dosKey(slots_[id]), id);
    std::sort(keys.begin(), keys.end());
    byDos_.sorted.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) byDos_.sorted[i] = keys[i].second;
    dosIndexed_ = true;
}

NameTable::Text NameTable::dosKey(const Slot& slot) const {
    return slot.alias[0] != '\0' ? slot.alias : ShortKey::of(nameOf(slot), 0).text;
}

std::string_view NameTable::dosNameOfSlot(const Slot& slot) const {
    if (slot.alias[0] == '\0') return nameOf(slot);
    return {slot.alias.data(),
            static_cast<std::size_t>(std::find(slot.alias.begin(), slot.alias.end(), '\0') -
                                     slot.alias.begin())};
}

template <typename Level, typename Visit>
void NameTable::forLevel(const Index& index, Level level, Visit visit) const {
    for (const std::vector<std::uint32_t>* ids : {&index.sorted, &index.added}) {
        auto it = std::partition_point(ids->begin(), ids->end(),
                                       [&](std::uint32_t id) { return level(id) < 0; });
        for (; it != ids->end() && level(*it) == 0; ++it)
            if (slots_[*it].live) visit(*it);
    }
}

std::size_t NameTable::slotOf(std::string_view hostName) const {
    std::size_t found = std::string_view::npos;
    forLevel(
        byHost_, [&](std::uint32_t id) { return nameOf(slots_[id]).compare(hostName); },
        [&](std::uint32_t id) { found = id; });
    return found;
}

std::vector<std::uint32_t> NameTable::caseGroup(std::string_view name) {
    indexUpper();
    std::vector<std::uint32_t> group;
    forLevel(
        byUpper_, [&](std::uint32_t id) { return compareUpper(nameOf(slots_[id]), name); },
        [&](std::uint32_t id) { group.push_back(id); });
    std::sort(group.begin(), group.end(), [&](std::uint32_t a, std::uint32_t b) {
        return nameOf(slots_[a]) < nameOf(slots_[b]);
    });
    return group;
}

std::size_t NameTable::holderOf(const Text& key) {
    indexDos();
    std::size_t found = std::string_view::npos;
    forLevel(
        byDos_,
        [&](std::uint32_t id) {
            const Text other = dosKey(slots_[id]);
            return other < key ? -1 : (other == key ? 0 : 1);
        },
        [&](std::uint32_t id) { found = id; });
    return found;
}

bool NameTable::before(const Index& index, std::uint32_t a, std::uint32_t b) const {
    if (&index == &byDos_) return dosKey(slots_[a]) < dosKey(slots_[b]);
    const std::string_view x = nameOf(slots_[a]), y = nameOf(slots_[b]);
    if (&index == &byUpper_)
        if (const int order = compareUpper(x, y); order != 0) return order < 0;
    return x < y;
}

void NameTable::insertAdded(Index& index, std::uint32_t id) {
    index.added.insert(
        std::upper_bound(index.added.begin(), index.added.end(), id,
                         [&](std::uint32_t a, std::uint32_t b) { return before(index, a, b); }),
        id);
}

void NameTable::mergeChanges() const {
    const auto dead = [&](std::uint32_t id) { return !slots_[id].live; };
    for (Index* index : {&byHost_, &byUpper_, &byDos_}) {
        std::vector<std::uint32_t>& sorted = index->sorted;
        const std::vector<std::uint32_t>& added = index->added;
        if (removedUnmerged_) {
            std::erase_if(sorted, dead);
            std::erase_if(index->added, dead);
        }
        // From the last added slot back, each found in the run and the part after it moved
        // up past it: a search for each and one move of the whole, not a comparison each.
        std::size_t end = sorted.size();
        std::size_t to = end + added.size();
        sorted.resize(to);
        for (std::size_t i = added.size(); i-- > 0;) {
            const auto first = sorted.begin();
            const std::size_t at = static_cast<std::size_t>(
                std::upper_bound(
                    first, first + static_cast<std::ptrdiff_t>(end), added[i],
                    [&](std::uint32_t a, std::uint32_t b) { return before(*index, a, b); }) -
                first);
            std::copy_backward(first + static_cast<std::ptrdiff_t>(at),
                               first + static_cast<std::ptrdiff_t>(end),
                               first + static_cast<std::ptrdiff_t>(to));
            to -= end - at;
            sorted[--to] = added[i];
            end = at;
        }
        index->added.clear();
    }
    unmerged_ = 0;
    removedUnmerged_ = false;
}

void NameTable::mergeWhenMany() {
    const auto root = static_cast<std::size_t>(std::sqrt(static_cast<double>(size())));
    if (unmerged_ > std::max(UnmergedKept, root)) merge();
}

std::size_t NameTable::position(std::string_view hostName) const {
    merge();
    const std::vector<std::uint32_t>& byHost = byHost_.sorted;
    const auto it = std::lower_bound(
        byHost.begin(), byHost.end(), hostName,
        [&](std::uint32_t id, std::string_view n) { return nameOf(slots_[id]) < n; });
    return it != byHost.end() && nameOf(slots_[*it]) == hostName
               ? static_cast<std::size_t>(it - byHost.begin())
               : std::string_view::npos;
}

std::optional<unsigned char> NameTable::typeOf(std::string_view hostName) const {
    const std::size_t id = slotOf(hostName);
    if (id == std::string_view::npos) return std::nullopt;
    return slots_[id].type;
}

std::string_view NameTable::dosName(std::size_t k) {
    if (!aliasesCurrent_) makeAliases();
    return dosNameOfSlot(slots_[inOrder(k)]);
}

std::optional<std::string_view> NameTable::dosNameOf(std::string_view hostName) {
    const std::size_t id = slotOf(hostName);
    if (id == std::string_view::npos) return std::nullopt;
    if (!aliasesCurrent_) makeAliases();
    return dosNameOfSlot(slots_[id]);
}

const char* NameTable::find(std::string_view typed) {
    if (const std::size_t id = slotOf(typed); id != std::string_view::npos)
        return nameOf(slots_[id]).data();
    const std::vector<std::uint32_t> group = caseGroup(typed);
    if (group.size() == 1) return nameOf(slots_[group.front()]).data();
    if (typed.size() > std::tuple_size_v<Text>) return nullptr;
    if (typed.find('~') == std::string_view::npos) {
        // Every alias holds a `~`: only a valid name, the first of those equal but for
        // case, has this DOS name.
        for (std::uint32_t id : group)
            if (IsValidShortName(nameOf(slots_[id]))) return nameOf(slots_[id]).data();
        return nullptr;
    }
    const std::size_t holder = holderOf(ShortKey::of(typed, 0).text);
    return holder == std::string_view::npos ? nullptr : nameOf(slots_[holder]).data();
}

void NameTable::makeAliases() {
    merge();
    const std::vector<std::uint32_t>& byHost = byHost_.sorted;
    std::vector<std::string_view> sorted;
    sorted.reserve(byHost.size());
    for (std::uint32_t id : byHost) sorted.push_back(nameOf(slots_[id]));
    const std::vector<Assigned> assigned = assignAliases(sorted);
    moved_.clear();
    for (std::size_t k = 0; k < byHost.size(); ++k) {
        Slot& slot = slots_[byHost[k]];
        slot.alias = assigned[k].alias;
        slot.moved = assigned[k].moved;
        if (slot.moved) moved_.push_back(byHost[k]);
    }
    aliasesCurrent_ = true;
    dosIndexed_ = false;
    byDos_ = {};
}

void NameTable::aliasesChanged() {
    aliasesCurrent_ = false;
    dosIndexed_ = false;
    byDos_ = {};
    moved_.clear();
}

// Gives the new slot `id` its DOS name as ShortNames would; false when that moves the
// DOS name of another.
bool NameTable::addAlias(std::uint32_t id) {
    Slot& slot = slots_[id];
    const std::string_view name = nameOf(slot);
    const bool valid = IsValidShortName(name);
    const auto insertDos = [&] {
        insertAdded(byDos_, id);
        if (slot.moved) moved_.push_back(id);
        return true;
    };
    bool twin = false;
    if (valid) {
        // The first valid name of those equal but for case keeps its spelling.
        const Slot* kept = nullptr;
        for (std::uint32_t other : caseGroup(name)) {
            if (other != id && IsValidShortName(nameOf(slots_[other]))) {
                kept = &slots_[other];
                break;
            }
        }
        if (!kept) return holderOf(dosKey(slot)) == std::string_view::npos && insertDos();
        if (name < nameOf(*kept)) return false;  // the kept one would become a twin
        twin = true;
    }
    // As ShortNames goes: past values held by names before this one (valid names, then
    // the others in byte order, then the twins); a value held by a later one moves it.
    const AliasSource source(name);
    for (const AliasForm& form : AliasForms) {
        for (std::uint64_t step = 0; step < form.tries; ++step) {
            const Text candidate = source.alias(form, step);
            const std::size_t holder = holderOf(candidate);
            if (holder == std::string_view::npos) {
                slot.alias = candidate;
                slot.moved = step != 0 || &form != &AliasForms[0];
                return insertDos();
            }
            const Slot& other = slots_[holder];
            const bool otherTwin = other.alias[0] != '\0' && IsValidShortName(nameOf(other));
            const bool earlier =
                other.alias[0] == '\0' || (otherTwin == twin ? nameOf(other) < name : !otherTwin);
            if (!earlier) return false;
        }
    }
    return false;
}

// Whether a moved name tried `key` before the alias it holds: when `key` goes, that name
// would take it.
bool NameTable::triedByMoved(const Text& key) const {
    if (moved_.size() > MovedFollowed) return true;
    for (std::uint32_t id : moved_) {
        const Slot& slot = slots_[id];
        const AliasSource source(nameOf(slot));
        for (const AliasForm& form : AliasForms) {
            std::uint64_t step = 0;
            for (; step < form.tries; ++step) {
                const Text candidate = source.alias(form, step);
                if (candidate == slot.alias) break;
                if (candidate == key) return true;
            }
            if (step < form.tries) break;
        }
    }
    return false;
}

void NameTable::add(std::string_view hostName, unsigned char type) {
    asMade_ = false;
    listed_ = {};
    if (const std::size_t id = slotOf(hostName); id != std::string_view::npos) {
        slots_[id].type = type;
        return;
    }
    // The DOS names indexed before the new name is in byHost_, with no DOS name yet.
    if (aliasesCurrent_) indexDos();
    const auto id = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(made(hostName, type));
    ++unmerged_;
    insertAdded(byHost_, id);
    if (upperIndexed_) insertAdded(byUpper_, id);
    if (aliasesCurrent_ && !addAlias(id)) aliasesChanged();
    mergeWhenMany();
}

void NameTable::remove(std::string_view hostName) {
    asMade_ = false;
    listed_ = {};
    const std::size_t id = slotOf(hostName);
    if (id == std::string_view::npos) return;
    Slot& slot = slots_[id];
    // Left in the indexes, which pass it by, until they are merged.
    slot.live = false;
    ++dead_;
    ++unmerged_;
    removedUnmerged_ = true;
    if (aliasesCurrent_) {
        const Text key = dosKey(slot);
        if (slot.moved) moved_.erase(std::find(moved_.begin(), moved_.end(), id));
        // A kept name with a twin hands its spelling on; a freed DOS name that a moved
        // name tried would be taken by it.
        bool others = triedByMoved(key);
        if (slot.alias[0] == '\0' && !others)
            for (std::uint32_t other : caseGroup(nameOf(slot)))
                others = others || IsValidShortName(nameOf(slots_[other]));
        if (others) aliasesChanged();
    }
    if (dead_ > DeadKept && dead_ > size())
        compact();
    else
        mergeWhenMany();
}

void NameTable::compact() {
    merge();
    std::vector<std::uint32_t> renumbered(slots_.size());
    std::vector<Slot> live;
    live.reserve(size());
    const std::string text = std::exchange(text_, std::string());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        if (!slot.live) continue;
        renumbered[i] = static_cast<std::uint32_t>(live.size());
        Slot& kept = live.emplace_back(slot);
        kept.at = made(std::string_view(text).substr(slot.at, slot.length), slot.type).at;
    }
    slots_ = std::move(live);
    for (auto* index : {&byHost_.sorted, &byUpper_.sorted, &byDos_.sorted, &moved_})
        for (std::uint32_t& id : *index) id = renumbered[id];
    dead_ = 0;
}

}  // namespace kelp
