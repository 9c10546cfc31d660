// The rules between the search-condition dialog's controls and the stored
// search conditions (no window, no database).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "datasel/data_list_kensaku_box.h"
#include "platform/registry.h"

namespace ruvato::datasel::test {
namespace {

namespace fs = std::filesystem;

// Edition labels without registry entries: 1.0 "09版", 2.0 "10版", 3.0 "11版",
// then "12版" .. "24版" for the majors 4 .. 16 (any minor).
const TSeihinVersionList& BuiltInVersions() {
    // A registry file under a temporary folder this code never creates, so the version list has
    // only its built-in labels; both statics are built once per process.
    static const platform::Registry registry(fs::temp_directory_path() /
                                             ("ruvato-no-registry-" + std::to_string(getpid())) /
                                             "registry.ini");
    static const TSeihinVersionList versions(kSeihinProductWord, kProgramMajorVersion, registry);
    return versions;
}

// Returns -1 when the label is missing; callers use ASSERT_GT(…, 0) to rule out both -1 and the
// no-choice slot 0.
int IndexOfLabel(const std::vector<TKensakuVersionItem>& items, const std::string& label) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].Label == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(KensakuVersionItems, NoChoiceFirstThenTheEditionsWithTheirVersionTexts) {
    const auto items = KensakuVersionItems(BuiltInVersions());
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].Label, "選択なし");
    EXPECT_EQ(items[0].Version, "");
    EXPECT_EQ(items[1].Label, "09版");
    EXPECT_EQ(items[1].Version, "1.0");
    const int latest = IndexOfLabel(items, "24版");
    ASSERT_GT(latest, 0);
    EXPECT_EQ(items[static_cast<std::size_t>(latest)].Version, "16");
    // A version text with a dot such as "1.0" gets rule 0; a bare major such as "16", or empty
    // text, gets rule 1.
    EXPECT_EQ(VersionRuleOfText("16"), 1);
    EXPECT_EQ(VersionRuleOfText("1.0"), 0);
    EXPECT_EQ(VersionRuleOfText(""), 1);
}

// Every choice of the dialog survives the way to the record and back.
TEST(KensakuView, RoundTripsThroughTheRecord) {
    const auto items = KensakuVersionItems(BuiltInVersions());
    const int latest = IndexOfLabel(items, "24版");
    const TKensakuView views[] = {
        {},
        {"A1", 1, "商事", "12", latest, true},
        {"0099", 3, "", "", 1, false},  // 個人(不動産), 09版
        {"", 6, "ｻｸﾗ", "7", 0, true},   // 個人(農業)
    };
    // Fields the dialog does not show (operator, sort column, sort type) must pass from base into
    // each record unchanged.
    TDataKensakuRec base;
    base.OpCode = 100000030;
    base.SortCol = kSortColCode;
    base.SortType = 1;
    for (const TKensakuView& view : views) {
        const auto rec = KensakuRecOf(view, base, items);
        ASSERT_TRUE(rec.has_value()) << view.Code;
        EXPECT_EQ(rec->OpCode, 100000030);
        EXPECT_EQ(rec->SortCol, kSortColCode);
        EXPECT_EQ(rec->SortType, 1);
        EXPECT_EQ(KensakuViewOf(*rec, items), view) << view.Code;
    }
}

TEST(KensakuView, RecordFieldsOfTheChoices) {
    const auto items = KensakuVersionItems(BuiltInVersions());
    TKensakuView view;
    view.Code = " a1　";
    view.KindIndex = 3;  // 個人(不動産)
    view.Name = "　さくら ";
    view.Tanto = " 42 ";
    view.VersionIndex = IndexOfLabel(items, "24版");
    view.EveryTime = true;
    const auto rec = KensakuRecOf(view, {}, items);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->DataCode, "a1");
    // Kind index 3 is stored as data type 2 together with code type 2.
    EXPECT_EQ(rec->DataType, 2);
    EXPECT_EQ(rec->CodeType, 2);
    EXPECT_EQ(rec->DataName, "さくら");
    EXPECT_EQ(rec->Tanto, 42);
    EXPECT_EQ(rec->DataVer, "16");
    EXPECT_EQ(rec->SeihinName, "24版");
    EXPECT_EQ(rec->VerRule, 1);
    // EveryTime true gives JyokenUse 1; the default view below gives 0.
    EXPECT_EQ(rec->JyokenUse, 1);
    EXPECT_TRUE(HasSearchConditions(*rec));

    view = TKensakuView{};
    // The 09版 item carries "1.0", so the record asks for exactly that version (rule 0).
    view.VersionIndex = 1;  // 09版: exactly 1.0
    const auto exact = KensakuRecOf(view, {}, items);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->DataVer, "1.0");
    EXPECT_EQ(exact->VerRule, 0);
    EXPECT_EQ(exact->DataType, 0);
    EXPECT_EQ(exact->JyokenUse, 0);

    // An all-default view still gives a record, just one with no search conditions.
    const auto none = KensakuRecOf(TKensakuView{}, {}, items);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(HasSearchConditions(*none));
}

TEST(KensakuView, APersonInChargeThatIsNotANumberIsRefused) {
    const auto items = KensakuVersionItems(BuiltInVersions());
    // Only plain ASCII digits of at most nine characters are taken; empty text means 0, while ten
    // digits, letters, a sign, full-width digits or an inner space make KensakuRecOf return no
    // record.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {"123456789", true, 123456789},
        {"1234567890", false, 0},
        {"12a", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"１２", false, 0},
        {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        TKensakuView view;
        view.Tanto = c.text;
        const auto rec = KensakuRecOf(view, {}, items);
        EXPECT_EQ(rec.has_value(), c.ok) << c.text;
        if (rec) {
            EXPECT_EQ(rec->Tanto, c.value) << c.text;
        }
    }
}

// Conditions the drop-downs do not offer (set by a caller) show as "選択なし".
TEST(KensakuView, ConditionsWithoutAChoiceShowTheFirstItem) {
    const auto items = KensakuVersionItems(BuiltInVersions());
    TDataKensakuRec rec;
    // A data type and a version with rule 2 that no drop-down item offers map back to index 0.
    rec.DataType = -13;
    rec.DataVer = "12.1";
    rec.VerRule = 2;
    const TKensakuView view = KensakuViewOf(rec, items);
    EXPECT_EQ(view.KindIndex, 0);
    EXPECT_EQ(view.VersionIndex, 0);

    // Data type 3 with code type 1 maps to kind index 4, and the version item is found by DataVer
    // "16" even though the stored SeihinName differs.
    rec.DataType = 3;
    rec.CodeType = 1;
    rec.DataVer = "16";
    rec.SeihinName = "古い名前";
    const TKensakuView named = KensakuViewOf(rec, items);
    EXPECT_EQ(named.KindIndex, 4);  // 医療法人
    EXPECT_EQ(named.VersionIndex, IndexOfLabel(items, "24版"));
}

}  // namespace
}  // namespace ruvato::datasel::test
