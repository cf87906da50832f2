// The drives kelpcopy and kelpfind offer, found over mapped host directories, and the
// letters of their lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers/drive_list.h"
#include "platform/disk/dos.h"
#include "tests/support/temp_directory.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

// Joins the letters in index order, so that one string comparison checks the count, the order and
// the gap at B together.
std::string Letters(const DriveList& list) {
    std::string letters;
    for (int i = 0; i < list.Count(); ++i) letters += list.Letter(i);
    return letters;
}

TEST(DriveList, OffersTheDrivesUpToTheHighestThatAnswers) {
    test::TemporaryDirectory temporary("kelp-drives");
    const fs::path present = temporary.path() / "disk";
    fs::create_directories(present);
    // Never created, so a drive mapped to it has no host directory behind it.
    const std::string missing = (temporary.path() / "gone").string();
    const fs::path cwd = fs::current_path();  // select disk enters the current drive

    std::vector<DriveMapping> allLetters;
    for (char letter = 'C'; letter <= 'Z'; ++letter) allLetters.push_back({letter, present});
    struct Case {
        const char* what;
        std::vector<DriveMapping> drives;
        int floppies;
        // The highest index allowed, not a count: 20 gives 21 letters, A and then C to V, while 99
        // is beyond the 25 that A and C to Z make.
        int limit;
        std::string letters;
    } const cases[] = {
        {"one floppy drive skips B", {{'C', present}}, 1, 99, "AC"},
        {"two floppy drives", {{'C', present}}, 2, 99, "ABC"},
        {"drives below the highest are offered unasked",
         {{'C', present}, {'E', present}},
         1,
         99,
         "ACDE"},
        {"a mapped drive without its directory does not answer",
         {{'C', present}, {'E', missing}},
         1,
         99,
         "AC"},
        {"nothing answers: A alone", {{'C', missing}}, 1, 99, "A"},
        {"every letter, no limit", allLetters, 1, 99, "ACDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"every letter, kelpcopy's 21", allLetters, 1, 20, "ACDEFGHIJKLMNOPQRSTUV"},
    };
    for (const Case& c : cases) {
        DosConfig config;
        config.drives = c.drives;
        config.floppies = c.floppies;
        // The start directory exists in every case, even where C: itself is mapped to the missing
        // one.
        config.startDirectory = present.string();
        Dos dos(config);
        const DriveList list = DetectDrives(dos, c.limit);
        EXPECT_EQ(Letters(list), c.letters) << c.what;
        // Where A stands alone the letters are the same with or without B, so the flag needs its
        // own check.
        EXPECT_EQ(list.skipsB, c.floppies == 1) << c.what;
    }
    // Goes back before `temporary` is destroyed on return. The checks in the loop are EXPECT, not
    // ASSERT, so a failed one still gets here.
    fs::current_path(cwd);
}

// The number is the letter's place in the alphabet, not its index plus one: index 3 is E, 5, where
// B is skipped, but D, 4, where it is not.
TEST(DriveList, LetterAndNumberOfEachIndex) {
    const DriveList one{3, true};   // A C D E
    const DriveList two{3, false};  // A B C D
    struct Case {
        const DriveList& list;
        int index;
        const char* text;
        int number;
    } const cases[] = {{one, 0, "A:", 1},
                       {one, 1, "C:", 3},
                       {one, 3, "E:", 5},
                       {two, 1, "B:", 2},
                       {two, 3, "D:", 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.list.Text(c.index), c.text);
        EXPECT_EQ(c.list.Number(c.index), c.number) << c.text;
    }
}

}  // namespace
}  // namespace kelp
