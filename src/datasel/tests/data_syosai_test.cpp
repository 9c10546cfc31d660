// The dataset detail dialog on real fixture datasets: what it shows for each
// status and operator, OK and its results applied to the catalogue row, the
// dataset and mracc.ini, the status clear, the rights and attachment checks,
// and the rebuild (success, a failed safety copy, a failed restore).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "catalogue/com_data_sentaku.h"
#include "catalogue_test_support.h"
#include "data/operator_settings.h"
#include "datasel/data_syosai_info_box.h"
#include "datasel/data_syosai_logic.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "util/ini_file.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::datasel::test {
namespace {

using widgets::testing::Child;

QApplication& App() {
    static int argc = 1;
    static char name[] = "data_syosai_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Reads the whole file in binary mode into one string; a file that cannot be opened gives an empty
// string, because both stream iterators are then at the end. The rebuild tests compare these
// strings to tell whether a database file changed.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads one key of the dataset ini in the given folder. An absent key comes back as "<missing>",
// so it can never equal an expected value such as "1" or a name.
std::string IniText(const std::string& folder, const char* section, const char* key) {
    return util::IniFile(TDataInformation::IniPath(folder)).ReadString(section, key, "<missing>");
}

// Work files of a rebuild left in a folder.
int WorkFiles(const std::string& folder) {
    // Counts the directory entries with one of the three work extensions; extension() keeps the
    // leading dot, which is why the comparisons include it. Every rebuild test expects zero here
    // afterwards, whether the rebuild succeeded or failed.
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".fd_" || ext == ".fb_" || ext == ".fbk") {
            ++n;
        }
    }
    return n;
}

class SyosaiTest : public CatalogueTest {
  protected:
    void SetUp() override {
        // The QApplication has to exist before the base setup or any widget is made. The data
        // roots and data folder then point at the fixture root, and the app title set here is part
        // of the folder text that the dialog test checks.
        App();
        CatalogueTest::SetUp();
        platform::SetDataRoots({DataRoot().string()});
        platform::AppSettings().DataFolder = DataRoot().string();
        platform::AppInfo().values["Zaimu"]["AppTitle"] = "会計王";
    }
    void TearDown() override {
        // The data roots are emptied before the base teardown, so the next test does not inherit
        // this test's root.
        platform::SetDataRoots({});
        CatalogueTest::TearDown();
    }

    // The catalogue row of a slot as the data selection list holds it.
    TDataListRec Row(int slot) {
        // Each call runs a fresh list query and returns the parent row whose Rec equals the slot.
        // When no row matches, it records a non-fatal failure and returns a default row, so the
        // test keeps going and reports the later mismatches too.
        TDataSentakuListCtl list;
        EXPECT_TRUE(list.Execute(0, 1, "", false));
        for (const auto& p : list.Parents()) {
            if (p.Rec == slot) {
                return p;
            }
        }
        ADD_FAILURE() << "no row " << slot;
        return {};
    }

    void SetStatus(int slot, int status, int opCode) {
        // Writes STATUS and OPCODE under DATASTS in the slot's ini and saves it. This stands for a
        // dataset left in that status by that operator code; the fill and apply code read both
        // values back from the file.
        util::IniFile ini(TDataInformation::IniPath(SlotPath(slot)));
        ini.WriteString("DATASTS", "STATUS", std::to_string(status));
        ini.WriteString("DATASTS", "OPCODE", std::to_string(opCode));
        ini.Save();
    }

    std::string Db(int slot) const { return TDataInformation::DbPath(SlotPath(slot)); }

    // Slot 1: a dataset with every detail the dialog shows (kana, branches,
    // departments, journal entries, person in charge, update lock).
    void AddDetailedDataset() {
        // Journal entries 5, tantou 7 and updateLock 1 drive the "件" count, the "7" in lblTanto
        // and the checked chkUpdateLock in the dialog test.
        auto desc = Desc(1, "株式会社さくら精機", "1001");
        desc.kana = "サクラセイキ";
        desc.branches = {"大阪支店", "名古屋支店"};
        desc.departments = {"営業部", "製造部"};
        desc.journalEntries = 5;
        desc.tantou = 7;
        desc.updateLock = 1;
        AddDataset(desc);
    }
};

TEST(SyosaiKinds, KindNamesAndStatusSets) {
    // Each tuple is (first argument, second argument, expected kind name). Pairs outside the known
    // six, such as (1,2), (0,0) and (3,2), all give "設定なし".
    const std::tuple<int, int, const char*> kinds[] = {
        {1, 1, "法人"},     {2, 1, "個人(一般)"},       {2, 2, "個人(不動産)"},
        {3, 1, "医療法人"}, {2, 3, "個人(クリニック)"}, {2, 4, "個人(農業)"},
        {1, 2, "設定なし"}, {0, 0, "設定なし"},         {3, 2, "設定なし"},
    };
    for (const auto& [d, c, name] : kinds) {
        EXPECT_EQ(DataKindName(d, c), name) << d << "," << c;
    }
    EXPECT_TRUE(IsAllowedStatus(1, 0));
    EXPECT_FALSE(IsAllowedStatus(2, 0));
    EXPECT_TRUE(IsAllowedStatus(2, 1));
    EXPECT_FALSE(IsAllowedStatus(3, 1));
    EXPECT_TRUE(IsRebuildStatus(10, 0));
    EXPECT_FALSE(IsRebuildStatus(2, 0));
    // In these three cases the two codes match exactly when their remainders modulo 10000 are
    // equal: 30 and 30, 30 and 30, then 1005 against 30.
    EXPECT_TRUE(SameOperator(100000030, 30, 10000));
    EXPECT_TRUE(SameOperator(200000030, 100000030, 10000));
    EXPECT_FALSE(SameOperator(100001005, 100000030, 10000));
    // Index n of the returned captions holds key Fn and index 0 holds ESC. F7 carries its caption
    // only for the (true, false) pair; the other two pairs checked leave it blank.
    const auto keys = DataSyosaiFunctionKeys(true, false);
    EXPECT_EQ(keys[0], "ESC:ｷｬﾝｾﾙ");
    EXPECT_EQ(keys[1], "F1:");
    EXPECT_EQ(keys[7], "F7:再構築");
    EXPECT_EQ(DataSyosaiFunctionKeys(true, true)[7], "F7:");
    EXPECT_EQ(DataSyosaiFunctionKeys(false, false)[7], "F7:");
}

// The worker hands its operation to the user-interface thread and waits there;
// the caller's wait loop keeps the events of that thread flowing meanwhile.
TEST(SyosaiWorker, OperationRunsOnTheUserInterfaceThread) {
    App();
    // Both answers are run, so the result is shown to come back from the operation, not from a
    // fixed value.
    for (const bool answer : {true, false}) {
        QObject ui;
        bool onUiThread = false;
        int timerTicks = 0;
        // The 5 ms ticker counts events delivered on this thread while RunAndWait blocks; a
        // non-zero count shows the caller's wait loop kept dispatching events.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&timerTicks] { ++timerTicks; });
        ticker.start(5);
        TBackupRestoreThread worker(&ui, [&](const TBackupRestoreParams& p) {
            // The operation records whether it runs on the thread of the ui object. It then spins
            // its own 40 ms event loop to stand in for work that waits for events.
            onUiThread = QThread::currentThread() == ui.thread();
            EXPECT_EQ(p.BackupFile, "b.fbk");
            // Events keep running while the operation waits.
            QEventLoop loop;
            QTimer::singleShot(40, &loop, &QEventLoop::quit);
            loop.exec();
            return answer;
        });
        worker.Params.BackupFile = "b.fbk";
        EXPECT_FALSE(worker.isRunning());  // made, not started
        // RunAndWait starts the worker and returns the operation's answer; afterwards Ended,
        // isFinished and Result are checked as well.
        EXPECT_EQ(worker.RunAndWait(10), answer);
        EXPECT_TRUE(worker.Ended());
        EXPECT_TRUE(worker.isFinished());
        EXPECT_EQ(worker.Result, answer);
        EXPECT_TRUE(onUiThread);
        EXPECT_GT(timerTicks, 0);
    }
}

// ESC cancels, F8 does nothing, F12 presses a visible OK.
TEST_F(SyosaiTest, KeysOfTheDialog) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    AddFreeSlot(2);
    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    // FillDialog has to follow each change of Input; the dialog shows only what the last fill
    // produced.
    box.FillDialog();
    box.show();
    // F8 is not a key of this dialog, so the dialog is still shown after it.
    QTest::keyClick(&box, Qt::Key_F8);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_F12);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.Result.ListName, "株式会社さくら精機");

    box.Input = DataSyosaiInputFromRow(Row(2));  // free slot: no OK
    box.FillDialog();
    // The result is reset to 0 so that the Accepted left over from the first round cannot satisfy
    // the Rejected check below.
    box.setResult(0);
    box.show();
    // A free slot hides OK, so F12 does nothing and the dialog stays open.
    QTest::keyClick(&box, Qt::Key_F12);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
}

// The visibility and enable rules by status, recorded operator and the
// operator's level.
TEST_F(SyosaiTest, FillRulesByStatusAndOperator) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    // Expected view flags for one stored status, one recorded operator code and one logon job
    // level.
    struct Case {
        int status;
        int opCode;
        int jobLevel;
        bool editable, clearOffered, clearVisible, okVisible;
    };
    const Case cases[] = {
        {1, 0, 1, true, false, false, true},
        {2, 100000030, 1, false, true, true, true},   // left behind by this operator
        {2, 100001005, 1, true, false, false, true},  // another operator, restricted
        {2, 100001005, 9, false, true, true, true},   // another operator, unrestricted
        {3, 100000030, 1, false, true, true, true},
        {10, 100000030, 1, false, true, false, false},
        {0, 100000030, 1, false, true, true, false},
    };
    // Each case rewrites the ini status and the logon operator's job level, then fills a new
    // TDataInformation, so no case sees the state of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "status " << c.status << " op " << c.opCode << " level " << c.jobLevel);
        SetStatus(1, c.status, c.opCode);
        data::LogonOperator().OperatorJobLevel = c.jobLevel;
        TDataInformation info;
        const TDataSyosaiView v = FillDataSyosai(DataSyosaiInputFromRow(Row(1)), info);
        EXPECT_EQ(v.Info.Status, c.status);
        EXPECT_EQ(v.Editable, c.editable);
        EXPECT_EQ(v.ClearOffered, c.clearOffered);
        EXPECT_EQ(v.ClearVisible, c.clearVisible);
        EXPECT_EQ(v.OkVisible, c.okVisible);
        // The row is a plain local, named row, so rebuilding stays allowed whatever the status;
        // the row-kind test covers the cases where it does not.
        EXPECT_TRUE(v.RebuildAllowed);
        // The update-lock box is enabled exactly when the dataset is editable, in every case of
        // the table.
        EXPECT_EQ(v.UpdateLockEnabled, c.editable);
        // Among these statuses, kana reads "-" only for status 3; every other status shows "設定なし"
        // because the fixture sets no kana.
        EXPECT_EQ(v.Kana, c.status == 3 ? "-" : "設定なし");
    }
}

// Editing and rebuilding by the kind of row: used in place, a shared-server
// row taken or not, a row without trade name, and the server data dialog.
TEST_F(SyosaiTest, FillRulesByRowKind) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    struct Case {
        int callerKind, netDrive, kyoyuLock;
        bool named;
        bool editable, rebuild;
    };
    // The table shows these rules: a network-drive row without kyoyuLock can neither be edited nor
    // rebuilt; kyoyuLock on a local row blocks only the rebuild; a row without trade name blocks
    // both; and callerKind 1 behaves like 0 for the named and unnamed rows listed.
    const Case cases[] = {
        {0, 0, 0, true, true, true},    {0, 1, 1, true, true, true},
        {0, 1, 0, true, false, false},  {0, 0, 1, true, true, false},
        {0, 0, 0, false, false, false}, {1, 0, 0, true, true, true},
        {1, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.callerKind << c.netDrive << c.kyoyuLock << c.named);
        TDataListRec row = Row(1);
        row.NetDrive = c.netDrive;
        row.KyoyuLock = c.kyoyuLock;
        if (!c.named) {
            // An empty Shougou is what makes a row unnamed for FillDataSyosai.
            row.Shougou.clear();
        }
        TDataSyosaiInput in = DataSyosaiInputFromRow(row);
        // CallerKind is an 8-bit field, hence the cast from the table's int.
        in.CallerKind = static_cast<std::uint8_t>(c.callerKind);
        TDataInformation info;
        const TDataSyosaiView v = FillDataSyosai(in, info);
        EXPECT_EQ(v.Editable, c.editable);
        EXPECT_EQ(v.RebuildAllowed, c.rebuild);
        EXPECT_EQ(v.OkVisible, c.editable);
    }
}

TEST_F(SyosaiTest, DialogShowsTheDatasetAndTheFreeSlot) {
    AddDetailedDataset();
    auto old = Desc(2, "有限会社ひまわり商店", "2002");
    // Version 11.5.0 is used further down to check that journal input cannot be forbidden for slot
    // 2.
    old.version = {11, 5, 0};
    AddDataset(old);
    AddFreeSlot(3);

    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    EXPECT_EQ(Child<QLabel>(box, "lblCode")->text().toStdString(), "1001");
    EXPECT_EQ(Child<QLabel>(box, "lblKind")->text().toStdString(), "法人");
    EXPECT_EQ(Child<QLabel>(box, "lblShougou")->text().toStdString(), "株式会社さくら精機");
    EXPECT_EQ(Child<QLabel>(box, "lblKana")->text().toStdString(), "サクラセイキ");
    EXPECT_EQ(Child<QLineEdit>(box, "edtListName")->text().toStdString(), "株式会社さくら精機");
    EXPECT_EQ(Child<QLabel>(box, "lblNendo")->text().toStdString(), "35期");
    EXPECT_EQ(Child<QLabel>(box, "lblKikan")->text().toStdString(), "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(Child<QLabel>(box, "lblTanto")->text().toStdString(), "7");
    EXPECT_EQ(Child<QLabel>(box, "lblBumon")->text().toStdString(), "損益のみに2部門設定");
    // The head office counts as a branch.
    EXPECT_EQ(Child<QLabel>(box, "lblSiten")->text().toStdString(),
              std::to_string(box.View().Info.SitenCnt) + "支店設定");
    // The fixture gives two branches, and the head office is counted too, so the label is checked
    // against the count in the view and not against a literal.
    EXPECT_GE(box.View().Info.SitenCnt, 2);
    EXPECT_NE(Child<QLabel>(box, "lblSiwake")->text().toStdString(), "0件");
    EXPECT_EQ(Child<QLabel>(box, "lblStatus")->text().toStdString(), "－");
    EXPECT_EQ(Child<QPlainTextEdit>(box, "memoFolder")->toPlainText().toStdString(),
              "[会計王のデータ]/0001");
    EXPECT_TRUE(Child<QCheckBox>(box, "chkUpdateLock")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(box, "chkReadOnly")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(box, "btnOK")->isHidden());
    EXPECT_TRUE(Child<QCheckBox>(box, "chkClear")->isHidden());
    EXPECT_TRUE(Child<QLabel>(box, "lblRestriction")->isHidden());
    EXPECT_EQ(Child<QPushButton>(box, "btnF7")->text().toStdString(), "F7:再構築");
    // While the input method composes text in the name box F7 has no caption
    // and does nothing.
    QInputMethodEvent composing(QString::fromUtf8("さく"), {});
    QApplication::sendEvent(Child<QLineEdit>(box, "edtListName"), &composing);
    EXPECT_EQ(Child<QPushButton>(box, "btnF7")->text().toStdString(), "F7:");
    EXPECT_FALSE(box.Rebuild());  // does nothing, asks nothing
    // No message was raised, which shows Rebuild returned before asking its question.
    EXPECT_EQ(sink_.Count(), 0u);
    // An empty preedit with a commit string ends the composition, and the F7 caption comes back.
    QInputMethodEvent committed(QString(), {});
    committed.setCommitString(QString::fromUtf8("さく"));
    QApplication::sendEvent(Child<QLineEdit>(box, "edtListName"), &committed);
    EXPECT_EQ(Child<QPushButton>(box, "btnF7")->text().toStdString(), "F7:再構築");

    // A dataset of version 11.5.0 cannot forbid journal input.
    box.Input = DataSyosaiInputFromRow(Row(2));
    box.FillDialog();
    EXPECT_FALSE(Child<QCheckBox>(box, "chkReadOnly")->isEnabled());
    EXPECT_FALSE(Child<QLabel>(box, "lblReadOnlyCap")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(box, "chkUpdateLock")->isEnabled());

    // A free slot: nothing to show, no OK.
    box.Input = DataSyosaiInputFromRow(Row(3));
    box.FillDialog();
    EXPECT_EQ(Child<QLabel>(box, "lblStatus")->text().toStdString(), "－");
    EXPECT_EQ(Child<QLabel>(box, "lblCode")->text().toStdString(), "設定なし");
    EXPECT_EQ(Child<QLabel>(box, "lblKikan")->text().toStdString(), "設定なし");
    EXPECT_EQ(Child<QLabel>(box, "lblSiwake")->text().toStdString(), "0件");
    EXPECT_TRUE(Child<QPushButton>(box, "btnOK")->isHidden());
    EXPECT_TRUE(Child<QLineEdit>(box, "edtListName")->isReadOnly());
    EXPECT_EQ(Child<QPushButton>(box, "btnF7")->text().toStdString(), "F7:");

    // The place-wide switch shows the restriction text.
    data::OperatorSettings().PlaceWideSwitch = 1;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    EXPECT_FALSE(Child<QLabel>(box, "lblRestriction")->isHidden());
}

// A picture of the dialog for review (RUVATO_SCREENSHOT_DIR): the dataset of
// the test above.
TEST_F(SyosaiTest, Screenshot) {
    const char* dir = std::getenv("RUVATO_SCREENSHOT_DIR");
    // The test is skipped when the variable is unset or empty, so normal runs write no file.
    if (dir == nullptr || *dir == '\0') {
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    }
    AddDetailedDataset();

    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    box.show();
    // Processing events lets the shown dialog lay itself out and paint before grab takes the
    // picture.
    QApplication::processEvents();
    EXPECT_TRUE(box.grab().save(QString::fromStdString(std::string(dir) + "/data-syosai.png")));
}

TEST_F(SyosaiTest, OkWithAnEmptyNameOffersTheCompanyNameThenAppliesTheResults) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    // An ASCII space plus an ideographic space counts as an empty name and triggers the question.
    Child<QLineEdit>(box, "edtListName")->setText(QString::fromUtf8(" 　"));
    // The queued Yes answers kEmptyListNameQuestion. That puts the company name into the box and
    // leaves the dialog open with result 0, so OK has to be clicked again.
    sink_.QueueAnswer(platform::MsgResult::Yes);
    box.OkClicked();
    ASSERT_EQ(sink_.Count(), 1u);
    EXPECT_EQ(Texts()[0], kEmptyListNameQuestion);
    EXPECT_EQ(box.result(), 0);  // still open
    EXPECT_EQ(Child<QLineEdit>(box, "edtListName")->text().toStdString(), "株式会社さくら精機");

    Child<QLineEdit>(box, "edtListName")->setText(QString::fromUtf8("さくら（本社）"));
    Child<QCheckBox>(box, "chkUpdateLock")->setChecked(true);
    Child<QCheckBox>(box, "chkReadOnly")->setChecked(true);
    box.OkClicked();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.Result.ListName, "さくら（本社）");
    EXPECT_EQ(box.Result.UpdateLock, 1);
    EXPECT_EQ(box.Result.ReadOnly, 1);
    EXPECT_EQ(box.Result.ClearStatus, 0);

    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    // The results are checked in three stores: the DATALIST row of the system database, ACCDEF1 in
    // the dataset database and the DATAINFO and DATASTS keys of the dataset ini.
    const auto applied = ApplyDataSyosaiResult(list, 0, -1, box.View(), box.Result, true);
    EXPECT_TRUE(applied.NameAndFlagsWritten);
    EXPECT_TRUE(applied.RowWritten);
    EXPECT_EQ(list.Parents()[0].DispName, "さくら（本社）");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "さくら（本社）");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT UPDATE_LOCK FROM DATALIST WHERE REC=1"), 1);
    EXPECT_EQ(Query(fs::path(Db(1)), "SELECT ENTTEXT FROM ACCDEF1"), "さくら（本社）");
    EXPECT_EQ(IniText(SlotPath(1), "DATAINFO", "DATALISTNAME"), "さくら（本社）");
    EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "UPDATE_LOCK"), "1");
    EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "READ_ONLY"), "1");
}

// A status clear is applied only while the status and its operator are still
// those the dialog showed.
TEST_F(SyosaiTest, StatusClearOnlyWhenUnchanged) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    // Round false clears a status that is still unchanged; round true changes the operator after
    // OK and before the apply.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // Status 2 by 100000030 is the case in the fill table that offers and shows the clear box.
        SetStatus(1, 2, 100000030);
        // Messages are emptied each round, so the back() check sees only this round's text.
        sink_.Clear();
        TDataSyosaiInfoBox box;
        box.Input = DataSyosaiInputFromRow(Row(1));
        box.FillDialog();
        ASSERT_FALSE(Child<QCheckBox>(box, "chkClear")->isHidden());
        Child<QCheckBox>(box, "chkClear")->setChecked(true);
        box.OkClicked();
        ASSERT_EQ(box.Result.ClearStatus, 1);
        if (changed) {
            SetStatus(1, 2, 100001005);  // opened meanwhile by another operator
        }
        TDataSentakuListCtl list;
        ASSERT_TRUE(list.Execute(0, 1, "", false));
        const auto applied = ApplyDataSyosaiResult(list, 0, -1, box.View(), box.Result, true);
        EXPECT_FALSE(applied.NameAndFlagsWritten);  // status 2 is not an allowed status
        EXPECT_EQ(applied.StatusCleared, !changed);
        // A cleared status becomes "1" in the ini. When the operator changed meanwhile, both
        // STATUS and OPCODE stay as the other operator left them.
        EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "STATUS"), changed ? "2" : "1");
        if (changed) {
            EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "OPCODE"), "100001005");
            ASSERT_FALSE(Texts().empty());
            EXPECT_EQ(Texts().back(), kStatusChangedMessage);
        }
    }
}

// Without the usage right nothing is written and no rebuild starts.
TEST_F(SyosaiTest, NoUsageRightWritesNothingAndRebuildsNothing) {
    auto desc = Desc(1, "株式会社さくら精機", "1001");
    // The list holds only operator code 10, so the logged-on operator has no rights in the
    // dataset.
    desc.operatorCodes = {10};  // operator 30 has no rights in this dataset
    AddDataset(desc);
    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    Child<QLineEdit>(box, "edtListName")->setText(QString::fromUtf8("別名"));
    // OK still accepts and fills Result; the rights are checked when the result is applied.
    box.OkClicked();
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    // Messages are emptied just before the apply, so the count below covers the apply alone.
    sink_.Clear();
    const auto applied = ApplyDataSyosaiResult(list, 0, -1, box.View(), box.Result, true);
    EXPECT_FALSE(applied.NameAndFlagsWritten);
    EXPECT_FALSE(applied.RowWritten);
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "株式会社さくら精機");
    ASSERT_EQ(sink_.Count(), 1u);
    // The rights text is searched for as a substring, because the message can hold more text
    // around it.
    EXPECT_NE(Texts()[0].find("このデータを扱う権限がありません"), std::string::npos);

    sink_.Clear();
    EXPECT_FALSE(box.Rebuild());
    ASSERT_EQ(sink_.Count(), 1u);  // the rights message, no question
    EXPECT_NE(Texts()[0].find("このデータを扱う権限がありません"), std::string::npos);
    EXPECT_EQ(WorkFiles(SlotPath(1)), 0);
}

// Another attachment to the dataset, or a status that does not allow it, keeps
// the rebuild from starting, in stand-alone mode too.
TEST_F(SyosaiTest, RebuildRefusedWhileAttachedOrInUse) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    {
        // The attachment lives only inside this block. Once it is closed at the brace, the status
        // check below is reached instead of the attachment check.
        data::fb::Attachment other = Open(fs::path(Db(1)));
        EXPECT_FALSE(box.Rebuild());
        ASSERT_EQ(sink_.Count(), 1u) << testing::PrintToString(Texts());
        EXPECT_EQ(Texts()[0], kOtherUserMessage);
    }
    sink_.Clear();
    // Status 2 is not a rebuild status (IsRebuildStatus(2, 0) is false above), so the refusal now
    // comes from the status.
    SetStatus(1, 2, 100001005);
    EXPECT_FALSE(box.Rebuild());
    ASSERT_EQ(sink_.Count(), 1u);
    EXPECT_EQ(Texts()[0], kRebuildStatusMessage);
    EXPECT_EQ(WorkFiles(SlotPath(1)), 0);
}

TEST_F(SyosaiTest, RebuildOfADamagedDatasetSucceeds) {
    auto desc = Desc(1, "株式会社さくら精機", "1001");
    // Twenty journal entries make the SIWAKE count comparison after the restore meaningful rather
    // than zero against zero.
    desc.journalEntries = 20;
    AddDataset(desc);
    // A broken status hides OK and allows the rebuild.
    SetStatus(1, kStatusBroken, 0);
    // The copy of the database from before the rebuild is kept outside the slot folder, so the
    // work-file count is not touched and the copy can be compared afterwards.
    ASSERT_TRUE(platform::CopyOneFile(Db(1), (root_ / "original.fdb").string()));
    TDataSyosaiInfoBox box;
    box.Input = DataSyosaiInputFromRow(Row(1));
    box.FillDialog();
    EXPECT_TRUE(Child<QPushButton>(box, "btnOK")->isHidden());
    // The queued Yes answers the rebuild question, which is the three question texts joined by
    // "\r".
    sink_.QueueAnswer(platform::MsgResult::Yes);
    ASSERT_TRUE(box.Rebuild());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u) << testing::PrintToString(texts);
    EXPECT_EQ(texts[0], std::string(kRebuildQuestion1) + "\r" + std::string(kRebuildQuestion2) +
                            "\r" + std::string(kRebuildQuestion3));
    EXPECT_EQ(texts[1], kRebuildDoneMessage);
    EXPECT_EQ(box.Result.Rebuilt, 1);
    EXPECT_EQ(IniText(SlotPath(1), "DATASTS", "STATUS"), "1");
    EXPECT_EQ(Child<QLabel>(box, "lblStatus")->text().toStdString(), "－");  // filled again
    EXPECT_FALSE(Child<QPushButton>(box, "btnOK")->isHidden());
    EXPECT_EQ(WorkFiles(SlotPath(1)), 0);
    // The bytes differ while the SIWAKE counts match: the file was rewritten by the restore and
    // kept its data.
    EXPECT_NE(Bytes(Db(1)), Bytes((root_ / "original.fdb").string()));  // really restored
    EXPECT_EQ(QueryInt(fs::path(Db(1)), "SELECT COUNT(*) FROM SIWAKE"),
              QueryInt(root_ / "original.fdb", "SELECT COUNT(*) FROM SIWAKE"));
    // No progress dialog is left as a child of the box once the rebuild returns.
    EXPECT_TRUE(box.findChildren<widgets::TxAnimeProgressDialog*>().isEmpty());

    // The list takes the rebuilt dataset back: the damage mark goes.
    Exec(SystemDb(), {"UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=1"});
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(0, 1, "", false));
    const auto applied = ApplyDataSyosaiResult(list, 0, -1, box.View(), box.Result, false);
    EXPECT_FALSE(applied.NameAndFlagsWritten);
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT DATA_STATUS FROM DATALIST WHERE REC=1"), 0);
}

// Whatever step fails, the dataset database is the one it was before.
TEST_F(SyosaiTest, FailedRebuildLeavesTheDatasetAsItWas) {
    AddDataset(Desc(1, "株式会社さくら精機", "1001"));
    // SafetyCopy fails the copy to the ".fd_" file. Restore and RebuiltDoesNotOpen let the real
    // worker run, overwrite the restore target with "broken", and then report failure or success.
    enum class Fault { SafetyCopy, Restore, RebuiltDoesNotOpen };
    struct Case {
        Fault fault;
        std::string_view message;
    };
    const Case cases[] = {
        {Fault::SafetyCopy, kRebuildCopyFailedMessage},
        {Fault::Restore, kRebuildFailedMessage},
        {Fault::RebuiltDoesNotOpen, kRebuildFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        sink_.Clear();
        TDataSyosaiInfoBox box;
        box.Input = DataSyosaiInputFromRow(Row(1));
        box.FillDialog();
        std::string backup;
        // The database as it was when the rebuild began (the checks before it
        // attach the database, which touches its header).
        std::string before;
        // RebuildSetup receives the rebuild object before it runs. The hooks are wrapped, keeping
        // the originals, so that everything but the chosen fault does its real work.
        box.RebuildSetup = [&](TDataRebuild& rebuild) {
            auto& hooks = rebuild.GetHooks();
            auto copy = hooks.Copy;
            const bool failCopy = c.fault == Fault::SafetyCopy;
            hooks.Copy = [copy, failCopy, &before](const std::string& from, const std::string& to) {
                // The copy to a ".fd_" target is the safety copy. The source bytes at that moment
                // become the reference state, captured after the earlier checks have attached the
                // database.
                if (to.ends_with(".fd_")) {
                    before = Bytes(from);
                    return !failCopy && copy(from, to);
                }
                return copy(from, to);
            };
            if (failCopy) {
                // After a failed safety copy the rebuild stops, so RunWorker is left as it is.
                return;
            }
            auto worker = hooks.RunWorker;
            const bool answer = c.fault == Fault::RebuiltDoesNotOpen;
            hooks.RunWorker = [worker, answer, &backup](const TBackupRestoreParams& p) {
                backup = p.BackupFile;
                // A restore that broke off part way, after a good backup.
                EXPECT_TRUE(worker(p));
                std::ofstream(p.RestoreTarget, std::ios::binary | std::ios::trunc) << "broken";
                return answer;
            };
        };
        sink_.QueueAnswer(platform::MsgResult::Yes);
        EXPECT_FALSE(box.Rebuild());
        EXPECT_EQ(box.Result.Rebuilt, 0);
        const auto texts = Texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(c.message)), texts.end());
        // A non-empty reference proves the safety-copy hook ran in every case.
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(Bytes(Db(1)), before);
        EXPECT_EQ(WorkFiles(SlotPath(1)), 0);
        // The backup path is recorded only when the worker ran. The backup file must then be gone
        // as well.
        if (!backup.empty()) {
            EXPECT_FALSE(fs::exists(backup));
        }
        // The database still opens and holds its single ACCDEF1 row.
        EXPECT_EQ(QueryInt(fs::path(Db(1)), "SELECT COUNT(*) FROM ACCDEF1"), 1);
    }
}

}  // namespace
}  // namespace ruvato::datasel::test
