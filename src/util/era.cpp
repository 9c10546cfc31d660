/*
 * Turns calendar dates into Japanese era form and prints them as dialog and summary texts. A
 * process-wide era table, guarded by a mutex and built from the built-in eras on first use, feeds
 * ToWareki. The numeric and 年月日 formatters look a format name up in fixed tables, fill the
 * printf-style pattern through FormatPattern with the era prefix, year, month and day, and hand
 * any other name to FormatDate. Whether era or Gregorian text is written comes from a relaxed
 * atomic flag unless the caller passes it.
 */
#include "era.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

#include "util/text.h"

namespace ruvato::util {
namespace {

struct BuiltInEra {
    std::string_view name;
    std::string_view sign;
    std::string_view start;  // "yyyy/mm/dd"
};
// Newest first, which ToWareki relies on: it stops at the first era whose start is not after the
// date.
constexpr BuiltInEra kBuiltInEras[] = {
    {"令和", "R", "2019/05/01"}, {"平成", "H", "1989/01/08"}, {"昭和", "S", "1926/12/25"},
    {"大正", "T", "1912/07/30"}, {"明治", "M", "1868/09/08"},
};

// The mutex guards only the table; the era-display flag is a separate atomic.
struct EraState {
    std::mutex mutex;
    std::vector<TGengoRec> table = DefaultEras();
};

// A function-local static, so the table is built with the built-in eras on the first call from any
// routine here.
EraState& State() {
    static EraState state;
    return state;
}

// Relaxed loads and stores: the flag orders nothing else, in particular not the era table.
std::atomic<bool> g_eraDisplay{false};

// The number of a run of digits from j on (0 when there is none); j ends after it.
int ReadPatternNumber(std::string_view pattern, std::size_t& j) {
    int n = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
        n = n * 10 + (pattern[j++] - '0');
    }
    return n;
}

// A number with at least `precision` digits (zero padded), its sign in front.
std::string ZeroPadded(long long n, int precision) {
    // The sign is taken off before padding, so -5 with precision 2 gives "-05"; precision -1 (none
    // given) or one below the digit count adds nothing.
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (precision > static_cast<int>(digits.size())) {
        digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    }
    return (n < 0 ? "-" : "") + digits;
}

// printf-style patterns as the date texts use them: "%s" takes the text, each
// "%d" with an optional width ("%2d", blank padded) or precision ("%.2d", zero
// padded) takes the next number.
std::string FormatPattern(std::string_view pattern, std::string_view text,
                          std::initializer_list<int> numbers) {
    std::string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Any character but '%' is copied as is, and so is a '%' that ends the pattern.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t j = i + 1;
        // A width comes before any '.', so "%2d" has width 2 and precision -1, "%.2d" width 0 and
        // precision 2.
        const int width = ReadPatternNumber(pattern, j);
        int precision = -1;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            precision = ReadPatternNumber(pattern, j);
        }
        // When the pattern ends inside a conversion, everything from its '%' on is copied
        // unchanged.
        if (j >= pattern.size()) {
            out.append(pattern.substr(i));
            break;
        }
        std::string piece;
        if (pattern[j] == 's') {
            piece = text;
        } else if (pattern[j] == 'd') {
            // Numbers are taken in order, and only by "%d"; once the list runs out each further
            // "%d" prints 0.
            const long long n = next != numbers.end() ? *next++ : 0;
            piece = ZeroPadded(n, precision);
        } else {
            // Any other conversion letter keeps its own text, '%' included, so "%%" stays "%%".
            piece = pattern.substr(i, j - i + 1);
        }
        // The width blank-pads every piece, text too: "%2d" with 4 gives " 4", where "%.2d" gives
        // "04".
        if (width > static_cast<int>(piece.size())) {
            piece.insert(0, static_cast<std::size_t>(width) - piece.size(), ' ');
        }
        out += piece;
        // Leaves i on the conversion letter so the loop's increment moves past it.
        i = j;
    }
    return out;
}

struct NamedPattern {
    std::string_view name;
    std::string_view pattern;
};

// Exact, case-sensitive match, first entry wins; the empty view it returns for an unknown name is
// what the era formatters answer with empty text.
std::string_view FindPattern(const NamedPattern* begin, const NamedPattern* end,
                             std::string_view name) {
    for (const NamedPattern* p = begin; p != end; ++p) {
        if (p->name == name)
            return p->pattern;
    }
    return {};
}

// Era display: (prefix, year in era, month, day).
constexpr NamedPattern kNumericEra[] = {
    {"yyyy/mm/dd", "%s %.2d/%.2d/%.2d"},
    {"yy/mm/dd", "%s %.2d/%.2d/%.2d"},
    {"yyyy/mm", "%s %.2d/%.2d"},
    {"yy/mm", "%s %.2d/%.2d"},
    {"yyyy", "%s %.2d"},
    {"yy", "%s %.2d"},
    {"yyyy/m/d", "%s %2d/%2d/%2d"},
    {"yy/m/d", "%s %2d/%2d/%2d"},
    {"y/m/d", "%s %2d/%2d/%2d"},
    {"yyyy/m", "%s %2d/%2d"},
    {"yy/m", "%s %2d/%2d"},
    {"y/m", "%s %2d/%2d"},
    {"y", "%s %2d"},
    {"yy2/mm/dd", "%s%.2d/%.2d/%.2d"},
};

constexpr NamedPattern kKanjiEra[] = {
    {"yyyy年mm月dd日", "%s %.2d年%.2d月%.2d日"},
    {"yy年mm月dd日", "%s %.2d年%.2d月%.2d日"},
    {"yyyy年mm月", "%s %.2d年%.2d月"},
    {"yy年mm月", "%s %.2d年%.2d月"},
    {"yyyy年", "%s %.2d年"},
    {"yy年", "%s %.2d年"},
    {"yyyy年m月d日", "%s %2d年%2d月%2d日"},
    {"yy年m月d日", "%s %2d年%2d月%2d日"},
    {"y年m月d日", "%s %2d年%2d月%2d日"},
    {"yyyy年m月", "%s %2d年%2d月"},
    {"yy年m月", "%s %2d年%2d月"},
    {"y年m月", "%s %2d年%2d月"},
    {"y年", "%s %d年"},
    {"y", "%s %d年"},
    {"yyyy年 m月 d日", "%s %2d年 %d月 %d日"},
    {"yy年 m月 d日", "%s %2d年 %d月 %d日"},
    {"y年 m月 d日", "%s %2d年 %d月 %d日"},
    {"yyyy年 m月", "%s %2d年 %d月"},
    {"yy年 m月", "%s %2d年 %d月"},
    {"y年 m月", "%s %2d年 %d月"},
    {"yyyy年 mm月 dd日", "%s %.2d年 %.2d月 %.2d日"},
    {"yy年 mm月 dd日", "%s %.2d年 %.2d月 %.2d日"},
    {"yyyy年 mm月", "%s %.2d年 %.2d月"},
    {"yy年 mm月", "%s %.2d年 %.2d月"},
};

// Gregorian forms: (year, month, day); the pattern's year is the four-digit
// year or, where marked, the year modulo 100.
struct GregorianPattern {
    std::string_view name;
    std::string_view pattern;
    bool twoDigitYear;
};

// No "yyyy/mm/dd" or other zero-padded name here: those reach FormatDate. A two-digit year under
// "%2d" is blank padded, so 2005 prints " 5".
constexpr GregorianPattern kNumericGregorian[] = {
    {"yyyy/m/d", "%4d/%2d/%2d", false}, {"yy/m/d", "%2d/%2d/%2d", true},
    {"y/m/d", "%2d/%2d/%2d", true},     {"yyyy/m", "%4d/%2d", false},
    {"yy/m", "%2d/%2d", true},          {"y/m", "%2d/%2d", true},
};

constexpr GregorianPattern kKanjiGregorian[] = {
    {"yyyy年m月d日", "%4d年%2d月%2d日", false},
    {"yy年m月d日", "%2d年%2d月%2d日", true},
    {"y年m月d日", "%2d年%2d月%2d日", true},
    {"yyyy年m月", "%4d年%2d月", false},
    {"yy年m月", "%.2d年%2d月", true},
    {"y年m月", "%.2d年%2d月", true},
    {"y年", "%4d年", false},
    {"y", "%4d年", false},
    {"yyyy年 m月 d日", "%4d年 %d月 %d日", false},
    {"yyyy年 m月", "%4d年 %d月", false},
    {"yy年 m月 d日", "%.2d年 %d月 %d日", true},
    {"y年 m月 d日", "%.2d年 %d月 %d日", true},
    {"yy年 m月", "%.2d年 %d月", true},
    {"y年 m月", "%.2d年 %d月", true},
};

const GregorianPattern* FindGregorian(const GregorianPattern* begin, const GregorianPattern* end,
                                      std::string_view name) {
    for (const GregorianPattern* p = begin; p != end; ++p) {
        if (p->name == name)
            return p;
    }
    return nullptr;
}

// Kind 0 gives no prefix, kinds 2 to signKinds the sign, every other kind (1, negatives, above
// signKinds) the name. The numeric formatter passes 3, the 年月日 one 2, so kind 3 is the sign in one
// and the name in the other.
std::string EraPrefix(const TWarekiRec& w, int kind, int signKinds) {
    if (kind == 0)
        return {};
    if (kind >= 2 && kind <= signKinds)
        return w.eraSign;
    return w.eraName;
}

}  // namespace

// yearOffset is the Gregorian year of the era's start, so ToWareki's year is that year's distance
// plus one: 2019 is 令和 year 1, 2026 year 8.
std::vector<TGengoRec> DefaultEras() {
    std::vector<TGengoRec> eras;
    for (const BuiltInEra& e : kBuiltInEras) {
        TGengoRec rec;
        rec.name = e.name;
        rec.sign = e.sign;
        TryParseDate(e.start, rec.startDate);
        rec.yearOffset = DecodeDate(rec.startDate).year;
        eras.push_back(std::move(rec));
    }
    return eras;
}

const std::vector<TGengoRec>& EraTable() {
    EraState& s = State();
    std::lock_guard lock(s.mutex);
    return s.table;
}

void SetEraTable(std::vector<TGengoRec> eras) {
    EraState& s = State();
    std::lock_guard lock(s.mutex);
    s.table = std::move(eras);
}

void LoadDefaultEras() {
    SetEraTable(DefaultEras());
}

// Each era visited overwrites name, sign and year before its start is checked. On 1989/01/07, 平成
// (start 1989/01/08) is passed over and 昭和 gives 1989 - 1926 + 1 = 64.
TWarekiRec ToWareki(TDateTime date, const std::vector<TGengoRec>& eras) {
    TWarekiRec w;
    const DateParts p = DecodeDate(date);
    w.year = p.year;
    w.month = p.month;
    w.day = p.day;
    // Zero, negative and undecodable dates keep the Gregorian parts and no era without reading the
    // table.
    if (date <= 0 || p.year == 0)
        return w;
    for (const TGengoRec& era : eras) {
        // The empty entry is not applied, so an empty first entry leaves the date with no era.
        if (era.name.empty())
            break;
        w.eraName = era.name;
        w.eraSign = era.sign;
        w.year = p.year - era.yearOffset + 1;
        if (date >= era.startDate)
            break;
    }
    return w;
}

// The lock is held for the whole walk of the table.
TWarekiRec ToWareki(TDateTime date) {
    EraState& s = State();
    std::lock_guard lock(s.mutex);
    return ToWareki(date, s.table);
}

bool EraDisplay() {
    return g_eraDisplay.load(std::memory_order_relaxed);
}
void SetEraDisplay(bool on) {
    g_eraDisplay.store(on, std::memory_order_relaxed);
}

std::string FormatPeriod(TDateTime from, TDateTime to) {
    return FormatPeriod(from, to, EraDisplay());
}

std::string FormatPeriod(TDateTime from, TDateTime to, bool eraDisplay) {
    // Era form always uses the sign and zero-padded two-digit numbers; each end is looked up on
    // its own, so a period across an era change shows two signs.
    auto one = [eraDisplay](TDateTime d) {
        if (!eraDisplay)
            return FormatDate("yyyy/mm/dd", d);
        const TWarekiRec w = ToWareki(d);
        return FormatPattern("%s %.2d/%.2d/%.2d", w.eraSign, {w.year, w.month, w.day});
    };
    return one(from) + " ～ " + one(to);
}

std::string FormatDateNumeric(std::string_view format, int kind, TDateTime date) {
    return FormatDateNumeric(format, kind, date, EraDisplay());
}

std::string FormatDateNumeric(std::string_view format, int kind, TDateTime date, bool eraDisplay) {
    // FormatDate writes empty text for a value outside the years 1 to 9999, so an invalid date
    // gives empty text.
    if (!IsValidDateValue(date))
        return FormatDate("yyyy/mm/dd", date);
    if (eraDisplay) {
        const std::string_view pattern =
            FindPattern(std::begin(kNumericEra), std::end(kNumericEra), format);
        if (pattern.empty())
            return {};
        const TWarekiRec w = ToWareki(date);
        // "yyyy/mm/dd" with kind 2 on 2026/04/01 gives "R 08/04/01".
        std::string text = FormatPattern(pattern, EraPrefix(w, kind, 3), {w.year, w.month, w.day});
        // With no prefix the blank after "%s" would lead the text.
        if (kind == 0)
            text = TrimBlanks(text);
        // Padding blanks go too: "yy/m/d" as "R  8/ 4/ 1" becomes "R8/4/1".
        if (kind == 3)
            text = RemoveSpaces(text);
        return text;
    }
    if (const GregorianPattern* g =
            FindGregorian(std::begin(kNumericGregorian), std::end(kNumericGregorian), format)) {
        const DateParts p = DecodeDate(date);
        return FormatPattern(g->pattern, {},
                             {g->twoDigitYear ? p.year % 100 : p.year, p.month, p.day});
    }
    // "yy2/mm/dd" exists only in the era table; without era display it is written as "yy/mm/dd".
    if (format == "yy2/mm/dd")
        return FormatDate("yy/mm/dd", date);
    return FormatDate(format, date);
}

std::string FormatDateKanji(std::string_view format, int kind, TDateTime date) {
    return FormatDateKanji(format, kind, date, EraDisplay());
}

std::string FormatDateKanji(std::string_view format, int kind, TDateTime date, bool eraDisplay) {
    if (!IsValidDateValue(date))
        return FormatDate("yyyy年mm月dd日", date);
    if (eraDisplay) {
        const std::string_view pattern =
            FindPattern(std::begin(kKanjiEra), std::end(kKanjiEra), format);
        if (pattern.empty())
            return {};
        const TWarekiRec w = ToWareki(date);
        // Kind 3 falls to the era name here, since only kind 2 selects the sign.
        std::string text = FormatPattern(pattern, EraPrefix(w, kind, 2), {w.year, w.month, w.day});
        if (kind == 0)
            text = TrimBlanks(text);
        return text;
    }
    if (const GregorianPattern* g =
            FindGregorian(std::begin(kKanjiGregorian), std::end(kKanjiGregorian), format)) {
        const DateParts p = DecodeDate(date);
        return FormatPattern(g->pattern, {},
                             {g->twoDigitYear ? p.year % 100 : p.year, p.month, p.day});
    }
    return FormatDate(format, date);
}

// Only 0 counts as "no date" here; other invalid values get whatever FormatDate gives them.
std::string FormatStoredDate(int kind, TDateTime date) {
    if (date == 0)
        return {};
    if (kind == 2)
        return FormatDate("yy/mm/dd", date);
    if (kind == 4)
        return FormatDate("yyyy/mm/dd", date);
    return FormatDate("yyyy/mm/dd hh:nn", date);
}

// The failure answer 0 is the same value the callers read as "no date".
TDateTime ParseFixedDate(std::string_view text) {
    TDateTime value = 0;
    return TryParseDateTime(text, value) ? value : 0;
}

}  // namespace ruvato::util
