/*
 * Checks the fixed-point money helpers. By these expectations an Amount counts ten-thousandths of
 * a yen (Yen(123) equals 1230000) and a rate counts hundred-thousandths (25000 is 0.250). Cases
 * cover rounding to whole yen, rounding of products, formatting and parsing.
 */
#include "util/amount.h"

#include <gtest/gtest.h>

namespace ruvato::util {
namespace {

// Mode 0 drops the fraction toward zero (-123.5 gives -123). Mode 1 rounds halves away from zero
// (123.5 gives 124, 123.4999 gives 123). Mode 2 moves any fraction away from zero (0.0001 gives 1
// and -0.0001 gives -1).
TEST(Amount, RoundYenModes) {
    struct Case {
        Amount in;
        int mode;
        Amount out;
    } cases[] = {
        {1234000, 0, Yen(123)},
        {1234000, 1, Yen(123)},
        {1234000, 2, Yen(124)},
        {-1235000, 1, Yen(-124)},
        {-1235000, 0, Yen(-123)},
        {-1235000, 2, Yen(-124)},
        {1235000, 1, Yen(124)},
        {1234999, 1, Yen(123)},
        {Yen(5), 2, Yen(5)},
        {1, 2, Yen(1)},
        {-1, 2, Yen(-1)},
        {-1, 0, 0},
        {0, 2, 0},
        {Yen(7), 1, Yen(7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundYen(c.in, c.mode), c.out) << c.in << " mode " << c.mode;
}

TEST(Amount, ProductsRoundHalfEvenToFourDecimals) {
    EXPECT_EQ(MulRate(Yen(1000000), 25000), Yen(250000));  // × 0.250
    EXPECT_EQ(MulRate(5, 50000), 2);                       // 0.00025 → 0.0002 (tie, even)
    EXPECT_EQ(MulRate(7, 50000), 4);                       // 0.00035 → 0.0004 (tie, even)
    EXPECT_EQ(MulRate(-7, 50000), -4);
    EXPECT_EQ(MulFraction(Yen(100), 1, 3), 333333);  // 33.33333 → 33.3333
    // 200 / 3 is 666666.67 ten-thousandths, which rounds up to 666667.
    EXPECT_EQ(MulFraction(Yen(200), 1, 3), 666667);
    EXPECT_EQ(MulRate(INT64_MAX / 2, kRateOne), INT64_MAX / 2);  // no overflow inside
}

TEST(Amount, ValueForms) {
    EXPECT_EQ(FormatAmountOptional(0), "");
    EXPECT_EQ(FormatAmountOptional(Yen(980)), "980");
    EXPECT_EQ(FormatAmountOptional(Yen(-300)), "-300");
    EXPECT_EQ(FormatAmountOptional(4999), "");   // 0.4999 yen rounds to zero
    EXPECT_EQ(FormatAmountOptional(5000), "1");  // half away from zero
    EXPECT_EQ(FormatAmountOptional(-5000), "-1");
    EXPECT_EQ(FormatAmountShown(0), "0");
    EXPECT_EQ(FormatAmountShown(-4999), "0");
    EXPECT_EQ(FormatAmountShown(Yen(1234567890123)), "1234567890123");
    EXPECT_EQ(FormatRate3(25000), "0.250");
    EXPECT_EQ(FormatRate3(100000), "1.000");
    EXPECT_EQ(FormatRate3(0), "0.000");
    EXPECT_EQ(FormatRate5(4448), "0.04448");
    EXPECT_EQ(FormatRate3(4448), "0.044");
    EXPECT_EQ(FormatThousands(1234567), "1,234,567");
    EXPECT_EQ(FormatThousands(-1000), "-1,000");
    EXPECT_EQ(FormatThousands(999), "999");
}

TEST(Amount, Parsing) {
    EXPECT_EQ(ParseAmount("1234.5678"), 12345678);
    EXPECT_EQ(ParseAmount(" -0.0001 "), -1);
    EXPECT_EQ(ParseAmount("12"), Yen(12));
    // A fifth decimal is rounded to four: 1.23456 is 12345.6 ten-thousandths, giving 12346.
    EXPECT_EQ(ParseAmount("1.23456"), 12346);
    EXPECT_EQ(ParseRate("0.04448"), 4448);
    EXPECT_EQ(ParseRate("0.250"), 25000);
    // A bare sign or point, two points, trailing letters, and a number beyond the 64-bit range all
    // give an empty optional.
    for (const char* bad : {"", "-", ".", "1.2.3", "12a", "99999999999999999999"}) {
        EXPECT_FALSE(ParseAmount(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace ruvato::util
