/*
 * Checks the date helpers against fixed cases. Day numbers count from 1899-12-30 as day 0 across
 * the years 1 to 9999, and the time is the fraction of a day. The cases cover month arithmetic
 * clamped to month ends, closing-day periods, fiscal-year cells, formatting and parsing. D builds
 * a date and fails the test when TryEncodeDate refuses it; Ymd turns a value back into unpadded
 * year-month-day text for messages and comparisons. Several cases put a sentinel into an out
 * parameter to show that a refused call leaves it unchanged.
 */
#include "util/date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace ruvato::util {
namespace {

// After a refused encode, D returns 0 (1899-12-30), so a bad fixture also shows up as a wrong
// date.
TDateTime D(int y, int m, int d) {
    TDateTime out = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, out)) << y << "/" << m << "/" << d;
    return out;
}

std::string Ymd(TDateTime value) {
    const DateParts p = DecodeDate(value);
    return std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day);
}

// 1900-01-01 is 2 because 1899-12-31 is 1, and day -693593 reaches back to 0001-01-01.
TEST(DateTest, KnownDayCounts) {
    struct Case {
        int y, m, d;
        double days;
    } cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 29, -1},  {1900, 1, 1, 2},    {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {2026, 4, 1, 46113}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "/" << c.m << "/" << c.d;
        const DateParts p = DecodeDate(c.days);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
}

// Walks every day from 0001-01-02 to 9999-12-31, over 3.6 million of them. Each day must encode
// back to its own number and follow the previous day, either as the next day of the month or as
// the 1st after the previous month's last day. ASSERT stops at the first failure rather than
// reporting millions.
TEST(DateTest, EveryDayOfTheRangeRoundTrips) {
    DateParts prev = DecodeDate(-693593);
    for (int day = -693592; day <= 2958465; ++day) {
        const DateParts p = DecodeDate(day);
        ASSERT_EQ(EncodeDate(p.year, p.month, p.day), day);
        const bool nextDay = p.year == prev.year && p.month == prev.month && p.day == prev.day + 1;
        const bool nextMonth = p.day == 1 && prev.day == DaysInMonth(prev.year, prev.month) &&
                               ((p.year == prev.year && p.month == prev.month + 1) ||
                                (p.year == prev.year + 1 && p.month == 1 && prev.month == 12));
        ASSERT_TRUE(nextDay || nextMonth) << day;
        prev = p;
    }
}

// 1900-02-29 fails because 1900 is not a leap year; years 0 and 10000 fall outside the range. The
// sentinel 123 shows that a refused TryEncodeDate does not write out, and EncodeDate gives 0 for
// every case.
TEST(DateTest, InvalidDaysAreRefused) {
    const int cases[][3] = {{2023, 2, 29}, {2024, 2, 30}, {2024, 4, 31},
                            {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0},
                            {0, 1, 1},     {10000, 1, 1}, {1900, 2, 29}};
    for (const auto& c : cases) {
        TDateTime out = 123;
        EXPECT_FALSE(TryEncodeDate(c[0], c[1], c[2], out)) << c[0] << "/" << c[1] << "/" << c[2];
        EXPECT_EQ(out, 123);
        EXPECT_EQ(EncodeDate(c[0], c[1], c[2]), 0);
    }
}

TEST(DateTest, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // DaysInMonth answers 0 for a month out of range.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(DateTest, TimeOfDayAndNegativeDates) {
    // Before day 0 the fraction still counts forward from the whole day.
    const TDateTime value = ComposeDateTime(-1, EncodeTime(6, 0, 0));
    EXPECT_DOUBLE_EQ(value, -1.25);
    EXPECT_EQ(Ymd(value), "1899-12-29");
    EXPECT_EQ(DecodeTime(value).hour, 6);

    const TDateTime t = ComposeDateTime(D(2026, 4, 1), EncodeTime(9, 5, 7, 123));
    const TimeParts tp = DecodeTime(t);
    EXPECT_EQ(tp.hour, 9);
    EXPECT_EQ(tp.minute, 5);
    EXPECT_EQ(tp.second, 7);
    EXPECT_EQ(tp.msec, 123);
    EXPECT_EQ(Ymd(t), "2026-4-1");

    // Rounded to whole milliseconds first: a hair before midnight is the next day.
    EXPECT_EQ(Ymd(D(2026, 4, 1) + 0.9999999999), "2026-4-2");
    TDateTime out = 0;
    // Hours run from 0 to 23 and minutes from 0 to 59.
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(1, 60, 0, 0, out));
}

// -693594 is the day before 0001-01-01 and 2958466 the day after 9999-12-31. These values, NaN,
// infinity and 1e300 all decode to year 0, format to empty text, and make AddMonthsClamped return
// 0.
TEST(DateTest, ValuesOutsideTheCalendarDecodeAsNothing) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -693594.0, 2958466.0, 1e300};
    for (double v : bad) {
        EXPECT_FALSE(IsValidDateValue(v)) << v;
        EXPECT_EQ(DecodeDate(v).year, 0) << v;
        EXPECT_EQ(FormatDate("yyyy/mm/dd", v), "") << v;
        EXPECT_EQ(AddMonthsClamped(1, v), 0) << v;
    }
}

// Going back 366 days from 2024-12-31 crosses leap year 2024 exactly; the .5 of a day survives the
// shift.
TEST(DateTest, AddDaysKeepsTheTime) {
    EXPECT_EQ(AddDays(1, D(2024, 2, 28)), D(2024, 2, 29));
    EXPECT_EQ(AddDays(-366, D(2024, 12, 31)), D(2023, 12, 31));
    EXPECT_DOUBLE_EQ(AddDays(2, D(2024, 1, 1) + 0.5), D(2024, 1, 3) + 0.5);
}

// The day is clamped to the end of the target month: 31 Jan plus one month is 29 Feb in 2024 and
// 28 Feb in 2023. 29 Feb 2024 plus 12 months is 28 Feb 2025, but plus 48 months is 29 Feb 2028. A
// result outside the years 1 to 9999 gives 0.
TEST(DateTest, AddMonthsClamped) {
    struct Case {
        int n;
        TDateTime from;
        TDateTime expected;
    } cases[] = {
        {12, D(2024, 2, 29), D(2025, 2, 28)},
        {48, D(2024, 2, 29), D(2028, 2, 29)},
        {1, D(2024, 1, 31), D(2024, 2, 29)},
        {1, D(2023, 1, 31), D(2023, 2, 28)},
        {-1, D(2024, 3, 31), D(2024, 2, 29)},
        {-1, D(2024, 1, 31), D(2023, 12, 31)},
        {-12, D(2024, 1, 15), D(2023, 1, 15)},
        {-13, D(2024, 1, 15), D(2022, 12, 15)},
        {-24, D(2024, 2, 29), D(2022, 2, 28)},
        {11, D(2024, 1, 31), D(2024, 12, 31)},
        {12, D(2024, 1, 31), D(2025, 1, 31)},
        {0, D(2024, 4, 30), D(2024, 4, 30)},
        {-120, D(2024, 5, 31), D(2014, 5, 31)},
        {1, D(9999, 12, 1), 0},
        {-1, D(1, 1, 31), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddMonthsClamped(c.n, c.from), c.expected) << c.n << " from " << Ymd(c.from);
    }
    // The time of day is dropped.
    EXPECT_EQ(AddMonthsClamped(1, D(2024, 1, 15) + 0.75), D(2024, 2, 15));
}

// A closing day of 1 to 28 names a day of the month, and 99 names the month end. A date after the
// closing day belongs to the next month's closing, and n moves that many closings. For example, 25
// Dec 2026 with day 20 falls in the period closing 20 Jan 2027, so n 2 gives 20 Mar 2027.
TEST(DateTest, ClosingDate) {
    struct Case {
        int n, closingDay;
        TDateTime from;
        TDateTime expected;
    } cases[] = {
        {0, 20, D(2026, 4, 21), D(2026, 5, 20)},  // already closed: next month
        {0, 20, D(2026, 4, 20), D(2026, 4, 20)},  // the closing day itself
        {0, 20, D(2026, 4, 1), D(2026, 4, 20)},
        {-1, 20, D(2026, 4, 21), D(2026, 4, 20)},
        {2, 20, D(2026, 12, 25), D(2027, 3, 20)},
        {0, 99, D(2026, 4, 1), D(2026, 4, 30)},
        {0, 99, D(2024, 2, 29), D(2024, 2, 29)},
        {0, 99, D(2023, 2, 10), D(2023, 2, 28)},
        {1, 99, D(2024, 1, 31), D(2024, 2, 29)},
        {-2, 99, D(2024, 4, 30), D(2024, 2, 29)},
        {0, 28, D(2024, 2, 29), D(2024, 3, 28)},
        {0, 1, D(2026, 4, 1), D(2026, 4, 1)},
        {0, 1, D(2026, 4, 2), D(2026, 5, 1)},
        // Closing days outside 1-28 and 99 leave the date alone.
        {0, 0, D(2026, 4, 21), D(2026, 4, 21)},
        {3, 29, D(2026, 4, 21), D(2026, 4, 21)},
        {3, 31, D(2026, 4, 21), D(2026, 4, 21)},
        {3, 98, D(2026, 4, 21), D(2026, 4, 21)},
        {3, 100, D(2026, 4, 21), D(2026, 4, 21)},
        {3, -1, D(2026, 4, 21), D(2026, 4, 21)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClosingDate(c.n, c.closingDay, c.from), c.expected)
            << c.n << ", " << c.closingDay << ", " << Ymd(c.from) << " gave "
            << Ymd(ClosingDate(c.n, c.closingDay, c.from));
    }
    // An ignored closing day returns the value as given, time of day included.
    EXPECT_EQ(ClosingDate(0, 0, D(2026, 4, 21) + 0.5), D(2026, 4, 21) + 0.5);
}

// Counts the closing periods from one date to the other, negative when going backward. With
// month-end closing, 1 Apr 2026 to 31 Mar 2027 is 11.
TEST(DateTest, MonthsBetween) {
    struct Case {
        int closingDay;
        TDateTime from, to;
        int expected;
    } cases[] = {
        {99, D(2026, 4, 1), D(2027, 3, 31), 11},
        {99, D(2026, 4, 1), D(2026, 4, 30), 0},
        {99, D(2027, 3, 31), D(2026, 4, 1), -11},
        {20, D(2026, 4, 21), D(2026, 5, 20), 0},  // both in the month closing 20 May
        {20, D(2026, 4, 20), D(2026, 4, 21), 1},
        {20, D(2025, 12, 21), D(2026, 1, 5), 0},
        {0, D(2026, 4, 30), D(2026, 5, 1), 1},  // plain calendar months
        {31, D(2026, 4, 21), D(2026, 4, 22), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonthsBetween(c.closingDay, c.from, c.to), c.expected)
            << c.closingDay << ", " << Ymd(c.from) << " to " << Ymd(c.to);
    }
}

// For the fiscal year from 1 Apr 2026, month ends fall in cells 1, 3, 5, 7, 9, 11, 13 and 15 for
// April, June, July, September, October, December, January and March. Cells 4, 8, 12 and 16 after
// each third month are taken by quarter settlements, which flag 1 gives when end1 is in a
// quarter's last month. End dates outside the year give -1.
TEST(DateTest, PeriodCell) {
    const TDateTime start = D(2026, 4, 1);
    struct Case {
        int closingDay, flag;
        TDateTime end1, end2;
        int expected;
    } cases[] = {
        {99, 0, D(2026, 4, 30), D(2026, 4, 30), 1},
        {99, 0, D(2026, 6, 30), D(2026, 6, 30), 3},
        {99, 0, D(2026, 7, 31), D(2026, 7, 31), 5},
        {99, 0, D(2026, 9, 30), D(2026, 9, 30), 7},
        {99, 0, D(2026, 10, 31), D(2026, 10, 31), 9},
        {99, 0, D(2026, 12, 31), D(2026, 12, 31), 11},
        {99, 0, D(2027, 1, 31), D(2027, 1, 31), 13},
        {99, 0, D(2027, 3, 31), D(2027, 3, 31), 15},
        {99, 0, D(2026, 9, 30), D(2026, 6, 30), 3},  // the earlier end counts
        {99, 1, D(2026, 6, 30), D(2026, 9, 30), 4},  // quarter settlements
        {99, 1, D(2026, 9, 30), D(2026, 12, 31), 8},
        {99, 1, D(2026, 12, 31), D(2027, 3, 31), 12},
        {99, 1, D(2027, 3, 31), D(2027, 4, 30), 16},
        {99, 1, D(2026, 6, 30), D(2026, 6, 30), 16},  // equal ends: year-end settlement
        {99, 1, D(2026, 5, 31), D(2026, 5, 31), 16},
        {99, 1, D(2026, 7, 31), D(2026, 8, 31), 5},  // not a quarter's last month
        {99, 1, D(2026, 4, 30), D(2026, 5, 31), 1},
        {99, 2, D(2026, 6, 30), D(2026, 6, 30), 3},   // only 1 asks for quarters
        {99, 0, D(2027, 4, 30), D(2027, 4, 30), -1},  // after the year
        {99, 0, D(2026, 3, 31), D(2026, 3, 31), -1},  // before it
        {20, 0, D(2026, 4, 21), D(2026, 4, 21), 2},  // 21 April belongs to the month closing 20 May
        {20, 0, D(2026, 4, 20), D(2026, 4, 20), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodCell(c.closingDay, c.flag, start, c.end1, c.end2), c.expected)
            << c.closingDay << ", " << c.flag << ", " << Ymd(c.end1) << ", " << Ymd(c.end2);
    }
}

TEST(DateTest, MonthCellAndDayOfDate) {
    // Months 1-3 map to 0-2, 4-6 to 4-6, 7-9 to 8-10 and 10-12 to 12-14, leaving a gap after every
    // third month. The PeriodCell cases above are one past these values.
    const int expected[] = {0, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0};
    for (int m = 0; m <= 13; ++m)
        EXPECT_EQ(MonthCell(m), expected[m]) << m;
    EXPECT_EQ(MonthCell(-1), 0);
    EXPECT_EQ(DayOfDate(D(2024, 2, 29)), 29);
    // The time of day does not move the day: .99 of 29 Feb is still 29.
    EXPECT_EQ(DayOfDate(D(2024, 2, 29) + 0.99), 29);
}

// morning is Wednesday 1 April 2026 at 9:05:07.123, and afternoon is 25 November 2005 at 15:30.
// Reiwa began in 2019, so 2026 is Reiwa 8, while 30 April 2019 was still Heisei 31. A single y
// gives two digits and yyy gives four. Quoted text is copied without its quotes.
TEST(DateTest, FormatDateTokens) {
    const TDateTime morning = ComposeDateTime(D(2026, 4, 1), EncodeTime(9, 5, 7, 123));
    const TDateTime afternoon = ComposeDateTime(D(2005, 11, 25), EncodeTime(15, 30, 0));
    struct Case {
        const char* format;
        TDateTime value;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd", morning, "2026/04/01"},
        {"yy/mm/dd", morning, "26/04/01"},
        {"y/m/d", afternoon, "05/11/25"},
        {"yyy", morning, "2026"},
        {"YYYY-MM-DD", morning, "2026-04-01"},
        {"yyyy/m/d", morning, "2026/4/1"},
        {"yyyymmdd", morning, "20260401"},
        {"yyyy/mm/dd hh:nn", morning, "2026/04/01 09:05"},
        {"h:n:s", morning, "9:5:7"},
        {"hh:mm", morning, "09:05"},  // m right after h means minutes
        {"hh:nn:ss.zzz", morning, "09:05:07.123"},
        {"z", morning, "123"},
        {"yyyy年m月d日", morning, "2026年4月1日"},
        {"yyyy年mm月dd日(ddd)", morning, "2026年04月01日(水)"},
        {"dddd", morning, "水曜日"},
        {"ddddd", morning, "2026/04/01"},
        {"dddddd", morning, "2026年4月1日"},
        {"mmm mmmm", afternoon, "11月 11月"},
        {"c", morning, "2026/04/01 9:05:07"},
        {"c", D(2026, 4, 1), "2026/04/01"},
        {"t", afternoon, "15:30"},
        {"tt", afternoon, "15:30:00"},
        {"hh:nn am/pm", afternoon, "03:30 pm"},
        {"hh:nn AM/PM", morning, "09:05 AM"},
        {"h a/p", afternoon, "3 p"},
        {"ampm h時", afternoon, "午後 15時"},  // only a marker after the hour makes 12 hours
        {"h時 ampm", afternoon, "3時 午後"},
        {"'yyyy'\"mm\" dd", morning, "yyyymm 01"},
        {"gge年", morning, "令和8年"},
        {"gee/mm/dd", morning, "R08/04/01"},
        {"ggee", D(2019, 4, 30), "平成31"},
        {"西暦yyyy年", morning, "西暦2026年"},
        {"", morning, ""},
        {"yyyy/mm/dd", 0, "1899/12/30"},
        {"yyyy/mm/dd", D(1, 1, 1), "0001/01/01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDate(c.format, c.value), c.expected) << c.format;
    }
}

TEST(DateTest, FormatYyyymmdd) {
    // The year is zero-padded to four digits (0999) and the time of day is dropped; NaN gives
    // empty text.
    EXPECT_EQ(FormatYyyymmdd(D(2026, 4, 1)), "20260401");
    EXPECT_EQ(FormatYyyymmdd(D(2027, 3, 31) + 0.5), "20270331");
    EXPECT_EQ(FormatYyyymmdd(D(999, 12, 9)), "09991209");
    EXPECT_EQ(FormatYyyymmdd(0), "18991230");
    EXPECT_EQ(FormatYyyymmdd(std::nan("")), "");
}

TEST(DateTest, ParseDate) {
    // The year comes from the system clock, so "4/1", which has no year, expects the current year.
    const int year =
        static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(
                                                         std::chrono::system_clock::now()))
                             .year());
    // Only "/" separates the parts. Blanks around parts and one trailing slash are accepted, and
    // the two-digit year 24 reads as 2024. On failure out must keep the sentinel -5.
    struct Case {
        const char* text;
        bool ok;
        TDateTime expected;
    } cases[] = {
        {"2024/02/29", true, D(2024, 2, 29)},
        {"2024/2/9", true, D(2024, 2, 9)},
        {" 2024 / 02 / 29 ", true, D(2024, 2, 29)},
        {"2024/02/29/", true, D(2024, 2, 29)},
        {"0001/01/01", true, D(1, 1, 1)},
        {"24/02/29", true, D(2024, 2, 29)},
        {"4/1", true, D(year, 4, 1)},
        {"2023/02/29", false, 0},
        {"2024-02-29", false, 0},
        {"2024/02/29 10:00", false, 0},
        {"20240/1/1", false, 0},
        {"2024/02/29x", false, 0},
        {"2024年02月29日", false, 0},
        {"", false, 0},
        {"   ", false, 0},
    };
    for (const Case& c : cases) {
        TDateTime out = -5;
        EXPECT_EQ(TryParseDate(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.text;
        } else {
            EXPECT_EQ(out, -5) << c.text;
        }
    }
}

// PM adds 12 to 10:30, 午前 12:00 is midnight, and a 12-hour marker with 13 fails. The expectation
// reads ".5" seconds as 5 milliseconds. Failed parses do not check out.
TEST(DateTest, ParseDateTime) {
    const TDateTime day = D(2024, 2, 29);
    struct Case {
        const char* text;
        bool ok;
        TDateTime expected;
    } cases[] = {
        {"2024/02/29", true, day},
        {"2024/02/29 10:30", true, day + EncodeTime(10, 30, 0)},
        {"2024/02/29 10:30:15", true, day + EncodeTime(10, 30, 15)},
        {"2024/02/29 10:30:15.5", true, day + EncodeTime(10, 30, 15, 5)},
        {"2024/02/29 10:30 PM", true, day + EncodeTime(22, 30, 0)},
        {"2024/02/29 午前 12:00", true, day},
        {"10:30", true, EncodeTime(10, 30, 0)},
        {"午後 3:00", true, EncodeTime(15, 0, 0)},
        {"2024/02/29 25:00", false, 0},
        {"2024/02/29 10:60", false, 0},
        {"2024/02/29 x", false, 0},
        {"2024/02/29 10:30 junk", false, 0},
        {"PM 13:00", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        TDateTime out = -5;
        EXPECT_EQ(TryParseDateTime(c.text, out), c.ok) << c.text;
        if (c.ok) {
            // A parsed date plus time is a sum of day fractions, so it is compared within a few
            // units in the last place.
            EXPECT_DOUBLE_EQ(out, c.expected) << c.text;
        }
    }
}

}  // namespace
}  // namespace ruvato::util
