#include "platform/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace kelp {

namespace {

constexpr std::string_view ShortNamePunctuation = "!#$%&'()-@^_`{}~";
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

// An alias is a few characters of the host name's stem, `~`, a hash of the whole host
// name in digits and letters, and the first characters of its last extension. A clash
// with another name of the same directory moves the later one (in byte order) on to the
// next hash value; when the short form has no room left near its hash, longer hashes
// with shorter stems follow.
struct AliasForm {
    std::size_t stemLength;
    std::size_t hashLength;
    std::uint64_t tries;  // values tried in this form before the next one
};
constexpr std::array<AliasForm, 3> AliasForms = {
    {{4, 3, 16}, {2, 5, 64}, {0, 7, ~std::uint64_t{0}}}};
constexpr std::string_view HashDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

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

    // The alias in `form`, `step` values on from the name's own hash.
    std::string alias(const AliasForm& form, std::uint64_t step) const {
        std::uint64_t values = 1;
        for (std::size_t i = 0; i < form.hashLength; ++i) values *= HashDigits.size();
        std::uint64_t value = (hash + step) % values;
        std::string name = stem.substr(0, form.stemLength) + "~" + std::string(form.hashLength, '0');
        for (std::size_t i = name.size(); value != 0; value /= HashDigits.size())
            name[--i] = HashDigits[value % HashDigits.size()];
        if (!extension.empty()) name += "." + extension;
        return name;
    }
};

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
    for (std::size_t i : needAlias) {
        const AliasSource source(sortedHostNames[i]);
        std::string candidate;
        for (const AliasForm& form : AliasForms) {
            for (std::uint64_t step = 0; step < form.tries && candidate.empty(); ++step) {
                candidate = source.alias(form, step);
                if (taken(candidate)) candidate.clear();
            }
            if (!candidate.empty()) break;
        }
        names[i] = std::move(candidate);
    }
    return names;
}

std::string ShortNameAlone(std::string_view hostName) {
    if (IsValidShortName(hostName)) return std::string(hostName);
    return AliasSource(hostName).alias(AliasForms[0], 0);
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
