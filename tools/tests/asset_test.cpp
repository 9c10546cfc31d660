// Depreciation of the year worked out from acquisition facts, and the seeded
// generator. No database.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "fixture/asset.h"
#include "fixture/builder.h"
#include "util/sjis.h"

namespace ruvato::fixture {
namespace {

using util::EncodeDate;
using util::Yen;

// The fiscal year every case works in: April 1, 2024 to March 31, 2025, twelve months.
const util::TDateTime kKishu = EncodeDate(2024, 4, 1);
const util::TDateTime kKimatu = EncodeDate(2025, 3, 31);

// One method's acquisition facts and the figures FillDepreciation must give for this year.
struct YearCase {
    const char* what;
    int method;
    util::TDateTime acquired;
    int life;
    std::int64_t cost;      // yen
    std::int64_t residual;  // yen (lease)
    // expected, yen; rate in 1/10000
    std::int64_t base;
    // For example, 2000 reads as 0.200 and 660 reads as 0.066.
    std::int64_t rate;
    // Month of the year where depreciation starts, counting April as 1. October is 7, so its
    // straight-line row gives 1,000,000 × 0.200 × 6/12 = 100,000.
    int monthStart;
    std::int64_t ordinary;
    std::int64_t closing;
    std::int64_t revisedCost;
    bool additionalNull;
};

// Old straight-line trace: the 5 % floor is 210,000, each of the five years takes (210,000 − 1) /
// 5 = 41,999, and two years leave 126,002. The lump sum takes 158,000 / 3 = 52,666, fraction cut,
// leaving 105,334. The lease spreads 3,600,000 − 600,000 over 5 years, 600,000 a year, and keeps
// 1,800,000 after its third year.
const YearCase kYearCases[] = {
    // 5 % reached in FY2022; FY2023 and FY2024 are years of the five to 1 yen
    {"old straight-line after the floor", 1, EncodeDate(2007, 3, 31), 15, 4'200'000, 0, 3'780'000,
     660, 1, 41'999, 126'002, 0, false},
    {"straight-line from October", 1, EncodeDate(2024, 10, 1), 5, 1'000'000, 0, 1'000'000, 2000, 7,
     100'000, 900'000, 0, false},
    {"200 % first full year", 2, kKishu, 10, 1'000'000, 0, 1'000'000, 2000, 1, 200'000, 800'000, 0,
     false},
    // 400000, 240000, 144000, then the guarantee (108000) beats 86400: revised
    // cost 216000 at 0.500; the fifth year stops at the 1 yen memo value
    {"200 % after the switch to the revised rate", 2, EncodeDate(2020, 4, 1), 5, 1'000'000, 0,
     108'000, 4000, 1, 107'999, 1, 216'000, false},
    {"deferred asset spread by months", 3, EncodeDate(2022, 4, 1), 5, 3'000'000, 0, 3'000'000, 0, 1,
     600'000, 1'200'000, 0, true},
    {"lump sum, a third a year", 4, EncodeDate(2024, 5, 8), 3, 158'000, 0, 158'000, 0, 2, 52'666,
     105'334, 0, true},
    {"small amount in the year", 5, kKishu, 4, 298'000, 0, 298'000, 0, 1, 298'000, 0, 0, true},
    {"small amount of the year before", 5, kKishu - 1, 4, 248'000, 0, 248'000, 0, 1, 0, 0, 0, true},
    {"lease with a guaranteed residual", 6, EncodeDate(2022, 4, 1), 5, 3'600'000, 600'000,
     3'000'000, 0, 1, 600'000, 1'800'000, 0, true},
};

// Each case sets only the acquisition facts. The end month is 12 in every case, and with no
// additional amount the total equals the ordinary one. Methods 1 and 2 leave WARISYOUKIN set,
// while methods 3 to 6 leave it NULL, as additionalNull records.
TEST(FillDepreciation, YearOfEachMethod) {
    for (const auto& c : kYearCases) {
        SCOPED_TRACE(c.what);
        Asset a;
        a.GSHOUHOU = c.method;
        a.SYUTODATE = c.acquired;
        a.TAIYOUYY = c.life;
        a.SYUTOKIN = Yen(c.cost);
        a.ZANKAHOSYOUGAKU = Yen(c.residual);
        FillDepreciation(a, kKishu, kKimatu);
        EXPECT_EQ(a.KISOKIN, Yen(c.base));
        EXPECT_EQ(a.SYOURITU, c.rate);
        EXPECT_EQ(a.SYOUKIKANSTR, c.monthStart);
        EXPECT_EQ(a.SYOUKIKANEND, 12);
        EXPECT_EQ(a.FUTUSYOUKIN, Yen(c.ordinary));
        EXPECT_EQ(a.SYOUKINKEI, Yen(c.ordinary));
        EXPECT_EQ(a.MATUMISYOUKIN, Yen(c.closing));
        EXPECT_EQ(a.KAITEISYUTOKUKAGAKU, Yen(c.revisedCost));
        EXPECT_EQ(!a.WARISYOUKIN.has_value(), c.additionalNull);
    }
}

// A column already given is kept: FUTUSYOUKIN stays 123, while the total is still computed from
// the facts as 1,000,000 / 5 = 200,000.
TEST(FillDepreciation, KeepsGivenColumnsAndNeedsTheFacts) {
    Asset a;
    a.GSHOUHOU = kStraightLine;
    a.SYUTODATE = kKishu;
    a.TAIYOUYY = 5;
    a.SYUTOKIN = Yen(1'000'000);
    a.FUTUSYOUKIN = Yen(123);
    FillDepreciation(a, kKishu, kKimatu);
    EXPECT_EQ(a.FUTUSYOUKIN, Yen(123));
    EXPECT_EQ(a.SYOUKINKEI, Yen(200'000));

    // Without an acquisition date, none of the year's figures are filled.
    Asset noDate;
    noDate.TAIYOUYY = 5;
    noDate.SYUTOKIN = Yen(1000);
    FillDepreciation(noDate, kKishu, kKimatu);
    EXPECT_FALSE(noDate.SYOUKINKEI.has_value());
    EXPECT_FALSE(noDate.MATUMISYOUKIN.has_value());
}

// Two runs with seed 7 must give equal names, dates and costs, while seed 8 must change at least
// one of the 300 costs.
TEST(GenerateAssets, SameSeedSameAssetsEverywhere) {
    const auto a = GenerateAssets(300, 7, kKishu, kKimatu);
    const auto b = GenerateAssets(300, 7, kKishu, kKimatu);
    const auto c = GenerateAssets(300, 8, kKishu, kKimatu);
    ASSERT_EQ(a.size(), 300u);
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].MEISYOU, b[i].MEISYOU);
        EXPECT_EQ(a[i].SYUTODATE, b[i].SYUTODATE);
        EXPECT_EQ(a[i].SYUTOKIN, b[i].SYUTOKIN);
        differs = differs || a[i].SYUTOKIN != c[i].SYUTOKIN;
    }
    EXPECT_TRUE(differs);
    // pinned so that a change of the generator is noticed (benchmarks compare runs)
    EXPECT_EQ(a[0].GSHOUHOU, 1);
    EXPECT_EQ(a[0].KANRI, "000001");
}

// Of the 600 generated assets, the first six take methods 1 to 6 in order, and REC counts up from
// 1.
TEST(GenerateAssets, EveryMethodNamesThatFitAndBoundaryNames) {
    DatasetDesc desc;
    desc.kishu = kKishu;
    desc.kimatu = kKimatu;
    desc.generate = 600;
    desc.seed = 3;
    const auto assets = ExpandAssets(desc);
    ASSERT_EQ(assets.size(), 600u);
    std::set<int> methods;
    std::set<std::size_t> lengths;
    bool cp932Only = false;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const auto& a = assets[i];
        SCOPED_TRACE(a.MEISYOU);
        if (i < 6) {
            EXPECT_EQ(a.GSHOUHOU, static_cast<int>(i) + 1);
        }
        EXPECT_EQ(a.REC, static_cast<int>(i) + 1);
        methods.insert(a.GSHOUHOU);
        ASSERT_TRUE(util::IsCp932Encodable(a.MEISYOU));
        const std::size_t len = util::Cp932Length(a.MEISYOU);
        // Names fit in 40 CP932 bytes. Lengths 16, 17 and 40 must each occur, and at least one
        // name must contain ① or 髙.
        EXPECT_LE(len, 40u);
        lengths.insert(len);
        cp932Only = cp932Only || a.MEISYOU.find("①") != std::string::npos ||
                    a.MEISYOU.find("髙") != std::string::npos;
        ASSERT_TRUE(a.SYUTODATE && *a.SYUTODATE <= kKimatu);
        // the year's figures agree with each other
        const util::Amount extra = a.WARISYOUKIN.value_or(0);
        EXPECT_EQ(*a.SYOUKINKEI, *a.FUTUSYOUKIN + extra);
        // The closing value never falls below the guaranteed residual for a lease, or below 0 for
        // any other method.
        EXPECT_GE(*a.MATUMISYOUKIN, a.GSHOUHOU == kLease ? a.ZANKAHOSYOUGAKU : 0);
        EXPECT_GE(*a.FUTUSYOUKIN, 0);
        if (a.TEIRITU200 == 1) {
            EXPECT_GT(a.SYUTOKUKAGAKUCHOSEI, 0);
        }
    }
    EXPECT_EQ(methods, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(lengths.count(16) && lengths.count(17) && lengths.count(40));
    EXPECT_TRUE(cp932Only);
}

}  // namespace
}  // namespace ruvato::fixture
