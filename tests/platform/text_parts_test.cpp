#include "platform/text_parts.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kelp {
namespace {

// The drive table, PATH and paths are cut with it: empty parts stay (a PATH entry of the
// current directory, a "//" in a path), a final separator adds none.
TEST(TextParts, KeepsEmptyPartsButNoneAfterAFinalSeparator) {
    using Parts = std::vector<std::string_view>;
    const struct {
        std::string_view text;
        Parts parts;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a:b", {"a", "b"}},
        {"a:b:", {"a", "b"}},
        {":a", {"", "a"}},
        {"a::b", {"a", "", "b"}},
        {":", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextParts(c.text, ':'), c.parts) << c.text;
}

}  // namespace
}  // namespace kelp
