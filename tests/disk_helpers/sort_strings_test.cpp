// Order of a run of records by a key prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/sort_strings.h"

namespace kelp {
namespace {

struct SortCase {
    const char* what;
    int keyLength;
    int count;
    std::size_t first;
    std::vector<std::string> table;
    std::vector<std::string> sorted;
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const SortCase& c, std::ostream* out) { *out << c.what; }

class SortOrder : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, PutsTheRunInExchangeSortOrder) {
    SortCase c = GetParam();
    SortStrings(c.keyLength, c.count, c.table, c.first);
    EXPECT_EQ(c.table, c.sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortOrder,
    ::testing::Values(
        // Equal keys keep their old order, whatever follows the key.
        SortCase{"equal keys",
                 2,
                 5,
                 0,
                 {"BB3", "AA1", "BB1", "AA2", "BB2"},
                 {"AA1", "AA2", "BB3", "BB1", "BB2"}},
        // Unsigned bytes: blank < digits < upper case < lower case < bytes above 127.
        SortCase{"bytes", 1, 5, 0, {"a", "\xe9", "A", "1", " "}, {" ", "1", "A", "a", "\xe9"}},
        SortCase{"key 0", 0, 3, 0, {"C", "B", "A"}, {"C", "B", "A"}},
        SortCase{"count 0", 3, 0, 0, {"C", "B", "A"}, {"C", "B", "A"}},
        SortCase{"count 1", 3, 1, 0, {"C", "B", "A"}, {"C", "B", "A"}},
        // Only the run moves: elements before and after it stay.
        SortCase{
            "run in the middle", 1, 3, 1, {"Z", "C", "B", "A", "0"}, {"Z", "A", "B", "C", "0"}},
        // A count past the table's end sorts what the table holds.
        SortCase{"count past the end", 1, 9, 1, {"Z", "C", "A"}, {"Z", "A", "C"}},
        // A shorter element compares the characters it has and goes before longer ones.
        SortCase{"short element", 3, 3, 0, {"ABC", "AB", "AAA"}, {"AAA", "AB", "ABC"}}),
    [](const ::testing::TestParamInfo<SortCase>& param) {
        std::string name = param.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// The exchange sort itself, to compare the stable sort with on many records.
void ExchangeSort(int keyLength, std::vector<std::string>& table) {
    for (std::size_t m = table.size() - 1; m > 0; --m) {
        bool exchanged = false;
        for (std::size_t i = 0; i < m; ++i) {
            if (table[i + 1].compare(0, keyLength, table[i], 0, keyLength) < 0) {
                std::swap(table[i], table[i + 1]);
                exchanged = true;
            }
        }
        if (!exchanged) break;
    }
}

TEST(SortStrings, GivesTheExchangeSortOrderOnListingRecords) {
    std::vector<std::string> table;
    unsigned seed = 7;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1103515245 + 12345;
        std::string record(39, ' ');
        record[0] = static_cast<char>('A' + (seed >> 16) % 4);
        record[1] = static_cast<char>((seed >> 8) % 2 ? 'x' : '\xc7');
        record.replace(20, 4, std::to_string(i));  // behind the key: shows the old order
        table.push_back(record);
    }
    std::vector<std::string> expected = table;
    ExchangeSort(12, expected);
    SortStrings(12, static_cast<int>(table.size()), table, 0);
    EXPECT_EQ(table, expected);
}

// A run of a directory of 200,000 files' size is ordered another way (out of place): the same
// stable order, and the table's elements outside the run stay as they were.
TEST(SortStrings, OrdersALargeRunInTheSameStableOrder) {
    std::vector<std::string> table{"PATTERN"};
    unsigned seed = 11;
    for (int i = 0; i < 70000; ++i) {
        seed = seed * 1103515245 + 12345;
        std::string record(39, ' ');
        record.replace(0, 3, "AB~");  // a part every key shares
        record[3] = static_cast<char>('A' + (seed >> 16) % 26);
        record[4] = static_cast<char>('A' + (seed >> 8) % 3);
        record.replace(20, 5, std::to_string(i));  // behind the key: shows the old order
        table.push_back(record);
    }
    table.push_back("END");
    std::vector<std::string> expected = table;
    std::stable_sort(
        expected.begin() + 1, expected.end() - 1,
        [](const std::string& a, const std::string& b) { return a.compare(0, 12, b, 0, 12) < 0; });
    SortStrings(12, static_cast<int>(table.size()) - 2, table, 1);
    EXPECT_EQ(table, expected);
}

}  // namespace
}  // namespace kelp
