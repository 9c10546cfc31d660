/*
 * Checks the line builders of the six asset schedules. Each builder turns a TAssetRecord into a
 * TRow with one text per tag of its block, in TagSuffixes order; the straight-line and
 * declining-balance builders also take the fiscal year's TDepreciationSettings. Cells are read
 * back by tag suffix through TagIndex, so the cases name form tags rather than positions. The
 * cases trace the choice of method by acquisition date, the five per cent floor, the
 * declining-balance table and guarantee comparison, name cutting to 16 CP932 bytes and era dates.
 * They also cover the lump-sum totals and the errors for a missing date, a life outside the tables
 * and amounts that overflow. Amounts in records carry four decimals, so 5000 is half a yen, and
 * the last tests compare the written cells directly with the value forms of util.
 */
#include "link/schedules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>

#include "link/data_export_error.h"
#include "link/depreciation_rates.h"
#include "link/schedule_tables.h"
#include "util/sjis.h"

namespace ruvato::link {
namespace {

using util::EncodeDate;
using util::Yen;

// Cells by suffix; "*" stands for every suffix not listed.
using Cells = std::map<std::string, std::string>;

// A suffix missing from the block records a failure but still returns a text: a placeholder that
// no expected cell equals, so the other checks go on. npos is larger than any row size, so it
// lands there too.
std::string CellOf(const TRow& row, int block, std::string_view suffix) {
    std::size_t i = TagIndex(block, suffix);
    EXPECT_NE(i, std::string_view::npos) << suffix;
    return i < row.size() ? row[i] : "<no such tag>";
}

// Every tag named in `expected` has that text; with `othersEmpty`, every tag not
// named is empty.
void ExpectCells(const TRow& row, int block, const Cells& expected, bool othersEmpty) {
    // ASSERT_EQ returns from this void helper when the row has the wrong width, before any index
    // is used on it.
    auto suffixes = TagSuffixes(block);
    ASSERT_EQ(row.size(), suffixes.size());
    for (const auto& [suffix, text] : expected)
        EXPECT_EQ(CellOf(row, block, suffix), text) << suffix;
    if (!othersEmpty)
        return;
    // Without othersEmpty only the named tags are checked, as in the head case where many other
    // tags hold values.
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        if (expected.count(std::string(suffixes[i])) == 0) {
            EXPECT_EQ(row[i], "") << "tag " << suffixes[i] << " should be empty";
        }
    }
}

// Checks only that each named tag is empty; tags not named are not looked at.
void ExpectEmpty(const TRow& row, int block, std::initializer_list<const char*> suffixes) {
    for (const char* s : suffixes)
        EXPECT_EQ(CellOf(row, block, s), "") << s;
}

// The fiscal year every case uses unless it sets its own: 2024-04-01 to 2025-03-31, twelve months.
TDepreciationSettings Year2024() {
    TDepreciationSettings s;
    s.KISHU = EncodeDate(2024, 4, 1);
    s.KIMATU = EncodeDate(2025, 3, 31);
    s.PeriodMonths = 12;
    return s;
}

// Baseline record: acquired 2020-06-15, after both 2007-04-01 and 2012-04-01, so it takes the
// current method and the 200 % table unless a case moves the date. It has a life of 10 and is
// depreciated in months 1 to 12.
TAssetRecord Asset() {
    TAssetRecord a;
    a.REC = 1;
    a.KANRI = "0001";
    a.KCODE = "150";
    a.KNAME = "器具備品";
    a.MEISYOU = "パソコン";
    a.SYUTODATE = EncodeDate(2020, 6, 15);
    a.TAIYOUYY = 10;
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    return a;
}

// Name cells are 16 CP932 bytes wide, and Pad16 fills the rest with spaces; for example, 器具備品 is 8
// bytes and gets 8 spaces. The name passed must not exceed 16 bytes.
std::string Pad16(const std::string& s) {
    return s + std::string(16 - util::Cp932Length(s), ' ');
}

// ---- straight-line ---------------------------------------------------------

TEST(TeigakuRow, HeadOfEveryLine) {
    TAssetRecord a = Asset();
    // Acquired 2024-05-10, in Reiwa 6, which both date groups show. Months 2 to 12 and
    // PeriodMonths 11 both come to 11, so this case cannot tell 0540 from 0550.
    a.SYUTODATE = EncodeDate(2024, 5, 10);
    a.SYOUKIKANSTR = 2;
    a.SYOUKIKANEND = 12;
    a.SYUTOKIN = Yen(300000);
    a.MATUMISYOUKIN = Yen(250000);
    a.SYOUKINKEI = Yen(50000);
    TDepreciationSettings s = Year2024();
    s.PeriodMonths = 11;
    TRow row = BuildTeigakuRow(a, s);
    // othersEmpty is false because only the head is checked here; the method cells are left to the
    // next test.
    ExpectCells(row, kBlockTeigaku,
                {{"ZOKUSEI", "2"},
                 {"0100", Pad16("器具備品")},
                 {"0300", Pad16("パソコン")},
                 {"0410", "令和"},
                 {"0420", "6"},
                 {"0430", "5"},
                 {"0440", "10"},
                 {"0510", "令和"},
                 {"0520", "6"},
                 {"0530", "5"},
                 {"0540", "11"},
                 {"0550", "11"},
                 {"0600", "10"},
                 {"0700", "300000"},
                 {"0900", "300000"},
                 {"1000", "250000"},
                 {"1300", "250000"},
                 {"1400", "50000"},
                 {"1600", "300000"}},
                false);
}

// One straight-line case. The acquisition date picks the old or current method, and the start of
// the fiscal year decides whether the floor can apply. Cost, year-end book value and charge feed
// the floor test.
struct TeigakuCase {
    const char* what;
    util::TDateTime acquired;
    util::TDateTime kishu, kimatu;
    std::int64_t cost, bookEnd, charge;
    Cells expected;  // every other tag below 3600 except the head must be empty
};

// Shared figures of the old-method cases: cost 800 gives 1700 = 80 (ten per cent) and 1800 = 40
// (five per cent). A year-end book value of 25 plus a charge of 15 gives a start-of-year value of
// 40, at the floor, so only 2400 is filled. A charge of 16 gives 41, above the floor, and fills
// 1900 to 2320 instead, with 1900 = 800 - 80 = 720.
TEST(TeigakuRow, OldAndCurrentMethodAndTheFivePerCentFloor) {
    const auto y2024 = Year2024();
    const TeigakuCase cases[] = {
        {"at the floor (five per cent 40 = start-of-year book value 40)",
         EncodeDate(2000, 1, 1),
         y2024.KISHU,
         y2024.KIMATU,
         800,
         25,
         15,
         {{"1700", "80"},
          {"1800", "40"},
          {"2400", "15"},
          {"3000", "15"},
          {"3400", "15"},
          {"3500", "15"}}},
        {"above the floor by one yen",
         EncodeDate(2000, 1, 1),
         y2024.KISHU,
         y2024.KIMATU,
         800,
         25,
         16,
         {{"1700", "80"},
          {"1800", "40"},
          {"1900", "720"},
          {"2000", "0.100"},
          {"2100", "9"},
          {"2220", "7"},
          {"2310", "(21)+(22)"},
          {"2320", "16"},
          {"3000", "16"},
          {"3400", "16"},
          {"3500", "16"}}},
        {"acquired 2007-03-31 is old method",
         EncodeDate(2007, 3, 31),
         y2024.KISHU,
         y2024.KIMATU,
         100000,
         50000,
         9000,
         {{"1700", "10000"},
          {"1800", "5000"},
          {"1900", "90000"},
          {"2000", "0.100"},
          {"2100", "9"},
          {"2220", "7"},
          {"2310", "(21)+(22)"},
          {"2320", "9000"},
          {"3000", "9000"},
          {"3400", "9000"},
          {"3500", "9000"}}},
        {"acquired 2007-04-01 is current method",
         EncodeDate(2007, 4, 1),
         y2024.KISHU,
         y2024.KIMATU,
         100000,
         50000,
         9000,
         {{"2500", "60000"},
          {"2600", "0.100"},
          {"2700", "9"},
          {"2820", "7"},
          {"2900", "9000"},
          {"3000", "9000"},
          {"3400", "9000"},
          {"3500", "9000"}}},
        {"a year starting before 2007-04-01 has no floor",
         EncodeDate(2000, 1, 1),
         EncodeDate(2006, 4, 1),
         EncodeDate(2007, 3, 31),
         800,
         25,
         15,
         {{"1700", "80"},
          {"1800", "40"},
          {"1900", "720"},
          {"2000", "0.100"},
          {"2100", "9"},
          {"2220", "7"},
          {"2310", "(21)+(22)"},
          {"2320", "15"},
          {"3000", "15"},
          {"3400", "15"},
          {"3500", "15"}}},
        {"a year straddling 2007-04-01 has no floor",
         EncodeDate(2000, 1, 1),
         EncodeDate(2007, 3, 31),
         EncodeDate(2008, 3, 30),
         800,
         25,
         15,
         {{"1700", "80"},
          {"1800", "40"},
          {"1900", "720"},
          {"2000", "0.100"},
          {"2100", "9"},
          {"2220", "7"},
          {"2310", "(21)+(22)"},
          {"2320", "15"},
          {"3000", "15"},
          {"3400", "15"},
          {"3500", "15"}}},
        {"a year starting on 2007-04-01 can reach the floor",
         EncodeDate(2000, 1, 1),
         EncodeDate(2007, 4, 1),
         EncodeDate(2008, 3, 31),
         800,
         25,
         15,
         {{"1700", "80"},
          {"1800", "40"},
          {"2400", "15"},
          {"3000", "15"},
          {"3400", "15"},
          {"3500", "15"}}},
        {"current method without charge shows 0",
         EncodeDate(2015, 1, 1),
         y2024.KISHU,
         y2024.KIMATU,
         100000,
         1,
         0,
         {{"2500", "60000"},
          {"2600", "0.100"},
          {"2700", "9"},
          {"2820", "7"},
          {"2900", "0"},
          {"3000", "0"},
          {"3400", "0"},
          {"3500", "0"}}},
        {"old method at the floor without charge shows 0",
         EncodeDate(2000, 1, 1),
         y2024.KISHU,
         y2024.KIMATU,
         100000,
         1,
         0,
         {{"1700", "10000"},
          {"1800", "5000"},
          {"2400", "0"},
          {"3000", "0"},
          {"3400", "0"},
          {"3500", "0"}}},
    };
    // Tags from 1700 up to 3600 are checked, and any one the case does not name must be empty.
    // Each case therefore also proves that the rows of the other method and of the other floor
    // branch stay blank. The floor applies only when the year starts on or after 2007-04-01, even
    // for a year that straddles that date.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAssetRecord a = Asset();
        a.SYUTODATE = c.acquired;
        a.SYUTOKIN = Yen(c.cost);
        a.MATUMISYOUKIN = Yen(c.bookEnd);
        a.SYOUKINKEI = Yen(c.charge);
        // These fields feed only the method rows. The base of 60000 shows in 2500 under the
        // current method, and the rate 1000 as 0.100 in 2000 or 2600. The ordinary charge 9 and
        // the extra charge 7 go in 2100 and 2220, or 2700 and 2820.
        a.KISOKIN = Yen(60000);
        a.SYOURITU = 1000;  // 0.1000
        a.FUTUSYOUKIN = Yen(9);
        a.WARISYOUKIN = Yen(7);
        TDepreciationSettings s = y2024;
        s.KISHU = c.kishu;
        s.KIMATU = c.kimatu;
        TRow row = BuildTeigakuRow(a, s);
        for (auto suffix : TagSuffixes(kBlockTeigaku)) {
            if (suffix < "1700" || suffix >= "3600" || suffix == "ZOKUSEI")
                continue;
            auto it = c.expected.find(std::string(suffix));
            EXPECT_EQ(CellOf(row, kBlockTeigaku, suffix), it == c.expected.end() ? "" : it->second)
                << suffix;
        }
    }
}

// A fraction added to EncodeDate is a time of day, and it does not move the method boundary. Late
// on 2007-03-31 is still the old method (2310 holds its label), and early on 2007-04-01 is the
// current method (2900 holds the charge of 1).
TEST(TeigakuRow, TimeOfDayDoesNotMoveTheRuleBoundary) {
    TAssetRecord a = Asset();
    a.SYUTODATE = EncodeDate(2007, 3, 31) + 0.99;
    a.SYOUKINKEI = Yen(1);
    EXPECT_EQ(CellOf(BuildTeigakuRow(a, Year2024()), kBlockTeigaku, "2310"), "(21)+(22)");
    a.SYUTODATE = EncodeDate(2007, 4, 1) + 0.01;
    EXPECT_EQ(CellOf(BuildTeigakuRow(a, Year2024()), kBlockTeigaku, "2900"), "1");
}

// ---- declining-balance -----------------------------------------------------

struct TeirituCase {
    const char* what;
    util::TDateTime acquired;
    int life;
    int flag250, flag200;
    std::int64_t cost;
    util::Amount base;      // KISOKIN, four decimals
    util::Amount rate;      // SYOURITU, four decimals
    std::int64_t adjusted;  // SYUTOKUKAGAKUCHOSEI
    Cells expected;         // tags 0910 and 2500..3300
};

// Each case compares the unadjusted depreciation D = KISOKIN × SYOURITU (2600) with the guarantee
// amount G = cost × guarantee rate (2800, cut to whole yen). The revised rows 2900 to 3100 are
// filled only when G is above D. First case: D = 200000 × 0.2 = 40000 and G = 1000000 × 0.06552 =
// 65520 on the 200 % table for life 10, so revised cost 300000 and revised rate 0.250 appear.
TEST(TeirituRow, RateTableGuaranteeAmountAndRevisedRate) {
    // Table choice: from 2012-04-01 the 200 % table applies, and before it the 250 % table
    // (0.04448, revised 0.334 for life 10). TEIRITU250 keeps a later asset on the 250 % table.
    // With TEIRITU200 as well, the 200 % table is used on the adjusted cost: 900000 × 0.06552 =
    // 58968, with 0910 = 1000000 - 900000 = 100000.
    const TeirituCase cases[] = {
        {"May 2012 without flags: 200 % table, G > D",
         EncodeDate(2012, 5, 1),
         10,
         0,
         0,
         1000000,
         Yen(200000),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "40000"},
          {"2700", "0.06552"},
          {"2800", "65520"},
          {"2900", "300000"},
          {"3000", "0.250"},
          {"3100", "41000"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"May 2012 keeping 250 %: 250 % table",
         EncodeDate(2012, 5, 1),
         10,
         1,
         0,
         1000000,
         Yen(200000),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "40000"},
          {"2700", "0.04448"},
          {"2800", "44480"},
          {"2900", "300000"},
          {"3000", "0.334"},
          {"3100", "41000"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"both flags: 200 % table on the adjusted cost",
         EncodeDate(2012, 5, 1),
         10,
         1,
         1,
         1000000,
         Yen(200000),
         2000,
         900000,
         {{"0910", "100000"},
          {"2500", "0.200"},
          {"2600", "40000"},
          {"2700", "0.06552"},
          {"2800", "58968"},
          {"2900", "300000"},
          {"3000", "0.250"},
          {"3100", "41000"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"acquired 2012-03-31: 250 % table",
         EncodeDate(2012, 3, 31),
         10,
         0,
         0,
         1000000,
         Yen(500000),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "100000"},
          {"2700", "0.04448"},
          {"2800", "44480"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"acquired 2012-04-01: 200 % table",
         EncodeDate(2012, 4, 1),
         10,
         0,
         0,
         1000000,
         Yen(500000),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "100000"},
          {"2700", "0.06552"},
          {"2800", "65520"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"guarantee equal to unadjusted depreciation: no revised rows",
         EncodeDate(2015, 1, 1),
         10,
         0,
         0,
         1000000,
         Yen(327600),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "65520"},
          {"2700", "0.06552"},
          {"2800", "65520"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"guarantee above by less than a yen: revised rows",
         EncodeDate(2015, 1, 1),
         10,
         0,
         0,
         1000010,
         Yen(327600),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "65520"},
          {"2700", "0.06552"},
          {"2800", "65520"},
          {"2900", "300000"},
          {"3000", "0.250"},
          {"3100", "41000"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"life 2: guarantee rate and amount zero, never revised",
         EncodeDate(2015, 1, 1),
         2,
         0,
         0,
         1000000,
         0,
         10000,
         0,
         {{"2500", "1.000"}, {"2700", "0.00000"}, {"3220", "500"}, {"3300", "41500"}}},
        {"life 0: zero rates",
         EncodeDate(2015, 1, 1),
         0,
         0,
         0,
         1000000,
         Yen(1),
         2000,
         0,
         {{"2500", "0.200"}, {"2700", "0.00000"}, {"3220", "500"}, {"3300", "41500"}}},
        {"life 1: zero rates",
         EncodeDate(2015, 1, 1),
         1,
         0,
         0,
         1000000,
         Yen(1),
         2000,
         0,
         {{"2500", "0.200"}, {"2700", "0.00000"}, {"3220", "500"}, {"3300", "41500"}}},
        {"life 100 on the 200 % table",
         EncodeDate(2015, 1, 1),
         100,
         0,
         0,
         1000000,
         Yen(10000),
         200,
         0,
         {{"2500", "0.020"},
          {"2600", "200"},
          {"2700", "0.00742"},
          {"2800", "7420"},
          {"2900", "300000"},
          {"3000", "0.020"},
          {"3100", "41000"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"unadjusted depreciation formed to four decimals before truncation",
         EncodeDate(2015, 1, 1),
         10,
         0,
         0,
         100,
         499999,  // 49.9999 x 0.2 = 9.99998 -> 10.0000
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "10"},
          {"2700", "0.06552"},
          {"2800", "6"},
          {"3220", "500"},
          {"3300", "41500"}}},
        {"truncation of the guarantee amount",
         EncodeDate(2015, 1, 1),
         10,
         0,
         0,
         999,
         Yen(1000000),
         2000,
         0,
         {{"2500", "0.200"},
          {"2600", "200000"},
          {"2700", "0.06552"},
          {"2800", "65"},
          {"3220", "500"},
          {"3300", "41500"}}},
    };
    // Edge cases: G equal to D (327600 × 0.2 = 65520) leaves the revised rows blank. Cost 1000010
    // gives G = 65520.6552, above D by less than a yen, which fills them although 2800 shows
    // 65520. A base of 49.9999 × 0.2 is formed as 10.0000 before cutting, so 2600 shows 10,
    // against G = 100 × 0.06552 = 6. Lives 0 to 2 have a zero guarantee rate, so no revised rows
    // appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAssetRecord a = Asset();
        a.SYUTODATE = c.acquired;
        a.TAIYOUYY = c.life;
        a.TEIRITU250 = c.flag250;
        a.TEIRITU200 = c.flag200;
        a.SYUTOKIN = Yen(c.cost);
        a.KISOKIN = c.base;
        a.SYOURITU = c.rate;
        a.SYUTOKUKAGAKUCHOSEI = Yen(c.adjusted);
        // 2900 shows this stored revised cost of 300000; the entered 123 is not used while
        // ISINPKAITEISYUTOKUKAGAKU stays as Asset() leaves it.
        a.KAITEISYUTOKUKAGAKU = Yen(300000);
        a.KAITEISYUTOKUKAGAKU_INPUT = Yen(123);
        a.FUTUSYOUKIN = Yen(41000);
        a.WARISYOUKIN = Yen(500);
        a.SYOUKINKEI = Yen(41500);
        a.MATUMISYOUKIN = Yen(100);
        TRow row = BuildTeirituRow(a, Year2024());
        // 0450 shows the TEIRITU250 flag as stored.
        EXPECT_EQ(CellOf(row, kBlockTeiritu, "0450"), std::to_string(c.flag250));
        for (auto suffix : TagSuffixes(kBlockTeiritu)) {
            // Checked here are 0910 and tags 1900 to 3300; any one not named must be empty, which
            // covers the old-method rows and the blank revised rows.
            if (suffix != "0910" && (suffix < "1900" || suffix > "3300"))
                continue;
            auto it = c.expected.find(std::string(suffix));
            EXPECT_EQ(CellOf(row, kBlockTeiritu, suffix), it == c.expected.end() ? "" : it->second)
                << suffix;
        }
        // 3400, 3800 and 3900 all carry the charge total SYOUKINKEI, whatever branch the case
        // takes.
        for (const char* tail : {"3400", "3800", "3900"}) {
            EXPECT_EQ(CellOf(row, kBlockTeiritu, tail), "41500");
        }
    }
}

TEST(TeirituRow, HandEnteredRevisedCostWins) {
    TAssetRecord a = Asset();
    a.SYUTODATE = EncodeDate(2015, 1, 1);
    a.SYUTOKIN = Yen(1000000);
    a.KISOKIN = Yen(100000);
    a.SYOURITU = 2000;
    a.KAITEISYUTOKUKAGAKU = Yen(300000);
    a.KAITEISYUTOKUKAGAKU_INPUT = Yen(290000);
    // A flag of 1 selects the hand-entered revised cost of 290000, and 2 the stored 300000. Here G
    // = 65520 is above D = 100000 × 0.2 = 20000, so 2900 is filled at all.
    a.ISINPKAITEISYUTOKUKAGAKU = 1;
    EXPECT_EQ(CellOf(BuildTeirituRow(a, Year2024()), kBlockTeiritu, "2900"), "290000");
    a.ISINPKAITEISYUTOKUKAGAKU = 2;
    EXPECT_EQ(CellOf(BuildTeirituRow(a, Year2024()), kBlockTeiritu, "2900"), "300000");
}

TEST(TeirituRow, YearEndingBefore2007UsesThe250TableWhateverTheFlags) {
    TAssetRecord a = Asset();
    a.SYUTODATE = EncodeDate(2013, 1, 1);
    a.TEIRITU200 = 1;
    a.SYUTOKIN = Yen(1000000);
    a.SYUTOKUKAGAKUCHOSEI = Yen(1000000);
    TDepreciationSettings s;
    // In a year from 2006-04-01 to 2007-03-31 the 250 % table is used, though the asset was
    // acquired in 2013 with TEIRITU200 set. Its rate 0.04448 on the adjusted cost of 1000000 gives
    // 44480.
    s.KISHU = EncodeDate(2006, 4, 1);
    s.KIMATU = EncodeDate(2007, 3, 31);
    TRow row = BuildTeirituRow(a, s);
    EXPECT_EQ(CellOf(row, kBlockTeiritu, "2700"), "0.04448");
    // The guarantee amount still comes from the adjusted cost (truncated to yen).
    EXPECT_EQ(CellOf(row, kBlockTeiritu, "2800"), "44480");
    EXPECT_EQ(CellOf(row, kBlockTeiritu, "0910"), "");  // cost - adjusted cost = 0
}

TEST(TeirituRow, OldMethodAndTheFloor) {
    TAssetRecord a = Asset();
    a.SYUTODATE = EncodeDate(2007, 3, 31);
    a.SYUTOKIN = Yen(800);
    a.MATUMISYOUKIN = Yen(25);
    a.SYOUKINKEI = Yen(15);
    a.SYOURITU = 2060;
    a.FUTUSYOUKIN = Yen(15);
    a.KISOKIN = Yen(40);
    // Old-method declining balance uses the same floor: 25 + 15 = 40, five per cent of 800. 2400
    // holds the charge, and both the rows 2000 to 2320 and the current-method group stay empty.
    TRow floor = BuildTeirituRow(a, Year2024());
    EXPECT_EQ(CellOf(floor, kBlockTeiritu, "1800"), "40");
    EXPECT_EQ(CellOf(floor, kBlockTeiritu, "1900"), "40");
    EXPECT_EQ(CellOf(floor, kBlockTeiritu, "2400"), "15");
    ExpectEmpty(floor, kBlockTeiritu,
                {"2000", "2100", "2220", "2310", "2320", "2500", "2600", "2700", "2800", "3300"});
    for (const char* tail : {"3400", "3800", "3900"})
        EXPECT_EQ(CellOf(floor, kBlockTeiritu, tail), "15");

    a.SYOUKINKEI = Yen(16);
    // A charge of 16 crosses the floor: the rate 2060 shows as 0.206 and the ordinary charge 15 as
    // 2100, while 2400 empties.
    TRow above = BuildTeirituRow(a, Year2024());
    EXPECT_EQ(CellOf(above, kBlockTeiritu, "2000"), "0.206");
    EXPECT_EQ(CellOf(above, kBlockTeiritu, "2100"), "15");
    EXPECT_EQ(CellOf(above, kBlockTeiritu, "2310"), "(21)+(22)");
    EXPECT_EQ(CellOf(above, kBlockTeiritu, "2320"), "16");
    ExpectEmpty(above, kBlockTeiritu, {"2400", "2500", "2700", "3300"});
    for (const char* tail : {"3400", "3800", "3900"})
        EXPECT_EQ(CellOf(above, kBlockTeiritu, tail), "16");
}

TEST(TeirituRow, LifeOutsideTheTablesStopsWithTheAssetNamed) {
    // For each life outside 0 to 100, the int limits included, a current-method asset stops with
    // kExportLifeOutOfRange and the Detail "資産名:" followed by MEISYOU.
    for (int life : {-1, 101, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(life);
        TAssetRecord a = Asset();
        a.SYUTODATE = EncodeDate(2015, 1, 1);
        a.TAIYOUYY = life;
        try {
            BuildTeirituRow(a, Year2024());
            ADD_FAILURE() << "no error";
        } catch (const EDataExportError& e) {
            EXPECT_EQ(e.Code, kExportLifeOutOfRange);
            EXPECT_EQ(e.Detail, "資産名:パソコン");
        }
        // The old method does not use the tables; the straight-line line neither.
        a.SYUTODATE = EncodeDate(2005, 1, 1);
        EXPECT_EQ(CellOf(BuildTeirituRow(a, Year2024()), kBlockTeiritu, "0600"),
                  std::to_string(life));
        EXPECT_NO_THROW(BuildTeigakuRow(a, Year2024()));
    }
}

// ---- the other schedules ---------------------------------------------------

TEST(LeaseRow, Cells) {
    TAssetRecord a = Asset();
    a.SYUTODATE = EncodeDate(2019, 4, 30);
    a.SYUTOKIN = Yen(600000);
    a.ZANKAHOSYOUGAKU = Yen(100000);
    a.TAIYOUYY = 7;
    a.SYOUKIKANSTR = 4;
    a.SYOUKIKANEND = 12;
    a.FUTUSYOUKIN = Yen(70000);
    // Acquired 2019-04-30, the last day of Heisei 31. 1900 = cost 600000 - residual guarantee
    // 100000 = 500000. 2420 is the life of 7, 2500 the month count 4 to 12 = 9, and 2600 the
    // ordinary charge.
    ExpectCells(BuildLeaseRow(a), kBlockLease,
                {{"ZOKUSEI", "1"},
                 {"0100", Pad16("器具備品")},
                 {"0300", Pad16("パソコン")},
                 {"0410", "平成"},
                 {"0420", "31"},
                 {"0430", "4"},
                 {"0440", "30"},
                 {"0510", "平成"},
                 {"0520", "31"},
                 {"0530", "4"},
                 {"1700", "600000"},
                 {"1800", "100000"},
                 {"1900", "500000"},
                 {"2420", "7"},
                 {"2500", "9"},
                 {"2600", "70000"}},
                true);
    // When the residual guarantee equals the cost the difference is 0, and 1900 is left empty
    // rather than showing "0".
    a.ZANKAHOSYOUGAKU = a.SYUTOKIN;
    EXPECT_EQ(CellOf(BuildLeaseRow(a), kBlockLease, "1900"), "");
}

TEST(KintouRow, Cells) {
    TAssetRecord a = Asset();
    a.SYUTODATE = EncodeDate(2019, 5, 1);
    a.KISOKIN = Yen(500000);
    a.TAIYOUYY = 5;
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    a.SYOUKINKEI = Yen(100000);
    // 2019-05-01 is the first day of Reiwa, so the year is 1. 0400 is the life in months, 5 × 12 =
    // 60. 0500 counts months 1 to 12 = 12, and 0600 and 0700 both carry the charge total.
    ExpectCells(BuildKintouRow(a), kBlockKintou,
                {{"ZOKUSEI", "1"},
                 {"0110", Pad16("器具備品")},
                 {"0130", Pad16("パソコン")},
                 {"0210", "令和"},
                 {"0220", "1"},
                 {"0230", "5"},
                 {"0300", "500000"},
                 {"0400", "60"},
                 {"0500", "12"},
                 {"0600", "100000"},
                 {"0700", "100000"}},
                true);
}

TEST(ShougakuRow, NameLinesAndCells) {
    struct Case {
        std::string name;
        std::string line1, line2;
    } cases[] = {
        {"", "", ""},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", ""},
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP", "Q"},
        {"応接セット一式八脚", "応接セット一式八", "脚"},
        {"応接セット一式八", "応接セット一式八", ""},
        {"A応接セット一式八脚", "A応接セット一式", "八脚"},
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ", "ﾁ"},
        // More than two lines: the form has two cells, the rest is left out.
        {"0123456789abcdefGHIJKLMNOPQRSTUVwxyz", "0123456789abcdef", "GHIJKLMNOPQRSTUV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAssetRecord a = Asset();
        a.KNAME = c.name;
        a.MEISYOU = c.name;
        a.SYUTODATE = EncodeDate(2024, 7, 1);
        a.SYUTOKIN = Yen(98000);
        // 0500 and 0700 both show the cost of 98000.
        ExpectCells(BuildShougakuRow(a), kBlockShougaku,
                    {{"0110", c.line1},
                     {"0120", c.line2},
                     {"0310", c.line1},
                     {"0320", c.line2},
                     {"0410", "令和"},
                     {"0420", "6"},
                     {"0430", "7"},
                     {"0500", "98000"},
                     {"0700", "98000"}},
                    true);
    }
}

TEST(IkkatuRow, CellsAndNoDateNeeded) {
    TAssetRecord a = Asset();
    a.SYUTODATE = 0;
    a.KISOKIN = Yen(300);
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 6;
    a.SYOUKINKEI = Yen(50);
    // The lump-sum line accepts a zero SYUTODATE. 0200 is the base of 300, 0300 the month count 1
    // to 6 = 6, and 0400 and 0500 the charge total.
    ExpectCells(BuildIkkatuRow(a), kBlockIkkatu,
                {{"0200", "300"}, {"0300", "6"}, {"0400", "50"}, {"0500", "50"}}, true);
}

TEST(IkkatuTotals, SumAndThirdByRoundingMode) {
    struct Case {
        std::vector<util::Amount> bases;  // KISOKIN, four decimals
        int mode;
        const char *total, *third;
    } cases[] = {
        {{Yen(300), Yen(301), Yen(302)}, 0, "903", "301"},
        {{Yen(300), Yen(301), Yen(302)}, 1, "903", "301"},
        {{Yen(300), Yen(301), Yen(302)}, 2, "903", "301"},
        {{Yen(100)}, 0, "100", "33"},
        {{Yen(100)}, 2, "100", "34"},
        {{Yen(100)}, 1, "100", "33"},
        {{Yen(200)}, 1, "200", "67"},
        {{0}, 0, "", ""},
        // Fractions are added before the total is formatted or divided.
        {{Yen(100) + 5000, Yen(100) + 5000}, 0, "201", "67"},
        // The third is formed to four decimals before the rounding mode applies:
        // 299.9999 / 3 = 99.99996.. -> 100.0000; 300.0001 / 3 = 100.00003.. -> 100.0000.
        {{Yen(299) + 9999}, 0, "300", "100"},
        {{Yen(300) + 1}, 2, "300", "100"},
    };
    // BuildIkkatuTotals writes nine cells: the base total, "12", the third twice, then five empty
    // cells. 100 / 3 = 33.33 gives 33 in modes 0 and 1 and 34 in mode 2, and 200 / 3 = 66.67 gives
    // 67 in mode 1. A zero total leaves both the total and the third empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.total) + " mode " + std::to_string(c.mode));
        util::Amount total = 0;
        for (auto base : c.bases) {
            TAssetRecord a = Asset();
            a.KISOKIN = base;
            // AddToIkkatuTotal adds the record's KISOKIN to the running total; it throws
            // EDataExportError when the sum leaves the Amount range.
            total = AddToIkkatuTotal(total, a);
        }
        TRow t = BuildIkkatuTotals(total, c.mode);
        ASSERT_EQ(t.size(), 9u);
        EXPECT_EQ(t[0], c.total);
        EXPECT_EQ(t[1], "12");
        EXPECT_EQ(t[2], c.third);
        EXPECT_EQ(t[3], c.third);
        for (std::size_t i = 4; i < 9; ++i)
            EXPECT_EQ(t[i], "");
    }
}

// ---- rules common to every schedule ---------------------------------------

TEST(Schedules, MissingAcquisitionDateStopsEveryDatedSchedule) {
    const auto settings = Year2024();
    // These five builders need an acquisition date, and SYUTODATE 0 stops each with
    // kExportNoAcquisitionDate. The spaces around 名前 show that Detail keeps MEISYOU as stored.
    const std::pair<const char*, std::function<TRow(const TAssetRecord&)>> builders[] = {
        {"teigaku", [&](const TAssetRecord& a) { return BuildTeigakuRow(a, settings); }},
        {"teiritu", [&](const TAssetRecord& a) { return BuildTeirituRow(a, settings); }},
        {"lease", [](const TAssetRecord& a) { return BuildLeaseRow(a); }},
        {"kintou", [](const TAssetRecord& a) { return BuildKintouRow(a); }},
        {"shougaku", [](const TAssetRecord& a) { return BuildShougakuRow(a); }},
    };
    for (const auto& [what, build] : builders) {
        SCOPED_TRACE(what);
        TAssetRecord a = Asset();
        a.SYUTODATE = 0;
        a.MEISYOU = " 名前 ";
        try {
            build(a);
            ADD_FAILURE() << "no error";
        } catch (const EDataExportError& e) {
            EXPECT_EQ(e.Code, kExportNoAcquisitionDate);
            EXPECT_STREQ(e.what(), "取得年月が設定されていません。");
            EXPECT_EQ(e.Detail, "資産名: 名前 ");  // untrimmed
        }
    }
    TAssetRecord a = Asset();
    a.SYUTODATE = 0;
    // The lump-sum builder is left out of the list because it accepts the zero date.
    EXPECT_NO_THROW(BuildIkkatuRow(a));
}

// The export builds every line of a method into one reused buffer: each line must
// come out as it does from a fresh one, whatever the line before it held.
TEST(Schedules, ReusedLineBufferGivesTheLinesOfFreshOnes) {
    const auto settings = Year2024();
    // Six records vary what a line can leave behind. Even ones are acquired in 2005 (old method)
    // and odd ones in 2020 (current). Record 1 has the 200 % flag, record 3 no charge, record 4 an
    // empty account name and record 5 a one-letter asset name; the others carry long names to be
    // cut.
    std::vector<TAssetRecord> assets;
    for (int i = 0; i < 6; ++i) {
        TAssetRecord a = Asset();
        a.SYUTODATE = i % 2 == 0 ? EncodeDate(2005, 1, 10) : EncodeDate(2020, 6, 15);
        a.SYUTOKIN = Yen(1000000 + 37 * i);
        a.KISOKIN = Yen(900000 - i);
        a.SYOUKINKEI = Yen(i == 3 ? 0 : 50000 * i);
        a.MATUMISYOUKIN = Yen(10000 * i);
        a.SYOURITU = 2500;
        a.KNAME = i == 4 ? "" : "器具備品とても長い勘定科目の名前";
        a.MEISYOU = i == 5 ? "A" : "パソコン一式 & 周辺機器 <16>";
        a.TEIRITU200 = i == 1 ? 1 : 0;
        a.SYUTOKUKAGAKUCHOSEI = Yen(800000);
        assets.push_back(a);
    }
    const std::pair<const char*, std::function<void(const TAssetRecord&, TRowBuffer&)>> reused[] = {
        {"teigaku", [&](const TAssetRecord& a, TRowBuffer& r) { BuildTeigakuRow(a, settings, r); }},
        {"teiritu", [&](const TAssetRecord& a, TRowBuffer& r) { BuildTeirituRow(a, settings, r); }},
        {"lease", [](const TAssetRecord& a, TRowBuffer& r) { BuildLeaseRow(a, r); }},
        {"kintou", [](const TAssetRecord& a, TRowBuffer& r) { BuildKintouRow(a, r); }},
        {"shougaku", [](const TAssetRecord& a, TRowBuffer& r) { BuildShougakuRow(a, r); }},
        {"ikkatu", [](const TAssetRecord& a, TRowBuffer& r) { BuildIkkatuRow(a, r); }},
    };
    const std::function<TRow(const TAssetRecord&)> fresh[] = {
        [&](const TAssetRecord& a) { return BuildTeigakuRow(a, settings); },
        [&](const TAssetRecord& a) { return BuildTeirituRow(a, settings); },
        [](const TAssetRecord& a) { return BuildLeaseRow(a); },
        [](const TAssetRecord& a) { return BuildKintouRow(a); },
        [](const TAssetRecord& a) { return BuildShougakuRow(a); },
        [](const TAssetRecord& a) { return BuildIkkatuRow(a); },
    };
    // One buffer serves every builder in turn across blocks of different widths. Each builder must
    // therefore set its own width and every cell for its line to match the fresh row.
    TRowBuffer buffer;
    for (std::size_t b = 0; b < std::size(reused); ++b) {
        SCOPED_TRACE(reused[b].first);
        for (const TAssetRecord& a : assets) {
            reused[b].second(a, buffer);
            EXPECT_EQ(buffer.ToRow(), fresh[b](a)) << a.MEISYOU;
        }
    }
}

// The lines write their amounts themselves: every amount cell must read as the
// value forms of util write it, at the rounding edges and the ends of the range.
TEST(Schedules, AmountCellsReadAsTheValueForms) {
    // With four decimals, 5000 is half a yen: the list probes each side of the half-yen and
    // whole-yen edges, both signs, and the limits of the type.
    std::vector<util::Amount> values = {0,
                                        1,
                                        4999,
                                        5000,
                                        5001,
                                        9999,
                                        10000,
                                        14999,
                                        15000,
                                        25000,
                                        -1,
                                        -4999,
                                        -5000,
                                        -5001,
                                        -9999,
                                        -15000,
                                        std::numeric_limits<util::Amount>::max(),
                                        std::numeric_limits<util::Amount>::min(),
                                        std::numeric_limits<util::Amount>::min() + 5000};
    std::uint64_t x = 88172645463325252ull;
    // Each step of the 64-bit xorshift gives a new pseudo-random value; shifting it right by 0 to
    // 59 bits spreads the magnitudes from full width down to a few units.
    for (int i = 0; i < 2000; ++i) {  // xorshift: amounts of every size
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        values.push_back(static_cast<util::Amount>(x) >> (i % 60));
    }
    for (const util::Amount v : values) {
        SCOPED_TRACE(v);
        TAssetRecord a = Asset();
        a.KISOKIN = v;
        a.SYOUKINKEI = v;
        const TRow ikkatu = BuildIkkatuRow(a);
        // The lump-sum cells and 2500 use the optional form. 2900 uses the shown form, which
        // writes a zero charge as "0", as the zero-charge straight-line case shows.
        EXPECT_EQ(CellOf(ikkatu, kBlockIkkatu, "0200"), util::FormatAmountOptional(v));
        EXPECT_EQ(CellOf(ikkatu, kBlockIkkatu, "0400"), util::FormatAmountOptional(v));
        a.SYOURITU = 0;
        const TRow teigaku = BuildTeigakuRow(a, Year2024());  // acquired 2020: current method
        EXPECT_EQ(CellOf(teigaku, kBlockTeigaku, "2900"), util::FormatAmountShown(v));
        EXPECT_EQ(CellOf(teigaku, kBlockTeigaku, "2500"), util::FormatAmountOptional(v));
    }
}

// The same for the rate cells, with three places (and five for the guarantee rate,
// whose values come from the statutory tables).
TEST(Schedules, RateCellsReadAsTheValueForms) {
    // SYOURITU has four decimals and the rate forms take five, so each value is multiplied by 10:
    // 2000 becomes 20000, written 0.200. Pairs such as 4, 5 and 6, or 9994 and 9995, probe the
    // last shown place in both signs.
    std::vector<util::Amount> values = {0,    1,    4,    5,  6,  9,  10, 15,  25,
                                        9995, 9994, 2500, -1, -4, -5, -6, -15, -9995};
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 2000; ++i) {  // xorshift: rates of every size ToRate allows
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The extra shift of four keeps v × 10 inside the range of the type.
        values.push_back(static_cast<util::Amount>(x) >> (4 + i % 60));
    }
    for (const util::Amount v : values) {
        SCOPED_TRACE(v);
        TAssetRecord a = Asset();
        a.SYOURITU = v;
        const TRow teigaku = BuildTeigakuRow(a, Year2024());  // acquired 2020: current method
        EXPECT_EQ(CellOf(teigaku, kBlockTeigaku, "2600"), util::FormatRate3(v * 10));
        // A life of 2 to 100, taken from the last xorshift value, stays inside the tables, so the
        // declining-balance builder does not throw. 2700 must then equal the 200 % table's
        // guarantee rate for that life, the table that an acquisition in 2020 selects.
        a.TAIYOUYY = static_cast<std::int32_t>(2 + (x >> 3) % 99);
        const TRow teiritu = BuildTeirituRow(a, Year2024());
        EXPECT_EQ(CellOf(teiritu, kBlockTeiritu, "2500"), util::FormatRate3(v * 10));
        const auto rates = DecliningRates(TDecliningTable::k200, a.TAIYOUYY);
        ASSERT_TRUE(rates.has_value());
        EXPECT_EQ(CellOf(teiritu, kBlockTeiritu, "2700"), util::FormatRate5(rates->Guarantee));
    }
}

TEST(Schedules, NameLinesEndWhereTheSplitEnds) {
    for (const std::string name :
         {"", "A", "器具備品とても長い勘定科目の名前", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
          "ABCDEFGHIJKLMNO器具", "€€€€€€€€€€€€€€€€€€€"}) {
        // NameLineEnd gives the byte offset where a line of at most 16 bytes starting at from
        // ends. Walking it from 0 must rebuild each line of SplitNameLines and stop at the name's
        // length, so the two never disagree on a split.
        const auto lines = SplitNameLines(name, 16);
        std::size_t from = 0;
        for (const auto& line : lines) {
            const std::size_t end = NameLineEnd(name, from, 16);
            EXPECT_EQ(name.substr(from, end - from), line) << name;
            from = end;
        }
        EXPECT_EQ(from, name.size()) << name;
    }
}

TEST(Schedules, FixedWidthNames) {
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"", std::string(16, ' ')},
        {"器具備品パソコ", "器具備品パソコ  "},      // 14 bytes
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL    "},        // 12 bytes get 4 spaces
        {"器具備品パソコン", "器具備品パソコン"},    // exactly 16
        {"器具備品パソコン類", "器具備品パソコン"},  // cut after byte 16
        {"A器具備品パソコン", "A器具備品パソコ "},   // 16th byte is a lead byte
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"},
    };
    // Names are cut or padded to exactly 16 CP932 bytes. When byte 16 would be the first half of a
    // double-byte character, that character is dropped and a space fills its place: A器具備品パソコン
    // keeps 15 bytes and adds one space.
    for (const auto& c : cases) {
        TAssetRecord a = Asset();
        a.KNAME = c.name;
        a.MEISYOU = c.name;
        TRow row = BuildTeigakuRow(a, Year2024());
        EXPECT_EQ(CellOf(row, kBlockTeigaku, "0100"), c.expected) << c.name;
        EXPECT_EQ(CellOf(row, kBlockTeigaku, "0300"), c.expected) << c.name;
        EXPECT_EQ(util::Cp932Length(CellOf(row, kBlockTeigaku, "0100")), 16u);
    }
}

TEST(Schedules, EraBoundaries) {
    struct Case {
        int y, m, d;
        const char* era;
        const char* year;
    } cases[] = {
        {2019, 4, 30, "平成", "31"}, {2019, 5, 1, "令和", "1"},  {1989, 1, 7, "昭和", "64"},
        {1989, 1, 8, "平成", "1"},   {2025, 3, 31, "令和", "7"},
    };
    // The era follows the day: 2019-04-30 is Heisei 31 and 2019-05-01 Reiwa 1, 1989-01-07 is Showa
    // 64 and 1989-01-08 Heisei 1.
    for (const auto& c : cases) {
        TAssetRecord a = Asset();
        a.SYUTODATE = EncodeDate(c.y, c.m, c.d);
        TRow row = BuildKintouRow(a);
        EXPECT_EQ(CellOf(row, kBlockKintou, "0210"), c.era) << c.y;
        EXPECT_EQ(CellOf(row, kBlockKintou, "0220"), c.year) << c.y;
        EXPECT_EQ(CellOf(row, kBlockKintou, "0230"), std::to_string(c.m)) << c.y;
    }
}

TEST(Schedules, AmountsBeyondTheRangeStopInsteadOfWrapping) {
    TAssetRecord a = Asset();
    // The largest year-end book value with a charge of one must make the straight-line builder
    // report kExportAmountOverflow with the asset named.
    a.MATUMISYOUKIN = std::numeric_limits<util::Amount>::max();
    a.SYOUKINKEI = 1;
    try {
        BuildTeigakuRow(a, Year2024());
        ADD_FAILURE() << "no error";
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.Code, kExportAmountOverflow);
        EXPECT_EQ(e.Detail, "資産名:パソコン");
    }
    TAssetRecord b = Asset();
    b.KISOKIN = std::numeric_limits<util::Amount>::max();
    // AddToIkkatuTotal checks the sum too: 1 plus the largest base leaves the range.
    EXPECT_THROW(AddToIkkatuTotal(1, b), EDataExportError);
    // A rate above 1 on a base near the limit: the unadjusted depreciation of a
    // damaged record must stop the export, not wrap into a plausible figure.
    b.SYUTODATE = EncodeDate(2015, 1, 1);
    b.SYOURITU = 20000;  // 2.0000
    try {
        BuildTeirituRow(b, Year2024());
        ADD_FAILURE() << "no error";
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.Code, kExportAmountOverflow);
    }
    // Half the limit times 1.0000 fits, and 2600 then shows it cut to whole yen by dividing by
    // kYen.
    b.KISOKIN = std::numeric_limits<util::Amount>::max() / 2;
    b.SYOURITU = 10000;  // 1.0000: the product still fits
    EXPECT_EQ(CellOf(BuildTeirituRow(b, Year2024()), kBlockTeiritu, "2600"),
              std::to_string(std::numeric_limits<util::Amount>::max() / 2 / util::kYen));
    // Month counts of any stored pair are exact.
    TAssetRecord c = Asset();
    c.SYOUKIKANSTR = std::numeric_limits<std::int32_t>::min();
    c.SYOUKIKANEND = std::numeric_limits<std::int32_t>::max();
    // The month count is SYOUKIKANEND - SYOUKIKANSTR + 1. Over the full int32 range that is 2^32 =
    // 4294967296, which must be formed in a type wider than int32 to come out exact.
    EXPECT_EQ(CellOf(BuildIkkatuRow(c), kBlockIkkatu, "0300"), "4294967296");
}

}  // namespace
}  // namespace ruvato::link
