// A directory's listing as read: every name and type given back as added, in order, however
// long its text grows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host_calls.h"

namespace kelp {

namespace {

TEST(Listing, GivesBackEveryNameAndTypeAsAdded) {
    // Names of every length a host allows, 190 KB of them, so that the text grows many times.
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i)
        names.emplace_back(1 + (i * 37) % 255, static_cast<char>('a' + i % 26));
    Listing listing;
    for (std::size_t i = 0; i < names.size(); ++i)
        listing.add(names[i], static_cast<unsigned char>(i % 3 == 0 ? DT_DIR : DT_REG));
    ASSERT_EQ(listing.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(listing.name(i), names[i]) << i;
        ASSERT_EQ(listing.type(i), i % 3 == 0 ? DT_DIR : DT_REG) << i;
    }
}

}  // namespace

}  // namespace kelp
