#pragma once
// Typed values of the settings tables (ACCREG, SYSREG) and their text encodings.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/amount.h"
#include "util/date.h"

namespace ruvato::data {

// Type names as stored in ATYPE / STYPE.
inline constexpr std::string_view kRegText = "文字";
inline constexpr std::string_view kRegBool = "論理";
inline constexpr std::string_view kRegDate = "日付";
inline constexpr std::string_view kRegInteger = "整数";
inline constexpr std::string_view kRegAmount = "金額";
inline constexpr std::string_view kRegReal = "実数";      // ACCREG only
inline constexpr std::string_view kRegDateTime = "日時";  // ACCREG only

// The text value of a read with a type name that is none of the known ones.
inline constexpr std::string_view kRegTypeError = "Data Type Error";

// One typed value. Reads fill the member of the requested type; the accessors of
// the other types answer their zero value.
struct TRegValue {
    enum class Kind { Text, Bool, Date, Integer, Amount, Real, DateTime, Unknown };
    Kind kind = Kind::Text;
    std::string text;          // Text, and Unknown ("Data Type Error")
    bool boolean = false;      // Bool
    util::TDateTime date = 0;  // Date, DateTime
    std::int64_t integer = 0;  // Integer
    util::Amount amount = 0;   // Amount (1/10000 yen)
    double real = 0;           // Real

    static TRegValue Text(std::string v);
    static TRegValue Bool(bool v);
    static TRegValue Date(util::TDateTime v);
    static TRegValue DateTime(util::TDateTime v);
    static TRegValue Integer(std::int64_t v);
    static TRegValue Amount(util::Amount v);
    static TRegValue Real(double v);

    std::string AsText() const { return text; }
    bool AsBool() const { return boolean; }
    int AsInteger() const { return static_cast<int>(integer); }
    util::TDateTime AsDate() const { return date; }
    util::Amount AsAmount() const { return amount; }
    double AsReal() const { return real; }
};

// Which table's reading rules apply: "論理" reads true for any letter case of
// "TRUE" from ACCREG, only for exactly "TRUE" from SYSREG; "実数" and "日時"
// exist only in ACCREG.
enum class RegTable { AccReg, SysReg };

// The kind of a type name in a table; Unknown for any other name.
TRegValue::Kind RegKind(std::string_view typeName, RegTable table);

// Decodes a stored text by the type name. An empty stored text reads as " ".
TRegValue DecodeRegValue(std::string_view stored, std::string_view typeName, RegTable table);

// Encodes a value by the type name: "TRUE"/"FALSE", "yyyy/mm/dd" (empty for the
// date 0), "yyyy/mm/dd hh:nn:ss", decimal digits, an amount without grouping
// (trailing zero decimals dropped). The value is taken from the member of the
// type named, whatever its own kind. False for an unknown type name (the value
// column is then left unset).
bool EncodeRegValue(const TRegValue& value, std::string_view typeName, RegTable table,
                    std::string& out);

}  // namespace ruvato::data
