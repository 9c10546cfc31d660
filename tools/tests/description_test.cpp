// The description format: good files parse into descs, bad ones are refused
// with the section and key named. No database.
#include <gtest/gtest.h>

#include <set>

#include "fixture/builder.h"
#include "fixture/description.h"
#include "fixture_test_support.h"

namespace ruvato::fixture {
namespace {

// Writes the text to env.ini inside dir and loads it. A second call in the same dir overwrites the
// file.
EnvironmentDesc Parse(const test::TempDir& dir, const std::string& text) {
    const auto file = dir.path() / "env.ini";
    test::WriteText(file, text);
    return LoadEnvironmentDesc(file);
}

// Uses one of each section. The text also exercises trimmed values, spaces around the period's
// dash, and branches split on both "、" and ",".
TEST(Description, ReadsEverySection) {
    test::TempDir dir;
    const auto env = Parse(dir,
                           "[system]\n"
                           "variant = system_old\n"
                           "office = 山田会計事務所\n"
                           "slots = 4\n"
                           "[operator:12]\n"
                           "name = 髙橋 一郎\n"
                           "level = 9\n"
                           "password = Pw 12 \n"
                           "[dataset:3]\n"
                           "company = 株式会社テスト商事\n"
                           "kind = 医療法人\n"
                           "period = 2024/04/01 - 2025/03/31\n"
                           "closing = 20\n"
                           "branches = 大阪支店、福岡支店, 札幌支店\n"
                           "assets = 5\n"
                           "asset.a = 6 | L-1 | 1570 | リース複合機 | 2022/04/01 | 5 | 1980000.5 | "
                           "ZANKAHOSYOUGAKU=100000 | WARISYOUKIN=\n");
    EXPECT_EQ(env.system.variant, "system_old");
    EXPECT_EQ(env.system.officeName, "山田会計事務所");
    EXPECT_EQ(env.slots, 4);
    ASSERT_EQ(env.system.operators.size(), 1u);
    EXPECT_EQ(env.system.operators[0].code, 12);
    EXPECT_EQ(env.system.operators[0].name, "髙橋 一郎");
    EXPECT_EQ(env.system.operators[0].jobLevel, 9);
    EXPECT_EQ(env.system.operators[0].password, "Pw 12");  // ini values are trimmed
    ASSERT_EQ(env.datasets.size(), 1u);
    const auto& d = env.datasets[0];
    EXPECT_EQ(d.slot, 3);
    // The kind is given as text and read back as the code kMedical.
    EXPECT_EQ(d.dataType, kMedical);
    EXPECT_EQ(d.kishu, util::EncodeDate(2024, 4, 1));
    EXPECT_EQ(d.kimatu, util::EncodeDate(2025, 3, 31));
    EXPECT_EQ(d.closingDay, 20);
    EXPECT_EQ(d.branches, (std::vector<std::string>{"大阪支店", "福岡支店", "札幌支店"}));
    EXPECT_EQ(d.generate, 5u);
    ASSERT_EQ(d.assets.size(), 1u);
    EXPECT_EQ(d.assets[0].GSHOUHOU, kLease);
    // "1980000.5" keeps its half yen: 5000 units on top of 1,980,000 × kYen.
    EXPECT_EQ(d.assets[0].SYUTOKIN, 1'980'000 * util::kYen + 5000);

    // assets = 5 plus the one given line makes 6, with the given asset first.
    const auto assets = ExpandAssets(d);
    ASSERT_EQ(assets.size(), 6u);
    EXPECT_EQ(assets[0].ZANKAHOSYOUGAKU, util::Yen(100'000));
    EXPECT_FALSE(assets[0].WARISYOUKIN.has_value());  // given empty: NULL
    EXPECT_EQ(assets[1].KANRI, "000002");             // generated ones number on
}

// Each text must throw FixtureError naming the offending section or key. An accepted text fails
// the case, and any other exception escapes and fails the test.
TEST(Description, RefusesWhatItCannotRead) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Covers an unknown key ("slot" beside "slots"), a period with one date, an impossible date,
    // an unknown kind, an asset line with too few fields, an unknown extra column, a cost with a
    // thousands comma, an unreadable slot or section name, and a non-numeric level.
    const Case cases[] = {
        {"[system]\nslot = 3\n", "slot"},
        {"[dataset:1]\nperiod = 2024/04/01\n", "period"},
        {"[dataset:1]\nperiod = 2024/04/01 - 2025/02/30\n", "period"},
        {"[dataset:1]\nperiod = 2024/04/01 - 2025/03/31\nkind = 会社\n", "kind"},
        {"[dataset:1]\nperiod = 2024/04/01 - 2025/03/31\nasset.1 = 1 | A | 1510 | 建物\n",
         "asset.1"},
        {"[dataset:1]\nperiod = 2024/04/01 - 2025/03/31\n"
         "asset.1 = 1 | A | 1510 | 建物 | 2020/01/01 | 10 | 100 | FOO=1\n",
         "FOO"},
        {"[dataset:1]\nperiod = 2024/04/01 - 2025/03/31\n"
         "asset.1 = 1 | A | 1510 | 建物 | 2020/01/01 | 10 | 1,000\n",
         "SYUTOKIN"},
        {"[dataset:x]\n", "dataset:x"},
        {"[operatr:10]\n", "operatr:10"},
        {"[operator:10]\nlevel = high\n", "level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        try {
            Parse(dir, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const FixtureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

// The checked-in demo: one administrator among 2-3 operators, 4-6 datasets of
// different kinds, one old layout, a free slot, all six methods in each.
TEST(Description, DemoEnvironment) {
    // Reads demo.ini from the source tree, so any edit to that file must keep the properties
    // checked here.
    const auto env =
        LoadEnvironmentDesc(std::filesystem::path(RUVATO_SOURCE_DIR) / "tools" / "demo.ini");
    int admins = 0;
    for (const auto& op : env.system.operators) {
        // A jobLevel of 9 counts as the administrator.
        admins += op.jobLevel == 9 ? 1 : 0;
    }
    EXPECT_EQ(admins, 1);
    EXPECT_GE(env.system.operators.size(), 2u);
    EXPECT_LE(env.system.operators.size(), 3u);
    ASSERT_GE(env.datasets.size(), 4u);
    EXPECT_LE(env.datasets.size(), 6u);
    std::set<int> kinds;
    std::set<int> slots;
    std::set<std::string> variants;
    for (const auto& d : env.datasets) {
        SCOPED_TRACE(d.ShownName());
        kinds.insert(d.dataType);
        slots.insert(d.slot);
        variants.insert(d.variant);
        std::set<int> methods;
        for (const auto& a : ExpandAssets(d)) {
            methods.insert(a.GSHOUHOU);
        }
        // Generated and given assets together must cover all six methods in every dataset.
        EXPECT_EQ(methods.size(), 6u);
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(variants.count("dataset_old"));
    // More slots than distinct used slots means at least one slot is free.
    EXPECT_GT(env.slots, static_cast<int>(slots.size()));  // a free slot
}

}  // namespace
}  // namespace ruvato::fixture
