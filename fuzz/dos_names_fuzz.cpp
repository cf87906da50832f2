// The host names of one directory (the input, split at NUL and '/', which no host name
// holds) get their DOS names, and the first piece is also a search pattern. Every DOS name
// is a valid 8.3 name, unique in its directory whatever the case; in a directory where no
// two names alone would have the same DOS name each keeps the one it has alone; the case
// twins of a name move no other name's DOS name; a table kept name by name has the DOS
// names of the whole directory; a name matches itself and *.*.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/disk/dos_names.h"

using kelp::fuzz::Require;

namespace {

// The DOS name of a host name by itself, and as the only name of its directory.
std::string Alone(std::string_view hostName) {
    const std::string alone = kelp::ShortNameAlone(hostName);
    Require(kelp::ShortNames({hostName})[0] == alone,
            "a name alone in its directory has its own DOS name");
    return alone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> names;
    std::string_view pattern;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end =
            std::min(input.find_first_of(std::string_view("\0/", 2), start), input.size());
        const std::string_view piece = input.substr(start, end - start);
        if (start == 0) pattern = piece;
        if (!piece.empty() && piece != "." && piece != "..") names.push_back(piece);
        start = end + 1;
    }
    if (names.size() > 64) names.resize(64);
    const std::vector<std::string_view> given = names;  // in the input's order
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    const std::vector<std::string> dosNames = kelp::ShortNames(names);
    Require(dosNames.size() == names.size(), "every host name has a DOS name");
    Require(kelp::ShortNames(names) == dosNames, "the same names give the same DOS names");
    // A case twin: a valid 8.3 name after another of the same upper case.
    std::vector<bool> twin(names.size());
    std::set<std::string> validSeen;
    std::vector<std::string_view> others;
    std::vector<std::string> othersDos;
    for (std::size_t i = 0; i < names.size(); ++i) {
        twin[i] =
            kelp::IsValidShortName(names[i]) && !validSeen.insert(kelp::UpperName(names[i])).second;
        if (twin[i]) continue;
        others.push_back(names[i]);
        othersDos.push_back(dosNames[i]);
    }
    Require(kelp::ShortNames(others) == othersDos, "case twins move no other name's DOS name");
    std::vector<std::string> alone;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!twin[i]) alone.push_back(kelp::UpperName(Alone(names[i])));
    const bool noClash = std::set<std::string>(alone.begin(), alone.end()).size() == alone.size();
    std::set<std::string> seen;
    const kelp::NamePattern all("*.*");
    const kelp::NamePattern searched(pattern);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& dosName = dosNames[i];
        Require(kelp::IsValidShortName(dosName), "a DOS name is a valid 8.3 name");
        Require(seen.insert(kelp::UpperName(dosName)).second, "DOS names of one directory differ");
        if (noClash && !twin[i])
            Require(kelp::UpperName(dosName) == kelp::UpperName(kelp::ShortNameAlone(names[i])),
                    "a host name keeps the DOS name it has alone");
        Require(kelp::NamePattern(dosName).matches(dosName), "a name matches itself");
        Require(all.matches(dosName), "every name matches *.*");
        searched.matches(dosName);
    }
    // Added in the input's order, with DOS names current all along; then removed.
    kelp::NameTable table;
    for (std::string_view name : given) {
        table.add(name, 0);
        table.dosName(0);
    }
    Require(table.size() == names.size(), "a table holds each name once");
    for (std::size_t i = 0; i < names.size(); ++i)
        Require(table.dosName(i) == dosNames[i], "a table kept name by name has the DOS names");
    std::set<std::string_view> left(names.begin(), names.end());
    for (std::size_t k = 0; k < given.size(); k += 2) {
        table.remove(given[k]);
        left.erase(given[k]);
    }
    const std::vector<std::string_view> rest(left.begin(), left.end());
    const std::vector<std::string> restDos = kelp::ShortNames(rest);
    for (std::size_t i = 0; i < rest.size(); ++i)
        Require(table.dosName(i) == restDos[i], "a table kept name by name has the DOS names");
    return 0;
}
