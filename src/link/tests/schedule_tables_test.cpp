/*
 * Checks the compiled depreciation-rate tables against the CSV kept in the source tree and against
 * a set of check rows. It also checks the form code, line node names and tag list of each schedule
 * block. DecliningRates gives a revised rate and a guarantee rate for a life on the 250 % or 200 %
 * table, and no value for a life outside 0 to 100. TagIndex finds the position of a suffix in a
 * block's tag list, or npos when it is absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "link/depreciation_rates.h"
#include "link/schedule_tables.h"
#include "util/amount.h"

namespace ruvato::link {
namespace {

// The compiled tables must match the CSV kept beside them, row by row.
TEST(DepreciationRates, EveryRowMatchesTheCsvInTheRepository) {
    // RUVATO_SOURCE_DIR comes from the build, and the test stops here if the CSV is not found
    // under it.
    std::ifstream in(std::string(RUVATO_SOURCE_DIR) + "/src/link/depreciation_rates.csv");
    ASSERT_TRUE(in) << "depreciation_rates.csv not found";
    std::string line;
    // The first line names the columns; each later cell is keyed by the name at its position.
    std::getline(in, line);
    std::vector<std::string> header;
    {
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ','))
            header.push_back(cell);
    }
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::map<std::string, std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        // header.at throws if a row has more cells than the header, which fails the test.
        for (std::size_t i = 0; std::getline(ss, cell, ','); ++i)
            cells[header.at(i)] = cell;
        const int life = std::stoi(cells.at("life"));
        SCOPED_TRACE("life " + std::to_string(life));
        auto r250 = DecliningRates(TDecliningTable::k250, life);
        auto r200 = DecliningRates(TDecliningTable::k200, life);
        ASSERT_TRUE(r250 && r200);
        // ParseRate gives an optional, and value() throws on a cell that does not parse, so a
        // malformed CSV rate fails here.
        EXPECT_EQ(r250->Revised, util::ParseRate(cells.at("revised_250")).value());
        EXPECT_EQ(r250->Guarantee, util::ParseRate(cells.at("guarantee_250")).value());
        EXPECT_EQ(r200->Revised, util::ParseRate(cells.at("revised_200")).value());
        EXPECT_EQ(r200->Guarantee, util::ParseRate(cells.at("guarantee_200")).value());
        // Rows must be in life order from 0 with no gap, so the life in each row equals its
        // position.
        EXPECT_EQ(life, rows);
        ++rows;
    }
    // 101 rows cover lives 0 to 100.
    EXPECT_EQ(rows, 101);
}

TEST(DepreciationRates, PublishedCheckRowsAndLivesOutsideTheTables) {
    struct Case {
        int life;
        const char *revised250, *guarantee250, *revised200, *guarantee200;
    } cases[] = {
        {0, "0.000", "0.00000", "0.000", "0.00000"},   {1, "0.000", "0.00000", "0.000", "0.00000"},
        {2, "0.000", "0.00000", "0.000", "0.00000"},   {3, "1.000", "0.02789", "1.000", "0.11089"},
        {5, "1.000", "0.06249", "0.500", "0.10800"},   {10, "0.334", "0.04448", "0.250", "0.06552"},
        {20, "0.143", "0.02517", "0.112", "0.03486"},  {50, "0.053", "0.01072", "0.042", "0.01440"},
        {100, "0.026", "0.00546", "0.020", "0.00742"},
    };
    // Revised rates are written with three decimals and guarantee rates with five. Lives 0 to 2
    // have zero rates on both tables, and life 3 on the 250 % table has a revised rate of 1.000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.life);
        auto r250 = DecliningRates(TDecliningTable::k250, c.life).value();
        auto r200 = DecliningRates(TDecliningTable::k200, c.life).value();
        EXPECT_EQ(util::FormatRate3(r250.Revised), c.revised250);
        EXPECT_EQ(util::FormatRate5(r250.Guarantee), c.guarantee250);
        EXPECT_EQ(util::FormatRate3(r200.Revised), c.revised200);
        EXPECT_EQ(util::FormatRate5(r200.Guarantee), c.guarantee200);
    }
    // Lives beyond either end, the int limits included, give no value instead of reading outside
    // the table.
    for (int life : {-1, 101, -2147483647 - 1, 2147483647}) {
        EXPECT_FALSE(DecliningRates(TDecliningTable::k250, life)) << life;
        EXPECT_FALSE(DecliningRates(TDecliningTable::k200, life)) << life;
    }
}

TEST(ScheduleTables, FormCodesLineNamesAndTagLists) {
    struct Case {
        int block;
        const char* form;
        const char* line;
        const char* trailing;
        std::size_t tags;
        const char* first;
        const char* last;
    } cases[] = {
        {1, "HJK160119", "TEIGAKU_MEISAI_19", "", 61, "TEIGAKU_MEISAI_19_ZOKUSEI",
         "TEIGAKU_MEISAI_19_4700"},
        {2, "HJK160219", "TEIRITU_MEISAI_19", "", 69, "TEIRITU_MEISAI_19_ZOKUSEI",
         "TEIRITU_MEISAI_19_5100"},
        {3, "HJK160419", "LEASE_MEISAI", "LEASE_OTHER", 60, "LEASE_MEISAI_ZOKUSEI",
         "LEASE_MEISAI_4300"},
        {4, "HJK160619", "KINTOUSHOUKYAKU_MEISAI", "", 17, "KINTOUSHOUKYAKU_MEISAI_ZOKUSEI",
         "KINTOUSHOUKYAKU_MEISAI_1200"},
        {5, "HJK160719", "SHOUGAKU_MEISAI", "", 15, "SHOUGAKU_MEISAI_0110", "SHOUGAKU_MEISAI_0700"},
        {6, "HJK160819", "IKKATU_MEISAI", "IKKATU_TOUKI", 15, "IKKATU_MEISAI_0110",
         "IKKATU_MEISAI_1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(FormCode(c.block), c.form);
        EXPECT_EQ(LineNodeName(c.block, 0), c.line);
        EXPECT_EQ(LineNodeName(c.block, 1), c.trailing);
        // TagList holds full tag names, the block's line prefix plus a suffix, such as
        // TEIGAKU_MEISAI_19_ZOKUSEI.
        const auto& list = TagList(c.block);
        ASSERT_EQ(list.size(), c.tags);
        EXPECT_EQ(list.front(), c.first);
        EXPECT_EQ(list.back(), c.last);
        // No tag appears twice in a line.
        std::set<std::string> unique(list.begin(), list.end());
        EXPECT_EQ(unique.size(), list.size());
    }
    // Blocks are numbered 1 to 6; 0 and 7 give an empty form code, and 7 an empty tag list.
    EXPECT_EQ(FormCode(0), "");
    EXPECT_EQ(FormCode(7), "");
    EXPECT_TRUE(TagList(7).empty());
    // IkkatuToukiTags lists the trailing IKKATU_TOUKI line of block 6: nine tags from 0200 to
    // 1000.
    EXPECT_EQ(IkkatuToukiTags().size(), 9u);
    EXPECT_EQ(IkkatuToukiTags().front(), "IKKATU_TOUKI_0200");
    EXPECT_EQ(IkkatuToukiTags().back(), "IKKATU_TOUKI_1000");
}

TEST(ScheduleTables, DecliningBalanceListKeepsTheFormsOddOrder) {
    // In the declining-balance list 2510 sits just before 2500, and 2610 just before 2600. The
    // list is therefore not in numeric suffix order, and positions must come from TagIndex.
    EXPECT_EQ(TagIndex(kBlockTeiritu, "2510") + 1, TagIndex(kBlockTeiritu, "2500"));
    EXPECT_EQ(TagIndex(kBlockTeiritu, "2610") + 1, TagIndex(kBlockTeiritu, "2600"));
    EXPECT_EQ(TagIndex(kBlockTeiritu, "0450"), 8u);
    // Blocks 5 and 6 have no ZOKUSEI tag; their lists start at 0110.
    EXPECT_EQ(TagIndex(kBlockShougaku, "ZOKUSEI"), std::string_view::npos);
    EXPECT_EQ(TagIndex(kBlockIkkatu, "ZOKUSEI"), std::string_view::npos);
}

}  // namespace
}  // namespace ruvato::link
