#pragma once
// Amounts and rates as exact fixed-point integers. No floating point on an
// amount path: an amount is an int64 count of 1/10000 yen (the database's
// NUMERIC(18,4) "CURRENCY" values, mapped 1:1), a rate an int64 count of
// 1/100000 (five decimals hold every statutory rate and guarantee rate).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruvato::util {

using Amount = std::int64_t;  // 1 yen = 10000
using Rate = std::int64_t;    // 1.0 = 100000

inline constexpr Amount kYen = 10000;
inline constexpr Rate kRateOne = 100000;

constexpr Amount Yen(std::int64_t yen) {
    return yen * kYen;
}

// RoundYen: brings an amount to whole yen (the result is still in 1/10000 units).
// Mode 0 truncates toward zero; mode 2 leaves whole yen alone and otherwise moves
// away from zero to the next whole yen; any other mode rounds half away from zero.
Amount RoundYen(Amount amount, int mode);

// amount × rate, formed to four decimals with ties to even (the product of an
// amount and a rate before any RoundYen).
Amount MulRate(Amount amount, Rate rate);
// amount × numerator / denominator to four decimals, ties to even (for 1/3 and the like).
Amount MulFraction(Amount amount, std::int64_t numerator, std::int64_t denominator);

// Value forms of the intermediate file.
// "#": whole yen rounded half away from zero, no separators, empty for zero.
std::string FormatAmountOptional(Amount amount);
// "0": as "#" but zero gives "0".
std::string FormatAmountShown(Amount amount);
// "%1.3f" and "%1.5f" of a rate (rounded half away from zero at the last digit).
std::string FormatRate3(Rate rate);
std::string FormatRate5(Rate rate);

// "#,##0" of an integer (thousands separators).
std::string FormatThousands(std::int64_t value);

// Decimal text ("1234.5", "-0.0001", " 12 ") to an amount; nullopt when it is not
// a number. Digits beyond the fourth decimal round half away from zero.
std::optional<Amount> ParseAmount(std::string_view text);
// Decimal text to a rate ("0.250", "0.04448"); nullopt when it is not a number.
std::optional<Rate> ParseRate(std::string_view text);

}  // namespace ruvato::util
