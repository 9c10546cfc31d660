/*
 * Converts between calendar dates, times of day and TDateTime, a double of whole days from the
 * kDayZero day with the time of day as its fraction, and formats and parses such values. Split is
 * the gate for decoding: it rejects values outside the years 1 to 9999 and rounds to milliseconds
 * before DecodeDate and DecodeTime take the parts apart. FormatDate decodes once and walks the
 * format through AppendFormat, which hands each letter run to a token writer and may nest the
 * locale formats. The parsers run a Scanner over the text through ScanDate and ScanTime. The
 * closing-date helpers build on AddMonthsClamped to place dates in accounting months and grid
 * cells.
 */
#include "date.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "util/ascii.h"
#include "util/era.h"

namespace ruvato::util {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day counts of 1 January 0001 and 31 December 9999.
constexpr std::int64_t kMinDay = -693593;
constexpr std::int64_t kMaxDay = 2958465;

// Days from 1970-01-01 of a proleptic Gregorian day (valid for any year).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March so the leap day ends a counted year; era is the 400-year cycle
    // of 146097 days, floored for negative years.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = m > 2 ? m - 3 : m + 9;
    // Days since 1 March of the shifted year; (153*mp+2)/5 is where each March-based month starts.
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 itself y is 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080
    // - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: it splits the shifted count into 400-year eras and a March-based
// day of year, then maps the month back, adding a year for January and February.
DateParts CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// The day count of the TDateTime origin, subtracted on encoding and added back on decoding.
constexpr std::int64_t kDayZero = DaysFromCivil(1899, 12, 30);

// Splits a value into whole days (toward zero) and milliseconds of the day,
// after rounding to whole milliseconds (ties to even). False when the value is
// not a date of the years 1 to 9999.
bool Split(TDateTime value, std::int64_t& day, std::int64_t& msOfDay) {
    // The range test comes before the int64 conversion, so no huge or non-finite value reaches the
    // cast.
    if (!std::isfinite(value))
        return false;
    if (value < static_cast<double>(kMinDay - 1) || value > static_cast<double>(kMaxDay + 1)) {
        return false;
    }
    const auto ms =
        static_cast<std::int64_t>(std::nearbyint(value * static_cast<double>(kMsPerDay)));
    // The day truncates toward zero and the milliseconds are those of the magnitude, matching
    // ComposeDateTime: -1.25 gives ms -108000000, day -1 and msOfDay 21600000, six in the morning.
    day = ms / kMsPerDay;
    msOfDay = (ms < 0 ? -ms : ms) % kMsPerDay;
    // Checked again after rounding, since a value just past either bound passes the first test.
    return day >= kMinDay && day <= kMaxDay;
}

// Rounds toward negative infinity: FloorDiv(-1, 12) is -1 where -1 / 12 is 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// ---- formatting --------------------------------------------------------------

// Locale texts of a Japanese desktop.
constexpr std::string_view kShortDateFormat = "yyyy/MM/dd";
constexpr std::string_view kLongDateFormat = "yyyy'年'M'月'd'日'";
constexpr std::string_view kShortTimeFormat = "H:mm";
constexpr std::string_view kLongTimeFormat = "H:mm:ss";
constexpr std::string_view kTimeAm = "午前";
constexpr std::string_view kTimePm = "午後";
constexpr std::string_view kShortDayNames[] = {"日", "月", "火", "水", "木", "金", "土"};
constexpr std::string_view kLongDayNames[] = {"日曜日", "月曜日", "火曜日", "水曜日",
                                              "木曜日", "金曜日", "土曜日"};

// Zero-pads to at least `digits` digits after the sign: (-5, 2) gives -05 and (123, 2) gives 123.
void AppendNumber(std::string& out, long long n, int digits) {
    std::string s = std::to_string(n < 0 ? -n : n);
    if (n < 0)
        out += '-';
    if (static_cast<int>(s.size()) < digits) {
        out.append(static_cast<std::size_t>(digits) - s.size(), '0');
    }
    out += s;
}

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what) {
    // Needs pos at most s.size(), since the test subtracts unsigned sizes; every caller passes a
    // position inside s or at its end.
    if (s.size() - pos < what.size())
        return false;
    for (std::size_t i = 0; i < what.size(); ++i) {
        if (AsciiUpper(s[pos + i]) != AsciiUpper(what[i]))
            return false;
    }
    return true;
}

// Copies one UTF-8 sequence (a lead byte and its continuation bytes).
std::size_t CopyMultiByte(std::string_view fmt, std::size_t i, std::string& out) {
    // Continuation bytes have the form 10xxxxxx; copying them with their lead keeps a multibyte
    // character whole and out of the letter dispatch.
    std::size_t j = i + 1;
    while (j < fmt.size() && (static_cast<unsigned char>(fmt[j]) & 0xC0) == 0x80)
        ++j;
    out.append(fmt.substr(i, j - i));
    return j;
}

// The value with its date and time decoded once, shared by every token of a format and its nested
// formats.
struct FormatValue {
    TDateTime value;
    DateParts date;
    TimeParts time;
};

void AppendFormat(std::string& out, std::string_view fmt, const FormatValue& v, int level);

// A pass over one format: where it stands and what it writes.
struct FormatCursor {
    std::string& out;
    std::string_view fmt;
    const FormatValue& v;
    int level;
    std::size_t i = 0;

    // Takes the repeats of the letter just read; the length of the whole run.
    int Count(char starter) {
        int count = 1;
        // Only the same byte extends a run, so yY is two runs of one letter, not one of two.
        while (i < fmt.size() && fmt[i] == starter) {
            ++i;
            ++count;
        }
        return count;
    }
    // Writes a locale format into the same output one level deeper, under AppendFormat's nesting
    // limit.
    void Nested(std::string_view format) { AppendFormat(out, format, v, level + 1); }
};

void AppendDayToken(FormatCursor& c, int count) {
    if (count <= 2) {
        // d and dd give the day of the month; ddd and dddd the day names, ddddd the short date,
        // longer runs the long date.
        AppendNumber(c.out, c.v.date.day, count);
    } else if (count <= 4) {
        // 30 December 1899 was a Saturday.
        std::int64_t day = 0, ms = 0;
        Split(c.v.value, day, ms);
        // Day 0 is index 6 of the Sunday-first tables: day 1 gives (1 + 13) % 7 = 0, Sunday, and
        // day -1 gives 5, Friday. Split's result is unchecked because FormatDate validates first.
        const auto dow = static_cast<std::size_t>(((day % 7) + 7 + 6) % 7);
        c.out += count == 3 ? kShortDayNames[dow] : kLongDayNames[dow];
    } else if (count == 5) {
        c.Nested(kShortDateFormat);
    } else {
        c.Nested(kLongDateFormat);
    }
}

// Y, G, E, M and D: the year, the era, the year of the era, the month, the day.
void AppendDateToken(FormatCursor& c, char token, int count) {
    switch (token) {
        case 'Y':
            if (count <= 2) {
                // y and yy give two digits of the year; three or more give it padded to four.
                AppendNumber(c.out, c.v.date.year % 100, 2);
            } else {
                AppendNumber(c.out, c.v.date.year, 4);
            }
            break;
        case 'G': {
            const TWarekiRec w = ToWareki(c.v.value);
            // One g gives the era sign, more give the era name.
            c.out += count == 1 ? w.eraSign : w.eraName;
            break;
        }
        case 'E':
            AppendNumber(c.out, ToWareki(c.v.value).year, count >= 2 ? 2 : 1);
            break;
        case 'M':
            if (count <= 2) {
                AppendNumber(c.out, c.v.date.month, count);
            } else {
                // mmm and longer give the unpadded month number followed by the month character.
                c.out += std::to_string(c.v.date.month) + "月";
            }
            break;
        default:
            AppendDayToken(c, count);
            break;
    }
}

// A 12-hour marker later in the format (before the next hour) sets a 12-hour clock.
bool TwelveHourClockFollows(std::string_view fmt, std::size_t from) {
    // Either quote character toggles the quoted state, and only A letters are skipped while
    // quoted; an H ends the search even inside quotes.
    bool quoted = false;
    for (std::size_t p = from; p < fmt.size(); ++p) {
        const char c = fmt[p];
        if (c == 'A' || c == 'a') {
            if (quoted)
                continue;
            // The first unquoted A decides: a marker gives a 12-hour clock, any other word
            // starting with A gives 24 hours, so h:mm am/pm is true.
            return StartsWithNoCase(fmt, p, "am/pm") || StartsWithNoCase(fmt, p, "a/p") ||
                   StartsWithNoCase(fmt, p, "ampm");
        }
        if (c == 'H' || c == 'h')
            return false;
        if (c == '\'' || c == '"')
            quoted = !quoted;
    }
    return false;
}

int ClockHour(int hour, bool twelve) {
    if (!twelve)
        return hour;
    // Midnight shows as 12 and hours 13 to 23 drop by 12; noon stays 12.
    if (hour == 0)
        return 12;
    return hour > 12 ? hour - 12 : hour;
}

// H, N, S, Z and T: the hour, minute, second, millisecond and the locale's time.
void AppendTimeToken(FormatCursor& c, char token, int count) {
    switch (token) {
        case 'H':
            // Longer runs pad to two digits only, and milliseconds to three.
            AppendNumber(c.out, ClockHour(c.v.time.hour, TwelveHourClockFollows(c.fmt, c.i)),
                         count > 2 ? 2 : count);
            break;
        case 'N':
            AppendNumber(c.out, c.v.time.minute, count > 2 ? 2 : count);
            break;
        case 'S':
            AppendNumber(c.out, c.v.time.second, count > 2 ? 2 : count);
            break;
        case 'Z':
            AppendNumber(c.out, c.v.time.msec, count > 3 ? 3 : count);
            break;
        default:
            // t gives the short time and tt or longer the long time.
            c.Nested(count == 1 ? kShortTimeFormat : kLongTimeFormat);
            break;
    }
}

// C: the short date, then the long time unless it is midnight.
void AppendDateAndTime(FormatCursor& c) {
    c.Nested(kShortDateFormat);
    // Milliseconds are ignored, so a time of only milliseconds shows the date alone.
    if (c.v.time.hour != 0 || c.v.time.minute != 0 || c.v.time.second != 0) {
        c.out += ' ';
        c.Nested(kLongTimeFormat);
    }
}

// "am/pm", "a/p" and "ampm" (any case); any other A stands for itself.
void AppendAmPm(FormatCursor& c, char starter) {
    const bool pm = c.v.time.hour >= 12;
    const std::size_t at = c.i - 1;
    if (StartsWithNoCase(c.fmt, at, "am/pm")) {
        // The half is copied from the format in its own case: AM/pm at hour 13 writes pm, at hour
        // 9 writes AM.
        c.out.append(c.fmt.substr(pm ? at + 3 : at, 2));
        c.i = at + 5;
    } else if (StartsWithNoCase(c.fmt, at, "a/p")) {
        c.out.append(c.fmt.substr(pm ? at + 2 : at, 1));
        c.i = at + 3;
    } else if (StartsWithNoCase(c.fmt, at, "ampm")) {
        c.out += pm ? kTimePm : kTimeAm;
        c.i = at + 4;
    } else {
        c.out += starter;
    }
}

// Text between quotes is copied as it stands; an open quote runs to the end.
void AppendQuoted(FormatCursor& c, char quote) {
    // Only the same quote character ends the text, so the other kind is literal inside; an empty
    // pair writes nothing.
    const std::size_t end = c.fmt.find(quote, c.i);
    if (end == std::string_view::npos) {
        c.out.append(c.fmt.substr(c.i));
        c.i = c.fmt.size();
    } else {
        c.out.append(c.fmt.substr(c.i, end - c.i));
        c.i = end + 1;
    }
}

void AppendToken(FormatCursor& c, char token, char starter) {
    switch (token) {
        case 'Y':
        case 'G':
        case 'E':
        case 'M':
        case 'D':
            AppendDateToken(c, token, c.Count(starter));
            break;
        case 'H':
        case 'N':
        case 'S':
        case 'Z':
        case 'T':
            AppendTimeToken(c, token, c.Count(starter));
            break;
        case 'C':
            // The run of C letters is consumed, but its length has no effect.
            c.Count(starter);
            AppendDateAndTime(c);
            break;
        case 'A':
            AppendAmPm(c, starter);
            break;
        case '\'':
        case '"':
            AppendQuoted(c, starter);
            break;
        default:
            // Unknown letters, digits and punctuation are written as they stand.
            c.out += starter;
            break;
    }
}

void AppendFormat(std::string& out, std::string_view fmt, const FormatValue& v, int level) {
    if (level >= 3)
        return;  // the locale formats nest at most twice
    FormatCursor c{out, fmt, v, level};
    char lastToken = ' ';
    while (c.i < fmt.size()) {
        const char starter = fmt[c.i];
        // A byte of 0x80 or above starts a multibyte character, copied whole; it also breaks an
        // H-then-M link.
        if (static_cast<unsigned char>(starter) >= 0x80) {
            c.i = CopyMultiByte(fmt, c.i, out);
            lastToken = ' ';
            continue;
        }
        ++c.i;
        char token = AsciiUpper(starter);
        if (token >= 'A' && token <= 'Z') {
            // Only letters and multibyte characters change lastToken, so the link survives
            // separators and quoted text: h:mm and h'x'm give minutes, while h:nn:mm ends with a
            // month.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        AppendToken(c, token, starter);
    }
}

// ---- reading -------------------------------------------------------------------

class Scanner {
  public:
    explicit Scanner(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ >= s_.size(); }
    std::size_t Pos() const { return pos_; }
    void SetPos(std::size_t p) { pos_ = p; }

    void Blanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
    }
    // Up to the digits that make the number reach 1000 (so at most four).
    bool Number(int& n, int& digits) {
        Blanks();
        std::size_t i = pos_;
        int v = 0;
        // Stops once the value reaches 1000, so 12345 reads as 1234 and leaves the 5.
        while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && v < 1000) {
            v = v * 10 + (s_[i] - '0');
            ++i;
        }
        if (i == pos_)
            return false;
        digits = static_cast<int>(i - pos_);
        pos_ = i;
        n = v;
        return true;
    }
    bool Char(char c) {
        Blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Text(std::string_view t) {
        Blanks();
        if (StartsWithNoCase(s_, pos_, t)) {
            pos_ += t.size();
            return true;
        }
        return false;
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

int CurrentYear() {
    // The year of today's UTC date, from system_clock.
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day(today).year());
}

bool ScanDate(Scanner& sc, TDateTime& out) {
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    // Two numbers around a slash are required; a third after another slash makes the form y/m/d,
    // otherwise it is m/d of the current year.
    if (!(sc.Number(n1, l1) && sc.Char('/') && sc.Number(n2, l2)))
        return false;
    int y = 0, m = 0, d = 0;
    if (sc.Char('/')) {
        if (!sc.Number(n3, l3))
            return false;
        y = n1;
        m = n2;
        d = n3;
        if (l1 <= 2) {
            // Two-digit years fall in the hundred years that start 50 years ago.
            const int centuryBase = CurrentYear() - 50;
            // With a base of 1975, 30 becomes 2030 and 80 becomes 1980; a three- or four-digit
            // year is taken as written.
            y += centuryBase / 100 * 100;
            if (y < centuryBase)
                y += 100;
        }
    } else {
        y = CurrentYear();
        m = n1;
        d = n2;
    }
    // A trailing slash and blanks are allowed; an impossible day such as 2/30 then fails in
    // TryEncodeDate.
    sc.Char('/');
    sc.Blanks();
    return TryEncodeDate(y, m, d, out);
}

// A morning or afternoon marker: the hour it adds (0 or 12), -1 when there is none.
int ScanAmPm(Scanner& sc) {
    if (sc.Text(kTimeAm) || sc.Text("AM"))
        return 0;
    if (sc.Text(kTimePm) || sc.Text("PM"))
        return 12;
    return -1;
}

struct ClockParts {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// "h", "h:m", "h:m:s" or "h:m:s.z".
bool ScanClock(Scanner& sc, ClockParts& t) {
    int digits = 0;
    if (!sc.Number(t.hour, digits))
        return false;
    if (!sc.Char(':'))
        return true;
    if (!sc.Number(t.minute, digits))
        return false;
    if (!sc.Char(':'))
        return true;
    if (!sc.Number(t.second, digits))
        return false;
    // Fails on a point with no number after it; the number is raw milliseconds, so .5 is 5 ms, and
    // 1000 or more fails in TryEncodeTime.
    return !(sc.Char('.') && !sc.Number(t.msec, digits));
}

bool ScanTime(Scanner& sc, TDateTime& out) {
    // The marker may come before or after the clock; it is looked for after only when none came
    // before, so a second marker stays unread and fails the caller's end test.
    int baseHour = ScanAmPm(sc);
    ClockParts t;
    if (!ScanClock(sc, t))
        return false;
    if (baseHour < 0)
        baseHour = ScanAmPm(sc);
    int hour = t.hour;
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12; 12 counts as 0 before the base is added, so 12
        // AM is 0, 12 PM is 12 and 3 PM is 15.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.Blanks();
    return TryEncodeTime(hour, t.minute, t.second, t.msec, out);
}

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 gives 0, which fails any day test.
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        return false;
    }
    out = static_cast<TDateTime>(DaysFromCivil(year, month, day) - kDayZero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime out = 0;
    // An invalid date gives 0, the same value as the origin day.
    return TryEncodeDate(year, month, day, out) ? out : 0;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        msec < 0 || msec >= 1000) {
        return false;
    }
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    // The fraction of a day: 12:00 gives 0.5 and 06:00 gives 0.25.
    out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime out = 0;
    return TryEncodeTime(hour, minute, second, msec, out) ? out : 0;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    // Before the origin the time is subtracted, so the fraction's magnitude is still the time: day
    // -1 with 0.25 gives -1.25, which Split reads back as day -1 at six.
    return date < 0 ? date - time : date + time;
}

DateParts DecodeDate(TDateTime value) {
    std::int64_t day = 0, ms = 0;
    if (!Split(value, day, ms))
        return {};
    return CivilFromDays(day + kDayZero);
}

TimeParts DecodeTime(TDateTime value) {
    std::int64_t day = 0, ms = 0;
    if (!Split(value, day, ms))
        return {};
    TimeParts t;
    t.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

bool IsValidDateValue(TDateTime value) {
    std::int64_t day = 0, ms = 0;
    return Split(value, day, ms);
}

TDateTime AddDays(int n, TDateTime date) {
    return date + n;
}

TDateTime AddMonthsClamped(int n, TDateTime date) {
    const DateParts p = DecodeDate(date);
    if (p.year == 0)
        return 0;
    // Months are counted from year 0 so FloorDiv carries across years; a remainder of 0 means
    // December of the year before.
    const std::int64_t t = 12LL * p.year + p.month + n;
    std::int64_t year = FloorDiv(t, 12);
    std::int64_t month = t - year * 12;
    if (month == 0) {
        month = 12;
        --year;
    }
    if (year < 1 || year > 9999)
        return 0;
    const int y = static_cast<int>(year);
    const int m = static_cast<int>(month);
    const int dim = DaysInMonth(y, m);
    // The day is clamped to the new month, so 31 January of a leap year plus one month is 29
    // February; the time of day is dropped.
    return EncodeDate(y, m, p.day > dim ? dim : p.day);
}

TDateTime ClosingDate(int n, int closingDay, TDateTime date) {
    // Closing days 1 to 28, or 99 for the month end, are accepted; any other value returns the
    // date unchanged.
    if (!((closingDay >= 1 && closingDay <= 28) || closingDay == 99))
        return date;
    const DateParts p = DecodeDate(date);
    if (p.year == 0)
        return date;
    // With closing day 20, the 25th gives the 20th of the next month and the 10th the 20th of its
    // own; 99 is never below the day, so it gives the end of the date's month, n months on.
    if (closingDay < p.day)
        ++n;  // the accounting month of this date has already closed
    const TDateTime moved = AddMonthsClamped(n, date);
    const DateParts q = DecodeDate(moved);
    if (q.year == 0)
        return 0;
    return EncodeDate(q.year, q.month,
                      closingDay == 99 ? DaysInMonth(q.year, q.month) : closingDay);
}

int MonthsBetween(int closingDay, TDateTime from, TDateTime to) {
    const DateParts a = DecodeDate(ClosingDate(0, closingDay, from));
    const DateParts b = DecodeDate(ClosingDate(0, closingDay, to));
    // The difference in calendar months between the two closing dates.
    return 12 * (b.year - a.year) + (b.month - a.month);
}

int PeriodCell(int closingDay, int quarterFlag, TDateTime start, TDateTime end1, TDateTime end2) {
    const int g1 = MonthsBetween(closingDay, start, end1);
    const int g2 = MonthsBetween(closingDay, start, end2);
    const int g = g1 < g2 ? g1 : g2;
    int q = quarterFlag == 1 ? 1 : 0;
    // With the quarter flag, equal end dates give 16 before the gap is looked at.
    if (q == 1 && end1 == end2)
        return 16;
    if (q == 1 && g != 2 && g != 5 && g != 8 && g != 11)
        q = 0;
    // Each three months take three cells and one after them: gaps 0 to 2 give 1 to 3, and gap 2
    // with the flag gives 4; gaps 3 to 5 give 5 to 7 or 8, and so on to 16; other gaps give -1.
    if (g >= 0 && g <= 2)
        return g + q + 1;
    if (g >= 3 && g <= 5)
        return g + q + 2;
    if (g >= 6 && g <= 8)
        return g + q + 3;
    if (g >= 9 && g <= 11)
        return g + q + 4;
    return -1;
}

int MonthCell(int month) {
    // Months 1 to 12 map to 0 to 14, skipping 3, 7 and 11; a bad month gives 0, the same as
    // January.
    if (month >= 1 && month <= 3)
        return month - 1;
    if (month >= 4 && month <= 6)
        return month;
    if (month >= 7 && month <= 9)
        return month + 1;
    if (month >= 10 && month <= 12)
        return month + 2;
    return 0;
}

int DayOfDate(TDateTime date) {
    return DecodeDate(date).day;
}

std::string FormatDate(std::string_view format, TDateTime value) {
    if (!IsValidDateValue(value))
        return {};
    const FormatValue v{value, DecodeDate(value), DecodeTime(value)};
    std::string out;
    AppendFormat(out, format, v, 0);
    return out;
}

std::string FormatYyyymmdd(TDateTime value) {
    if (!IsValidDateValue(value))
        return {};
    const DateParts p = DecodeDate(value);
    std::string out;
    // Always eight digits for a valid value, since years run from 1 to 9999.
    AppendNumber(out, p.year, 4);
    AppendNumber(out, p.month, 2);
    AppendNumber(out, p.day, 2);
    return out;
}

bool TryParseDate(std::string_view text, TDateTime& out) {
    Scanner sc(text);
    TDateTime date = 0;
    // The whole text must be a date; on failure out is left unchanged.
    if (!ScanDate(sc, date) || !sc.AtEnd())
        return false;
    out = date;
    return true;
}

bool TryParseDateTime(std::string_view text, TDateTime& out) {
    Scanner sc(text);
    TDateTime date = 0, time = 0;
    // A date may stand alone or be followed by a time; otherwise the text is read again from its
    // start as a time alone.
    if (ScanDate(sc, date)) {
        if (sc.AtEnd()) {
            out = date;
            return true;
        }
        if (ScanTime(sc, time) && sc.AtEnd()) {
            out = ComposeDateTime(date, time);
            return true;
        }
    }
    // A time of day alone.
    Scanner timeOnly(text);
    if (ScanTime(timeOnly, time) && timeOnly.AtEnd()) {
        out = time;
        return true;
    }
    return false;
}

}  // namespace ruvato::util
