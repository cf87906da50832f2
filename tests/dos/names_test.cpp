#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>

#include "platform/disk/dos_names.h"

namespace kelp {
namespace {

TEST(WildcardPattern, MatchesByTheEightPlusThreeRule) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"README", "README.TXT", false},
        {"README", "README", true},
        {"*.*", "README.TXT", true},
        {"*.*", "A", true},
        {"*.*", "..", true},
        {"*", "README.TXT", false},
        {"*", "README", true},
        {"READ*.*", "README.TXT", true},
        {"READ*.*", "READ.ME", true},
        {"READ*.*", "README", true},
        {"READ*.*", "REA.TXT", false},
        {"A?C.B*", "ABC.BAT", true},
        {"A?C.B*", "AXC.B", true},
        {"A?C.B*", "AC.B", false},
        {"AB?.TXT", "AB.TXT", true},
        {"AB?.TXT", "ABCD.TXT", false},
        {"readme.txt", "README.TXT", true},
        {"*.TXT", "notes.txt", true},
        {"???????????", "ANYNAME.EXT", false},
        {"????????.???", "ANYNAME.EXT", true},
        {"*.", "MAKEFILE", true},
        {"*.", "A.B", false},
        {"LONGERNAME.TXT", "LONGERNA.TXT", true},  // parts cut at 8 and 3
        {"?", "..", false},
        {"X*", "XY~K3Q.TXT", false},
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
        {"Makefile", true},     {"notes.txt", true}, {"A", true},
        {"ABCDEFGH.IJK", true}, {"!#$%&'()", true},  {"-@^_`{}~.~", true},
        {"ABCDEFGHI", false},   {"A.BCDE", false},   {"A.B.C", false},
        {".bashrc", false},     {"name.", false},    {"my file", false},
        {"a+b", false},         {"a,b", false},      {"a;b", false},
        {"a=b", false},         {"a[b]", false},     {"\"q\"", false},
        {"caf\xc3\xa9", false}, {"tab\tx", false},   {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidShortName(c.name), c.valid) << c.name;
}

// Aliases are written into menu.lst and pick.bat: these must come out the same in every
// version, on every host.
TEST(ShortName, AliasesAreMadeFromTheHostNameAlone) {
    struct Case {
        std::vector<std::string_view> hosts;  // in byte order
        std::vector<std::string> dos;
    };
    const Case cases[] = {
        {{"Makefile", "notes.txt"}, {"Makefile", "notes.txt"}},
        {{"my repository.tar.gz", "myrepository.txt", "myrepository2.txt"},
         {"MYRE~4XN.GZ", "MYRE~KTT.TXT", "MYRE~D5L.TXT"}},
        // case twins: the first in byte order keeps its name
        {{"README", "Readme", "readme"}, {"README", "READ~XGN", "READ~3D3"}},
        // hidden names: the leading dot is no extension
        {{".bashrc", ".config.json", ".x"}, {"BASH~H6G", "CONF~JX1.JSO", "X~MX7"}},
        // nothing valid left in the stem
        {{"+++.txt", "\xe6\x97\xa5\xe6\x9c\xac"}, {"FILE~IWU.TXT", "FILE~0Y9"}},
        // invalid characters dropped from stem and extension
        {{"a b+c[d].t x t"}, {"ABCD~KIG.TXT"}},
        {{"name."}, {"NAME~248"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortNames(c.hosts), c.dos) << c.hosts.front();
        for (std::size_t i = 0; i < c.hosts.size(); ++i) {
            if (c.hosts[i] == "Readme" || c.hosts[i] == "readme")
                continue;  // twins need the listing
            EXPECT_EQ(ShortNameAlone(c.hosts[i]), c.dos[i]) << c.hosts[i];
        }
    }
}

TEST(ShortName, NoSiblingAddedRemovedOrRenamedMovesAnAlias) {
    const std::vector<std::string_view> alone = {"Menu Folder"};
    const std::string menu = ShortNames(alone)[0];
    EXPECT_EQ(menu, "MENU~8E6");
    const std::vector<std::vector<std::string_view>> directories = {
        {"Menu Fo Archive", "Menu Folder"},
        {"MENU~1", "Menu Folder", "Menu Folder 2"},
        {"A menu folder", "Menu Folder", "menu folder"},
        {"Menu Folder", "Menu Folder.old", "Menu Folders", "menu"},
    };
    for (const auto& hosts : directories) {
        const auto names = ShortNames(hosts);
        const auto at = std::find(hosts.begin(), hosts.end(), "Menu Folder") - hosts.begin();
        EXPECT_EQ(names[static_cast<std::size_t>(at)], menu) << hosts.front();
    }
}

TEST(ShortName, OnlyAClashOfAliasesIsToldApartByByteOrder) {
    // Two host names whose aliases are the same, and a real 8.3 name equal to it.
    EXPECT_EQ(ShortNameAlone("long name 378.txt"), "LONG~PAE.TXT");
    EXPECT_EQ(ShortNameAlone("long name 521.txt"), "LONG~PAE.TXT");
    EXPECT_EQ(ShortNames({"long name 378.txt", "long name 521.txt"}),
              (std::vector<std::string>{"LONG~PAE.TXT", "LONG~PAF.TXT"}));
    EXPECT_EQ(ShortNames({"LONG~PAE.TXT", "long name 378.txt", "long name 521.txt"}),
              (std::vector<std::string>{"LONG~PAE.TXT", "LONG~PAF.TXT", "LONG~PAG.TXT"}));
}

TEST(ShortName, ACaseTwinAddedTakesNoAliasFromAnotherName) {
    // The twin `e` of `E` would have the odd name's alias; the odd name keeps it.
    const std::string odd = std::string(78, '\xfc') + "e";
    EXPECT_EQ(ShortNames({"e", odd}), (std::vector<std::string>{"e", "E~JPC"}));
    EXPECT_EQ(ShortNames({"E", "e", odd}), (std::vector<std::string>{"E", "E~JPD", "E~JPC"}));
}

// A directory of more names of one stem than the short form has hash values, with
// `more` besides: the host names in byte order and their DOS names, all distinct.
struct ManyNames {
    std::vector<std::string> hosts;
    std::vector<std::string> names;
    std::string dosName(const char* host) const {
        const auto at = std::lower_bound(hosts.begin(), hosts.end(), host) - hosts.begin();
        return names[static_cast<std::size_t>(at)];
    }
};
ManyNames ManyImageNames(std::vector<std::string> more) {
    ManyNames many{std::move(more), {}};
    for (int i = 0; i < 60000; ++i)
        many.hosts.push_back("img_" + std::to_string(100000 + i) + ".jpeg");
    std::sort(many.hosts.begin(), many.hosts.end());
    many.names = ShortNames(std::vector<std::string_view>(many.hosts.begin(), many.hosts.end()));
    const std::set<std::string> distinct(many.names.begin(), many.names.end());
    EXPECT_EQ(distinct.size(), many.names.size());
    return many;
}

TEST(ShortName, ADirectoryOfManyNamesOfOneStemGetsDistinctAliases) {
    // Longer hashes take the names the short form has no room for. Two real 8.3 names of
    // an alias's form among them.
    const ManyNames many = ManyImageNames({"IMG_~3KU.JPE", "img_~3kv.jpe"});
    for (const auto& name : many.names) ASSERT_TRUE(IsValidShortName(name)) << name;
    // Stored paths rely on these: the same in every version.
    const std::pair<const char*, const char*> pinned[] = {
        {"IMG_~3KU.JPE", "IMG_~3KU.JPE"},    {"img_100000.jpeg", "IMG_~MGO.JPE"},
        {"img_100776.jpeg", "IMG_~KJC.JPE"}, {"img_129999.jpeg", "IMG_~Z12.JPE"},
        {"img_145999.jpeg", "IMG_~VGY.JPE"}, {"img_149999.jpeg", "IM~QJR4G.JPE"},
        {"img_159998.jpeg", "IM~NHSBC.JPE"}, {"img_159999.jpeg", "IM~6LNS5.JPE"},
        {"img_~3kv.jpe", "img_~3kv.jpe"},
    };
    for (const auto& [host, dos] : pinned) EXPECT_EQ(many.dosName(host), dos) << host;
}

TEST(ShortName, ALongerAliasThatAnotherNameHoldsMovesOn) {
    // Two names of one longer alias (the later moves on), one whose alias a real 8.3 name
    // holds, and one of the last hash value, held: it goes on to the first, which an
    // earlier name holds, and on again.
    const ManyNames many =
        ManyImageNames({"img_1940448.jpeg", "img_1988651.jpeg", "IM~QJR4G.JPE", "IM~ZZZZZ.JPE",
                        "img_1955745522.jpeg", "img_1963827080.jpeg"});
    const std::pair<const char*, const char*> pinned[] = {
        {"img_1940448.jpeg", "IM~L0U9Z.JPE"},    {"img_1988651.jpeg", "IM~L0UA0.JPE"},
        {"img_149999.jpeg", "IM~QJR4H.JPE"},     {"img_1955745522.jpeg", "IM~00000.JPE"},
        {"img_1963827080.jpeg", "IM~00001.JPE"},
    };
    for (const auto& [host, dos] : pinned) EXPECT_EQ(many.dosName(host), dos) << host;
}

TEST(ShortName, NoAliasHoldsABlankWildcardControlOrSeparator) {
    std::vector<std::string> hosts;
    for (int c = 1; c < 256; ++c)
        if (c != '/')
            hosts.push_back("x" + std::string(1, static_cast<char>(c)) + "y z?*.\\:e\x01");
    std::sort(hosts.begin(), hosts.end());
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    for (const auto& name : ShortNames(views)) {
        EXPECT_TRUE(IsValidShortName(name)) << name;
        EXPECT_EQ(name.find_first_of(" *?\\/:"), std::string::npos) << name;
    }
}

// A table kept name by name against the DOS names of the whole directory, over changes
// that make clashes, case twins and moved aliases common.
TEST(NameTable, KeptNameByNameItHasTheDosNamesOfTheWholeDirectory) {
    std::mt19937 random(26);
    const std::vector<std::string> pieces = {
        "m",    "M", "e",   "E~JPC", "long name ", "LONG~PAE.TXT",
        "\xfc", "a", "b c", ".txt",  ".TXT",       "~"};
    std::set<std::string> present;
    NameTable table;
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
            name += pieces[random() % pieces.size()];
        if (present.count(name) && (random() % 2 || present.size() > 60)) {
            table.remove(name);
            present.erase(name);
        } else {
            table.add(name, 0);
            present.insert(name);
        }
        const std::vector<std::string_view> hosts(present.begin(), present.end());
        const std::vector<std::string> expected = ShortNames(hosts);
        std::vector<std::string> upperHosts, upperDos;
        for (std::size_t k = 0; k < hosts.size(); ++k) {
            upperHosts.push_back(UpperName(hosts[k]));
            upperDos.push_back(UpperName(expected[k]));
        }
        // The lookup by its rules: exact, the one equal but for case, a DOS name.
        const auto lookup = [&](const std::string& typed) -> std::string {
            if (present.count(typed)) return typed;
            if (std::count(upperHosts.begin(), upperHosts.end(), typed) == 1)
                return std::string(hosts[static_cast<std::size_t>(
                    std::find(upperHosts.begin(), upperHosts.end(), typed) - upperHosts.begin())]);
            const auto dos = std::find(upperDos.begin(), upperDos.end(), typed);
            return dos == upperDos.end()
                       ? "(none)"
                       : std::string(hosts[static_cast<std::size_t>(dos - upperDos.begin())]);
        };
        ASSERT_EQ(table.size(), hosts.size());
        for (std::size_t k = 0; k < hosts.size(); ++k) {
            ASSERT_EQ(table.name(k), hosts[k]);
            ASSERT_EQ(table.dosName(k), expected[k]) << "round " << round << ": " << hosts[k];
            if (round % 3 != 0) continue;  // the other rounds change it with no index made
            for (const std::string& typed : {upperDos[k], upperHosts[k]}) {
                const char* found = table.find(typed);
                ASSERT_EQ(found ? found : "(none)", lookup(typed)) << typed;
            }
        }
    }
}

// A table changed by long runs of additions and removals, looked up by name between them
// and put in byte order only at the end of a run, against one made afresh of the names it
// holds: names of one stem, valid names with case twins, valid names that are another's
// alias, and the pieces that make clashes and moved aliases.
TEST(NameTable, ChangedByRunsItIsTheTableMadeAfreshOfItsNames) {
    std::mt19937 random(2026);
    const auto number = [&](unsigned below) { return std::to_string(random() % below); };
    const auto someCase = [&](std::string name) {
        for (char& c : name)
            if (random() % 2) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    const std::vector<std::string> pieces = {"m", "M", "E~JPC", "long name ", ".txt", "~"};
    const auto someName = [&]() -> std::string {
        switch (random() % 5) {
            case 0: return "a long name " + number(300) + ".txt";
            case 1: return someCase("F" + number(60) + ".TXT");
            case 2: return someCase(ShortNameAlone("a long name " + number(300) + ".txt"));
            case 3: return pieces[random() % pieces.size()] + pieces[random() % pieces.size()];
            default: return "x" + number(40);
        }
    };
    std::map<std::string, unsigned char> present;
    for (int i = 0; i < 300; ++i) present[someName()] = 0;
    const auto listed = [&] {
        Listing listing;
        for (const auto& [name, type] : present) listing.add(name, type);
        return listing;
    };
    const Listing first = listed();
    NameTable table(first);
    const auto afresh = [&] { return NameTable(listed()); };
    const auto found = [](NameTable& names, const std::string& typed) {
        const char* name = names.find(typed);
        return std::string(name ? name : "(none)");
    };
    for (int run = 0; run < 40; ++run) {
        for (int change = static_cast<int>(random() % 300); change > 0; --change) {
            const std::string name = someName();
            if (present.count(name) && random() % 2) {
                table.remove(name);
                present.erase(name);
            } else {
                const auto type = static_cast<unsigned char>(random() % 4);
                table.add(name, type);
                present[name] = type;
            }
            if (random() % 4) continue;
            // Lookups that leave the names out of byte order.
            NameTable fresh = afresh();
            const std::string typed = someName();
            for (const std::string& t : {typed, UpperName(typed), ShortNameAlone(typed)})
                ASSERT_EQ(found(table, t), found(fresh, t)) << "run " << run << ": " << t;
            ASSERT_EQ(table.typeOf(typed), fresh.typeOf(typed)) << typed;
            ASSERT_EQ(table.dosNameOf(typed), fresh.dosNameOf(typed)) << typed;
        }
        NameTable fresh = afresh();
        ASSERT_EQ(table.size(), fresh.size());
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            const std::string name(fresh.name(k)), dosName(fresh.dosName(k));
            ASSERT_EQ(table.name(k), name) << "run " << run;
            ASSERT_EQ(table.type(k), fresh.type(k)) << name;
            ASSERT_EQ(table.dosName(k), dosName) << "run " << run << ": " << name;
            ASSERT_EQ(table.position(name), k);
            for (const std::string& t : {UpperName(name), someCase(dosName)})
                ASSERT_EQ(found(table, t), found(fresh, t)) << "run " << run << ": " << t;
        }
    }
    EXPECT_FALSE(table.sameListing(first));
}

TEST(NameTable, FindsByExactSpellingByCaseAloneAndByDosName) {
    Listing listing;
    for (const char* name : {"Readme.txt", "README.TXT", "notes.TXT", "my long name.txt"})
        listing.add(name, 0);
    NameTable table(listing);
    const auto found = [&](const char* typed) {
        const char* name = table.find(typed);
        return std::string(name ? name : "(none)");
    };
    EXPECT_EQ(found("Readme.txt"), "Readme.txt");
    EXPECT_EQ(found("NOTES.txt"), "notes.TXT");
    EXPECT_EQ(found("readme.TXT"), "README.TXT");  // two equal but for case: the kept one
    EXPECT_EQ(found(ShortNameAlone("my long name.txt").c_str()), "my long name.txt");
    EXPECT_EQ(found("missing.txt"), "(none)");
}

// The order by packed keys against the plain order of the texts, where the keys alone
// cannot tell: a long part shared by all, a text that is that part alone, texts equal in
// their first bytes after it, bytes 0 and above 127, and equal texts (by position); and
// texts enough to be ordered by the keys' digits, not compared, of all these kinds.
TEST(ByteOrder, IsTheTextsByteOrderWithEqualOnesByPosition) {
    using namespace std::string_literals;
    std::vector<std::vector<std::string>> cases = {
        {},
        {"only"},
        {"a file 10.txt", "a file 9.txt", "a file ", "a file 1.txt", "a file 10.txt"},
        {"same prefix 12345678 b", "same prefix 12345678 a", "same prefix 12345678"},
        {"x\xe9", "x\x7f", "x"s + '\0', "x", "x"s + '\0' + "y", "x"s + '\0'},
        {"B", "a", "A", "b", "", "B"},
        {},
    };
    std::mt19937 random(7);
    for (int i = 0; i < 70000; ++i) {
        std::string text = "shared ";
        for (auto length = random() % 11; length > 0; --length) text += "ab\xe9\0"[random() % 4];
        cases.back().push_back(text);
    }
    for (const auto& texts : cases) {
        std::vector<std::uint32_t> expected(texts.size());
        for (std::uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
        EXPECT_EQ(
            ByteOrder(texts.size(), [&](std::size_t i) -> std::string_view { return texts[i]; }),
            expected);
    }
}

}  // namespace
}  // namespace kelp
