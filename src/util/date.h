#pragma once
// Calendar dates as the accounting databases and the program count them.
//
// A date is a day count from 30 December 1899 (day 0) in the proleptic
// Gregorian calendar, negative before that day; the fraction is the time of
// day (0.5 = noon). For a negative date the fraction still adds time: -1.25 is
// 29 December 1899, 06:00. The value 0 means "no date" to the callers. Valid
// dates lie in the years 1 to 9999; routines that build a date answer 0 (or
// false) outside that range, routines that read one treat it as unreadable.
#include <string>
#include <string_view>

namespace ruvato::util {

using TDateTime = double;

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

bool IsLeapYear(int year);
// 0 for a month outside 1-12.
int DaysInMonth(int year, int month);

// The day count of a calendar day; false (and `out` untouched) for an invalid day.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// The day count of a calendar day, 0 when the day does not exist.
TDateTime EncodeDate(int year, int month, int day);
// The fraction of a day for a time of day; false for hour >= 24 and the like.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
// A date plus a time of day, the time counted away from day 0 for negative dates.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The value is first rounded to whole milliseconds (so 23:59:59.9999 is the
// next day). {0,0,0} for a value outside the years 1 to 9999 or not finite.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
// True when the value decodes to a day of the years 1 to 9999.
bool IsValidDateValue(TDateTime value);

// The date n days later (earlier for negative n); the time of day is kept.
TDateTime AddDays(int n, TDateTime date);
// The date n months later (earlier for negative n). The day of month stays,
// limited to the length of the new month; the time of day is dropped.
// 0 when the result leaves the years 1 to 9999.
TDateTime AddMonthsClamped(int n, TDateTime date);
// The closing date of the accounting month n months after the one the date
// belongs to. closingDay is 1-28 or 99 (the month's last day); any other value
// returns the date unchanged. A date after the closing day of its month
// belongs to the next accounting month.
TDateTime ClosingDate(int n, int closingDay, TDateTime date);
// Accounting months from `from` to `to` (both taken to their closing dates).
int MonthsBetween(int closingDay, TDateTime from, TDateTime to);
// The 1-based cell of the sixteen-cell period layout for the period that starts
// at `start` and ends at the earlier of end1 and end2: months are cells 1-3,
// 5-7, 9-11, 13-15, quarter settlements 4, 8, 12, 16. quarterFlag 1 asks for
// the quarter cell when the period ends on a quarter's last month; two equal
// end dates with the flag give 16 (year-end settlement). -1 outside the year.
int PeriodCell(int closingDay, int quarterFlag, TDateTime start, TDateTime end1, TDateTime end2);
// The 0-based cell of fiscal month 1-12 (1-3 -> 0-2, 4-6 -> 4-6, 7-9 -> 8-10,
// 10-12 -> 12-14); 0 for anything else.
int MonthCell(int month);
int DayOfDate(TDateTime date);

// Date and time formatting with the customary format letters, as the
// Japanese desktop platform does it (letters in any case):
//   y, yy: year mod 100, two digits; yyy and longer: four-digit year
//   m, mm: month (mm two digits); mmm, mmmm: month name ("4月");
//          m/mm right after an h/hh token mean minutes
//   d, dd: day; ddd: day name ("水"), dddd: "水曜日", ddddd: "yyyy/mm/dd",
//          dddddd: "yyyy年m月d日"
//   h, hh, n, nn, s, ss: hour, minute, second (one or two digits); z, zzz: msec
//   am/pm, a/p, ampm: 12-hour clock marker ("午前"/"午後" for ampm)
//   t: "h:nn", tt: "h:nn:ss"; c: "yyyy/mm/dd" and, with a time, " h:nn:ss"
//   g: era sign, gg: era name, e: year in the era, ee: two-digit year in the era
//   '...' and "...": literal text; "/" and ":" are written as themselves.
// Every other character (including Japanese text such as 年月日) is literal.
// Empty text for a value that is not a date of the years 1 to 9999.
std::string FormatDate(std::string_view format, TDateTime value);
// "yyyymmdd", the intermediate file's date form: always eight digits (the
// value 0 gives "18991230" like any other day; callers that mean "no date"
// check for 0 themselves). Empty only for a value that is not a date.
std::string FormatYyyymmdd(TDateTime value);

// Reads a date written year/month/day with "/" (one to four digits each; a year
// of one or two digits is put in the hundred years ending 49 years from now;
// "m/d" alone takes the current year; blanks around the numbers and one
// trailing "/" are allowed). False when the text is not a valid date.
bool TryParseDate(std::string_view text, TDateTime& out);
// As TryParseDate, optionally followed by a time "h[:m[:s[.ms]]]" with an
// optional AM/PM or 午前/午後 marker; a time alone gives a value below 1.
bool TryParseDateTime(std::string_view text, TDateTime& out);

}  // namespace ruvato::util
