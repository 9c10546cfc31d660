/*
 * Converts settings values between their stored text and TRegValue. RegKind maps a stored type
 * name to a kind under the rules of ACCREG or SYSREG. DecodeRegValue and EncodeRegValue both
 * switch on that kind, so a name the table does not know decodes to an Unknown value and encodes
 * to nothing. Each factory function sets the kind and one member, leaving the others at their zero
 * value.
 */
#include "data/reg_value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/ascii.h"
#include "util/era.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::data {

namespace {

// Amounts are in 1/10000 units: 12345678 gives "1234.5678" and 12340000 gives "1234". For -15000
// the magnitude is 15000 and the fraction 5000, whose "5000" is trimmed to "5", giving "-1.5".
std::string FormatAmountPlain(util::Amount amount) {
    const bool negative = amount < 0;
    // Negating in unsigned arithmetic keeps the most negative amount from overflowing.
    const auto magnitude =
        negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    std::string text = std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        // %04llu keeps leading zeros: fraction 50 becomes "0050", then "005", which reads 0.005.
        std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(fraction));
        std::string f(digits);
        while (!f.empty() && f.back() == '0') {
            f.pop_back();
        }
        text += "." + f;
    }
    return negative ? "-" + text : text;
}

double ParseReal(const std::string& text) {
    const std::string t = util::TrimBlanks(text);
    if (t.empty()) {
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // Text that strtod does not consume fully, an out-of-range value, or inf/nan all read as 0:
    // "1.5x" and "1e999" both give 0.
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
        return 0;
    }
    return v;
}

}  // namespace

TRegValue TRegValue::Text(std::string v) {
    TRegValue r;
    r.kind = Kind::Text;
    r.text = std::move(v);
    return r;
}
TRegValue TRegValue::Bool(bool v) {
    TRegValue r;
    r.kind = Kind::Bool;
    r.boolean = v;
    return r;
}
TRegValue TRegValue::Date(util::TDateTime v) {
    TRegValue r;
    r.kind = Kind::Date;
    r.date = v;
    return r;
}
TRegValue TRegValue::DateTime(util::TDateTime v) {
    TRegValue r;
    r.kind = Kind::DateTime;
    r.date = v;
    return r;
}
TRegValue TRegValue::Integer(std::int64_t v) {
    TRegValue r;
    r.kind = Kind::Integer;
    r.integer = v;
    return r;
}
TRegValue TRegValue::Amount(util::Amount v) {
    TRegValue r;
    r.kind = Kind::Amount;
    r.amount = v;
    return r;
}
TRegValue TRegValue::Real(double v) {
    TRegValue r;
    r.kind = Kind::Real;
    r.real = v;
    return r;
}

TRegValue::Kind RegKind(std::string_view typeName, RegTable table) {
    using K = TRegValue::Kind;
    if (typeName == kRegText)
        return K::Text;
    if (typeName == kRegBool)
        return K::Bool;
    if (typeName == kRegDate)
        return K::Date;
    if (typeName == kRegInteger)
        return K::Integer;
    if (typeName == kRegAmount)
        return K::Amount;
    if (table == RegTable::AccReg && typeName == kRegReal)
        return K::Real;
    if (table == RegTable::AccReg && typeName == kRegDateTime)
        return K::DateTime;
    return K::Unknown;
}

TRegValue DecodeRegValue(std::string_view stored, std::string_view typeName, RegTable table) {
    // An empty stored text becomes " ", so a decoded Text value is never empty and a Bool reads
    // false.
    const std::string text = stored.empty() ? std::string(" ") : std::string(stored);
    switch (RegKind(typeName, table)) {
        case TRegValue::Kind::Text:
            return TRegValue::Text(text);
        case TRegValue::Kind::Bool: {
            // Only ACCREG upper-cases before comparing: "true" is true there but false from
            // SYSREG.
            const std::string upper = table == RegTable::AccReg ? util::AsciiUpper(text) : text;
            return TRegValue::Bool(upper == "TRUE");
        }
        case TRegValue::Kind::Date:
            return TRegValue::Date(util::TextToDate(text));
        case TRegValue::Kind::DateTime:
            return TRegValue::DateTime(util::ParseFixedDate(text));
        case TRegValue::Kind::Integer:
            // Integer text is trimmed first; text that ToIntDef cannot read falls back to 0.
            return TRegValue::Integer(util::ToIntDef(util::TrimBlanks(text), 0));
        case TRegValue::Kind::Amount:
            return TRegValue::Amount(util::TextToAmount(text));
        case TRegValue::Kind::Real:
            return TRegValue::Real(ParseReal(text));
        case TRegValue::Kind::Unknown:
            break;
    }
    // The factory sets Kind::Text, so the kind is set back to Unknown to keep the "Data Type
    // Error" text apart from a real text value.
    TRegValue r = TRegValue::Text(std::string(kRegTypeError));
    r.kind = TRegValue::Kind::Unknown;
    return r;
}

bool EncodeRegValue(const TRegValue& value, std::string_view typeName, RegTable table,
                    std::string& out) {
    switch (RegKind(typeName, table)) {
        case TRegValue::Kind::Text:
            out = value.text;
            return true;
        case TRegValue::Kind::Bool:
            out = util::BoolToText(value.boolean);
            return true;
        case TRegValue::Kind::Date:
            // Date 0 is written as empty text rather than as a formatted date.
            out = value.date == 0 ? std::string() : util::FormatDate("yyyy/mm/dd", value.date);
            return true;
        case TRegValue::Kind::DateTime:
            out = util::FormatDate("yyyy/mm/dd hh:nn:ss", value.date);
            return true;
        case TRegValue::Kind::Integer:
            out = std::to_string(value.integer);
            return true;
        case TRegValue::Kind::Amount:
            out = FormatAmountPlain(value.amount);
            return true;
        case TRegValue::Kind::Real: {
            char buf[64];
            // With %.15g, 0.1 is written "0.1" and 1e20 "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", value.real);
            out = buf;
            return true;
        }
        case TRegValue::Kind::Unknown:
            break;
    }
    // out is left untouched for a type name the table does not know.
    return false;
}

}  // namespace ruvato::data
