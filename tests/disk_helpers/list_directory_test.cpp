// Listing records of a directory's entries, and the free-space text of a drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "helpers/disk_free_text.h"
#include "helpers/list_directory.h"
#include "platform/dos_error.h"

namespace kelp {
namespace {

// Element 0 of a table carries the search pattern, closed by a character 0. ListDirectory reads it
// there and writes its records from element 1 on, so expected sizes count the pattern, the records
// and an end mark.
std::string Pattern(const std::string& path) { return path + '\0'; }
// The default of 39 is the length of a full record: 38 visible characters and the final character
// 0.
std::string Blanks(std::size_t n = 39) { return std::string(n, ' '); }

struct RecordCase {
    const char* name;
    unsigned long long size;
    int year, month, day, hour, minute;
    // Columns: name 12, size 8 right-aligned, two blanks, date 8, two blanks, time 6, which makes
    // 12 + 8 + 2 + 8 + 2 + 6 = 38.
    const char* record;  // the 38 characters before the final character 0
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class RecordFormat : public DiskTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordFormat, WritesNameSizeDateAndTimeInTheirColumns) {
    const RecordCase& c = GetParam();
    const fs::path file = MakeFile(c.name, "");
    std::error_code error;
    fs::resize_file(file, c.size, error);  // sparse: no disk space used
    if (error) GTEST_SKIP() << "no file of " << c.size << " bytes here";
    // Set after the resize, since changing a file's size also updates its modification time.
    SetTime(file, LocalTime(c.year, c.month, c.day, c.hour, c.minute));
    std::vector<std::string> table = {Pattern("C:\\*.*"), Blanks(), Blanks()};
    ListDirectory(Mount(), 0, table);
    EXPECT_EQ(table[1], std::string(c.record) + '\0');
    // The end mark overwrites just the first character of the element after the last record; the
    // other 38 stay as they were.
    EXPECT_EQ(table[2], '\0' + Blanks(38));
}

// The cases sit on the edges of the format. 99999999 still fills the 8 columns as bytes; 123456789
// has 9 digits, so 123456789 / 1024 gives 120563K, rounded down. 20000000000 would be 19531250K, 9
// characters, so it is divided by 1048576 to 19073M. Hour 0 shows as 12 with "a", hour 12 as 12
// with "p".
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFormat,
    ::testing::Values(
        RecordCase{"ZERO.DAT", 0, 1989, 3, 5, 0, 7, "ZERO.DAT           0  03-05-89  12:07a"},
        RecordCase{"NOON.TXT", 12345, 1999, 12, 31, 12, 30,
                   "NOON.TXT       12345  12-31-99  12:30p"},
        RecordCase{"LATE", 99999999, 2000, 1, 1, 23, 59, "LATE        99999999  01-01-00  11:59p"},
        RecordCase{"NEW.TXT", 1, 2026, 7, 4, 9, 5, "NEW.TXT            1  07-04-26  09:05a"},
        // Past 8 digits the field keeps its 8 characters: whole kilobytes, then megabytes.
        RecordCase{"BIG.DAT", 123456789, 2024, 2, 29, 13, 0,
                   "BIG.DAT      120563K  02-29-24  01:00p"},
        RecordCase{"HUGE.DAT", 20000000000ULL, 2010, 10, 10, 10, 10,
                   "HUGE.DAT      19073M  10-10-10  10:10a"}),
    [](const ::testing::TestParamInfo<RecordCase>& param) {
        std::string name = param.param.name;
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so the dot
        // of a file name has to go.
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST_F(DiskTest, EmptyDirectoryGivesOnlyTheEndMark) {
    std::vector<std::string> table = {Pattern("C:\\*.*"), "OLD RECORD" + Blanks(29)};
    ListDirectory(Mount(), 0, table);
    ASSERT_EQ(table.size(), 2u);
    // The "O" alone became the character 0; the rest of the old record remains, so a reader must
    // stop at the mark and not expect a blank element.
    EXPECT_EQ(table[1], '\0' + std::string("LD RECORD") + Blanks(29));
}

TEST_F(DiskTest, DirectoryListingShowsDotEntriesFirstAndOnlyNames) {
    fs::create_directories(root / "SUB" / "beta");
    fs::create_directories(root / "SUB" / "ALPHA");
    MakeFile("SUB/FILE.TXT");
    // A directory table of 12-character elements: new ones are made as long.
    std::vector<std::string> table = {Pattern("C:\\SUB\\*.*"), Blanks(12)};
    ListDirectory(Mount(), attr::Directory, table);
    // FILE.TXT is left out, and ALPHA comes before beta although it was made later. The two
    // elements given grow to six: the pattern, four names and the end mark.
    const std::vector<std::string> expected = {Pattern("C:\\SUB\\*.*"), ".           ",
                                               "..          ",          "ALPHA       ",
                                               "beta        ",          '\0' + Blanks(11)};
    EXPECT_EQ(table, expected);
}

// With attribute 0 the read-only file, the dot file and the directory are all passed over, which
// leaves one record between the pattern and the end mark.
TEST_F(DiskTest, PlainFileListingKeepsOnlyEntriesWithoutOtherAttributes) {
    MakeFile("PLAIN.TXT");
    fs::permissions(MakeFile("RO.TXT"), fs::perms::owner_read);
    MakeFile(".hidden");
    fs::create_directories(root / "SUB");
    std::vector<std::string> table = {Pattern("C:\\*.*")};
    ListDirectory(Mount(), 0, table);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].substr(0, 12), "PLAIN.TXT   ");
    EXPECT_EQ(table[2][0], '\0');
}

TEST_F(DiskTest, TableGrowsForEveryEntry) {
    constexpr int Files = 650;
    // Starting at 1000 keeps every number at four digits, so the order of the names is also the
    // order of i, which the loop below relies on.
    for (int i = 0; i < Files; ++i) MakeFile("F" + std::to_string(1000 + i) + ".TXT");
    std::vector<std::string> table = {Pattern("C:\\F*.TXT")};
    ListDirectory(Mount(), 0, table);
    ASSERT_EQ(table.size(), Files + 2u);
    for (int i = 0; i < Files; ++i) {
        const std::string& record = table[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(record.size(), 39u);
        ASSERT_EQ(record.substr(0, 12), "F" + std::to_string(1000 + i) + ".TXT   ");
        ASSERT_EQ(record[38], '\0');
    }
    EXPECT_EQ(table.back(), '\0' + Blanks(38));
}

TEST_F(DiskTest, EveryRecordIsWrittenWholeOverWhatAnEarlierListingLeft) {
    constexpr int Files = 390;
    std::error_code error;
    for (int i = 0; i < Files; ++i) {
        MakeFile("BIG/F" + std::to_string(1000 + i) + ".DAT", "");
        // 12345678 fills all 8 size columns, so any digit left over would show beside the 1-byte
        // size of the second listing.
        fs::resize_file(root / "BIG" / ("F" + std::to_string(1000 + i) + ".DAT"), 12345678, error);
        if (error) GTEST_SKIP() << "no sparse files here";
        MakeFile("SMALL/S" + std::to_string(1000 + i) + ".DAT", "1");
    }
    for (int i = 0; i < Files; ++i) fs::create_directories(root / "TREE" / std::to_string(i));
    Dos& d = Mount();
    std::vector<std::string> table = {Pattern("C:\\BIG\\*.*")};
    ListDirectory(d, 0, table);
    // Only the first 384 elements blanked again, as the list of the file manager does.
    for (std::size_t i = 1; i <= 384; ++i) table[i] = Blanks();
    table[0] = Pattern("C:\\SMALL\\*.*");
    ListDirectory(d, 0, table);
    for (int i = 0; i < Files; ++i)
        ASSERT_EQ(table[static_cast<std::size_t>(i) + 1].substr(0, 20),
                  "S" + std::to_string(1000 + i) + ".DAT" + Blanks(3) + "       1")
            << "record " << i + 1;

    // A directory listing over file records blanks everything after the name.
    table[0] = Pattern("C:\\TREE\\*.*");
    ListDirectory(d, attr::Directory, table);
    // Elements 1 and 2 hold the dot entries, so the first subdirectory is in 3. The size, date,
    // time and final character 0 of the file record there must all have turned to blanks.
    EXPECT_EQ(table[3], "0" + Blanks(38));
}

TEST_F(DiskTest, DriveWithoutDiskRaisesDriveNotReady) {
    std::vector<std::string> table = {Pattern("D:\\*.*"), Blanks()};
    Dos& d = Mount({{'D', (base / "missing").string()}});
    try {
        ListDirectory(d, 0, table);
        ADD_FAILURE() << "no error raised";
    } catch (const DosError& error) {
        // Caught by hand because the error's number matters here, not just its type.
        EXPECT_EQ(error.number(), 71);
    }
}

struct FreeCase {
    unsigned long long bytes;
    // Passed in and changed in place; its length is the width the number is aligned to.
    std::string text;
    std::string shown;
};

// Printed as its values, so that a test names its case in a stable way.
void PrintTo(const FreeCase& c, std::ostream* out) {
    *out << c.bytes << " into \"" << c.text << '"';
}

class FreeSpaceText : public DiskTest, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(FreeSpaceText, RightAlignsTheBytesWithThousandsCommas) {
    FaultyHostCalls host;
    // A made-up amount keeps the result independent of the disk the test runs on.
    host.fakeFreeSpace = true;
    host.freeBytes = GetParam().bytes;
    std::string text = GetParam().text;
    // Drives count from 1 for A:, so 3 is C:.
    DiskFreeText(Mount({}, &host), text, 3);
    EXPECT_EQ(text, GetParam().shown);
}

// 1,234,567 takes 9 characters, so a text of 11 keeps two in front. 1,500,000,000 needs 13, so the
// same text grows to 13 rather than lose digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeSpaceText,
    ::testing::Values(FreeCase{1234567, Blanks(11), "  1,234,567"},
                      FreeCase{0, Blanks(11), "          0"},
                      FreeCase{999, Blanks(11), "        999"},
                      FreeCase{1000, Blanks(11), "      1,000"},
                      FreeCase{5000000000ULL, Blanks(19), "      5,000,000,000"},
                      FreeCase{999999999999999ULL, Blanks(19), "999,999,999,999,999"},
                      // Characters left of the number stay; a short text holds it whole.
                      FreeCase{999, "ABCDEFGHIJK", "ABCDEFGH999"},
                      FreeCase{1500000000ULL, Blanks(11), "1,500,000,000"},
                      FreeCase{50000000000ULL, Blanks(11), "50,000,000,000"},
                      FreeCase{1234567, "abcde", "1,234,567"}, FreeCase{1234, "abcd", "1,234"}),
    [](const ::testing::TestParamInfo<FreeCase>& param) {
        const FreeCase& c = param.param;
        // Test names must differ within a suite: 999 comes twice with a text of 11 characters, and
        // only the ending tells the two apart.
        return std::to_string(c.bytes) + "_in_" + std::to_string(c.text.size()) +
               (c.text.find_first_not_of(' ') == std::string::npos ? "_blanks" : "_letters");
    });

TEST_F(DiskTest, FreeSpaceTextIsUntouchedForADriveWithoutDisk) {
    Dos& d = Mount({{'D', (base / "missing").string()}});
    // 4 is the drive whose directory is missing, 5 has no mapping here, and 27 and -1 lie outside
    // the letters A to Z.
    for (const int drive : {4, 5, 27, -1}) {
        std::string text = "untouched";
        DiskFreeText(d, text, drive);
        EXPECT_EQ(text, "untouched") << "drive " << drive;
    }
}

}  // namespace
}  // namespace kelp
