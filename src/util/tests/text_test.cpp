/*
 * Checks the text helpers in util/text and util/ascii. Widths for trimming and fixed-width fields
 * are counted in CP932 bytes of the UTF-8 input, and a cut that would split a two-byte character
 * turns the leftover half into a blank, so each result has exactly the asked width. Further cases
 * cover splitting at a separator up to a "//" comment, small amount, date and boolean conversions,
 * and case changes limited to ASCII letters.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include "util/ascii.h"
#include "util/sjis.h"

namespace ruvato::util {
namespace {

TEST(TextTest, Trimming) {
    struct Case {
        const char* text;
        const char* blanks;
        const char* wide;
    } cases[] = {
        {"  abc  ", "abc", "abc"},
        {"\t\r\nabc\r\n", "abc", "abc"},
        {"　abc　", "　abc　", "abc"},
        {" 　　会社　名　\t", "　　会社　名　", "会社　名"},
        {"a b", "a b", "a b"},
        {"　", "　", ""},
        {"", "", ""},
    };
    // TrimBlanks removes only ASCII whitespace from the ends; TrimWide also removes the full-width
    // space, and blanks inside the text stay in both.
    for (const Case& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(TrimWide(c.text), c.wide) << c.text;
    }
}

TEST(TextTest, RemoveSpaces) {
    // Both ASCII and full-width spaces are removed everywhere in the text, but a tab stays.
    EXPECT_EQ(RemoveSpaces("令和 08　/ 1 "), "令和08/1");
    EXPECT_EQ(RemoveSpaces("　 　"), "");
    EXPECT_EQ(RemoveSpaces("\tA"), "\tA");
}

TEST(TextTest, FixedWidthLeftCutsOnCharacterBoundaries) {
    // "Aあいうえおかきくけ" at 16: A and seven kana take 15 bytes, the next kana needs 2, so the last byte
    // becomes a blank.
    struct Case {
        std::string text;
        int n;
        std::string expected;
    } cases[] = {
        {"ABC", 16, "ABC" + std::string(13, ' ')},
        {"", 16, std::string(16, ' ')},
        // The 16th byte would be the first half of あ: it becomes a blank.
        {"123456789012345あ", 16, "123456789012345 "},
        {"Aあいうえおかきくけ", 16, "Aあいうえおかき "},
        {"あいうえおかきく", 16, "あいうえおかきく"},
        {"あいうえおかきくけ", 16, "あいうえおかきく"},
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁ", 16, "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ"},  // half-width kana: one byte each
        {"株式会社 ABC", 16, "株式会社 ABC    "},
        {"😀x", 4, "?x  "},  // outside CP932: '?' of one byte
        {"あい", 3, "あ "},
        {"あい", 1, " "},
        {"abc", 0, ""},
        {"abc", -3, ""},
    };
    for (const Case& c : cases) {
        const std::string out = FixedWidthLeft(c.text, c.n);
        EXPECT_EQ(out, c.expected) << c.text << " / " << c.n;
        // The output is always n CP932 bytes long, and 0 when n is negative.
        EXPECT_EQ(Cp932Length(out), static_cast<std::size_t>(c.n < 0 ? 0 : c.n)) << c.text;
    }
}

// A lead byte at the end becomes a blank; a lead byte whose next byte cannot follow it becomes a
// blank together with that next byte, as "\x82\x7FZ" becoming "  Z" shows.
TEST(TextTest, RepairDoubleByteCutBytes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\x82", " "},
        {"A\x82", "A "},
        {"\x82\xA0", "\x82\xA0"},  // 0xA0 can be a second byte
        {"\x82\x7FZ", "  Z"},      // 0x7F cannot
        {"\x82 AB", "  AB"},
        {"\x82\x82\x82", "\x82\x82 "},  // pairs counted from the first byte
        {"\x81\x40\x81", "\x81\x40 "},
        {"\xE0\x40\xFC\xFD", "\xE0\x40  "},
        {"\xA1\xDF", "\xA1\xDF"},  // half-width kana are single bytes
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepairDoubleByteCutBytes(c.in), c.out);
    }
    // The input is already CP932: 14 digits take 14 bytes and only one byte of あ fits in 15, so it
    // becomes a blank.
    EXPECT_EQ(FixedWidthLeftBytes(ToCp932("12345678901234あ"), 15), "12345678901234 ");
    EXPECT_EQ(RepairDoubleByteCut("会社"), "会社");
}

TEST(TextTest, FixedWidthRight) {
    struct Case {
        std::string text;
        int n;
        std::string expected;
    } cases[] = {
        {"ABC", 5, "  ABC"},   {"ABCDEF", 3, "DEF"},   {"あいう", 6, "あいう"},
        {"あいう", 4, "いう"}, {"あいう", 5, " いう"},  // the second half of あ becomes a blank
        {"AあB", 3, "あB"},    {"AあB", 2, " B"},      {"", 2, "  "},
        {"abc", 0, ""},
    };
    // The rightmost n bytes are kept and the text is padded on the left; keeping 5 of "あいう" would
    // start on the second half of あ, which becomes a blank.
    for (const Case& c : cases) {
        const std::string out = FixedWidthRight(c.text, c.n);
        EXPECT_EQ(out, c.expected) << c.text << " / " << c.n;
        EXPECT_EQ(Cp932Length(out), static_cast<std::size_t>(c.n));
    }
}

TEST(TextTest, SplitText) {
    struct Case {
        const char* text;
        char separator;
        int separators;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,b,c", ',', 2, {"a", "b", "c"}},        {"a,b//c,d", ',', 1, {"a", "b"}},
        {"//all comment", ',', 0, {""}},           {"", ',', 0, {""}},
        {"a,,b,", ',', 3, {"a", "", "b", ""}},     {"a/b", ',', 0, {"a/b"}},
        {"会社\t名前", '\t', 1, {"会社", "名前"}}, {" x = 1 ", '=', 1, {" x ", " 1 "}},
    };
    for (const Case& c : cases) {
        // parts starts filled, so each case checks that SplitText replaces the vector rather than
        // appending to it.
        std::vector<std::string> parts = {"stale"};
        // The return is the number of separators before any "//": "a,b//c,d" counts 1 and drops
        // everything from "//" on.
        EXPECT_EQ(SplitText(c.text, c.separator, parts), c.separators) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(TextTest, SmallConversions) {
    EXPECT_EQ(Spaces(0), "");
    EXPECT_EQ(Spaces(-1), "");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(510), std::string(510, ' '));
    // Spaces returns that many blanks for 1 to 510 and an empty string for 511 or anything at most
    // 0.
    EXPECT_EQ(Spaces(511), "");
    EXPECT_EQ(BoolToText(true), "TRUE");
    EXPECT_EQ(BoolToText(false), "FALSE");
    // Amounts carry four decimal places: 0.5 adds 5000 to Yen(1234), and -0.0001 is -1.
    EXPECT_EQ(TextToAmount("1234.5"), Yen(1234) + 5000);
    EXPECT_EQ(TextToAmount("-0.0001"), -1);
    EXPECT_EQ(TextToAmount(" 12 "), Yen(12));
    // A trailing character that is no digit makes the whole text 0 rather than 12.
    EXPECT_EQ(TextToAmount("12円"), 0);
    EXPECT_EQ(TextToAmount(""), 0);
    EXPECT_EQ(TextToDate("2026/04/01"), EncodeDate(2026, 4, 1));
    // Only a bare year/month/day is accepted; a time after it or month 13 gives 0.
    EXPECT_EQ(TextToDate("2026/04/01 10:00"), 0);
    EXPECT_EQ(TextToDate("2026/13/01"), 0);
    EXPECT_EQ(TextToDate(""), 0);
}

// Only a to z and A to Z change: the bytes of other UTF-8 characters stay,
// whatever the locale.
TEST(TextTest, AsciiCase) {
    EXPECT_EQ(AsciiUpper("Mracc.FDB ｄａｔａ éa"), "MRACC.FDB ｄａｔａ éA");
    EXPECT_EQ(AsciiLower("Mracc.FDB ＤＡＴＡ ÉA"), "mracc.fdb ＤＡＴＡ Éa");
    EXPECT_EQ(AsciiUpper('q'), 'Q');
    EXPECT_EQ(AsciiLower('@'), '@');
    EXPECT_TRUE(AsciiEqualNoCase("SysDef", "SYSDEF"));
    // Equal without regard to case needs equal length too, so a trailing blank makes it false, and
    // full-width letters are not folded.
    EXPECT_FALSE(AsciiEqualNoCase("SysDef", "SYSDEF "));
    EXPECT_FALSE(AsciiEqualNoCase("ａ", "Ａ"));
}

}  // namespace
}  // namespace ruvato::util
