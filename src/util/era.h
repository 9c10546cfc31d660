#pragma once
// The Japanese era calendar and the date texts that dialogs and summaries print.
//
// The era table is process-wide: it starts with the five built-in eras and is
// replaced by the system database's table once that has been read. Replace it
// (SetEraTable) before other threads format dates; ToWareki and the formatting
// routines read it under a lock.
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"

namespace ruvato::util {

struct TGengoRec {
    std::string name;  // "令和"
    std::string sign;  // "R"
    TDateTime startDate = 0;
    int yearOffset = 0;  // the Gregorian year in which the era's year 1 lies
};

struct TWarekiRec {
    std::string eraName;  // empty when no era applies
    std::string eraSign;
    int year = 0;  // year in the era, or the Gregorian year when no era applies
    int month = 0;
    int day = 0;
};

// The current table, newest era first. The reference stays valid until the
// next SetEraTable or LoadDefaultEras.
const std::vector<TGengoRec>& EraTable();
void SetEraTable(std::vector<TGengoRec> eras);
// Sets the table to the built-in eras 令和, 平成, 昭和, 大正, 明治.
void LoadDefaultEras();
// The built-in eras, newest first.
std::vector<TGengoRec> DefaultEras();

// The date in era form. Dates of 0 and below get the Gregorian year and no era;
// a date before the oldest era keeps the oldest era (its year may be 1 or less).
// Walking the table stops at an entry with an empty name.
TWarekiRec ToWareki(TDateTime date);
TWarekiRec ToWareki(TDateTime date, const std::vector<TGengoRec>& eras);

// The operator's switch between era and Gregorian date texts (process-wide, off at start).
bool EraDisplay();
void SetEraDisplay(bool on);

// "R 08/04/01 ～ R 09/03/31" with era display, else "2026/04/01 ～ 2027/03/31".
std::string FormatPeriod(TDateTime from, TDateTime to);
std::string FormatPeriod(TDateTime from, TDateTime to, bool eraDisplay);

// Numeric date texts by format name ("yyyy/mm/dd", "yy/m/d", "yy2/mm/dd", ...).
// With era display, kind selects the prefix: 0 none (the text is then trimmed),
// 1 the era name, 2 the era sign, 3 the era sign with every blank removed; a
// name outside the known ones gives an empty text. Without era display the
// Gregorian year is written and other names are formatted by FormatDate.
std::string FormatDateNumeric(std::string_view format, int kind, TDateTime date);
std::string FormatDateNumeric(std::string_view format, int kind, TDateTime date, bool eraDisplay);

// Date texts with 年月日 by format name ("yyyy年m月d日", "yy年 mm月", "y年", ...).
// With era display, kind 0 no prefix (trimmed), 1 the era name, 2 the era sign;
// a name outside the known ones gives an empty text. Without era display the
// Gregorian year is written and other names are formatted by FormatDate.
std::string FormatDateKanji(std::string_view format, int kind, TDateTime date);
std::string FormatDateKanji(std::string_view format, int kind, TDateTime date, bool eraDisplay);

// The text form of a stored date: empty for 0; "yy/mm/dd" for kind 2,
// "yyyy/mm/dd" for kind 4, "yyyy/mm/dd hh:nn" for any other kind.
std::string FormatStoredDate(int kind, TDateTime date);

// Reads "yyyy/MM/dd" with an optional time "hh:mm[:ss]" (or a time alone);
// 0 when the text cannot be read.
TDateTime ParseFixedDate(std::string_view text);

}  // namespace ruvato::util
