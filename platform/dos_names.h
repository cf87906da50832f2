#pragma once
// 8.3 names: which host names are valid as they stand, the stable aliases of the others,
// and the wildcard match of a search pattern against a name.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// A character a DOS name may hold: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsShortNameChar(unsigned char c);
// NAME or NAME.EXT with 1-8 and 1-3 such characters.
bool IsValidShortName(std::string_view name);
// A path component that can never name anything: a wildcard or a control character.
bool HasWildcardOrControl(std::string_view name);

// The DOS names of the host names of one directory, given in byte order: valid 8.3 names
// keep their spelling (the first of names that differ only in case), the others get an
// alias made from the host name alone (MYRE~K3Q.TXT: a few characters of the name, `~`,
// a hash of the whole name, the extension), so that no sibling added, removed or renamed
// moves it; only two names whose aliases clash are told apart, by byte order.
std::vector<std::string> ShortNames(const std::vector<std::string_view>& sortedHostNames);
// The DOS name of a host name where its directory cannot be listed: the name itself when
// it is a valid 8.3 name, else its alias.
std::string ShortNameAlone(std::string_view hostName);
// The same as ShortNames, with an empty string for each host name that is its own DOS name.
std::vector<std::string> Aliases(const std::vector<std::string_view>& sortedHostNames);

// A search pattern in its 8 + 3 form: `*` fills the rest of its part with `?`.
class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);
    // `?` matches any character and the padding; case does not count.
    bool matches(std::string_view dosName) const;
    // Whether any alias may match: every alias holds a `~` in its name part.
    bool aliasesMayMatch() const;
    // Whether some alias of a host name may match, knowing its first alias alone: every
    // alias of one name keeps that alias's extension.
    bool mayMatchAlias(std::string_view firstAlias) const;

private:
    // Whether the fields of `name` from position `from` on match the pattern's.
    bool fieldsMatch(std::string_view name, std::size_t from) const;
    std::array<char, 11> fields_{};
    bool matchesAll_ = false;  // every position is `?`
};

// ASCII upper case of a name.
std::string UpperName(std::string_view name);

}  // namespace kelp
