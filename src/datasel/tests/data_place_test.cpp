// Data places on embedded system databases made by the fixture builder: the
// seeding of DATAPLACEMAN, the named places of the drop-down with the fall-back
// to the standard place, and every action of the place dialog with its folders
// in the local place. With RUVATO_SCREENSHOT_DIR set, a picture of the dialog
// is saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/fb/fb.h"
#include "datasel/data_place.h"
#include "datasel/data_place_box.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::datasel {
namespace {

using widgets::testing::Child;

namespace fs = std::filesystem;
using data::TDataPlaceChange;

// Creates the one QApplication of the test program on the first call and returns the same object
// on every later call. It is never deleted, so widgets made by any test always have an
// application. argc and argv are static because QApplication keeps referring to them for its whole
// lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "data_place_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A prompt that answers `answer` and remembers what it was asked.
struct Prompt {
    // The name handed back to the logic. std::nullopt plays a cancelled prompt, which the logic
    // handles differently from an empty or blank answer: a cancel gives no message.
    std::optional<std::string> answer;
    // Every request in call order, so a test can check how often the logic asked and with which
    // caption, text, hint, initial name and length limit.
    std::vector<TPlaceNameRequest> asked;
    // The returned function captures this, so the Prompt must stay at the same address for as long
    // as the function can be called. The tests keep it as a local that outlives the action it is
    // passed to.
    PlaceNamePrompt Fn() {
        return [this](const TPlaceNameRequest& r) {
            asked.push_back(r);
            return answer;
        };
    }
};

// Each test gets a logged-on system database built fresh and connected through the data module.
// The system data folder points below the test's own folder, so place folders can be made and
// removed there.
class Places : public test::LogonTest {
  protected:
    void SetUp() override {
        // The application is made before the base set-up, so any Qt object created from here on
        // has one.
        App();
        LogonTest::SetUp();
        // Builds the standard system database into sysDir_. DATAPLACEMAN starts empty, as the
        // seeding test checks.
        BuildSystemDb(sysDir_, test::StandardSystem());
        // An ASSERT failure here ends the set-up, and gtest then skips the test body.
        ASSERT_TRUE(data::DM().fnAccDefConnected("", 1));
        // The places live below a folder of the test; the database stays where it is.
        dataDir_ = root_ / "srv" / "DATA";
        // Only srv is created, not DATA itself. Place folders are the data folder plus two digits
        // (DATA05 and so on), so they are siblings of DATA inside srv.
        fs::create_directories(root_ / "srv");
        // Both the seeding and the standard place's name and path are taken from this setting at
        // the time of the load.
        platform::AppSettings().SystemDataFolder = dataDir_.string();
        // Number of slot rows that a created place receives in DATALIST_EX, which is why the
        // creation tests expect 7.
        platform::Published().DataListCnt = 7;
    }

    std::string Db() const { return (sysDir_ / "mraccdef.fdb").string(); }
    // Value of a single integer query against the system database.
    int Int(const std::string& sql) const { return QueryInt(Db(), sql); }
    std::string Text(const std::string& sql) const {
        data::fb::Attachment att = Open(Db());
        data::fb::Transaction tra = att.startTransaction();
        data::fb::Statement st = att.prepare(tra, sql);
        data::fb::ResultSet rs = st.openCursor(tra);
        std::string value = rs.next() ? rs.getString(rs.fieldName(0)) : "<none>";
        rs.close();
        tra.commit();
        return value;
    }
    // Builds the folder of place rec as the seeding writes it: the data folder followed by the
    // record in two digits. For example, rec 5 gives ".../DATA05" and rec 42 gives ".../DATA42".
    // Rec 0 would give "DATA00", but the seeded path of rec 0 is the data folder itself, so the
    // tests use this helper only for other records.
    std::string PlacePath(int rec) const {
        return dataDir_.string() + (rec < 10 ? "0" : "") + std::to_string(rec);
    }
    // Loads every row and names place `rec` through the dialog's action.
    void CreatePlace(TDataPlaceLogic& logic, int rec, const std::string& name) {
        ASSERT_TRUE(logic.Load(false));
        // The local prompt outlives the Create call, which is the only place its function is used.
        Prompt prompt{name, {}};
        ASSERT_TRUE(logic.Create(logic.IndexOfRec(rec), prompt.Fn()));
    }

    // Standard data folder of the test, root_/srv/DATA; the tests compare the standard place's
    // path with it.
    fs::path dataDir_;
};

// The standard place is named after its folder when the folder fits in 40 bytes, and gets the
// fixed name otherwise. The counts are those of an encoding where a full-width character takes two
// bytes and a half-width kana one, not UTF-8. Six "データ" plus "デー" make 6×6+4 = 40 bytes and fit,
// while seven "データ" make 42 and do not. Ten half-width "ﾃﾞｰﾀ" make 10×4 = 40. Forty-one ASCII
// letters are one byte too many.
TEST(StandardPlaceName, TheFolderUpToFortyBytes) {
    const struct {
        std::string folder;
        std::string name;
    } cases[] = {
        {"D:\\ZUZURODURE\\DATA", "D:\\ZUZURODURE\\DATA"},
        {std::string(40, 'a'), std::string(40, 'a')},
        {std::string(41, 'a'), "標準の場所"},
        {"データデータデータデータデータデータデー", "データデータデータデータデータデータデー"},
        {"データデータデータデータデータデータデータ", "標準の場所"},  // 42 bytes
        {"ﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀ", "ﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀﾃﾞｰﾀ"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Streaming the folder prints the failing input next to the comparison.
        EXPECT_EQ(data::StandardPlaceName(c.folder), c.name) << c.folder;
    }
}

TEST_F(Places, FirstLoadSeedsHundredRowsAndListsOnlyTheStandardPlace) {
    // A folder short enough to name the standard place after itself.
    platform::AppSettings().SystemDataFolder = "D:\\ZUZURODURE\\DATA";
    ASSERT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN"), 0);
    TDataPlaceLogic named;
    // The first load finds the table empty and seeds it; Load(true) then lists only the named
    // rows.
    ASSERT_TRUE(named.Load(true));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN"), 100);
    // Of the 100 seeded rows, only record 0, the standard place, has a name.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN WHERE NAME<>''"), 1);
    EXPECT_EQ(Int("SELECT MIN(REC) FROM DATAPLACEMAN"), 0);
    EXPECT_EQ(Int("SELECT MAX(REC) FROM DATAPLACEMAN"), 99);
    // Seeding sets the order to REC+1, so the rows start in record order 1 to 100; the move test
    // counts departures from this.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN WHERE ORDERKBN<>REC+1"), 0);
    // Other records get the folder with a two-digit suffix, while record 0 gets the folder
    // unchanged.
    EXPECT_EQ(Text("SELECT PATH FROM DATAPLACEMAN WHERE REC=5"), "D:\\ZUZURODURE\\DATA05");
    EXPECT_EQ(Text("SELECT PATH FROM DATAPLACEMAN WHERE REC=42"), "D:\\ZUZURODURE\\DATA42");
    EXPECT_EQ(Text("SELECT PATH FROM DATAPLACEMAN WHERE REC=0"), "D:\\ZUZURODURE\\DATA");

    ASSERT_EQ(named.Count(), 1);
    // Each name is ended by "\r", the last one included.
    EXPECT_EQ(named.NamesText(), "D:\\ZUZURODURE\\DATA\r");
    EXPECT_EQ(named.RecAt(0), 0);
    EXPECT_EQ(named.PathAt(0), "D:\\ZUZURODURE\\DATA");
    EXPECT_EQ(named.PathOfRec(0), "D:\\ZUZURODURE\\DATA");
    EXPECT_EQ(named.List()[0].Change, TDataPlaceChange::None);
    // Positions and records outside the list give -1 or an empty path instead of failing. Record 5
    // exists but is unnamed, so the named list does not hold it.
    EXPECT_EQ(named.RecAt(1), -1);
    EXPECT_EQ(named.RecAt(-1), -1);
    EXPECT_EQ(named.PathAt(1), "");
    EXPECT_EQ(named.IndexOfRec(5), -1);
    EXPECT_EQ(named.PathOfRec(5), "");

    // Seeded once: a second load with another folder changes nothing.
    platform::AppSettings().SystemDataFolder = "E:\\OTHER";
    // Load(false) lists all rows, named or not.
    TDataPlaceLogic all;
    ASSERT_TRUE(all.Load(false));
    EXPECT_EQ(all.Count(), 100);
    // The paths still carry the first folder: seeding happens only on an empty table, and later
    // folder changes do not rewrite rows.
    EXPECT_EQ(all.PathOfRec(99), "D:\\ZUZURODURE\\DATA99");
    EXPECT_EQ(all.IndexOfRec(99), 99);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN"), 100);
    // A load made outside any caller's transaction leaves the shared DEF transaction closed, while
    // the seeded rows stay in the table.
    EXPECT_FALSE(data::DM().IBTransactionDEF().InTransaction());
    // A normal load shows no message.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(Places, LongDataFolderNamesTheStandardPlaceByItsFixedName) {
    // Here the folder is the fixture's long test path, so the name falls back to the fixed
    // standard name while the path keeps the folder.
    TDataPlaceLogic named;
    ASSERT_TRUE(named.Load(true));
    ASSERT_EQ(named.Count(), 1);
    EXPECT_EQ(named.List()[0].Name, "標準の場所");
    EXPECT_EQ(named.PathAt(0), dataDir_.string());
}

TEST_F(Places, LoadFailsWithAnEmptyListOnADatabaseError) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    // Closing the definition database makes the next query fail.
    data::DM().IBDatabaseDEF().Close();
    // A failed load returns false and also clears the list filled by the first load, so no stale
    // rows remain.
    EXPECT_FALSE(logic.Load(false));
    EXPECT_EQ(logic.Count(), 0);
    EXPECT_EQ(logic.NamesText(), "");
}

TEST_F(Places, LoadInACallersTransactionLeavesItOpen) {
    data::DM().IBTransactionDEF().StartTransaction();
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(true));
    // Load joins a transaction the caller has already opened and does not end it; ending it is
    // left to the caller.
    EXPECT_TRUE(data::DM().IBTransactionDEF().InTransaction());
    data::DM().IBTransactionDEF().Rollback();
    // The seeding went with the caller's rollback.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN"), 0);
}

TEST_F(Places, CreateMakesTheFolderNamesTheRowAndInsertsItsSlots) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    Prompt prompt{"第二の場所", {}};
    // Record 5 is at index 5 in a fresh full list, because the rows come in seeded order.
    ASSERT_TRUE(logic.Create(logic.IndexOfRec(5), prompt.Fn()));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].Caption, kCreateCaption);
    EXPECT_EQ(prompt.asked[0].Text, kCreateText);
    EXPECT_EQ(prompt.asked[0].Hint, kCreateHint);
    EXPECT_EQ(prompt.asked[0].Initial, "");
    // The create prompt starts empty and passes a length limit of 20.
    EXPECT_EQ(prompt.asked[0].MaxLength, 20);

    // Creation makes the place's folder under srv from the row's PATH.
    EXPECT_TRUE(fs::is_directory(PlacePath(5)));
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=5"), "第二の場所");
    // Place 5 gets one slot row per DataListCnt (7), numbered up to 7. Each slot's path is the
    // place folder, a backslash and the slot number in four digits.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 7);
    EXPECT_EQ(Int("SELECT MAX(REC) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 7);
    EXPECT_EQ(Text("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=5 AND REC=1"),
              PlacePath(5) + "\\0001");
    // No other place receives slots.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC<>5"), 0);
    // After a successful write every entry's change mark is back to None, and the in-memory list
    // carries the new name.
    for (const TDataPlaceEntry& e : logic.List()) {
        EXPECT_EQ(e.Change, TDataPlaceChange::None) << e.Rec;
    }
    EXPECT_EQ(logic.List()[5].Name, "第二の場所");
    EXPECT_TRUE(Texts().empty());

    // A fresh named load lists the places in order, with the standard place first.
    TDataPlaceLogic named;
    ASSERT_TRUE(named.Load(true));
    EXPECT_EQ(named.NamesText(), "標準の場所\r第二の場所\r");
    EXPECT_EQ(named.PathOfRec(5), PlacePath(5));
    // A named row is not created again.
    EXPECT_FALSE(logic.Create(logic.IndexOfRec(5), prompt.Fn()));
    EXPECT_EQ(prompt.asked.size(), 1u);
}

TEST_F(Places, CreateOnAnExistingFolderSaysSoAndGoesOn) {
    fs::create_directories(PlacePath(3));
    std::ofstream(PlacePath(3) + "/keep.txt") << "x";
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    Prompt prompt{"支店", {}};
    ASSERT_TRUE(logic.Create(logic.IndexOfRec(3), prompt.Fn()));
    // The existing folder is reported with one message, but creation goes on and writes the row
    // and its slots; the file inside is kept.
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgPlaceFolderExists)});
    EXPECT_TRUE(fs::exists(PlacePath(3) + "/keep.txt"));
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=3"), "支店");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), 7);
}

TEST_F(Places, CreateStopsWhenTheFolderCannotBeMade) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    // A file where the folder's parent should be.
    fs::remove_all(root_ / "srv");
    std::ofstream((root_ / "srv").string()) << "not a folder";
    Prompt prompt{"支店", {}};
    // Create stops at the folder: it returns false with one message, and neither the row, the
    // slots nor the in-memory entry change.
    EXPECT_FALSE(logic.Create(logic.IndexOfRec(4), prompt.Fn()));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgPlaceMkDirFailed)});
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=4"), "");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX"), 0);
    EXPECT_EQ(logic.List()[4].Name, "");
    EXPECT_EQ(logic.List()[4].Change, TDataPlaceChange::None);
}

TEST_F(Places, EmptyOrCancelledNamesChangeNothing) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    const struct {
        std::optional<std::string> answer;
        bool message;
    } cases[] = {{"", true}, {"  　 ", true}, {std::nullopt, false}};
    for (const auto& c : cases) {
        // Messages are counted per case.
        sink_.Clear();
        Prompt prompt{c.answer, {}};
        EXPECT_FALSE(logic.Create(logic.IndexOfRec(2), prompt.Fn()));
        // Rename of record 0 is tried as well, so each blank case gives two messages, one per
        // action.
        EXPECT_FALSE(logic.Rename(logic.IndexOfRec(0), prompt.Fn()));
        EXPECT_EQ(Texts().size(), c.message ? 2u : 0u);
        for (const auto& t : Texts()) {
            EXPECT_EQ(t, kMsgPlaceNoName);
        }
    }
    // After all cases no folder was made, record 0 keeps its fixed name and no slots exist.
    EXPECT_FALSE(fs::exists(PlacePath(2)));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN WHERE NAME<>''"), 1);
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=0"), "標準の場所");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX"), 0);
}

TEST_F(Places, RenameWritesTheNewNameOfANamedRowOnly) {
    TDataPlaceLogic logic;
    // Gives place 6 a name so that there is a named row to rename.
    CreatePlace(logic, 6, "旧名");
    Prompt prompt{"新しい名前", {}};
    ASSERT_TRUE(logic.Rename(logic.IndexOfRec(6), prompt.Fn()));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].Caption, kRenameCaption);
    EXPECT_EQ(prompt.asked[0].Text, kRenameText);
    EXPECT_EQ(prompt.asked[0].Hint, kRenameHint);
    // The rename prompt starts with the current name.
    EXPECT_EQ(prompt.asked[0].Initial, "旧名");
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=6"), "新しい名前");
    // The slots are not made twice.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=6"), 7);
    // Rename refuses a free row without asking, so the prompt count stays at one.
    EXPECT_FALSE(logic.Rename(logic.IndexOfRec(7), prompt.Fn()));
    EXPECT_EQ(prompt.asked.size(), 1u);
}

TEST_F(Places, DeleteRefusesWhileASlotFolderExistsAndThenFreesTheRow) {
    TDataPlaceLogic logic;
    CreatePlace(logic, 5, "第二の場所");
    const int index = logic.IndexOfRec(5);
    // The path of slot 3 as the creation wrote it; making a folder there plays data held in the
    // place.
    const std::string slot = Text("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=5 AND REC=3");
    fs::create_directories(slot);
    sink_.Clear();

    // Delete refuses while a slot folder exists. It shows one message of two parts joined by "\r",
    // and the name stays.
    EXPECT_FALSE(logic.Delete(index));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], std::string(kMsgPlaceHasData1) + "\r" + std::string(kMsgPlaceHasData2));
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=5"), "第二の場所");

    fs::remove(slot);
    sink_.Clear();
    // QueueAnswer sets the reply to the next question. No keeps the row, its name and its 7 slots.
    sink_.QueueAnswer(platform::MsgResult::No);
    EXPECT_FALSE(logic.Delete(index));
    ASSERT_EQ(sink_.Entries().size(), 1u);
    // The question quotes the place name in brackets and offers Yes and No.
    EXPECT_EQ(sink_.Entries()[0].text, "[第二の場所]を削除します。よろしいですか？");
    EXPECT_EQ(sink_.Entries()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 7);

    sink_.QueueAnswer(platform::MsgResult::Yes);
    // On Yes only the name and the slots go: PATH stays and the folder stays on disk. The row is
    // free again, so F2 offers creation.
    EXPECT_TRUE(logic.Delete(index));
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=5"), "");
    EXPECT_EQ(Text("SELECT PATH FROM DATAPLACEMAN WHERE REC=5"), PlacePath(5));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 0);
    EXPECT_TRUE(fs::is_directory(PlacePath(5)));  // the folder stays
    EXPECT_EQ(logic.ButtonsFor(index).F2, "F2:新規作成");

    // Free again: a new creation makes the slots anew.
    Prompt prompt{"再作成", {}};
    sink_.Clear();
    // The folder kept by the deletion now counts as existing, hence the message, and the 7 slots
    // are made anew.
    ASSERT_TRUE(logic.Create(index, prompt.Fn()));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgPlaceFolderExists)});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 7);
}

TEST_F(Places, TheStandardPlaceIsNeverDeleted) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    // A Yes is queued to show that the standard place is refused before any question: no message
    // is shown and the name stays.
    sink_.QueueAnswer(platform::MsgResult::Yes);
    EXPECT_FALSE(logic.Delete(logic.IndexOfRec(0)));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=0"), "標準の場所");
    // A free row and a position outside the list are refused as well.
    EXPECT_FALSE(logic.Delete(logic.IndexOfRec(9)));  // a free row
    EXPECT_FALSE(logic.Delete(-1));
}

TEST_F(Places, ButtonCaptionsFollowTheFocusedRow) {
    TDataPlaceLogic logic;
    CreatePlace(logic, 5, "第二の場所");
    // Each row is checked for its five key states. Row 0 is the standard place: it can be renamed
    // but not deleted, and it has no move up as the first row. Row 99 is last, so move down is
    // off. Index 100 is outside the list, so every key is blank and off. A caption keeps its "Fn:"
    // prefix with an empty action when the key does nothing.
    const struct {
        int index;
        const char* f2;
        const char* f3;
        const char* f5;
        bool up, down;
    } cases[] = {
        {0, "F2:", "F3:名称変更", "F5:", false, true},     // the standard place
        {5, "F2:", "F3:名称変更", "F5:削除", true, true},  // a named place
        {6, "F2:新規作成", "F3:", "F5:", true, true},      // a free row
        {99, "F2:新規作成", "F3:", "F5:", true, false},    // the last row
        {100, "F2:", "F3:", "F5:", false, false},          // outside
    };
    for (const auto& c : cases) {
        const TDataPlaceButtons b = logic.ButtonsFor(c.index);
        EXPECT_EQ(b.F2, c.f2) << c.index;
        EXPECT_EQ(b.F3, c.f3) << c.index;
        EXPECT_EQ(b.F5, c.f5) << c.index;
        EXPECT_EQ(b.UpEnabled, c.up) << c.index;
        EXPECT_EQ(b.DownEnabled, c.down) << c.index;
    }
}

TEST_F(Places, MovesRenumberTheOrderAndWriteOnlyTheRowsThatMoved) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    // Moving the first row up or the last row down returns the same index and writes nothing, so
    // every order still equals REC+1.
    EXPECT_EQ(logic.MoveUp(0), 0);
    EXPECT_EQ(logic.MoveDown(99), 99);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN WHERE ORDERKBN<>REC+1"), 0);

    // Each move returns the row's new index; moving index 0 down swaps records 0 and 1.
    EXPECT_EQ(logic.MoveDown(0), 1);
    EXPECT_EQ(logic.RecAt(0), 1);
    EXPECT_EQ(logic.RecAt(1), 0);
    // Moving index 60 up swaps it with index 59.
    EXPECT_EQ(logic.MoveUp(60), 59);
    // Only the swapped rows are rewritten. Record 0 gets order 2, record 1 order 1, record 60
    // order 60 and record 59 order 61, so exactly 4 rows differ from REC+1.
    EXPECT_EQ(Int("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=0"), 2);
    EXPECT_EQ(Int("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=1"), 1);
    EXPECT_EQ(Int("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=60"), 60);
    EXPECT_EQ(Int("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=59"), 61);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATAPLACEMAN WHERE ORDERKBN<>REC+1"), 4);
    for (const TDataPlaceEntry& e : logic.List()) {
        EXPECT_EQ(e.Change, TDataPlaceChange::None) << e.Rec;
    }

    // The drop-down follows the new order.
    CreatePlace(logic, 5, "第二の場所");
    // Record 5 is still at index 5, since the moves touched only indexes 0, 1, 59 and 60.
    ASSERT_EQ(logic.IndexOfRec(5), 5);
    // Five moves up bring place 5 from index 5 to index 0, ahead of records 1 and 0.
    for (int i = 5; i > 0; --i) {
        EXPECT_EQ(logic.MoveUp(i), i - 1);
    }
    TDataPlaceLogic named;
    ASSERT_TRUE(named.Load(true));
    // The named list follows ORDERKBN, so the new place now comes before the standard place.
    EXPECT_EQ(named.NamesText(), "第二の場所\r標準の場所\r");
}

TEST_F(Places, AFailedWriteLeavesDatabaseAndListAsTheyWere) {
    // A data folder so long that the slot folders do not fit the catalogue
    // (254 bytes) while the place's own folder still fits.
    std::string folder = (root_ / "srv" / "D").string();
    // Pads the folder to 250 bytes. The place path adds two digits (252, within the limit), but a
    // slot path adds a backslash and four more digits (257), so the slot insert fails.
    folder += std::string(250 - folder.size(), 'x');
    platform::AppSettings().SystemDataFolder = folder;
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    Prompt prompt{"長い場所", {}};
    // The database error reaches the caller as data::fb::Error rather than as a false return.
    EXPECT_THROW(logic.Create(logic.IndexOfRec(8), prompt.Fn()), data::fb::Error);
    // The failed write is undone as a whole: no name, no slots and no open transaction. The
    // in-memory entry keeps its old name and its None mark.
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=8"), "");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM DATALIST_EX"), 0);
    EXPECT_FALSE(data::DM().IBTransactionDEF().InTransaction());
    ASSERT_EQ(logic.Count(), 100);
    EXPECT_EQ(logic.List()[8].Name, "");
    EXPECT_EQ(logic.List()[8].Change, TDataPlaceChange::None);
}

TEST_F(Places, TheDropDownFallsBackToTheStandardPlace) {
    {
        TDataPlaceLogic logic;
        // This logic object is destroyed at the end of the block, before the named list is read.
        CreatePlace(logic, 5, "第二の場所");
    }
    TDataPlaceLogic named;
    ASSERT_TRUE(named.Load(true));
    QComboBox combo;
    // FillPlaceCombo lists the named places and selects the wanted record when it is named,
    // returning its record, index and path.
    TPlaceChoice choice = FillPlaceCombo(&combo, named, 5);
    EXPECT_EQ(choice.Rec, 5);
    EXPECT_EQ(choice.Path, PlacePath(5));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QString::fromUtf8("第二の場所"));
    // Each item's data is the place record.
    EXPECT_EQ(combo.currentData().toInt(), 5);

    {
        TDataPlaceLogic logic;
        ASSERT_TRUE(logic.Load(false));
        sink_.QueueAnswer(platform::MsgResult::Yes);
        // The place is deleted through another logic object, so named must be loaded again to see
        // the change.
        ASSERT_TRUE(logic.Delete(logic.IndexOfRec(5)));
    }
    ASSERT_TRUE(named.Load(true));
    // The combo is refilled, not appended to. Only the standard place is left, so the wanted
    // record 5 falls back to record 0 at index 0, with the data folder as its path.
    choice = FillPlaceCombo(&combo, named, 5);
    EXPECT_EQ(choice.Rec, 0);
    EXPECT_EQ(choice.Index, 0);
    EXPECT_EQ(choice.Path, dataDir_.string());
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentData().toInt(), 0);

    // No place at all (a database error): the standard place and its folder.
    TDataPlaceLogic none;
    // A logic that was never loaded has no places. ChoosePlace still returns record 0 and the data
    // folder, with index -1 since there is no item.
    choice = ChoosePlace(none, 5);
    EXPECT_EQ(choice.Rec, 0);
    EXPECT_EQ(choice.Index, -1);
    EXPECT_EQ(choice.Path, dataDir_.string());
}

TEST_F(Places, HintNamesTheEditionsServerFolder) {
    // The hint text has two parts divided by "|"; the dialog's memo shows the part after it.
    const std::string standard = TDataPlaceLogic::HintText();
    EXPECT_EQ(standard,
              "データ管理フォルダの情報を管理します。|[F2]で新規作成、[F3]で名称変更、[F5]で"
              "削除します。（例外：\"ﾄﾞﾗｲﾌﾞ:\\ZUZURODURE\\DATA\"行の削除は禁止）\r\n[上へ][下へ]"
              "でリストの並べ替えが行えます。");
    // ServerDir appears in the hint only for OEM editions 1 and 2, upper-cased, in place of the
    // sample folder.
    platform::Published().ServerDir = "\\Orli\\Data";
    for (const std::uint8_t oem : {std::uint8_t{1}, std::uint8_t{2}}) {
        platform::AppSettings().OemEdition = oem;
        std::string expected = standard;
        // 16 is the length of the sample folder text being replaced: two backslashes, a ten-letter
        // name and a four-letter name.
        expected.replace(expected.find("\\ZUZURODURE\\DATA"), 16, "\\ORLI\\DATA");
        EXPECT_EQ(TDataPlaceLogic::HintText(), expected);
    }
}

TEST_F(Places, DialogDrivesTheActionsThroughItsButtonsAndKeys) {
    {
        TDataPlaceLogic logic;
        CreatePlace(logic, 5, "第二の場所");
    }
    // The dialog opens on record 5, which becomes the focused row.
    TDataPlaceBox box(5);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("データの場所の設定"));
    // The grid holds all 100 rows. Column 0 (the numbering) is 40 pixels wide and column 3 is
    // hidden.
    ASSERT_EQ(Child<QTableWidget>(box, "grdPlace")->rowCount(), 100);
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->horizontalHeaderItem(1)->text(),
              QString::fromUtf8("名称"));
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->horizontalHeaderItem(2)->text(),
              QString::fromUtf8("フォルダパス"));
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->columnWidth(0), 40);
    EXPECT_TRUE(Child<QTableWidget>(box, "grdPlace")->isColumnHidden(3));
    EXPECT_EQ(box.FocusedRow(), 5);
    // The focused named place offers delete but not create.
    EXPECT_EQ(Child<QPushButton>(box, "btnF5")->text(), QString::fromUtf8("F5:削除"));
    EXPECT_EQ(Child<QPushButton>(box, "btnF2")->text(), QString("F2:"));
    // The memo shows the hint after its "|".
    EXPECT_TRUE(Child<QPlainTextEdit>(box, "memHint")
                    ->toPlainText()
                    .startsWith(QString::fromUtf8("[F2]で新規作成")));

    box.FocusRow(0);
    EXPECT_EQ(Child<QPushButton>(box, "btnF5")->text(), QString("F5:"));
    // On the first row, move up is off and move down is on.
    EXPECT_FALSE(Child<QPushButton>(box, "btnUp")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(box, "btnDown")->isEnabled());

    // F2 on a free row creates it; F5 and F4 do nothing there.
    Prompt prompt{"第三の場所", {}};
    // The dialog asks for names through this function instead of an input box.
    box.SetNamePrompt(prompt.Fn());
    box.FocusRow(7);
    // F5 and F4 on a free row give no message and change nothing.
    QTest::keyClick(&box, Qt::Key_F5);
    QTest::keyClick(&box, Qt::Key_F4);
    EXPECT_TRUE(Texts().empty());
    // F2 asks once and writes the name. It then updates the grid cell and the F3 caption of the
    // row, which is still focused.
    QTest::keyClick(&box, Qt::Key_F2);
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=7"), "第三の場所");
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->item(7, 1)->text(),
              QString::fromUtf8("第三の場所"));
    EXPECT_EQ(Child<QPushButton>(box, "btnF3")->text(), QString::fromUtf8("F3:名称変更"));

    // 上へ moves the row and keeps the focus on it; No is numbered again.
    Child<QPushButton>(box, "btnUp")->click();
    EXPECT_EQ(box.FocusedRow(), 6);
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->item(6, 3)->text(), QString("7"));
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->item(6, 0)->text(), QString("7"));
    EXPECT_EQ(Int("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=7"), 7);

    // F3 renames, also while the grid has the keyboard; ESC closes and the
    // changes stay.
    prompt.answer = "改名";
    // The key goes to the grid, which has the keyboard, and the dialog still runs the rename.
    QTest::keyClick(Child<QTableWidget>(box, "grdPlace"), Qt::Key_F3);
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=7"), "改名");
    // The dialog is shown so that Escape has something to hide.
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    // Every action wrote to the database at once, so closing keeps the rename.
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=7"), "改名");
}

TEST_F(Places, DialogReportsAFailedWriteAndShowsTheDatabaseRows) {
    // Uses the same 250-byte folder as the failed-write logic test, so the slot insert fails.
    std::string folder = (root_ / "srv" / "D").string();
    folder += std::string(250 - folder.size(), 'x');
    platform::AppSettings().SystemDataFolder = folder;
    TDataPlaceBox box(0);
    Prompt prompt{"長い場所", {}};
    box.SetNamePrompt(prompt.Fn());
    box.FocusRow(8);
    // The dialog catches the database error and reports it; the last message contains the
    // write-failure text.
    Child<QPushButton>(box, "btnF2")->click();
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts().back().find(kMsgPlaceWriteFailed), std::string::npos);
    // The grid shows the database rows again: record 8 has no name, the focus stays on row 8, and
    // F2 still offers creation.
    EXPECT_EQ(Child<QTableWidget>(box, "grdPlace")->item(8, 1)->text(), QString());
    EXPECT_EQ(box.FocusedRow(), 8);
    EXPECT_EQ(Child<QPushButton>(box, "btnF2")->text(), QString::fromUtf8("F2:新規作成"));
}

TEST_F(Places, Screenshot) {
    const char* dir = std::getenv("RUVATO_SCREENSHOT_DIR");
    // The test is skipped when the variable is unset or empty.
    if (dir == nullptr || *dir == '\0') {
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    }
    // The rows are seeded with this short folder before the setting changes; later loads do not
    // rewrite seeded rows.
    platform::AppSettings().SystemDataFolder = "D:\\ZUZURODURE\\DATA";
    {
        TDataPlaceLogic logic;
        ASSERT_TRUE(logic.Load(false));
        fs::create_directories(root_ / "shot");
        platform::AppSettings().SystemDataFolder = (root_ / "shot" / "D").string();
    }
    // Names given straight in the database: the folders are not made here.
    Exec(Db(), {"UPDATE DATAPLACEMAN SET NAME='大阪支店' WHERE REC=1",
                "UPDATE DATAPLACEMAN SET NAME='決算期別' WHERE REC=2"});
    // The dialog opens with record 1 focused.
    TDataPlaceBox box(1);
    box.show();
    // Waits for the window to be exposed before grabbing, so the picture holds the painted dialog.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Saves the picture as data-places.png in the given folder; a failed save fails the test.
    ASSERT_TRUE(box.grab().save(QString::fromStdString(std::string(dir) + "/data-places.png")));
}

}  // namespace
}  // namespace ruvato::datasel
