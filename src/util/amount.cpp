/*
 * Exact fixed-point arithmetic, text forms and parsing for amounts (1/10000 yen) and rates
 * (1/100000), with 128-bit intermediates so products and scalings stay clear of int64 overflow.
 * MulRate and MulFraction round through DivHalfEven, and RoundYen brings amounts to whole yen. The
 * amount and rate formatters pass through FormatFixed. Both parsers pass through ParseScaled,
 * which strips blanks, reads one sign and leaves the digits to ScanScaledDigits.
 */
#include "amount.h"

#include <cstdlib>

namespace ruvato::util {
namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// Divides with the quotient rounded to nearest, ties to even.
std::int64_t DivHalfEven(Int128 num, Int128 den) {
    // A negative denominator is folded into the numerator, so the tie test can compare against a
    // positive den.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Division truncates toward zero and r takes the sign of num, so rounding moves q one step
    // away from zero: 7/2 gives 3 then 4 (tie, odd), 5/2 stays 2, -7/2 gives -3 then -4.
    Int128 q = num / den;
    Int128 r = num % den;
    if (r != 0) {
        Int128 twice = (r < 0 ? -r : r) * 2;
        bool away = twice > den || (twice == den && (q % 2 != 0));
        if (away)
            q += (num < 0) ? -1 : 1;
    }
    return static_cast<std::int64_t>(q);
}

std::string FormatFixed(std::int64_t value, std::int64_t unit, int decimals) {
    // value / unit shown with `decimals` digits, half away from zero.
    std::int64_t shift = 1;
    for (int i = 0; i < decimals; ++i)
        shift *= 10;
    bool negative = value < 0;
    unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(value)
                                      : static_cast<unsigned long long>(value);
    // scaled = round(mag * shift / unit), half away from zero
    UInt128 num = static_cast<UInt128>(mag) * static_cast<unsigned>(shift);
    // Adding unit before dividing by 2*unit rounds the magnitude half away from zero: 15000 at
    // unit 10000 gives (30000+10000)/20000 = 2, and a rate of 25000 at three decimals gives 250,
    // shown as 0.250.
    UInt128 scaled = (num * 2 + static_cast<UInt128>(unit)) / (2 * static_cast<UInt128>(unit));
    auto whole = static_cast<unsigned long long>(scaled / static_cast<unsigned>(shift));
    auto frac = static_cast<unsigned long long>(scaled % static_cast<unsigned>(shift));
    // A magnitude that rounds to zero gets no sign, so -4000 shows as 0.
    std::string out = (negative && scaled != 0) ? "-" : "";
    out += std::to_string(whole);
    if (decimals > 0) {
        std::string f = std::to_string(frac);
        out += "." + std::string(static_cast<std::size_t>(decimals) - f.size(), '0') + f;
    }
    return out;
}

// Only spaces and tabs are stripped; any other blank fails the digit scan.
std::string_view StripSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The digits of an unsigned decimal text, split at its point.
struct TScaledDigits {
    Int128 whole = 0;
    Int128 frac = 0;  // the first `decimals` digits after the point
    int fracDigits = 0;
    int roundDigit = -1;  // the first digit beyond them, -1 when none
};

// False on a character other than a digit or the first point, on a text without
// any digit, and on a whole part beyond the int64 range.
bool ScanScaledDigits(std::string_view text, int decimals, TScaledDigits& digits) {
    bool anyDigit = false, seenPoint = false;
    for (char c : text) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        anyDigit = true;
        if (!seenPoint) {
            digits.whole = digits.whole * 10 + (c - '0');
            // Checked after each digit, so the whole part stays in int64 range.
            if (digits.whole > static_cast<Int128>(INT64_MAX))
                return false;
        } else if (digits.fracDigits < decimals) {
            digits.frac = digits.frac * 10 + (c - '0');
            ++digits.fracDigits;
        } else if (digits.roundDigit < 0) {
            digits.roundDigit = c - '0';
        }
    }
    return anyDigit;
}

std::optional<std::int64_t> ParseScaled(std::string_view text, int decimals) {
    text = StripSpacesAndTabs(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    TScaledDigits digits;
    if (!ScanScaledDigits(text, decimals, digits))
        return std::nullopt;
    Int128 frac = digits.frac;
    // 1234.5 at four decimals has frac 5 of one digit, padded to 5000, so v is 12340000 + 5000 =
    // 12345000.
    for (int fracDigits = digits.fracDigits; fracDigits < decimals; ++fracDigits)
        frac *= 10;
    Int128 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    Int128 v = digits.whole * scale + frac;
    if (digits.roundDigit >= 5)
        v += 1;  // beyond the kept decimals: half away from zero
    // The check is on the magnitude, so INT64_MIN itself cannot be parsed.
    if (v > static_cast<Int128>(INT64_MAX))
        return std::nullopt;
    return static_cast<std::int64_t>(negative ? -v : v);
}

}  // namespace

Amount RoundYen(Amount amount, int mode) {
    // Example: 12345 truncates to 10000; mode 2 gives 20000; other modes add 5000 to get 17345 and
    // truncate to 10000.
    Amount whole = amount / kYen * kYen;  // truncation toward zero
    if (mode == 0 || whole == amount)
        return whole;
    if (mode == 2)
        return amount > 0 ? whole + kYen : whole - kYen;
    Amount biased = amount > 0 ? amount + kYen / 2 : amount - kYen / 2;
    return biased / kYen * kYen;
}

Amount MulRate(Amount amount, Rate rate) {
    // 1 yen (10000) at 0.25 (25000) is 250000000 / 100000 = 2500.
    return DivHalfEven(static_cast<Int128>(amount) * rate, kRateOne);
}

Amount MulFraction(Amount amount, std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 0)
        return 0;
    return DivHalfEven(static_cast<Int128>(amount) * numerator, denominator);
}

std::string FormatAmountOptional(Amount amount) {
    std::string s = FormatFixed(amount, kYen, 0);
    // Compares the text, so any amount that rounds to zero yen, such as -4000, also gives empty.
    return s == "0" ? std::string() : s;
}

std::string FormatAmountShown(Amount amount) {
    return FormatFixed(amount, kYen, 0);
}

std::string FormatRate3(Rate rate) {
    return FormatFixed(rate, kRateOne, 3);
}
std::string FormatRate5(Rate rate) {
    return FormatFixed(rate, kRateOne, 5);
}

std::string FormatThousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value));
    std::string out;
    int n = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // Builds from the right, a comma before every third digit: 1234567 becomes 1,234,567.
        if (n > 0 && n % 3 == 0)
            out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++n;
    }
    return value < 0 ? "-" + out : out;
}

std::optional<Amount> ParseAmount(std::string_view text) {
    return ParseScaled(text, 4);
}
std::optional<Rate> ParseRate(std::string_view text) {
    return ParseScaled(text, 5);
}

}  // namespace ruvato::util
