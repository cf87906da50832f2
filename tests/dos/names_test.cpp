#include <gtest/gtest.h>

#include "platform/dos_names.h"

namespace kelp {
namespace {

TEST(WildcardPattern, MatchesByTheEightPlusThreeRule) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"README", "README.TXT", false}, {"README", "README", true},
        {"*.*", "README.TXT", true},     {"*.*", "A", true},
        {"*.*", "..", true},             {"*", "README.TXT", false},
        {"*", "README", true},           {"READ*.*", "README.TXT", true},
        {"READ*.*", "READ.ME", true},    {"READ*.*", "README", true},
        {"READ*.*", "REA.TXT", false},   {"A?C.B*", "ABC.BAT", true},
        {"A?C.B*", "AXC.B", true},       {"A?C.B*", "AC.B", false},
        {"AB?.TXT", "AB.TXT", true},     {"AB?.TXT", "ABCD.TXT", false},
        {"readme.txt", "README.TXT", true}, {"*.TXT", "notes.txt", true},
        {"???????????", "ANYNAME.EXT", false}, {"????????.???", "ANYNAME.EXT", true},
        {"*.", "MAKEFILE", true},        {"*.", "A.B", false},
        {"LONGERNAME.TXT", "LONGERNA.TXT", true},  // parts cut at 8 and 3
        {"?", "..", false},              {"X*", "XY~1.TXT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches)
            << c.pattern << " against " << c.name;
}

TEST(ShortName, ValidNamesKeepTheirSpelling) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Makefile", true},    {"notes.txt", true},   {"A", true},        {"ABCDEFGH.IJK", true},
        {"!#$%&'()", true},    {"-@^_`{}~.~", true},  {"ABCDEFGHI", false}, {"A.BCDE", false},
        {"A.B.C", false},      {".bashrc", false},    {"name.", false},   {"my file", false},
        {"a+b", false},        {"a,b", false},        {"a;b", false},     {"a=b", false},
        {"a[b]", false},       {"\"q\"", false},      {"caf\xc3\xa9", false}, {"tab\tx", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidShortName(c.name), c.valid) << c.name;
}

TEST(ShortName, AliasesAreNumberedInByteOrderOfHostNames) {
    struct Case {
        std::vector<std::string_view> hosts;  // in byte order
        std::vector<std::string> dos;
    };
    const Case cases[] = {
        {{"Makefile", "notes.txt"}, {"Makefile", "notes.txt"}},
        {{"my repository.tar.gz", "myrepository.txt", "myrepository2.txt"},
         {"MYREPO~1.GZ", "MYREPO~1.TXT", "MYREPO~2.TXT"}},
        // case twins: the first in byte order keeps its name
        {{"README", "Readme", "readme"}, {"README", "README~1", "README~2"}},
        // a real 8.3 name that looks like an alias is skipped
        {{"LONGNA~1.TXT", "longname1.txt", "longname2.txt"},
         {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT"}},
        // hidden names: the leading dot is no extension
        {{".bashrc", ".config.json", ".x"}, {"BASHRC~1", "CONFIG~1.JSO", "X~1"}},
        // nothing valid left in the stem
        {{"+++.txt", "\xe6\x97\xa5\xe6\x9c\xac"}, {"FILE~1.TXT", "FILE~1"}},
        // invalid characters dropped from stem and extension
        {{"a b+c[d].t x t"}, {"ABCD~1.TXT"}},
        {{"name."}, {"NAME~1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortNames(c.hosts), c.dos) << c.hosts.front();
}

TEST(ShortName, TenAliasesOfOneStemStillFitEightCharacters) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 12; ++i) hosts.push_back("document-" + std::string(1, char('a' + i)) + ".txt");
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const auto names = ShortNames(views);
    EXPECT_EQ(names[0], "DOCUME~1.TXT");
    EXPECT_EQ(names[8], "DOCUME~9.TXT");
    EXPECT_EQ(names[9], "DOCUM~10.TXT");
    EXPECT_EQ(names[11], "DOCUM~12.TXT");
}

TEST(ShortName, NoAliasHoldsABlankWildcardControlOrSeparator) {
    std::vector<std::string> hosts;
    for (int c = 1; c < 256; ++c)
        if (c != '/') hosts.push_back("x" + std::string(1, static_cast<char>(c)) + "y z?*.\\:e\x01");
    std::sort(hosts.begin(), hosts.end());
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    for (const auto& name : ShortNames(views)) {
        EXPECT_TRUE(IsValidShortName(name)) << name;
        EXPECT_EQ(name.find_first_of(" *?\\/:"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace kelp
