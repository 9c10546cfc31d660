#include "schedules.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "link/data_export_error.h"
#include "link/depreciation_rates.h"
#include "link/schedule_tables.h"
#include "util/era.h"
#include "util/short_text.h"
#include "util/sjis.h"
#include "util/text.h"

namespace ruvato::link {
namespace {

using util::Amount;
using util::Rate;

constexpr int kNameWidth = 16;
constexpr Rate kTenPercent = 10000;  // 0.1 in 1/100000
constexpr Rate kFivePercent = 5000;  // 0.05
constexpr const char* kOldMethodCharge = "(21)+(22)";

// First days of the 2007 and 2012 rules.
util::TDateTime NewMethodStart() {
    static const util::TDateTime d = util::EncodeDate(2007, 4, 1);
    return d;
}
util::TDateTime Rate200Start() {
    static const util::TDateTime d = util::EncodeDate(2012, 4, 1);
    return d;
}

// Dates compare as whole days.
double Day(util::TDateTime d) {
    return std::floor(d);
}

std::string AssetDetail(const TAssetRecord& a) {
    return "資産名:" + a.MEISYOU;
}

[[noreturn]] void Overflow(const TAssetRecord& a) {
    throw EDataExportError("金額が計算できる範囲を超えています。", kExportAmountOverflow,
                           AssetDetail(a));
}

Amount Add(Amount x, Amount y, const TAssetRecord& a) {
    Amount r = 0;
    if (__builtin_add_overflow(x, y, &r))
        Overflow(a);
    return r;
}

Amount Sub(Amount x, Amount y, const TAssetRecord& a) {
    Amount r = 0;
    if (__builtin_sub_overflow(x, y, &r))
        Overflow(a);
    return r;
}

// SYOURITU is stored as a four-decimal amount; rates carry five decimals.
Rate ToRate(Amount fourDecimals, const TAssetRecord& a) {
    Rate r = 0;
    if (__builtin_mul_overflow(fourDecimals, Rate{10}, &r))
        Overflow(a);
    return r;
}

// amount × rate at four decimals; export error 6 when the product leaves the 64-bit
// range (a rate above 1 on a damaged record), which MulRate itself would wrap.
Amount Mul(Amount x, Rate rate, const TAssetRecord& a) {
    __extension__ typedef __int128 Int128;
    const Int128 whole = static_cast<Int128>(x) * rate / util::kRateOne;
    if (whole > INT64_MAX - 1 || whole < INT64_MIN + 1)
        Overflow(a);
    return util::MulRate(x, rate);
}

Amount RoundYen0(Amount fourDecimals) {
    return util::RoundYen(fourDecimals, 0);
}

// SYOUKIKANEND - SYOUKIKANSTR + 1, in 64 bits so that no stored pair overflows.
long long MonthCount(const TAssetRecord& a) {
    return static_cast<long long>(a.SYOUKIKANEND) - a.SYOUKIKANSTR + 1;
}

// The acquisition date in era form; export error 4 when the asset has none.
util::TWarekiRec AcquisitionEra(const TAssetRecord& a) {
    if (a.SYUTODATE == 0) {
        throw EDataExportError("取得年月が設定されていません。", kExportNoAcquisitionDate,
                               AssetDetail(a));
    }
    return util::ToWareki(a.SYUTODATE);
}

// The five-per-cent floor of an old-method asset: the whole fiscal year lies on or
// after 2007-04-01 and five per cent of the cost (truncated to yen) reaches the
// book value at the start of the year.
bool AtFivePercentFloor(const TAssetRecord& a, const TDepreciationSettings& s, Amount fivePercent) {
    if (Day(s.KISHU) < NewMethodStart() || Day(s.KIMATU) < NewMethodStart())
        return false;
    return fivePercent >= Add(a.SYOUKINKEI, a.MATUMISYOUKIN, a);
}

// FixedWidthName of names a register repeats (account names, the usual asset
// names): the last answers are kept by the name itself, so a repeated name is cut
// once. Direct-mapped; a name that is not kept is simply converted.
std::string_view CachedFixedWidthName(std::string_view name) {
    struct Entry {
        bool used = false;
        std::string name;
        std::string fixed;
    };
    constexpr std::size_t kSlots = 256;
    thread_local std::array<Entry, kSlots> cache;
    Entry& e = cache[static_cast<std::size_t>(util::ShortTextHash(name) >> 56) % kSlots];
    if (!e.used || e.name != name) {
        e.fixed = FixedWidthName(name);
        e.name.assign(name);
        e.used = true;
    }
    return e.fixed;
}

// An amount cell written straight into the line: whole yen, half away from zero,
// "-" only before a value that is not zero, as util::FormatAmountShown writes it;
// `optional`: zero is the empty text, as util::FormatAmountOptional. (The line's
// twenty-odd amounts are the bulk of its texts; this skips the strings those make.)
void SetYen(TRowBuffer& row, std::size_t column, Amount amount, bool optional) {
    const bool negative = amount < 0;
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(amount)
                                            : static_cast<unsigned long long>(amount);
    constexpr auto unit = static_cast<unsigned long long>(util::kYen);
    const unsigned long long yen = mag / unit + (2 * (mag % unit) >= unit ? 1 : 0);
    if (yen == 0 && optional) {
        row.Set(column, {});
        return;
    }
    char text[24];
    char* end = text;
    if (negative && yen != 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, yen).ptr;
    row.Set(column, std::string_view(text, static_cast<std::size_t>(end - text)));
}

// A rate cell written straight into the line with `decimals` (3 or 5) places, half
// away from zero, as util::FormatRate3 and util::FormatRate5 write it.
void SetRate(TRowBuffer& row, std::size_t column, Rate rate, int decimals) {
    __extension__ typedef unsigned __int128 UInt128;
    const unsigned shift = decimals == 3 ? 1000 : 100000;
    const bool negative = rate < 0;
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(rate)
                                            : static_cast<unsigned long long>(rate);
    constexpr auto unit = static_cast<UInt128>(util::kRateOne);
    const UInt128 scaled = (static_cast<UInt128>(mag) * shift * 2 + unit) / (2 * unit);
    auto frac = static_cast<unsigned long long>(scaled % shift);
    char text[48];
    char* end = text;
    if (negative && scaled != 0)
        *end++ = '-';
    end =
        std::to_chars(end, text + sizeof text, static_cast<unsigned long long>(scaled / shift)).ptr;
    *end++ = '.';
    for (int d = decimals - 1; d >= 0; --d) {
        end[d] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    end += decimals;
    row.Set(column, std::string_view(text, static_cast<std::size_t>(end - text)));
}

}  // namespace

std::string FixedWidthName(std::string_view name) {
    return util::FixedWidthLeft(name, kNameWidth);
}

std::size_t NameLineEnd(std::string_view name, std::size_t from, std::size_t width) {
    std::size_t used = 0;
    std::size_t i = from;
    while (i < name.size()) {
        auto b = static_cast<unsigned char>(name[i]);
        std::size_t len = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xE  ? 3
                          : (b >> 3) == 0x1E ? 4
                                             : 1;
        len = std::min(len, name.size() - i);
        std::size_t w = std::max<std::size_t>(1, util::Cp932Length(name.substr(i, len)));
        if (used + w > width && used > 0)
            break;
        used += w;
        i += len;
    }
    return i;
}

std::vector<std::string> SplitNameLines(std::string_view name, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    do {
        const std::size_t end = NameLineEnd(name, from, width);
        lines.emplace_back(name.substr(from, end - from));
        from = end;
    } while (from < name.size());
    return lines;
}

namespace {

// The columns that the straight-line and the declining-balance schedules share,
// in the order the rows set them. `T` is the schedule's tag list, a template
// argument so that every column stays a compile-time constant.
template <const auto& T>
void SetNameAndAcquisition(const TAssetRecord& a, TRowBuffer& row) {
    using tags::At;
    row.Reset(T.size());
    row.Set(At(T, "ZOKUSEI"), "2");
    row.Set(At(T, "0100"), CachedFixedWidthName(a.KNAME));
    row.Set(At(T, "0300"), CachedFixedWidthName(a.MEISYOU));
    const util::TWarekiRec w = AcquisitionEra(a);
    row.Set(At(T, "0410"), w.eraName);
    row.Copy(At(T, "0510"), At(T, "0410"));
    row.SetInt(At(T, "0420"), w.year);
    row.Copy(At(T, "0520"), At(T, "0420"));
    row.SetInt(At(T, "0430"), w.month);
    row.Copy(At(T, "0530"), At(T, "0430"));
    row.SetInt(At(T, "0440"), w.day);
}

template <const auto& T>
void SetLifeAndBookValues(const TAssetRecord& a, const TDepreciationSettings& s, TRowBuffer& row) {
    using tags::At;
    row.SetInt(At(T, "0540"), MonthCount(a));
    row.SetInt(At(T, "0550"), s.PeriodMonths);
    row.SetInt(At(T, "0600"), a.TAIYOUYY);
    SetYen(row, At(T, "0700"), a.SYUTOKIN, true);
    row.Copy(At(T, "0900"), At(T, "0700"));
    SetYen(row, At(T, "1000"), a.MATUMISYOUKIN, true);
    row.Copy(At(T, "1300"), At(T, "1000"));
    SetYen(row, At(T, "1400"), a.SYOUKINKEI, true);
    SetYen(row, At(T, "1600"), Add(a.MATUMISYOUKIN, a.SYOUKINKEI, a), true);
}

// An asset of the old method not yet at its 5 % floor: its rate, ordinary and extra
// charges and the old method's mark; the column of the year's charge.
template <const auto& T>
std::size_t SetOldMethod(const TAssetRecord& a, TRowBuffer& row) {
    using tags::At;
    SetRate(row, At(T, "2000"), ToRate(a.SYOURITU, a), 3);
    SetYen(row, At(T, "2100"), a.FUTUSYOUKIN, true);
    SetYen(row, At(T, "2220"), a.WARISYOUKIN, true);
    row.Set(At(T, "2310"), kOldMethodCharge);
    return At(T, "2320");
}

}  // namespace

void BuildTeigakuRow(const TAssetRecord& a, const TDepreciationSettings& s, TRowBuffer& row) {
    using tags::At;
    constexpr auto& T = tags::kTeigaku;
    SetNameAndAcquisition<T>(a, row);
    SetLifeAndBookValues<T>(a, s, row);

    std::size_t charge = 0;
    if (Day(a.SYUTODATE) < NewMethodStart()) {
        const Amount tenPercent = RoundYen0(util::MulRate(a.SYUTOKIN, kTenPercent));
        const Amount fivePercent = RoundYen0(util::MulRate(a.SYUTOKIN, kFivePercent));
        SetYen(row, At(T, "1700"), tenPercent, true);
        SetYen(row, At(T, "1800"), fivePercent, true);
        if (AtFivePercentFloor(a, s, fivePercent)) {
            charge = At(T, "2400");
        } else {
            SetYen(row, At(T, "1900"), Sub(a.SYUTOKIN, tenPercent, a), true);
            charge = SetOldMethod<T>(a, row);
        }
    } else {
        SetYen(row, At(T, "2500"), a.KISOKIN, true);
        SetRate(row, At(T, "2600"), ToRate(a.SYOURITU, a), 3);
        SetYen(row, At(T, "2700"), a.FUTUSYOUKIN, true);
        SetYen(row, At(T, "2820"), a.WARISYOUKIN, true);
        charge = At(T, "2900");
    }
    SetYen(row, charge, a.SYOUKINKEI, false);
    row.Copy(At(T, "3000"), charge);
    row.Copy(At(T, "3400"), charge);
    row.Copy(At(T, "3500"), charge);
}

void BuildTeirituRow(const TAssetRecord& a, const TDepreciationSettings& s, TRowBuffer& row) {
    using tags::At;
    constexpr auto& T = tags::kTeiritu;
    SetNameAndAcquisition<T>(a, row);
    row.SetInt(At(T, "0450"), a.TEIRITU250);
    SetLifeAndBookValues<T>(a, s, row);
    SetYen(row, At(T, "1800"), a.KISOKIN, true);

    std::size_t charge = 0;
    if (Day(a.SYUTODATE) < NewMethodStart()) {
        const Amount fivePercent = RoundYen0(util::MulRate(a.SYUTOKIN, kFivePercent));
        SetYen(row, At(T, "1900"), fivePercent, true);
        if (AtFivePercentFloor(a, s, fivePercent)) {
            charge = At(T, "2400");
        } else {
            charge = SetOldMethod<T>(a, row);
        }
    } else {
        // 200 % table for assets moved to it by the flag and for assets acquired from
        // 2012-04-01 that do not keep the 250 % rates; a fiscal year that ended before
        // the 2007 rule always uses the 250 % table.
        bool use200 =
            a.TEIRITU200 == 1 || (Day(a.SYUTODATE) >= Rate200Start() && a.TEIRITU250 != 1);
        if (Day(s.KIMATU) < NewMethodStart())
            use200 = false;
        const auto rates =
            DecliningRates(use200 ? TDecliningTable::k200 : TDecliningTable::k250, a.TAIYOUYY);
        if (!rates) {
            throw EDataExportError("耐用年数が償却率表の範囲外です。", kExportLifeOutOfRange,
                                   AssetDetail(a));
        }
        const Rate g = rates->Guarantee;
        const Rate r = rates->Revised;
        const Rate rate = ToRate(a.SYOURITU, a);

        // Guarantee amount G and unadjusted depreciation D at four decimals.
        Amount guarantee = util::MulRate(a.SYUTOKIN, g);
        if (a.TEIRITU200 == 1) {
            guarantee = RoundYen0(util::MulRate(a.SYUTOKUKAGAKUCHOSEI, g));
            SetYen(row, At(T, "0910"), Sub(a.SYUTOKIN, a.SYUTOKUKAGAKUCHOSEI, a), true);
        }
        const Amount unadjusted = Mul(a.KISOKIN, rate, a);

        SetRate(row, At(T, "2500"), rate, 3);
        SetYen(row, At(T, "2600"), RoundYen0(unadjusted), true);
        SetRate(row, At(T, "2700"), g, 5);
        SetYen(row, At(T, "2800"), RoundYen0(guarantee), true);
        if (guarantee > unadjusted) {
            const Amount revisedCost = a.ISINPKAITEISYUTOKUKAGAKU == 1 ? a.KAITEISYUTOKUKAGAKU_INPUT
                                                                       : a.KAITEISYUTOKUKAGAKU;
            SetYen(row, At(T, "2900"), revisedCost, true);
            SetRate(row, At(T, "3000"), r, 3);
            SetYen(row, At(T, "3100"), a.FUTUSYOUKIN, true);
        }
        SetYen(row, At(T, "3220"), a.WARISYOUKIN, true);
        charge = At(T, "3300");
    }
    SetYen(row, charge, a.SYOUKINKEI, false);
    row.Copy(At(T, "3400"), charge);
    row.Copy(At(T, "3800"), charge);
    row.Copy(At(T, "3900"), charge);
}

void BuildLeaseRow(const TAssetRecord& a, TRowBuffer& row) {
    using tags::At;
    constexpr auto& T = tags::kLease;
    row.Reset(T.size());
    row.Set(At(T, "ZOKUSEI"), "1");
    row.Set(At(T, "0100"), CachedFixedWidthName(a.KNAME));
    row.Set(At(T, "0300"), CachedFixedWidthName(a.MEISYOU));
    const util::TWarekiRec w = AcquisitionEra(a);
    row.Set(At(T, "0410"), w.eraName);
    row.Copy(At(T, "0510"), At(T, "0410"));
    row.SetInt(At(T, "0420"), w.year);
    row.Copy(At(T, "0520"), At(T, "0420"));
    row.SetInt(At(T, "0430"), w.month);
    row.Copy(At(T, "0530"), At(T, "0430"));
    row.SetInt(At(T, "0440"), w.day);
    SetYen(row, At(T, "1700"), a.SYUTOKIN, true);
    SetYen(row, At(T, "1800"), a.ZANKAHOSYOUGAKU, true);
    SetYen(row, At(T, "1900"), Sub(a.SYUTOKIN, a.ZANKAHOSYOUGAKU, a), true);
    row.SetInt(At(T, "2420"), a.TAIYOUYY);
    row.SetInt(At(T, "2500"), MonthCount(a));
    SetYen(row, At(T, "2600"), a.FUTUSYOUKIN, true);
}

void BuildKintouRow(const TAssetRecord& a, TRowBuffer& row) {
    using tags::At;
    constexpr auto& T = tags::kKintou;
    row.Reset(T.size());
    row.Set(At(T, "ZOKUSEI"), "1");
    row.Set(At(T, "0110"), CachedFixedWidthName(a.KNAME));
    row.Set(At(T, "0130"), CachedFixedWidthName(a.MEISYOU));
    const util::TWarekiRec w = AcquisitionEra(a);
    row.Set(At(T, "0210"), w.eraName);
    row.SetInt(At(T, "0220"), w.year);
    row.SetInt(At(T, "0230"), w.month);
    SetYen(row, At(T, "0300"), a.KISOKIN, true);
    row.SetInt(At(T, "0400"), static_cast<long long>(a.TAIYOUYY) * 12);
    row.SetInt(At(T, "0500"), MonthCount(a));
    SetYen(row, At(T, "0600"), a.SYOUKINKEI, true);
    row.Copy(At(T, "0700"), At(T, "0600"));
}

void BuildShougakuRow(const TAssetRecord& a, TRowBuffer& row) {
    using tags::At;
    constexpr auto& T = tags::kShougaku;
    row.Reset(T.size());
    // Two cells per name: a name of more than two lines keeps its first two lines
    // (each cell holds at most 16 bytes on the form).
    auto twoLines = [&row](std::string_view name, std::size_t first, std::size_t second) {
        const std::size_t end = NameLineEnd(name, 0, 16);
        row.Set(first, name.substr(0, end));
        if (end < name.size())
            row.Set(second, name.substr(end, NameLineEnd(name, end, 16) - end));
    };
    twoLines(a.KNAME, At(T, "0110"), At(T, "0120"));
    twoLines(a.MEISYOU, At(T, "0310"), At(T, "0320"));
    const util::TWarekiRec w = AcquisitionEra(a);
    row.Set(At(T, "0410"), w.eraName);
    row.SetInt(At(T, "0420"), w.year);
    row.SetInt(At(T, "0430"), w.month);
    SetYen(row, At(T, "0500"), a.SYUTOKIN, true);
    row.Copy(At(T, "0700"), At(T, "0500"));
}

void BuildIkkatuRow(const TAssetRecord& a, TRowBuffer& row) {
    using tags::At;
    constexpr auto& T = tags::kIkkatu;
    row.Reset(T.size());
    // The acquisition date is not part of this schedule: a missing one stops nothing.
    SetYen(row, At(T, "0200"), a.KISOKIN, true);
    row.SetInt(At(T, "0300"), MonthCount(a));
    SetYen(row, At(T, "0400"), a.SYOUKINKEI, true);
    row.Copy(At(T, "0500"), At(T, "0400"));
}

TRow BuildTeigakuRow(const TAssetRecord& a, const TDepreciationSettings& s) {
    TRowBuffer row;
    BuildTeigakuRow(a, s, row);
    return row.ToRow();
}

TRow BuildTeirituRow(const TAssetRecord& a, const TDepreciationSettings& s) {
    TRowBuffer row;
    BuildTeirituRow(a, s, row);
    return row.ToRow();
}

TRow BuildLeaseRow(const TAssetRecord& a) {
    TRowBuffer row;
    BuildLeaseRow(a, row);
    return row.ToRow();
}

TRow BuildKintouRow(const TAssetRecord& a) {
    TRowBuffer row;
    BuildKintouRow(a, row);
    return row.ToRow();
}

TRow BuildShougakuRow(const TAssetRecord& a) {
    TRowBuffer row;
    BuildShougakuRow(a, row);
    return row.ToRow();
}

TRow BuildIkkatuRow(const TAssetRecord& a) {
    TRowBuffer row;
    BuildIkkatuRow(a, row);
    return row.ToRow();
}

namespace {

// The length of the character at byte `i` of `text` when XML 1.0 does not allow it,
// else 0. Texts are UTF-8: U+FFFE and U+FFFF are EF BF BE and EF BF BF.
std::size_t NonXmlCharacterAt(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20)
        return b == '\t' || b == '\n' || b == '\r' ? 0 : 1;
    if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
        return 3;
    return 0;
}

}  // namespace

bool HoldsNonXmlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 || b == 0xEF) && NonXmlCharacterAt(text, i) != 0)
            return true;
    }
    return false;
}

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = NonXmlCharacterAt(text, i);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        const unsigned code = len == 1 ? static_cast<unsigned char>(text[i])
                                       : 0xFFFEu + (static_cast<unsigned char>(text[i + 2]) & 1u);
        char shown[16];
        std::snprintf(shown, sizeof shown, "<U+%04X>", code);
        out += shown;
        i += len;
    }
    return out;
}

void CheckLineTexts(const TAssetRecord& asset, const TRowBuffer& row) {
    // The whole buffer first (one pass over the line's bytes); a hit may lie in a text
    // a later Set replaced, so the cells decide.
    if (!HoldsNonXmlCharacter(row.Bytes()))
        return;
    for (std::size_t c = 0; c < row.Width(); ++c) {
        if (!HoldsNonXmlCharacter(row.Cell(c)))
            continue;
        std::string detail = "資産名:" + VisibleText(asset.MEISYOU);
        if (HoldsNonXmlCharacter(asset.KNAME))
            detail += " 科目名:" + VisibleText(asset.KNAME);
        throw EDataExportError("中間ファイルに書き込めない文字が含まれています。",
                               kExportUnwritableText, std::move(detail));
    }
}

Amount AddToIkkatuTotal(Amount total, const TAssetRecord& asset) {
    return Add(total, asset.KISOKIN, asset);
}

TRow BuildIkkatuTotals(Amount kisokinSum, std::int32_t roundingMode) {
    using tags::At;
    constexpr auto& T = tags::kIkkatuTouki;
    TRow row(T.size());
    row[At(T, "0200")] = util::FormatAmountOptional(kisokinSum);
    // The total is spread over three years of twelve months, whatever the length of
    // the fiscal year.
    row[At(T, "0300")] = "12";
    const Amount third = util::RoundYen(util::MulFraction(kisokinSum, 1, 3), roundingMode);
    row[At(T, "0400")] = row[At(T, "0500")] = util::FormatAmountOptional(third);
    return row;
}

}  // namespace ruvato::link
