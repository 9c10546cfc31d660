#include "util/sjis.h"

#include <gtest/gtest.h>

namespace ruvato::util {
namespace {

TEST(Cp932, RoundTripsWindowsCharacters) {
    struct Case {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"日本語", "\x93\xfa\x96\x7b\x8c\xea"},
        {"ソ表", "\x83\x5c\x95\x5c"},  // trail byte 0x5C
        {"～", "\x81\x60"},
        {"－", "\x81\x7c"},
        {"①", "\x87\x40"},
        {"㈱", "\x87\x8a"},
        {"髙", "\xfb\xfc"},
        {"ｱｲｳ", "\xb1\xb2\xb3"},
        {"\\~", "\\~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCp932(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(FromCp932(c.bytes), c.utf8) << c.utf8;
        EXPECT_TRUE(IsCp932Encodable(c.utf8)) << c.utf8;
    }
}

TEST(Cp932, UnmappableAndInvalidInput) {
    EXPECT_EQ(ToCp932("a€b"), "a?b");
    EXPECT_FALSE(IsCp932Encodable("€"));
    EXPECT_EQ(ToCp932("x\xff"), "x?");  // broken UTF-8
    // Single bytes Windows keeps survive a round trip; others become U+FFFD.
    for (std::string b : {"\xa0", "\xfd", "\xfe", "\xff", "\x80"}) {
        EXPECT_EQ(ToCp932(FromCp932(b)), b);
    }
    EXPECT_EQ(FromCp932("\x81"), "\xEF\xBF\xBD");  // lone lead byte at the end
    EXPECT_EQ(FromCp932(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(Cp932Length("株式会社ABC"), 11u);
}

}  // namespace
}  // namespace ruvato::util
