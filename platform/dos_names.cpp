#include "platform/dos_names.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace kelp {

namespace {

constexpr std::string_view ShortNamePunctuation = "!#$%&'()-@^_`{}~";
constexpr std::size_t AliasStemLength = 6;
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

// The upper-case form of a valid 8.3 name (at most 12 characters) with its position,
// ordered by name and then position, without allocating.
struct ShortKey {
    std::array<char, 12> text{};
    std::size_t index = 0;

    static ShortKey of(std::string_view name, std::size_t index) {
        ShortKey key;
        for (std::size_t i = 0; i < name.size() && i < key.text.size(); ++i)
            key.text[i] = upper(name[i]);
        key.index = index;
        return key;
    }
    bool sameName(const ShortKey& other) const { return text == other.text; }
    bool operator<(const ShortKey& other) const {
        return text != other.text ? text < other.text : index < other.index;
    }
};

// The alias of a host name with number `n`: the stem shortened so that STEM~N fits 8.
std::string alias(const std::string& stem, const std::string& extension, int n) {
    const std::string number = "~" + std::to_string(n);
    std::string name = stem.substr(0, NameLength - number.size()) + number;
    if (!extension.empty()) name += "." + extension;
    return name;
}

}  // namespace

bool IsShortNameChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && ShortNamePunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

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

std::vector<std::string> Aliases(const std::vector<std::string_view>& sortedHostNames) {
    const std::size_t count = sortedHostNames.size();
    std::vector<std::string> names(count);
    // Valid names by upper case, then byte order: the first of each case group keeps it.
    std::vector<ShortKey> valid;
    valid.reserve(count);
    std::vector<std::size_t> needAlias;
    for (std::size_t i = 0; i < count; ++i) {
        if (IsValidShortName(sortedHostNames[i]))
            valid.push_back(ShortKey::of(sortedHostNames[i], i));
        else
            needAlias.push_back(i);
    }
    std::sort(valid.begin(), valid.end());
    std::vector<ShortKey> kept;  // sorted
    kept.reserve(valid.size());
    for (const ShortKey& key : valid) {
        if (!kept.empty() && key.sameName(kept.back()))
            needAlias.push_back(key.index);
        else
            kept.push_back(key);
    }
    if (needAlias.empty()) return names;
    std::sort(needAlias.begin(), needAlias.end());
    std::unordered_set<std::string> aliases;
    auto taken = [&](const std::string& candidate) {
        const ShortKey key = ShortKey::of(candidate, 0);
        const auto it = std::lower_bound(kept.begin(), kept.end(), key);
        return (it != kept.end() && it->sameName(key)) || !aliases.insert(candidate).second;
    };
    std::unordered_map<std::string, int> nextNumber;  // per STEM.EXT
    for (std::size_t i : needAlias) {
        std::string_view host = sortedHostNames[i];
        // Leading dots (hidden names) are not an extension separator.
        host.remove_prefix(std::min(host.find_first_not_of('.'), host.size()));
        const std::size_t dot = host.rfind('.');
        std::string stem = validPrefix(host.substr(0, dot), AliasStemLength);
        if (stem.empty()) stem = "FILE";
        const std::string extension =
            dot == std::string_view::npos ? "" : validPrefix(host.substr(dot + 1), ExtensionLength);
        int& n = nextNumber.try_emplace(stem + "." + extension, 1).first->second;
        std::string candidate = alias(stem, extension, n);
        while (taken(candidate)) candidate = alias(stem, extension, ++n);
        ++n;
        names[i] = std::move(candidate);
    }
    return names;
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
    if (matchesAll_) return true;
    std::array<char, 11> name;
    fillFields(dosName, name);
    for (std::size_t i = 0; i < name.size(); ++i)
        if (fields_[i] != '?' && fields_[i] != name[i]) return false;
    return true;
}

}  // namespace kelp
