/*
 * Checks the era conversions and date formatting of util/era.h against the built-in era table.
 * ToWareki walks the table in order, newest first, and takes each era until one starts on or
 * before the date; an empty name stops the walk early. The era table and the display switch are
 * kept across calls, and the formatters read both, so the fixture resets them before and after
 * each test. The tests cover the numeric, kanji, period and stored-date formatters, each with its
 * own fixed format names and prefix kinds. Dates come from EncodeDate, whose day count 0 is 30
 * December 1899.
 */
#include "util/era.h"

#include <gtest/gtest.h>

#include <cmath>

#include "util/sjis.h"

namespace ruvato::util {
namespace {

// The results are whole day counts, so a time of day is added as a fraction, as in the + 0.99 and
// + 0.5 rows below.
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

class EraTest : public ::testing::Test {
  protected:
    // Both hooks restore the default table and turn eras off, so a test that replaces the table or
    // turns eras on cannot change the tests after it, in whatever order they run.
    void SetUp() override {
        LoadDefaultEras();
        SetEraDisplay(false);
    }
    void TearDown() override {
        LoadDefaultEras();
        SetEraDisplay(false);
    }
};

TEST_F(EraTest, BuiltInTable) {
    const std::vector<TGengoRec>& eras = EraTable();
    // Five eras, newest first; the order matters because the walk stops at the first era starting
    // on or before the date.
    ASSERT_EQ(eras.size(), 5u);
    const struct {
        const char* name;
        const char* sign;
        TDateTime start;
        int offset;
    } expected[] = {
        {"令和", "R", D(2019, 5, 1), 2019},   {"平成", "H", D(1989, 1, 8), 1989},
        {"昭和", "S", D(1926, 12, 25), 1926}, {"大正", "T", D(1912, 7, 30), 1912},
        {"明治", "M", D(1868, 9, 8), 1868},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(eras[i].name, expected[i].name);
        EXPECT_EQ(eras[i].sign, expected[i].sign);
        EXPECT_EQ(eras[i].startDate, expected[i].start);
        // yearOffset is the Gregorian year of era year 1: era year = Gregorian year − offset + 1,
        // e.g. 2026 − 2019 + 1 = 8 for Reiwa.
        EXPECT_EQ(eras[i].yearOffset, expected[i].offset);
    }
}

TEST_F(EraTest, ToWarekiAtEraBoundaries) {
    // Each boundary is checked on the era's first day (year 1) and on the day before, which falls
    // in the last year of the older era; e.g. 7 January 1989 is Showa 1989 − 1926 + 1 = 64.
    struct Case {
        TDateTime date;
        const char* name;
        const char* sign;
        int year, month, day;
    } cases[] = {
        {D(2019, 5, 1), "令和", "R", 1, 5, 1},
        {D(2019, 4, 30), "平成", "H", 31, 4, 30},
        {D(1989, 1, 8), "平成", "H", 1, 1, 8},
        {D(1989, 1, 7), "昭和", "S", 64, 1, 7},
        {D(1926, 12, 25), "昭和", "S", 1, 12, 25},
        {D(1926, 12, 24), "大正", "T", 15, 12, 24},
        {D(1912, 7, 30), "大正", "T", 1, 7, 30},
        {D(1912, 7, 29), "明治", "M", 45, 7, 29},
        {D(1900, 1, 1), "明治", "M", 33, 1, 1},
        {D(1899, 12, 31), "明治", "M", 32, 12, 31},
        // Day counts of 0 and below (up to 30 December 1899) take no era at all.
        {D(1899, 12, 29), "", "", 1899, 12, 29},
        {D(1868, 9, 8), "", "", 1868, 9, 8},
        {D(2026, 4, 1), "令和", "R", 8, 4, 1},
        {D(2019, 4, 30) + 0.99, "平成", "H", 31, 4, 30},
        {0, "", "", 1899, 12, 30},  // no date: Gregorian year, no era
        {-10, "", "", 1899, 12, 20},
    };
    for (const Case& c : cases) {
        const TWarekiRec w = ToWareki(c.date);
        // The streamed date names the failing row, since several rows share an era.
        EXPECT_EQ(w.eraName, c.name) << FormatDate("yyyy/mm/dd", c.date);
        EXPECT_EQ(w.eraSign, c.sign) << FormatDate("yyyy/mm/dd", c.date);
        // Rows with no era carry the Gregorian year here, and negative counts still decode: −10 is
        // 20 December 1899.
        EXPECT_EQ(w.year, c.year) << FormatDate("yyyy/mm/dd", c.date);
        EXPECT_EQ(w.month, c.month);
        EXPECT_EQ(w.day, c.day);
    }
}

TEST_F(EraTest, ReplacedTableIsUsedAndAnEmptyNameEndsTheWalk) {
    // The middle row's empty name stops the walk, so for 2026 the Reiwa row after it is never
    // reached.
    SetEraTable({{"新元", "N", D(2030, 1, 1), 2030},
                 {"", "", D(2000, 1, 1), 2000},
                 {"令和", "R", D(2019, 5, 1), 2019}});
    EXPECT_EQ(EraTable().size(), 3u);
    TWarekiRec w = ToWareki(D(2031, 6, 1));
    EXPECT_EQ(w.eraName, "新元");
    // 2031 − 2030 + 1 = 2.
    EXPECT_EQ(w.year, 2);
    // The walk stops at the empty name: the last era taken stays.
    w = ToWareki(D(2026, 4, 1));
    EXPECT_EQ(w.eraName, "新元");
    // The year comes from the kept era even though the date is before its start: 2026 − 2030 + 1 =
    // −3.
    EXPECT_EQ(w.year, -3);

    // A date before the oldest era keeps the oldest era.
    SetEraTable({{"令和", "R", D(2019, 5, 1), 2019}});
    w = ToWareki(D(2000, 1, 1));
    EXPECT_EQ(w.eraName, "令和");
    // 2000 − 2019 + 1 = −18, and the numeric formatter prints the negative year as is after the
    // sign and space.
    EXPECT_EQ(w.year, -18);
    EXPECT_EQ(FormatDateNumeric("yy/mm/dd", 2, D(2000, 1, 1), true), "R -18/01/01");

    // An empty table gives no era, and the year falls back to the Gregorian 2026.
    SetEraTable({});
    w = ToWareki(D(2026, 4, 1));
    EXPECT_EQ(w.eraName, "");
    EXPECT_EQ(w.year, 2026);

    // LoadDefaultEras brings back the five built-in eras that the fixture also relies on.
    LoadDefaultEras();
    EXPECT_EQ(ToWareki(D(2026, 4, 1)).eraName, "令和");
}

TEST_F(EraTest, EraDisplaySwitch) {
    EXPECT_FALSE(EraDisplay());
    SetEraDisplay(true);
    EXPECT_TRUE(EraDisplay());
    // Without the last argument FormatDateNumeric follows the switch: with eras on, kind 2 prints
    // the sign and era year (2027 gives Reiwa 9); with eras off, it prints the two-digit Gregorian
    // year 27.
    EXPECT_EQ(FormatDateNumeric("yy/mm/dd", 2, D(2027, 3, 31)), "R 09/03/31");
    SetEraDisplay(false);
    EXPECT_EQ(FormatDateNumeric("yy/mm/dd", 2, D(2027, 3, 31)), "27/03/31");
}

TEST_F(EraTest, FormatPeriod) {
    // The last argument chooses eras for both ends; without it the switch decides, as at the end
    // of the test.
    const std::string gregorian = FormatPeriod(D(2026, 4, 1), D(2027, 3, 31), false);
    EXPECT_EQ(gregorian, "2026/04/01 ～ 2027/03/31");
    // Checking the bytes pins the exact separator character, which looks much like other tildes.
    EXPECT_EQ(gregorian, "2026/04/01 \xEF\xBD\x9E 2027/03/31");  // U+FF5E
    // ToCp932 turns the separator into a two-byte CP932 sequence, while the ASCII digits and
    // slashes pass unchanged.
    EXPECT_EQ(ToCp932(gregorian), "2026/04/01 \x81\x60 2027/03/31");
    // Each end gets its own era: 1 April 2019 is still Heisei 31, and 31 March 2020 is Reiwa 2.
    EXPECT_EQ(FormatPeriod(D(2019, 4, 1), D(2020, 3, 31), true), "H 31/04/01 ～ R 02/03/31");
    SetEraDisplay(true);
    EXPECT_EQ(FormatPeriod(D(2026, 4, 1), D(2027, 3, 31)), "R 08/04/01 ～ R 09/03/31");
}

// One row of a formatter table; an expected "" means the formatter did not accept the format name.
struct FormatCase {
    const char* format;
    int kind;
    TDateTime date;
    const char* expected;
};

TEST_F(EraTest, FormatDateNumericWithEras) {
    const TDateTime apr1 = D(2026, 4, 1);
    // As the rows show, kind 0 gives no prefix, 1 the era name and a space, 2 the sign and a
    // space, 3 the sign with no space, and any other kind the name. Padding of single-letter
    // fields differs by kind (kind 3 "y/m/d" gives R8/4/1, kind 2 "yyyy/m/d" gives R  8/ 4/ 1),
    // and yy2 drops the space after the prefix.
    const FormatCase cases[] = {
        {"yyyy/mm/dd", 1, apr1, "令和 08/04/01"},
        {"yy/mm/dd", 2, D(2027, 3, 31), "R 09/03/31"},
        {"yy/mm/dd", 0, D(2027, 3, 31), "09/03/31"},
        {"yy/mm/dd", 3, D(2027, 3, 31), "R09/03/31"},
        {"yy/mm/dd", 7, D(2027, 3, 31), "令和 09/03/31"},  // other kinds: the era name
        {"yy/mm/dd", 2, D(2019, 4, 30), "H 31/04/30"},
        {"yyyy/mm", 2, apr1, "R 08/04"},
        {"yy/mm", 1, apr1, "令和 08/04"},
        {"yyyy", 2, apr1, "R 08"},
        {"yy", 0, apr1, "08"},
        {"yyyy/m/d", 2, apr1, "R  8/ 4/ 1"},
        {"yy/m/d", 0, apr1, "8/ 4/ 1"},
        {"y/m/d", 3, apr1, "R8/4/1"},
        {"y/m/d", 1, D(2026, 11, 25), "令和  8/11/25"},
        {"yyyy/m", 1, apr1, "令和  8/ 4"},
        {"yy/m", 2, apr1, "R  8/ 4"},
        {"y/m", 0, apr1, "8/ 4"},
        {"y", 2, apr1, "R  8"},
        {"yy2/mm/dd", 2, apr1, "R08/04/01"},
        {"yy2/mm/dd", 0, apr1, "08/04/01"},
        {"yy2/mm/dd", 1, apr1, "令和08/04/01"},
        {"yy2/mm/dd", 3, apr1, "R08/04/01"},
        // Names outside the table give nothing, not a Gregorian date.
        {"yyyy/mm/dd hh:nn", 0, apr1, ""},
        {"YYYY/MM/DD", 2, apr1, ""},
        {"", 1, apr1, ""},
    };
    // An explicit true turns eras on whatever the switch says.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatDateNumeric(c.format, c.kind, c.date, true), c.expected)
            << c.format << " kind " << c.kind;
    }
}

TEST_F(EraTest, FormatDateNumericGregorian) {
    const TDateTime apr1 = D(2026, 4, 1);
    const TDateTime y2005 = D(2005, 11, 5);
    // With eras off, no kind adds a prefix; yyyy keeps four digits while yy, y and yy2 take the
    // last two, and y pads with a space (2005 gives " 5"). The time format is accepted here,
    // though with eras on it gives "".
    const FormatCase cases[] = {
        {"yyyy/m/d", 1, apr1, "2026/ 4/ 1"},
        {"yy/m/d", 2, apr1, "26/ 4/ 1"},
        {"y/m/d", 0, y2005, " 5/11/ 5"},
        {"yyyy/m", 3, apr1, "2026/ 4"},
        {"yy/m", 0, apr1, "26/ 4"},
        {"y/m", 0, y2005, " 5/11"},
        {"yy2/mm/dd", 1, apr1, "26/04/01"},
        {"yyyy/mm/dd", 2, apr1, "2026/04/01"},
        {"yy/mm/dd", 2, y2005, "05/11/05"},
        {"yyyy/mm", 1, apr1, "2026/04"},
        {"yyyy", 1, apr1, "2026"},
        {"y", 1, apr1, "26"},
        {"yyyy/mm/dd hh:nn", 0, apr1 + 0.5, "2026/04/01 12:00"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatDateNumeric(c.format, c.kind, c.date, false), c.expected)
            << c.format << " kind " << c.kind;
    }
}

TEST_F(EraTest, FormatDateKanjiWithEras) {
    const TDateTime apr1 = D(2026, 4, 1);
    const TDateTime nov5 = D(2026, 11, 5);
    // The kanji formats put 年, 月 and 日 after the fields, and a bare "y" gets 年 appended. Kind 3 is
    // not a sign kind here, so it gives the name like any kind other than 0 and 2.
    const FormatCase cases[] = {
        {"yyyy年mm月dd日", 1, apr1, "令和 08年04月01日"},
        {"yy年mm月dd日", 2, apr1, "R 08年04月01日"},
        {"yyyy年mm月", 0, apr1, "08年04月"},
        {"yy年mm月", 1, apr1, "令和 08年04月"},
        {"yyyy年", 2, apr1, "R 08年"},
        {"yy年", 1, apr1, "令和 08年"},
        {"yyyy年m月d日", 1, apr1, "令和  8年 4月 1日"},
        {"yy年m月d日", 0, apr1, "8年 4月 1日"},
        {"y年m月d日", 2, apr1, "R  8年 4月 1日"},
        {"yyyy年m月", 1, apr1, "令和  8年 4月"},
        {"yy年m月", 2, nov5, "R  8年11月"},
        {"y年m月", 0, apr1, "8年 4月"},
        {"y年", 1, apr1, "令和 8年"},
        {"y", 0, apr1, "8年"},
        {"yyyy年 m月 d日", 1, nov5, "令和  8年 11月 5日"},
        {"yy年 m月 d日", 2, nov5, "R  8年 11月 5日"},
        {"y年 m月 d日", 0, nov5, "8年 11月 5日"},
        {"yyyy年 m月", 1, nov5, "令和  8年 11月"},
        {"yy年 m月", 2, apr1, "R  8年 4月"},
        {"y年 m月", 0, apr1, "8年 4月"},
        {"yyyy年 mm月 dd日", 1, nov5, "令和 08年 11月 05日"},
        {"yy年 mm月 dd日", 0, apr1, "08年 04月 01日"},
        {"yyyy年 mm月", 2, nov5, "R 08年 11月"},
        {"yy年 mm月", 1, apr1, "令和 08年 04月"},
        {"yyyy年", 3, apr1, "令和 08年"},  // kind 3 is not a sign kind here
        {"yy年m月d日", 2, D(1989, 1, 7), "S 64年 1月 7日"},
        {"yyyy/mm/dd", 1, apr1, ""},
        {"yyyy年mm月dd日(ddd)", 0, apr1, ""},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatDateKanji(c.format, c.kind, c.date, true), c.expected)
            << c.format << " kind " << c.kind;
    }
}

TEST_F(EraTest, FormatDateKanjiGregorian) {
    const TDateTime apr1 = D(2026, 4, 1);
    const TDateTime y2005 = D(2005, 11, 5);
    // Unlike numeric "y", kanji "y" alone writes all four digits (2026年). The gge pattern prints
    // the era name and the unpadded era year even with eras off.
    const FormatCase cases[] = {
        {"yyyy年m月d日", 1, apr1, "2026年 4月 1日"},
        {"yy年m月d日", 0, apr1, "26年 4月 1日"},
        {"y年m月d日", 0, y2005, " 5年11月 5日"},
        {"yyyy年m月", 0, apr1, "2026年 4月"},
        {"yy年m月", 0, y2005, "05年11月"},
        {"y年m月", 0, apr1, "26年 4月"},
        {"y年", 0, apr1, "2026年"},
        {"y", 0, apr1, "2026年"},
        {"yyyy年 m月 d日", 0, apr1, "2026年 4月 1日"},
        {"yyyy年 m月", 0, y2005, "2005年 11月"},
        {"yy年 m月 d日", 0, y2005, "05年 11月 5日"},
        {"y年 m月 d日", 0, apr1, "26年 4月 1日"},
        {"yy年 m月", 0, y2005, "05年 11月"},
        {"y年 m月", 0, apr1, "26年 4月"},
        {"yyyy年mm月dd日", 0, apr1, "2026年04月01日"},
        {"gge年m月d日", 0, apr1, "令和8年4月1日"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatDateKanji(c.format, c.kind, c.date, false), c.expected)
            << c.format << " kind " << c.kind;
    }
}

TEST_F(EraTest, UnreadableDatesFallBackWithoutThrowing) {
    // No field can be taken from NaN. The formatters return an empty string instead of throwing,
    // and FormatPeriod keeps the separator with the unreadable end left empty.
    const double nan = std::nan("");
    EXPECT_EQ(FormatDateNumeric("yy/mm/dd", 2, nan, true), "");
    EXPECT_EQ(FormatDateKanji("yyyy年m月d日", 1, nan, false), "");
    EXPECT_EQ(FormatPeriod(nan, D(2026, 4, 1), false), " ～ 2026/04/01");
}

TEST_F(EraTest, StoredDatesRoundTrip) {
    const TDateTime day = D(2026, 4, 1);
    const TDateTime stamp = ComposeDateTime(day, EncodeTime(9, 5, 0));
    // Kind 2 gives yy/mm/dd, kind 4 gives yyyy/mm/dd, and kinds 0 and 1 add hh:nn; a zero day
    // count counts as no date and gives "".
    EXPECT_EQ(FormatStoredDate(2, stamp), "26/04/01");
    EXPECT_EQ(FormatStoredDate(4, stamp), "2026/04/01");
    EXPECT_EQ(FormatStoredDate(0, stamp), "2026/04/01 09:05");
    EXPECT_EQ(FormatStoredDate(1, stamp), "2026/04/01 09:05");
    for (int kind : {0, 2, 4})
        EXPECT_EQ(FormatStoredDate(kind, 0), "") << kind;

    EXPECT_EQ(ParseFixedDate(FormatStoredDate(4, day)), day);
    // The time part is a fraction of a day rebuilt from its text, so the round trip is compared
    // within a few ulps rather than bit for bit.
    EXPECT_DOUBLE_EQ(ParseFixedDate(FormatStoredDate(0, stamp)), stamp);
    // The parser also takes seconds, though the stored form writes only hours and minutes.
    EXPECT_EQ(ParseFixedDate("2026/04/01 09:05:30"), ComposeDateTime(day, EncodeTime(9, 5, 30)));
    // 0 is the failure value: empty text, non-date text, an impossible day such as 30 February and
    // the kanji form all give it.
    EXPECT_EQ(ParseFixedDate(""), 0);
    EXPECT_EQ(ParseFixedDate("garbage"), 0);
    EXPECT_EQ(ParseFixedDate("2026/02/30"), 0);
    EXPECT_EQ(ParseFixedDate("2026年04月01日"), 0);
}

}  // namespace
}  // namespace ruvato::util
