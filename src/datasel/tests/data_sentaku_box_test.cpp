// The data selection dialog on fixture databases (offscreen), and the registry
// of processing dialogs through which callers start it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "catalogue/acc_classes.h"
#include "catalogue_test_support.h"
#include "data/data_run.h"
#include "data/operator_settings.h"
#include "datasel/data_list_kensaku_box.h"
#include "datasel/data_place_box.h"
#include "datasel/data_sentaku_box.h"
#include "datasel/data_syosai_info_box.h"
#include "datasel/process_registry.h"
#include "platform/app_settings.h"
#include "widgets/qt_convert.h"
#include "widgets/tests/widget_test_support.h"

namespace ruvato::datasel::test {
namespace {

using widgets::testing::Child;

using platform::MsgResult;

// Creates the same single application as the place tests, with its own program name. It is never
// deleted, so every widget of every test has it.
QApplication& App() {
    static int argc = 1;
    static char name[] = "selection_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// --- the process registry

class FakeForm final : public QObject, public IProcessForm {
  public:
    // Shared by all instances: the lines of the last SetParameters call, which the tests read
    // after a start. It outlives each test, so tests reset it.
    static inline std::vector<std::string> lastLines;
    // Number of Execute calls across all instances.
    static inline int executed = 0;
    // Counts the call and schedules the form's own deletion for the next event processing. It
    // returns 7 when modal and 1 otherwise, so a test can see which mode reached the form.
    int Execute(bool modal) override {
        ++executed;
        deleteLater();
        return modal ? 7 : 1;
    }
    void SetParameters(const std::vector<std::string>& lines) override { lastLines = lines; }
};

class ProcessRegistryTest : public ::testing::Test {
  protected:
    // Routes messages to the recording sink through the platform run and resets the fake form's
    // shared counters.
    void SetUp() override {
        App();
        run_.Sink = &sink_;
        FakeForm::lastLines.clear();
        FakeForm::executed = 0;
    }
    void TearDown() override {
        // Registered names are global; removing them keeps later tests from seeing this test's
        // classes.
        UnregisterProcessClass("Fake");
        UnregisterProcessClass("NoInterface");
        // The sink pointer is cleared before sink_ is destroyed with the fixture.
        run_.Sink = nullptr;
        // Runs the deletions that FakeForm::Execute deferred.
        QApplication::processEvents();
    }
    platform::TPlatformRun run_;
    platform::RecordingMessageSink sink_;
};

TEST_F(ProcessRegistryTest, StartsTheRegisteredClassWithTheLinesAndTheFormStyle) {
    // The factory receives the parent widget and returns a QObject, which must also implement
    // IProcessForm.
    RegisterProcessClass("Fake", [](QWidget*) { return std::make_unique<FakeForm>(); });
    // The text is split at "\r" and a FormStyle line is appended: 2 for a modal start and 0
    // otherwise. The start returns what Execute returns.
    EXPECT_EQ(StartRegisteredProcess("Fake", true, "SyoriType=3\rJyokenSet=1"), 7);
    EXPECT_EQ(FakeForm::lastLines,
              (std::vector<std::string>{"SyoriType=3", "JyokenSet=1", "FormStyle=2"}));
    EXPECT_EQ(StartRegisteredProcess("Fake", false, "SyoriType=3"), 1);
    EXPECT_EQ(FakeForm::lastLines, (std::vector<std::string>{"SyoriType=3", "FormStyle=0"}));
    // A successful start shows no message and leaves no override cursor behind.
    EXPECT_EQ(sink_.Count(), 0u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProcessRegistryTest, RefusesUnknownNamesClassesWithoutTheInterfaceAndBusyStarts) {
    RegisterProcessClass("NoInterface", [](QWidget*) { return std::make_unique<QObject>(); });
    // A factory that throws counts as a failed start, not as an exception for the caller.
    RegisterProcessClass("Broken", [](QWidget*) -> std::unique_ptr<QObject> {
        throw std::logic_error("no data module");
    });
    RegisterProcessClass("Fake", [](QWidget*) { return std::make_unique<FakeForm>(); });
    // An empty name is refused with -1 and no message.
    EXPECT_EQ(StartRegisteredProcess("", true, ""), -1);
    EXPECT_EQ(sink_.Count(), 0u);
    EXPECT_EQ(StartRegisteredProcess("Unknown", true, ""), -1);
    EXPECT_EQ(StartRegisteredProcess("NoInterface", true, ""), -1);
    // Unknown names, objects without the interface and throwing factories each give -1 and the
    // same error message, three messages in all.
    EXPECT_EQ(StartRegisteredProcess("Broken", true, ""), -1);
    // Removed here because TearDown removes only "Fake" and "NoInterface".
    UnregisterProcessClass("Broken");
    ASSERT_EQ(sink_.Count(), 3u);
    for (const auto& e : sink_.Entries()) {
        EXPECT_EQ(e.text, kNoInterfaceMessage);
        EXPECT_EQ(e.kind, platform::MsgKind::Error);
    }
    // An override cursor that is already set counts as a start in progress: the start is refused
    // and the form never runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EXPECT_EQ(StartRegisteredProcess("Fake", true, ""), -1);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(FakeForm::executed, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ParameterLines, ValuesCannotAddLinesOfTheirOwn) {
    const std::string text =
        JoinParameterLines({"SyoriType=3", "DataVerMajor=16\rSyoriType=0", "JyokenSet=1\n"});
    EXPECT_EQ(text, "SyoriType=3\rDataVerMajor=16SyoriType=0\rJyokenSet=1");
    EXPECT_EQ(SplitParameterLines(text).size(), 3u);
    // Splitting treats "\r\n", "\n" and "\r" as breaks and drops empty lines.
    EXPECT_EQ(SplitParameterLines("a=1\r\nb=2\n\r"), (std::vector<std::string>{"a=1", "b=2"}));
}

// --- the dialog

class SentakuTest : public CatalogueTest {
  protected:
    void SetUp() override {
        App();
        CatalogueTest::SetUp();
        // The dialog lists slots relative to this folder, and the folder column shows them with
        // "~/".
        platform::AppSettings().DataFolder = DataRoot().string();
    }
    void TearDown() override {
        // Pending deferred deletions run before the catalogue fixture is torn down.
        QApplication::processEvents();
        CatalogueTest::TearDown();
    }

    // The wizard's lines for a corporate export of major version 16.
    static std::vector<std::string> WizardLines(const char* major = "16") {
        return {"SyoriType=3",
                "JyokenSet=1",
                "DataType=-13",
                "CodeType=0",
                std::string("DataVerMajor=") + major,
                "FormStyle=2"};
    }
    // Creates the dialog, hands it the lines and prepares it, then replaces ShowBox2 so that boxes
    // shown later are recorded in boxes_ and answered with Ok. Boxes shown during Prepare itself
    // are not recorded. The lambda captures this, so the box must not outlive the fixture.
    std::unique_ptr<TDataSentakuBox> Open(const std::vector<std::string>& lines) {
        auto box = std::make_unique<TDataSentakuBox>();
        box->SetParameters(lines);
        EXPECT_TRUE(box->Prepare());
        box->ShowBox2 = [this](const widgets::TMessage2InfoRec& info) {
            std::string text;
            for (const auto& l : info.lines) {
                text += l.text + "\n";
            }
            // Recorded as the caption, a bar, then each line followed by "\n".
            boxes_.push_back(info.caption + "|" + text);
            return MsgResult::Ok;
        };
        return box;
    }
    // The cells of one column in display order, after any sort or filter.
    static std::vector<std::string> Column(const TDataSentakuBox& box, int column) {
        std::vector<std::string> out;
        for (int r = 0; r < box.Model()->rowCount(); ++r) {
            out.push_back(box.Model()->Cell(r, column));
        }
        return out;
    }
    // Returns the first displayed row holding the code, or -1 when none does.
    static int RowOfCode(const TDataSentakuBox& box, const std::string& code) {
        for (int r = 0; r < box.Model()->rowCount(); ++r) {
            if (box.Model()->Cell(r, kColCode) == code) {
                return r;
            }
        }
        return -1;
    }
    // A dataset named "会社" plus the code, with the given version numbers and data type; the type
    // is corporation unless given.
    fixture::DatasetDesc Versioned(int slot, const std::string& code, std::vector<int> version,
                                   int dataType = fixture::kCorporation) {
        fixture::DatasetDesc desc = Desc(slot, "会社" + code, code);
        desc.version = std::move(version);
        desc.dataType = dataType;
        return desc;
    }
    // Status field of the slot's information file as it reads now.
    int IniStatus(int slot) {
        TDataInformation info;
        TDataInformationRec rec;
        info.ReadIniFile(SlotPath(slot), rec);
        return rec.Status;
    }

    std::vector<std::string> boxes_;
};

TEST_F(SentakuTest, TheWizardLinesListOnlyCorporateDatasetsOfTheRequiredMajor) {
    // Four datasets: individual (001), medical (002), major 11 (003) and corporation (004).
    AddDataset(Versioned(1, "001", {12, 0, 0}, fixture::kIndividual));
    AddDataset(Versioned(2, "002", {12, 3, 0}, fixture::kMedical));
    AddDataset(Versioned(3, "003", {11, 5, 0}));
    AddDataset(Versioned(4, "004", {12, 0, 1}));
    auto box = Open(WizardLines("12"));
    EXPECT_EQ(box->SyoriType(), 3);
    EXPECT_EQ(box->Conditions().DataType, -13);
    EXPECT_EQ(box->Conditions().VerRule, 1);
    // Only the individual dataset and the one of another major are left out. The medical dataset
    // of major 12 stays with the corporate one, so DataType -13 lets both through.
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"002", "004"}));
    // The folder column shows the slot, in four digits, relative to the data folder.
    EXPECT_EQ(Column(*box, kColFolder), (std::vector<std::string>{"~/0002", "~/0004"}));
    EXPECT_EQ(box->Model()->Cell(0, kColNendo), "35 期");
    // The version column joins the three numbers with dots.
    EXPECT_EQ(box->Model()->Cell(0, kColVersionNumbers), "12.3.0");
    EXPECT_EQ(box->windowTitle(), widgets::ToQString("データ選択"));
}

// The note under the list says how many datasets the wizard's lines leave out
// and why; Tab leaves the list for the buttons and the check box.
TEST_F(SentakuTest, TheNoteUnderTheListSaysWhatIsLeftOutAndTabLeavesTheList) {
    // Wizard lines of major 16 leave out four datasets. The individual one goes for its data type,
    // 15.5 and 11.0 need an update as older majors, and 17.0 is another version. The free slot is
    // not counted, giving 1 + 2 + 1 = 4.
    AddDataset(Versioned(1, "001", {16, 0, 0}, fixture::kIndividual));
    AddDataset(Versioned(2, "002", {16, 1, 0}));
    AddDataset(Versioned(3, "003", {15, 5, 0}));
    AddDataset(Versioned(4, "004", {11, 0, 0}));
    AddDataset(Versioned(5, "005", {17, 0, 0}));
    AddFreeSlot(6);
    auto box = Open(WizardLines("16"));
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"002"}));
    auto* note = Child<QLabel>(*box, "lblHidden");
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(widgets::FromQString(note->text()),
              "このほかに表示されていないデータが 4 件あります（データ区分が異なるもの 1 件、"
              "データの更新が必要なもの 2 件、データバージョンが異なるもの 1 件）。"
              "データの更新が必要なものは、会計ソフトで開いて更新してから選択して下さい。");
    // Datasets left out by a search are counted only in their own part of the note.
    THiddenDatasets searched;
    searched.Search = 3;
    EXPECT_EQ(TDataSentakuBox::HiddenText(searched),
              "このほかに表示されていないデータが 3 件あります（検索条件に合わないもの 3 件）。");
    // With nothing left out, the note text is empty.
    EXPECT_EQ(TDataSentakuBox::HiddenText({}), "");

    box->show();
    box->activateWindow();
    // Focus changes need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    auto* grid = box->findChild<QTableView*>();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    // Tab does not move between cells; it leaves the grid.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus());
}

TEST_F(SentakuTest, ParametersTheLastVersionKeyCountsAndTypeSixIsRefused) {
    TDataSentakuBox box;
    // With two version keys, the later one, DataVer, decides, and its rule is 0.
    box.SetParameters({"SyoriType=3", "DataVerMore=15.1", "DataVer=16.0", "JyokenSet=1"});
    EXPECT_TRUE(box.Prepare());
    EXPECT_EQ(box.Conditions().DataVer, "16.0");
    EXPECT_EQ(box.Conditions().VerRule, 0);
    try {
        // Type 6 is out of range and throws with a message text; the test passes only through the
        // catch.
        box.SetParameters({"SyoriType=6"});
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
    }
    // A type that is not a number gives 0 without an exception.
    box.SetParameters({"SyoriType=x"});
    EXPECT_EQ(box.SyoriType(), 0);
}

// No cap on the number of rows; free slots show "～" and no year.
TEST_F(SentakuTest, EveryRowIsListedWithoutACap) {
    // Forty-five free slots, then a dataset in slot 46, so all 46 rows are listed.
    for (int slot = 1; slot <= 45; ++slot) {
        AddFreeSlot(slot);
    }
    AddDataset(Desc(46, "株式会社最後", "046"));
    auto box = Open({"SyoriType=3"});
    ASSERT_EQ(box->Model()->rowCount(), 46);
    // A free slot shows only the "～" separator as its term and has no year.
    EXPECT_EQ(box->Model()->Cell(0, kColKikan), "～");
    EXPECT_EQ(box->Model()->Cell(0, kColNendo), "");
    EXPECT_EQ(box->Model()->Cell(45, kColCode), "046");
}

TEST_F(SentakuTest, DispersedRowsFollowTheirParentWithoutANumber) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddDataset(Desc(2, "株式会社二葉", "002"));
    // Marks dataset 1 as a parent and adds one child row under it, whose folder lies inside slot
    // 1.
    Exec(SystemDb(),
         {"UPDATE DATALIST SET GASSAN=1 WHERE REC=1",
          "INSERT INTO CHILD_DATALIST (REC,ROWNO,GROUPID,DATACODE,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,"
          "GASSAN) VALUES (1,1,10000,'001','大阪','大阪','" +
              SlotPath(1) + "/01',0,10)"});
    auto box = Open({"SyoriType=3"});
    // The child follows its parent with no number of its own, and the next parent is numbered 2.
    EXPECT_EQ(Column(*box, kColNo), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_EQ(Column(*box, kColName)[1], "大阪");
    // Parent and child both carry parent index 0; only the child has a child index.
    EXPECT_EQ(Column(*box, kColParentIndex), (std::vector<std::string>{"0", "0", "1"}));
    EXPECT_EQ(Column(*box, kColChildIndex), (std::vector<std::string>{"", "0", ""}));
}

// A thousand catalogue rows: all listed, sorted and searched. The time of the
// load is recorded for the benchmark figures, never asserted.
TEST_F(SentakuTest, AThousandDatasetsAreListedSortedAndSearched) {
    Exec(SystemDb(),
         {"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
          "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,"
          "NENDO,KISHU,KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,DATACODE) VALUES (:I,10000,"
          "'会社' || :I,'会社' || :I,'" +
          DataRoot().string() +
          "/' || LPAD(:I,4,'0'),0,1,1,30,'2024-04-01','2025-03-31',16,0,0,'24版',"
          "LPAD(1001 - :I,4,'0')); I = I + 1; END END"});
    // Only Open (parameters, prepare and the load) lies between the two readings.
    const auto start = std::chrono::steady_clock::now();
    auto box = Open(WizardLines());
    const auto loaded = std::chrono::steady_clock::now();
    ASSERT_EQ(box->Model()->rowCount(), 1000);
    // Stored as a property in the test report, with no bound.
    RecordProperty(
        "load_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(loaded - start).count()));
    // The numbering runs 1 to 1000 in catalogue order.
    EXPECT_EQ(box->Model()->Cell(999, kColNo), "1000");
    box->SortByColumn(kColCode);
    ASSERT_EQ(box->Model()->rowCount(), 1000);
    // Sorting by code turns the count-down around, so "0001" comes first.
    EXPECT_EQ(box->Model()->Cell(0, kColCode), "0001");
    EXPECT_EQ(box->Model()->Cell(999, kColCode), "1000");
    box->FocusRow(0);
    // Keys typed into the grid start the incremental search; finishing it focuses the row with the
    // code.
    QTest::keyClicks(box->Grid(), "0777");
    box->FinishIncrementalSearch();
    EXPECT_EQ(box->Model()->Cell(box->FocusedRow(), kColCode), "0777");
}

TEST_F(SentakuTest, HeaderClicksSortAndReverseWithTheMark) {
    AddDataset(Desc(1, "株式会社B", "020"));
    AddDataset(Desc(2, "株式会社A", "010"));
    AddDataset(Desc(3, "株式会社C", "030"));
    auto box = Open({"SyoriType=3"});
    // The first order is the catalogue's, shown by an ascending mark on No.
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"020", "010", "030"}));
    EXPECT_EQ(box->Model()->headerData(kColNo, Qt::Horizontal).toString(),
              widgets::ToQString("No▲"));

    // Emitting the header's signal directly runs the same handler as a real click.
    box->Grid()->horizontalHeader()->sectionClicked(kColCode);
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"010", "020", "030"}));
    // The mark moves to the sorted column and leaves No.
    EXPECT_EQ(box->Model()->headerData(kColCode, Qt::Horizontal).toString(),
              widgets::ToQString("コード▲"));
    EXPECT_EQ(box->Model()->headerData(kColNo, Qt::Horizontal).toString(),
              widgets::ToQString("No"));

    // Sorting the same column again reverses the order and flips the mark.
    box->SortByColumn(kColCode);
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"030", "020", "010"}));
    EXPECT_EQ(box->Model()->headerData(kColCode, Qt::Horizontal).toString(),
              widgets::ToQString("コード▼"));

    // An index that is not a sort column leaves the order and the marks as they are.
    box->SortByColumn(kColKikan + 100);  // not a sort column: nothing changes
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"030", "020", "010"}));
}

TEST_F(SentakuTest, RowsThatNeedAnUpdateUnderAnUpdateLockAreGrey) {
    fixture::DatasetDesc old = Versioned(1, "001", {15, 1, 0});
    // The lock is set in the fixture description and again in the catalogue row below.
    old.updateLock = 1;
    AddDataset(old);
    fixture::DatasetDesc current = Versioned(2, "002", {16, 0, 0});
    current.updateLock = 1;
    AddDataset(current);
    AddDataset(Versioned(3, "003", {15, 1, 0}));
    Exec(SystemDb(), {"UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC IN (1,2)"});
    auto box = Open({"SyoriType=0"});
    // Only the older dataset under the lock needs an update. The current one under the lock and
    // the older one without it do not.
    EXPECT_EQ(Column(*box, kColUpdateNeeded), (std::vector<std::string>{"1", "0", "0"}));
    const QColor grey =
        box->Model()->data(box->Model()->index(0, kColName), Qt::ForegroundRole).value<QColor>();
    // Such a row is drawn grey; other rows have no foreground colour of their own.
    EXPECT_EQ(grey, QColor(128, 128, 128));
    EXPECT_FALSE(
        box->Model()->data(box->Model()->index(2, kColName), Qt::ForegroundRole).isValid());

    // Type 0 refuses the grey row with the four lines; type 3 accepts it.
    box->FocusRow(0);
    // Type 0 refuses the row with a box of four lines and sets no folder.
    box->AcceptFocused();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0],
              "|このデータは「データの更新」処理を行うことが禁止されています。\n"
              "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」"
              "画面を開き\n[データの更新: 禁止する]項目のチェックを外してください。\n"
              "または、過去バージョンのプログラムを起動し選択してください。\n");
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");

    auto wizard = Open({"SyoriType=3"});
    wizard->FocusRow(0);
    wizard->AcceptFocused();
    // Type 3 accepts the same row, ends with 1 and selects its folder.
    EXPECT_EQ(wizard->result(), 1);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1));
}

TEST_F(SentakuTest, AcceptingAFreeDatasetWritesTheFolderAndLeavesItsStatus) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddDataset(Desc(2, "株式会社二葉", "002"));
    auto box = Open(WizardLines());
    // RowOfCode finds the row by its code, whatever the order.
    box->FocusRow(RowOfCode(*box, "002"));
    EXPECT_TRUE(box->FunctionKey(12)->isEnabled());
    // Return in the grid accepts, as F12 does.
    QTest::keyClick(box->Grid(), Qt::Key_Return);
    EXPECT_EQ(box->result(), 1);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(2));
    // The selection goes to the settings and to the selected dataset's share path. The information
    // file's free status stays as it was.
    EXPECT_EQ(SelectedDataset().SelectedSharePath, SlotPath(2));
    EXPECT_EQ(IniStatus(2), kStatusFree);
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SentakuTest, AFreeSlotIsRefusedWithTheNoDataWarning) {
    // Slot 1 is free, with no dataset, and slot 2 holds the previous selection.
    AddFreeSlot(1);
    AddDataset(Desc(2, "株式会社二葉", "002"));
    platform::AppSettings().DatasetFolder = SlotPath(2);
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    box->AcceptFocused();
    // Refused with the no-data warning: the dialog stays open, the previous folder is kept, and no
    // database is made in the free slot.
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kNoDataMessage)});
    EXPECT_EQ(box->result(), 0);  // still open
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(2));
    EXPECT_FALSE(fs::exists(fs::path(SlotPath(1)) / "mracc.fdb"));
}

// A folder whose database went away after the status look-up: type 3 refuses
// the row instead of offering a new dataset.
TEST_F(SentakuTest, AMissingDatabaseIsRefusedForTheWizard) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    auto box = Open({"SyoriType=3"});
    // The database is removed after the list was read, so the row still looks like a dataset.
    fs::remove(fs::path(SlotPath(1)) / "mracc.fdb");
    box->FocusRow(0);
    box->AcceptFocused();
    ASSERT_FALSE(Texts().empty());
    // Type 3 refuses with the no-data warning first and selects nothing.
    EXPECT_EQ(Texts().front(), kNoDataMessage);
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
}

TEST_F(SentakuTest, ADatasetInUseShowsTheStateBoxInStandAloneMode) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    {
        TDataInformation info;
        TDataInformationRec rec;
        info.ReadIniFile(SlotPath(1), rec);
        // The information file marks the dataset as in use by an operator with a code and a name.
        rec.Status = kStatusInUse;
        rec.OpCode = 100000010;
        rec.OpName = "山田 太郎";
        info.WriteIniFile(SlotPath(1), "", rec);
    }
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    box->AcceptFocused();
    ASSERT_EQ(boxes_.size(), 1u);
    // In stand-alone mode the refusal shows the folder, the operator (10 for code 100000010) and
    // the name, then the in-use text, whose "\r" is kept inside its line.
    EXPECT_EQ(boxes_[0], "選択データの状態|【データフォルダ】\n　" + SlotPath(1) +
                             "\n\n【オペレータ】\n　10\n\n【オペレータ名】\n　山田 太郎\n"
                             "このデータは使用中のため処理が行えません。\r前回、異常終了した場合は"
                             "情報ボタンを押してデータの状態を回復して下さい。\n");
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    // The in-use status stays in the file.
    EXPECT_EQ(IniStatus(1), kStatusInUse);
}

// The list's colours: the operator's display settings, or the three colours
// that the OEM edition publishes in their place.
TEST_F(SentakuTest, TheListTakesTheOemEditionsColours) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddDataset(Desc(2, "株式会社二葉", "002"));
    auto& sysdef = data::OperatorSettings().SysDef;
    // Colours are numbers with red in the low byte. For example, 0xFFF0E1 gives red 0xE1 = 225,
    // green 0xF0 = 240 and blue 0xFF = 255.
    sysdef.NetColor1 = 0xFFFFFF;
    sysdef.NetColor2 = 0xFFF0E1;
    sysdef.ActiveColor = 0xFF6B24;
    // Reads the background of rows 0 and 1 and the foreground of row 0, which is focused.
    auto colours = [](TDataSentakuBox& box) {
        const QAbstractItemModel& m = *box.Model();
        return std::vector<QColor>{
            m.data(m.index(0, kColName), Qt::BackgroundRole).value<QColor>(),
            m.data(m.index(1, kColName), Qt::BackgroundRole).value<QColor>(),
            m.data(m.index(0, kColName), Qt::ForegroundRole).value<QColor>()};
    };
    {
        auto box = Open({"SyoriType=3"});
        box->FocusRow(0);
        // Row 0 takes NetColor1, row 1 takes NetColor2, and the focused row's text takes
        // ActiveColor.
        EXPECT_EQ(colours(*box), (std::vector<QColor>{QColor(255, 255, 255), QColor(225, 240, 255),
                                                      QColor(36, 107, 255)}));
    }
    // The published colours replace the three operator colours in the same order and byte order.
    // For example, 15925230 is 0xF2FFEE, which gives 238, 255, 242.
    platform::Published().ListColours = {15925230u, 14090184u, 32768u};
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    EXPECT_EQ(colours(*box), (std::vector<QColor>{QColor(238, 255, 242), QColor(200, 255, 214),
                                                  QColor(0, 128, 0)}));
}

TEST_F(SentakuTest, ADamagedRowIsRedAndCannotBeAccepted) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddDataset(Desc(2, "株式会社二葉", "002"));
    // DATA_STATUS 1 in the catalogue marks dataset 1 as damaged.
    Exec(SystemDb(), {"UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=1"});
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    // A damaged focused row disables F12 and blanks its action.
    EXPECT_FALSE(box->FunctionKey(12)->isEnabled());
    EXPECT_EQ(box->FunctionKey(12)->text(), "F12:");
    EXPECT_EQ(
        box->Model()->data(box->Model()->index(0, kColName), Qt::BackgroundRole).value<QColor>(),
        QColor(255, 0, 0));
    // Accepting it anyway does nothing.
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    box->FocusRow(1);
    // Focusing another row enables F12 again.
    EXPECT_TRUE(box->FunctionKey(12)->isEnabled());
}

// Status 10 in mracc.ini: the row is refused and marked damaged.
TEST_F(SentakuTest, AStatusTenDatasetIsMarkedDamagedOnAccept) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    TDataInformation info;
    // The status is written into the dataset's information file only; the catalogue row is
    // untouched.
    info.SetDataStatus(SlotPath(1), kStatusBroken);
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    // The accept reads the status and refuses. It then marks the row damaged in the model and
    // turns F12 off.
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(box->Model()->Cell(0, kColDataStatus), "1");
    EXPECT_FALSE(box->FunctionKey(12)->isEnabled());
}

TEST_F(SentakuTest, TypeThreeDisablesTheMaintenanceKeysAndTheSearch) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    auto box = Open(WizardLines());
    box->FocusRow(0);
    // In type 3, keys F1 to F8 are all off with blank actions, while ESC and F12 keep their
    // captions.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_FALSE(box->FunctionKey(n)->isEnabled()) << n;
        EXPECT_EQ(box->FunctionKey(n)->text(), widgets::ToQString("F" + std::to_string(n) + ":"));
    }
    EXPECT_EQ(box->FunctionKey(0)->text(), widgets::ToQString("ESC:ｷｬﾝｾﾙ"));
    EXPECT_EQ(box->FunctionKey(12)->text(), widgets::ToQString("F12:選択"));
    EXPECT_FALSE(box->SearchButton()->isEnabled());
    EXPECT_FALSE(box->SearchClearButton()->isEnabled());

    // Type 0 keeps the maintenance keys and the search.
    auto menu = Open({"SyoriType=0"});
    menu->FocusRow(0);
    EXPECT_EQ(menu->FunctionKey(8)->text(), widgets::ToQString("F8:印刷"));
    EXPECT_TRUE(menu->SearchButton()->isEnabled());
}

TEST_F(SentakuTest, CancelAfterThePreviousDatasetWasDeleted) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    // The previous selection carries a trailing slash.
    platform::AppSettings().DatasetFolder = SlotPath(1) + "/";
    auto box = Open(WizardLines());
    // The previous dataset is removed after opening, so cancel finds it unusable.
    fs::remove(fs::path(SlotPath(1)) / "mracc.fdb");
    box->CancelBox();
    // Cancel still closes with 2 and warns. It leaves the previous folder exactly as it was, slash
    // included.
    EXPECT_EQ(box->result(), 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kNoDataMessage)});
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1) + "/");
}

TEST_F(SentakuTest, CancelConfirmsAUsablePreviousSelection) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    platform::AppSettings().DatasetFolder = SlotPath(1) + "/";
    SelectedDataset().SelectedSharePath = "old";
    auto box = Open(WizardLines());
    // Escape is the cancel key.
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_EQ(box->result(), 2);
    EXPECT_TRUE(Texts().empty());
    // A usable previous selection is confirmed: the folder is written back without its trailing
    // slash, and the selected share path is cleared.
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1));
    EXPECT_EQ(SelectedDataset().SelectedSharePath, "");
}

// Type 1 (program start): ESC stays open while the previous selection is not
// usable; closing the window asks to end the program and aborts when confirmed.
TEST_F(SentakuTest, TypeOneClosingAsksToEndTheProgram) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    // The closing question names the application by its display name, which is reset at the end.
    QApplication::setApplicationDisplayName(widgets::ToQString("マーロ財務"));
    auto box = Open({"SyoriType=1"});
    box->show();
    // Type 1 does not close on cancel while there is no usable previous selection; it warns
    // instead.
    box->CancelBox();  // no previous selection: stays open
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"データフォルダパスが不正です。\r処理を中止します。"});

    // Closing asks first: No keeps the window open, and Yes closes it with 3.
    sink_.QueueAnswer(MsgResult::No);
    box->close();
    EXPECT_TRUE(box->isVisible());
    sink_.QueueAnswer(MsgResult::Yes);
    box->close();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), 3);
    // The sink holds the invalid-path warning and the two questions, in that order.
    ASSERT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Texts()[1], "マーロ財務を終了します。よろしいですか？");
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    QApplication::setApplicationDisplayName(QString());
}

// "更新": after the question, every row is read again from its folder; a
// dataset whose database was deleted becomes a free slot. Cancel changes nothing.
TEST_F(SentakuTest, RefreshReadsEveryRowAgainAfterTheQuestion) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddDataset(Desc(2, "株式会社二葉", "002"));
    auto box = Open({"SyoriType=3"});
    // Slot 2 loses both its database and its information file after the list was read.
    fs::remove(fs::path(SlotPath(2)) / "mracc.fdb");
    fs::remove(fs::path(SlotPath(2)) / "mracc.ini");

    // When the question is cancelled, the rows are not read again and 002 is still listed.
    sink_.QueueAnswer(MsgResult::Cancel);
    box->RefreshButton()->click();
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"001", "002"}));

    // With no answer queued, the refresh goes on.
    box->RefreshButton()->click();
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], "データリストの更新を行います。\rよろしいですか？");
    // Slot 2 is read again as a free slot: its term is "～", it has no year, and NENDO 0 is written
    // back to the catalogue.
    EXPECT_EQ(Column(*box, kColKikan),
              (std::vector<std::string>{"2024/04/01 ～ 2025/03/31", "～"}));
    EXPECT_EQ(Column(*box, kColNendo), (std::vector<std::string>{"35 期", ""}));
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT NENDO FROM DATALIST WHERE REC=2"), 0);
}

// The rules of a path by processing type, on a free dataset (slot 1) and a
// slot without a database (slot 2): the selection types (0, 1, 3) open only a
// dataset, the slot types (2, 4) want a free one or none. Any other type in
// client/server mode and any other place kind refuse without a look at the
// folder (the server's file checks are the server tests').
TEST_F(SentakuTest, PathRulesByTypeAndPlaceKind) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddFreeSlot(2);
    using enum TPathCheck;
    struct Case {
        int type;
        std::uint8_t placeKind;
        int slot;
        TPathCheck expected;
        std::size_t messages;
    };
    const std::uint8_t local = platform::kPlaceLocal;
    const std::uint8_t server = platform::kPlaceServer;
    const std::uint8_t shared = platform::kPlaceSharedServer;
    for (const Case& c : {
             // Each case gives the processing type, the place kind at check time, the slot, the
             // expected outcome and the number of messages.
             Case{0, local, 1, Usable, 0},
             Case{0, local, 2, Refused, 1},
             Case{3, local, 1, Usable, 0},
             Case{3, local, 2, Refused, 1},
             Case{2, local, 1, Usable, 0},
             Case{4, local, 2, NoDatabase, 0},
             Case{5, local, 1, Usable, 0},
             Case{5, local, 2, NoDatabase, 0},
             Case{5, server, 1, Refused, 0},
             Case{3, shared, 1, Refused, 1},
         }) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", place kind " << int{c.placeKind}
                                        << ", slot " << c.slot);
        // The box opens in local mode and the kind changes only for the check, so only CheckPath
        // sees the case's kind.
        platform::AppSettings().PlaceKind = platform::kPlaceLocal;
        auto box = Open({"SyoriType=" + std::to_string(c.type)});
        platform::AppSettings().PlaceKind = c.placeKind;
        // Messages are counted as the growth during the check, since earlier cases have added to
        // the sink.
        const std::size_t before = Texts().size();
        EXPECT_EQ(box->CheckPath(SlotPath(c.slot)), c.expected);
        EXPECT_EQ(Texts().size() - before, c.messages) << ::testing::PrintToString(Texts());
    }
    // Restores local mode for the rest of the test.
    platform::AppSettings().PlaceKind = platform::kPlaceLocal;
}

// Type 2 (copy target): only a slot without a database is accepted, the result
// comes as PATH1/PATH2, and automatic sharing is off for the run only.
TEST_F(SentakuTest, TypeTwoChoosesAnEmptySlotWithoutAutomaticSharing) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddFreeSlot(2);
    // Setting bit 1 of Reserve4Bits turns automatic sharing on.
    data::OperatorSettings().Reserve4Bits[1] = 1;
    platform::AppSettings().DatasetFolder = SlotPath(1);
    auto box = Open({"SyoriType=2"});
    // Opening a type 2 box turns automatic sharing off for its run.
    EXPECT_FALSE(data::OperatorSettings().AutoShareData());
    box->FocusRow(0);
    // Slot 1 holds a database, so type 2 does not accept it and the dialog stays open.
    box->AcceptFocused();  // a slot with a database is no target
    EXPECT_EQ(box->result(), 0);
    box->FocusRow(1);
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 1);
    // The result text gives the slot as both PATH1 and PATH2, joined by "\r".
    EXPECT_EQ(box->ResultText(), "PATH1=" + SlotPath(2) + "\rPATH2=" + SlotPath(2));
    // Type 2 returns its choice in the result text and leaves the selected folder as it was.
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1));
    // After the accept, automatic sharing is on again.
    EXPECT_TRUE(data::OperatorSettings().AutoShareData());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
}

// "情報": the row is verified first, and the detail dialog's OK renames it in
// the grid and the catalogue.
TEST_F(SentakuTest, TheDetailDialogIsShownAfterTheVerificationAndRenamesTheRow) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    std::vector<std::string> verified;
    // The hook records each verified folder and answers 1, and the detail dialog follows. The next
    // test's 0 marks damage instead.
    data::CurrentDataRun().Hooks.VerifyDataset = [&verified](const std::string&,
                                                             const std::string& folder, int) {
        verified.push_back(folder);
        return 1;
    };
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    // Runs the detail dialog without showing it. The runner edits the name, presses OK and reports
    // whether the dialog was accepted.
    box->DetailRunner = [](TDataSyosaiInfoBox& detail) {
        Child<QLineEdit>(detail, "edtListName")->setText(widgets::ToQString("一葉本社"));
        detail.OkClicked();
        return detail.result() == QDialog::Accepted;
    };
    // The verification runs before the details. The accepted name reaches the grid and the
    // catalogue's ENTTEXT, and the focus stays.
    box->InfoButton()->click();
    EXPECT_EQ(verified, std::vector<std::string>{SlotPath(1)});
    EXPECT_EQ(box->Model()->Cell(0, kColName), "一葉本社");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "一葉本社");
    EXPECT_EQ(box->FocusedRow(), 0);
    // The hook is global to the current run, so it is cleared for later tests.
    data::CurrentDataRun().Hooks.VerifyDataset = {};
}

// A verification that finds damage before the details marks the row red.
TEST_F(SentakuTest, DamageFoundBeforeTheDetailsMarksTheRow) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    data::CurrentDataRun().Hooks.VerifyDataset = [](const std::string&, const std::string&, int) {
        // Answering 0 from the verification means damage.
        return 0;
    };
    auto box = Open({"SyoriType=3"});
    box->FocusRow(0);
    box->DetailRunner = [](TDataSyosaiInfoBox&) { return false; };
    box->InfoButton()->click();
    // The row is marked damaged in the model and F12 turns off.
    EXPECT_EQ(box->Model()->Cell(0, kColDataStatus), "1");
    EXPECT_FALSE(box->FunctionKey(12)->isEnabled());
    data::CurrentDataRun().Hooks.VerifyDataset = {};
}

TEST_F(SentakuTest, IncrementalSearchFindsTheNextCodeAndWraps) {
    AddDataset(Desc(1, "株式会社一", "010"));
    AddDataset(Desc(2, "株式会社二", "020"));
    AddDataset(Desc(3, "株式会社三", "011"));
    AddDataset(Desc(4, "株式会社四", "030"));
    auto box = Open({"SyoriType=3"});
    // The focused row "011" starts with "01" itself, yet the search looks only below it.
    box->FocusRow(2);  // "011"
    QTest::keyClicks(box->Grid(), "01");
    // Typed digits go to the search text and show the search box.
    EXPECT_EQ(box->SearchText(), "01");
    EXPECT_TRUE(box->SearchBox()->isVisibleTo(box.get()));
    box->FinishIncrementalSearch();
    // Below row 2 only "030" remains, which does not match, so the search wraps to row 0, "010".
    EXPECT_EQ(box->Model()->Cell(box->FocusedRow(), kColCode), "010");
    // Finishing clears the text and hides the box.
    EXPECT_EQ(box->SearchText(), "");
    EXPECT_FALSE(box->SearchBox()->isVisibleTo(box.get()));

    QTest::keyClicks(box->Grid(), "123456789");
    // The search text holds at most eight characters, so the ninth is dropped.
    EXPECT_EQ(box->SearchText(), "12345678");
}

TEST_F(SentakuTest, StartedByNameTheDialogReturnsTheChoice) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    // Registers the dialog under its process name.
    TDataSentakuBox::Register();
    // The single shot runs once the modal dialog's event loop is running, so it can find the
    // dialog and accept it. An ASSERT inside ends only the lambda.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->FocusRow(0);
        box->AcceptFocused();
    });
    // The lines are joined as a caller would send them, and the start is modal, so the call
    // returns the dialog's result.
    const int result = StartRegisteredProcess(std::string(TDataSentakuBox::kProcessName), true,
                                              JoinParameterLines(WizardLines()));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1));
    UnregisterProcessClass(std::string(TDataSentakuBox::kProcessName));
}

// Client/server mode with the standard place (dataset 001 in DATALIST) and the
// named place 5 "第二" whose slot 1 holds dataset 501 (DATALIST_EX).
class SentakuPlaceTest : public SentakuTest {
  protected:
    void SetUp() override {
        SentakuTest::SetUp();
        // Client/server mode makes the dialog list datasets by place.
        platform::AppSettings().PlaceKind = platform::kPlaceServer;
        AddDataset(Desc(1, "株式会社一葉", "001"));
        const std::string place5 = (DataRoot() / "DATA05").string();
        // Places 0 and 5 are named and place 7 is not. Place 5 holds one dataset, 501, in
        // DATALIST_EX.
        Exec(SystemDb(),
             {"INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (0,1,'標準','" +
                  DataRoot().string() + "')",
              "INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (5,2,'第二','" + place5 +
                  "')",
              "INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (7,3,'','" +
                  (DataRoot() / "DATA07").string() + "')",
              "INSERT INTO DATALIST_EX (DATAPLACEREC,REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NENDO,"
              "DATACODE) VALUES (5,1,10000,'株式会社五葉','株式会社五葉','" +
                  place5 + "/0001',3,'501')"});
    }
    // Codes of the listed rows, leaving out rows without a code.
    static std::vector<std::string> Codes(const TDataSentakuBox& box) {
        std::vector<std::string> codes;
        for (const std::string& code : Column(box, kColCode)) {
            if (!code.empty()) {
                codes.push_back(code);
            }
        }
        return codes;
    }
    static void Remember(int place) {
        // The dialog reads and writes the chosen place under this registry name.
        data::OperatorSettings().Reg[std::string(kPlaceRegName)] = data::TRegValue::Integer(place);
    }
    static int Remembered() {
        // at throws when no place was stored.
        return data::OperatorSettings().Reg.at(std::string(kPlaceRegName)).AsInteger();
    }
};

TEST_F(SentakuPlaceTest, TheDropDownSwitchesTheListAndTheChoiceIsRemembered) {
    Remember(5);
    auto box = Open({"SyoriType=3"});
    QComboBox* places = box->PlaceBox();
    // Record 7 has no name and is left out.
    ASSERT_EQ(places->count(), 2);  // only the named places
    EXPECT_EQ(widgets::FromQString(places->currentText()), "第二");
    // The stored place 5 is chosen at opening, and its list comes from DATALIST_EX.
    EXPECT_EQ(box->DataPlace(), 5);
    EXPECT_EQ(box->DataPlacePath(), (DataRoot() / "DATA05").string());
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"501"}));

    // Switching to the standard place lists DATALIST and focuses row 0.
    box->ChoosePlaceItem(places->findData(0));
    EXPECT_EQ(box->DataPlace(), 0);
    EXPECT_EQ(box->List().TableName(), "DATALIST");
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"001"}));
    EXPECT_EQ(box->FocusedRow(), 0);

    box->ChoosePlaceItem(places->findData(5));
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"501"}));
    // Cancel stores the place last chosen.
    box->CancelBox();
    EXPECT_EQ(Remembered(), 5);

    // A remembered place that is no longer named falls back to the standard one.
    Remember(7);
    auto again = Open({"SyoriType=3"});
    EXPECT_EQ(again->DataPlace(), 0);
    EXPECT_EQ(widgets::FromQString(again->PlaceBox()->currentText()), "標準");
    EXPECT_EQ(Codes(*again), (std::vector<std::string>{"001"}));
}

TEST_F(SentakuPlaceTest, DeletingTheChosenPlaceInTheSettingsFallsBackToTheStandardPlace) {
    Remember(5);
    auto box = Open({"SyoriType=3"});
    ASSERT_EQ(box->DataPlace(), 5);
    int focusedRec = -1;
    // Replaces running the place dialog. The runner sees the dialog focused on the current place,
    // then removes that place's name and slots directly in the database.
    box->PlaceBoxRunner = [&](TDataPlaceBox& placeBox) {
        focusedRec = placeBox.Logic().RecAt(placeBox.FocusedRow());
        Exec(SystemDb(), {"UPDATE DATAPLACEMAN SET NAME='' WHERE REC=5",
                          "DELETE FROM DATALIST_EX WHERE DATAPLACEREC=5"});
    };
    // After the settings the box reloads its places. Only the standard place is left, so the
    // choice and the list fall back to it.
    box->OpenPlaceSettings();
    EXPECT_EQ(focusedRec, 5);
    EXPECT_EQ(box->PlaceBox()->count(), 1);
    EXPECT_EQ(box->DataPlace(), 0);
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"001"}));
}

TEST_F(SentakuTest, StandAloneModeHasNoPlaceBoxAndListsTheStandardPlace) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    auto box = Open({"SyoriType=3"});
    // In stand-alone mode the drop-down is empty and hidden, and the list comes from DATALIST.
    EXPECT_EQ(box->PlaceBox()->count(), 0);
    EXPECT_TRUE(box->PlaceBox()->isHidden());
    EXPECT_EQ(box->DataPlace(), 0);
    EXPECT_EQ(box->List().TableName(), "DATALIST");
    box->CancelBox();
    // Nothing is stored for the place in stand-alone mode.
    EXPECT_EQ(data::OperatorSettings().Reg.count(std::string(kPlaceRegName)), 0u);
}

// --- the search conditions

// The dialog's version item of an edition label.
int VersionItem(const TDataListKensakuBox& box, const std::string& label) {
    // Returns the index of the dialog's version item with this label, or -1 when none has it.
    const auto& items = box.VersionItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].Label == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class SentakuSearchTest : public SentakuTest {
  protected:
    void SetUp() override {
        SentakuTest::SetUp();
        // Two datasets of major 16 (001 and 003) and one of 15.1 (002) with a different company
        // name.
        AddDataset(Versioned(1, "001", {16, 0, 0}));
        fixture::DatasetDesc second = Versioned(2, "002", {15, 1, 0});
        second.company = "有限会社二葉";
        AddDataset(second);
        AddDataset(Versioned(3, "003", {16, 3, 1}));
    }
    // A search runner that enters `name`, the edition "24版" (16.x) and the
    // every-time flag, and remembers what the dialog showed first.
    std::function<bool(TDataListKensakuBox&)> Enter(const std::string& name, bool everyTime) {
        // The runner stores what the dialog showed before any change, sets the whole view at once
        // and returns what OK returned.
        return [this, name, everyTime](TDataListKensakuBox& k) {
            shownFirst_ = k.View();
            caption_ = widgets::FromQString(k.windowTitle());
            TKensakuView view;
            view.Name = name;
            view.VersionIndex = VersionItem(k, "24版");
            view.EveryTime = everyTime;
            k.SetView(view);
            return k.OkClicked();
        };
    }
    // One column of the stored conditions for OPCODE 100000030 and list type 0.
    std::string Stored(const char* column) {
        return Query(SystemDb(), std::string("SELECT ") + column +
                                     " FROM KENSAKUJYOKEN WHERE OPCODE=100000030 AND LISTTYPE=0");
    }
    TKensakuView shownFirst_;
    std::string caption_;
};

TEST_F(SentakuSearchTest, SearchFiltersTheListAndStoresTheConditions) {
    auto box = Open({"SyoriType=0"});
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"001", "002", "003"}));
    box->SearchRunner = Enter("会社0", true);
    box->SearchButton()->click();
    EXPECT_EQ(caption_, "検索条件の設定");
    // A first search shows empty conditions.
    EXPECT_EQ(shownFirst_, TKensakuView{});
    // Name and version together leave 001 and 003, since 002 is 15.1.
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"001", "003"}));
    EXPECT_EQ(box->FocusedRow(), 0);
    EXPECT_EQ(Stored("DATANAME"), "会社0");
    // The edition label is stored together with its major version, 16.
    EXPECT_EQ(Stored("DATAVER"), "16");
    EXPECT_EQ(Stored("SEIHINNAME"), "24版");
    EXPECT_EQ(Stored("JYOKENUSE"), "1");
    box->SortByColumn(kColCode);
    box->SortByColumn(kColCode);  // descending
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"003", "001"}));
    // Cancel stores the sort column and the sort type, 1 for descending.
    box->CancelBox();
    EXPECT_EQ(Stored("SORTCOL"), std::to_string(kSortColCode));
    EXPECT_EQ(Stored("SORTTYPE"), "1");

    // Every time: the next opening applies them, and the dialog shows them.
    auto again = Open({"SyoriType=0"});
    // The stored conditions and sort are applied at the next opening.
    EXPECT_EQ(Column(*again, kColCode), (std::vector<std::string>{"003", "001"}));
    again->SearchRunner = [this](TDataListKensakuBox& k) {
        shownFirst_ = k.View();
        return false;
    };
    again->SearchButton()->click();
    EXPECT_EQ(shownFirst_.Name, "会社0");
    EXPECT_TRUE(shownFirst_.EveryTime);
    EXPECT_EQ(Column(*again, kColCode), (std::vector<std::string>{"003", "001"}));

    // "検索解除" shows every row for this run; the stored conditions stay.
    again->SearchClearButton()->click();
    // Clearing shows all three rows in the stored descending order, and the stored conditions
    // remain.
    EXPECT_EQ(Column(*again, kColCode), (std::vector<std::string>{"003", "002", "001"}));
    again->CancelBox();
    EXPECT_EQ(Stored("DATANAME"), "会社0");
    EXPECT_EQ(Stored("JYOKENUSE"), "1");

    // Conditions without the every-time flag hold for the run only.
    auto third = Open({"SyoriType=0"});
    EXPECT_EQ(Column(*third, kColCode), (std::vector<std::string>{"003", "001"}));
    // Without the every-time flag the conditions apply to this run only, and the stored JYOKENUSE
    // becomes 0.
    third->SearchRunner = Enter("二葉", false);
    third->SearchButton()->click();
    EXPECT_EQ(Column(*third, kColCode), std::vector<std::string>{});  // 二葉 is 15.1
    EXPECT_EQ(Stored("JYOKENUSE"), "0");
    third->CancelBox();
    auto fourth = Open({"SyoriType=0"});
    // The next opening shows all rows, still sorted as stored.
    EXPECT_EQ(Column(*fourth, kColCode), (std::vector<std::string>{"003", "002", "001"}));
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
}

TEST_F(SentakuSearchTest, APersonInChargeThatIsNotANumberKeepsTheSearchDialogOpen) {
    auto box = Open({"SyoriType=0"});
    bool stayed = false;
    box->SearchRunner = [&stayed](TDataListKensakuBox& k) {
        // Typed text cannot hold this; set directly.
        Child<QLineEdit>(k, "edtTanto")->setText("1x");
        Child<QLineEdit>(k, "edtName")->setText(widgets::ToQString("株式"));
        // OK refuses with the message, and the dialog stays unaccepted.
        stayed = !k.OkClicked() && k.result() == 0;
        return false;
    };
    box->SearchButton()->click();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kKensakuTantoMessage)});
    // The list is unfiltered and nothing is stored.
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_EQ(Stored("DATANAME"), "");
}

// The wizard's selection never searches, whatever row is focused.
TEST_F(SentakuSearchTest, TypeThreeKeepsTheSearchButtonsDisabled) {
    auto box = Open(WizardLines());
    int runs = 0;
    box->SearchRunner = [&runs](TDataListKensakuBox&) {
        ++runs;
        return true;
    };
    // Tries every position, from -1 (no row) to the last row.
    for (int row = -1; row < box->Model()->rowCount(); ++row) {
        box->FocusRow(row);
        EXPECT_FALSE(box->SearchButton()->isEnabled()) << row;
        EXPECT_FALSE(box->SearchClearButton()->isEnabled()) << row;
    }
    box->SortByColumn(kColCode);
    EXPECT_FALSE(box->SearchButton()->isEnabled());
    // Called directly, the search and its clearing still do nothing: the runner never runs and the
    // version filter stays.
    box->OpenSearch();
    box->ClearSearch();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(box->Conditions().DataType, -13);
    // Only the major-16 datasets are listed.
    EXPECT_EQ(Column(*box, kColCode), (std::vector<std::string>{"001", "003"}));
}

// --- function keys, hints

std::string Captions(const TDataSentakuBox& box) {
    std::string out;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 12}) {
        const QPushButton* key = box.FunctionKey(n);
        // A disabled key has "(-)" after its caption.
        out += widgets::FromQString(key->text()) + (key->isEnabled() ? "" : "(-)") + " ";
    }
    return out;
}

TEST_F(SentakuTest, FunctionKeysFollowTheFocusedRow) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddDataset(Desc(2, "株式会社二葉", "002"));
    // A shared-server dataset (its catalogue folder is not its working copy)
    // that has not been taken.
    Exec(SystemDb(),
         {"UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2",
          "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,KYOYULOCK,DATATYPE,"
          "NENDO,KISHU,KIMATU,DATACODE) VALUES (3,10000,'共有','共有','" +
              (root_ / "share" / "0003").string() + "',1,0,1,35,'2024-04-01','2025-03-31','003')"});
    auto box = Open({"SyoriType=0"});
    // All eight maintenance captions, with every key enabled.
    const std::string all =
        "F1:ヘルプ F2:ｺﾋﾟｰ F3:新規 F4:共有解除 F5:削除 F6:保存 F7:復元 F8:印刷 ";
    const struct {
        int row;
        int autoShare;
        std::string captions;
    } cases[] = {
        {0, 0, all + "F12:選択 "},
        {1, 0, "F1:ヘルプ F2:(-) F3:(-) F4:(-) F5:削除 F6:(-) F7:復元 F8:印刷 F12:(-) "},
        {2, 0, all + "F12:(-) "},
        {2, 1, all + "F12:選択 "},
    };
    for (const auto& c : cases) {
        // Automatic sharing is set before each focus, so the keys are recomputed with it.
        data::OperatorSettings().Reserve4Bits[1] = c.autoShare;
        box->FocusRow(c.row);
        EXPECT_EQ(Captions(*box), c.captions) << c.row << "/" << c.autoShare;
    }

    // No row: F2 to F7 and F12 are off.
    box->SearchRunner = [](TDataListKensakuBox& k) {
        // A code that matches nothing empties the list.
        Child<QLineEdit>(k, "edtCode")->setText("999");
        return k.OkClicked();
    };
    box->SearchButton()->click();
    ASSERT_EQ(box->Model()->rowCount(), 0);
    // With no row, only help and print stay on.
    EXPECT_EQ(Captions(*box),
              "F1:ヘルプ F2:(-) F3:(-) F4:(-) F5:(-) F6:(-) F7:(-) F8:印刷 F12:(-) ");

    // Client/server mode: F4 adds slots.
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    // A box made after the switch shows the client/server action of F4.
    TDataSentakuBox server;
    EXPECT_EQ(server.FunctionKey(4)->text(), widgets::ToQString("F4:領域追加"));
}

// F3 starts the basic-settings wizard for the focused slot; the other list
// maintenance keys have no function here; a disabled key does nothing.
TEST_F(SentakuTest, FunctionKeysDoOnlyWhatTheyAreFor) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddFreeSlot(2);
    // The fake form plays the basic-settings wizard.
    RegisterProcessClass(std::string(kKihonWizName),
                         [](QWidget*) { return std::make_unique<FakeForm>(); });
    // The counters are shared statics, and this fixture does not reset them itself.
    FakeForm::lastLines.clear();
    FakeForm::executed = 0;
    auto box = Open({"SyoriType=0"});
    box->show();
    box->FocusRow(1);
    // F3 on the free slot starts the wizard with the slot's path, its catalogue record, a handle
    // line and the modal form style.
    QTest::keyClick(box.get(), Qt::Key_F3);
    ASSERT_EQ(FakeForm::executed, 1);
    ASSERT_EQ(FakeForm::lastLines.size(), 4u);
    EXPECT_EQ(FakeForm::lastLines[0], "DataPath=" + SlotPath(2));
    EXPECT_EQ(FakeForm::lastLines[1], "DataListRec=2");
    EXPECT_EQ(FakeForm::lastLines[2].rfind("PHandle=", 0), 0u);
    EXPECT_EQ(FakeForm::lastLines[3], "FormStyle=2");

    // A snapshot of all catalogue names and folders, compared after the keys.
    const std::string before = Query(SystemDb(), "SELECT LIST(ENTTEXT || PASNAME) FROM DATALIST");
    box->FocusRow(0);
    // Each key is tried both by click and by key press.
    for (int n : {1, 2, 4, 5, 6, 7, 8}) {
        box->FunctionKey(n)->click();
        QTest::keyClick(box.get(), static_cast<Qt::Key>(Qt::Key_F1 + n - 1));
    }
    // None of these keys starts the wizard, shows a message, removes the dataset or changes the
    // catalogue.
    EXPECT_EQ(FakeForm::executed, 1);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(fs::exists(fs::path(SlotPath(1)) / "mracc.fdb"));
    EXPECT_EQ(Query(SystemDb(), "SELECT LIST(ENTTEXT || PASNAME) FROM DATALIST"), before);

    auto wizard = Open({"SyoriType=3"});
    wizard->FocusRow(1);
    // F3 is off in type 3, so pressing it directly starts nothing.
    wizard->FunctionKeyPressed(3);
    EXPECT_EQ(FakeForm::executed, 1);
    UnregisterProcessClass(std::string(kKihonWizName));
}

TEST_F(SentakuTest, TheHintMemoShowsTheHintOfTheFocusedControl) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    auto box = Open({"SyoriType=0"});
    // The memo is found by this object name.
    EXPECT_EQ(box->HintArea()->objectName(), "HintArea");
    const std::vector<QWidget*> controls = {box->Grid(),
                                            box->SearchButton(),
                                            box->SearchClearButton(),
                                            box->InfoButton(),
                                            box->RefreshButton(),
                                            box->CloudButton(),
                                            box->ShareTakeButton(),
                                            box->ShareStoreButton(),
                                            box->AutoShareBox(),
                                            box->PlaceBox(),
                                            box->PlaceSetButton(),
                                            box->FunctionKey(0),
                                            box->FunctionKey(1),
                                            box->FunctionKey(8),
                                            box->FunctionKey(12)};
    for (QWidget* w : controls) {
        const QString hint = TDataSentakuBox::HintOf(w);
        EXPECT_FALSE(hint.isEmpty()) << widgets::FromQString(w->objectName());
        // A focus-in event sent to the control sets the memo to its hint, as a real focus change
        // would.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &in);
        EXPECT_EQ(box->HintArea()->text(), hint);
    }
    EXPECT_EQ(widgets::FromQString(TDataSentakuBox::HintOf(box->Grid())),
              "処理するデータを選択します。見出しをクリックすると並び替えます。");
    // The mouse over a function key (they take no focus) shows its hint.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box->FunctionKey(12), &enter);
    EXPECT_EQ(widgets::FromQString(box->HintArea()->text()), "選択したデータで処理を開始します。");
}

// The automatic-sharing check box shows the operator setting and sets it at once.
TEST_F(SentakuTest, TheAutomaticSharingBoxSetsTheOperatorSetting) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    data::OperatorSettings().Reserve4Bits[1] = 1;
    auto box = Open({"SyoriType=3"});
    // The box shows the operator setting and is enabled in stand-alone mode.
    EXPECT_TRUE(box->AutoShareBox()->isChecked());
    EXPECT_TRUE(box->AutoShareBox()->isEnabled());
    // Each click writes the setting at once.
    box->AutoShareBox()->click();
    EXPECT_FALSE(data::OperatorSettings().AutoShareData());
    box->AutoShareBox()->click();
    EXPECT_TRUE(data::OperatorSettings().AutoShareData());

    // In client/server mode the sharing controls are hidden and the cloud button stays.
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    TDataSentakuBox server;
    EXPECT_TRUE(server.AutoShareBox()->isHidden());
    EXPECT_TRUE(server.ShareTakeButton()->isHidden());
    EXPECT_TRUE(server.ShareStoreButton()->isHidden());
    EXPECT_FALSE(server.CloudButton()->isHidden());
}

// The share buttons in stand-alone mode (the wizard's selection keeps them):
// take a shared-server dataset not yet taken, store a taken one; both ask
// first. A free local slot offers neither: nothing here registers a shared
// dataset into it.
TEST_F(SentakuTest, TheShareButtonsFollowTheFocusedRowAndAskFirst) {
    AddDataset(Desc(1, "株式会社一葉", "001"));
    AddFreeSlot(2);
    std::vector<std::string> sql;
    // Records 3 and 4 are shared-server rows with folders under share. KYOYULOCK is slot - 3: 0
    // (not taken) for 3 and 1 (taken) for 4.
    for (int slot : {3, 4}) {
        sql.push_back(
            "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,KYOYULOCK,DATATYPE,"
            "NENDO,KISHU,KIMATU,DATACODE) VALUES (" +
            std::to_string(slot) + ",10000,'共有','共有','" +
            (root_ / "share" / fixture::SlotFolderName(slot)).string() + "',1," +
            std::to_string(slot - 3) + ",1,35,'2024-04-01','2025-03-31','00" +
            std::to_string(slot) + "')");
    }
    Exec(SystemDb(), sql);
    auto box = Open({"SyoriType=3"});
    EXPECT_FALSE(box->ShareTakeButton()->isHidden());
    EXPECT_FALSE(box->ShareStoreButton()->isHidden());
    const struct {
        int row;
        bool take, store;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}};
    for (const auto& c : cases) {
        box->FocusRow(c.row);
        EXPECT_EQ(box->ShareTakeButton()->isEnabled(), c.take) << c.row;
        EXPECT_EQ(box->ShareStoreButton()->isEnabled(), c.store) << c.row;
    }
    // With automatic sharing the buttons stay as they are.
    data::OperatorSettings().Reserve4Bits[1] = 1;
    // With automatic sharing the focus change does not recompute, so the buttons keep the state of
    // row 3.
    box->FocusRow(0);
    EXPECT_FALSE(box->ShareTakeButton()->isEnabled());
    EXPECT_TRUE(box->ShareStoreButton()->isEnabled());
    data::OperatorSettings().Reserve4Bits[1] = 0;

    box->FocusRow(2);
    // Cancelling the question leaves the lock at 0 and the focus on the row.
    sink_.QueueAnswer(MsgResult::Cancel);
    box->ShareTakeButton()->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"共有データの取得を行います。よろしいですか？"});
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT KYOYULOCK FROM DATALIST WHERE REC=3"), 0);
    EXPECT_EQ(box->Model()->Cell(box->FocusedRow(), kColCode), "003");

    // The hook answers 1 for any verification the store runs.
    data::CurrentDataRun().Hooks.VerifyDataset = [](const std::string&, const std::string&, int) {
        return 1;
    };
    box->FocusRow(3);
    sink_.QueueAnswer(MsgResult::Cancel);
    box->ShareStoreButton()->click();
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], "共有データの保管を行います。よろしいですか？");
    // Cancelling again leaves the lock at 1 and the dialog open.
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT KYOYULOCK FROM DATALIST WHERE REC=4"), 1);
    EXPECT_EQ(box->result(), 0);
    data::CurrentDataRun().Hooks.VerifyDataset = {};
}

// --- bad catalogue rows and folders

// Slot 2 spoiled one way or another; slot 1 is sound throughout. The wizard's
// selection (type 3) refuses a spoiled row without touching anything outside
// the row, and accepts what is only old or elsewhere.
TEST_F(SentakuTest, SpoiledFoldersAreRefusedAndLeaveTheRestAlone) {
    // The folder used by the last case, outside the data folder.
    const fs::path elsewhere = root_ / "elsewhere" / "0002";
    const struct {
        const char* name;
        std::function<void()> spoil;
        bool accepted;
        bool noDataWarning;
        // Empty when the row was read again as a free slot.
        std::string nameAfter;  // catalogue ENTTEXT of slot 2 afterwards
    } cases[] = {
        {"missing folder", [this] { fs::remove_all(SlotPath(2)); }, false, true, ""},
        // A folder that cannot be looked into (a link to itself): whether the
        // database exists cannot be told, so the row stays as it is.
        {"folder that cannot be read",
         [this] {
             fs::remove_all(SlotPath(2));
             // A directory link to itself, so looking inside it fails.
             fs::create_directory_symlink(SlotPath(2), SlotPath(2));
         },
         false, true, "会社002"},
        // A database that does not open: refused, nothing marked damaged
        // (only a verification marks damage).
        {"damaged database",
         [this] {
             fs::remove(TDataInformation::IniPath(SlotPath(2)));
             // An unreadable file in place of the database, with the information file removed.
             std::ofstream(TDataInformation::DbPath(SlotPath(2)), std::ios::trunc)
                 << "not a database";
         },
         false, false, "会社002"},
        {"information file of garbage",
         [this] {
             // The explicit length keeps the bytes after the embedded zero byte.
             std::ofstream(TDataInformation::IniPath(SlotPath(2)),
                           std::ios::binary | std::ios::trunc)
                 << std::string("\x81\xff\x00[DATASTS\r\nSTATUS=\x82\r\n==\n[", 27);
         },
         true, false, "会社002"},
        {"old schema without information file",
         [this] {
             fs::remove_all(SlotPath(2));
             Exec(SystemDb(), {"DELETE FROM DATALIST WHERE REC=2"});
             // An old-schema dataset is built fresh in slot 2 and its information file is removed.
             fixture::DatasetDesc old = Versioned(2, "002", {});
             old.variant = "dataset_old";
             fixture::BuildDataset(SlotPath(2), old, SystemDb(), cache_.get());
             fs::remove(TDataInformation::IniPath(SlotPath(2)));
         },
         true, false, "会社002"},
        {"folder outside the data folder",
         [this, elsewhere] {
             fs::remove_all(SlotPath(2));
             Exec(SystemDb(), {"DELETE FROM DATALIST WHERE REC=2"});
             // The dataset is built at the other folder and registered for record 2.
             fixture::BuildDataset(elsewhere, Versioned(2, "002", {}), SystemDb(), cache_.get());
         },
         true, false, "会社002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the whole fixture, and gtest's own TearDown undoes the last SetUp.
        TearDown();
        SetUp();
        sink_.Clear();
        AddDataset(Versioned(1, "001", {}));
        AddDataset(Versioned(2, "002", {}));
        c.spoil();
        // Only in this case are the expected folder and the folder column the absolute path.
        const bool outside = std::string(c.name) == "folder outside the data folder";
        const std::string path = outside ? elsewhere.string() : SlotPath(2);
        auto box = Open({"SyoriType=3"});
        ASSERT_EQ(box->Model()->rowCount(), 2);
        EXPECT_EQ(box->Model()->Cell(1, kColFolder), outside ? path : "~/0002");
        box->FocusRow(1);
        box->AcceptFocused();
        EXPECT_EQ(box->result(), c.accepted ? 1 : 0);
        EXPECT_EQ(platform::AppSettings().DatasetFolder, c.accepted ? path : "");
        const auto texts = Texts();
        // The no-data warning appears exactly once in the cases that expect it.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(kNoDataMessage)),
                  c.noDataWarning ? 1 : 0)
            << ::testing::PrintToString(texts);
        // No case shows a box of the second kind.
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        // Only the removed folder makes the row a free slot. No case marks damage in the
        // catalogue, and slot 1 stays untouched.
        EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=2"), c.nameAfter);
        EXPECT_EQ(QueryInt(SystemDb(), "SELECT DATA_STATUS FROM DATALIST WHERE REC=2"), 0);
        EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "会社001");
        EXPECT_TRUE(fs::exists(TDataInformation::DbPath(SlotPath(1))));
        if (std::string(c.name) == "missing folder") {
            // Type 3 creates no folder in place of a removed one.
            EXPECT_FALSE(fs::exists(SlotPath(2)));  // nothing is created for the wizard
        }
        if (c.accepted) {
            // An accepted dataset keeps its free status.
            EXPECT_EQ(IniStatus(2), kStatusFree);
        }
        boxes_.clear();
    }
}

// --- client/server mode on embedded databases

// Client/server mode on the embedded fixture databases. The server's file
// routine is stood in for by a procedure that answers from the table
// TEST_FILES (state 1 exists, 0 missing, -1 the question fails as with the
// server down); a file it does not list exists. Slot 2 is locked by operator
// 1005.
class SentakuServerModeTest : public SentakuTest {
  protected:
    void SetUp() override {
        SentakuTest::SetUp();
        // No server named: the datasets open by their paths.
        platform::AppSettings().HostName.clear();
        // Places the dialog in client/server mode, where the lock column and server file checks
        // apply.
        platform::AppSettings().PlaceKind = platform::kPlaceServer;
        AddDataset(Desc(1, "株式会社一葉", "001"));
        AddDataset(Desc(2, "株式会社二葉", "002"));
        // The procedure answers 1 by default, and a TEST_FILES row sets the answer. A negative
        // state makes it divide by zero (S = -1 gives 1/0), so the call fails.
        Exec(SystemDb(),
             {"CREATE TABLE TEST_FILES (PATH VARCHAR(255) CHARACTER SET SJIS_0208, STATE INTEGER)",
              "CREATE PROCEDURE FILEOPERATION (MODE VARCHAR(10) CHARACTER SET ASCII,"
              " FILEPATH1 VARCHAR(255) CHARACTER SET SJIS_0208,"
              " FILEPATH2 VARCHAR(255) CHARACTER SET SJIS_0208) RETURNS (WBOOL INTEGER) AS"
              " DECLARE S INTEGER; BEGIN S = 1;"
              " SELECT FIRST 1 STATE FROM TEST_FILES WHERE PATH = :FILEPATH1 INTO :S;"
              " IF (S < 0) THEN S = 1 / (S + 1); WBOOL = S; SUSPEND; END",
              "UPDATE DATALIST SET DATALOCK=1005 WHERE REC=2"});
    }
    // Replaces TEST_FILES with a single state for the slot's database file.
    void SetFileState(int slot, int state) {
        Exec(SystemDb(), {"DELETE FROM TEST_FILES", "INSERT INTO TEST_FILES VALUES ('" +
                                                        TDataInformation::DbPath(SlotPath(slot)) +
                                                        "'," + std::to_string(state) + ")"});
    }
    int Lock(int slot) {
        return QueryInt(SystemDb(),
                        "SELECT DATALOCK FROM DATALIST WHERE REC=" + std::to_string(slot));
    }
    // The lock icon is the decoration of the lock column.
    static bool LockIcon(const TDataSentakuBox& box, int row) {
        return box.Model()->data(box.Model()->index(row, kColLock), Qt::DecorationRole).isValid();
    }
};

TEST_F(SentakuServerModeTest, TheLockColumnLocksAndUnlocksForTheOperator) {
    auto box = Open({"SyoriType=3"});
    EXPECT_EQ(box->windowTitle(), widgets::ToQString("データ選択（サーバー）"));
    EXPECT_FALSE(box->Grid()->isColumnHidden(kColLock));
    EXPECT_FALSE(LockIcon(*box, 0));
    EXPECT_TRUE(LockIcon(*box, 1));

    // Shown, and wide enough that the lock cell is visible for the mouse click.
    box->resize(1300, 500);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QRect cell = box->Grid()->visualRect(box->Model()->index(0, kColLock));
    // Clicking the lock cell writes 30 into DATALOCK and updates the model cell and the icon.
    QTest::mouseClick(box->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Lock(1), 30);
    EXPECT_EQ(box->Model()->Cell(0, kColDataLock), "30");
    EXPECT_TRUE(LockIcon(*box, 0));
    // The click does not accept the row.
    EXPECT_EQ(box->result(), 0);

    // Locked, the dataset cannot be chosen.
    box->FocusRow(0);
    // A locked dataset is refused with the state box.
    box->AcceptFocused();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "選択データの状態|【データフォルダ】\n　" + SlotPath(1) +
                             "\n\n【オペレータ】\n　30\n\n【オペレータ名】\n　髙橋 一郎\n"
                             "このデータはデータロック中のため処理が行えません。\n");
    EXPECT_EQ(box->result(), 0);

    // Clicking one's own lock removes it, and the accept then succeeds.
    box->LockClicked(0);
    EXPECT_EQ(Lock(1), 0);
    EXPECT_EQ(box->Model()->Cell(0, kColDataLock), "0");
    EXPECT_FALSE(LockIcon(*box, 0));
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 1);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, SlotPath(1));
    // (The embedded engine cannot count other attachments here; its reports
    // are no part of the check.)
    for (const std::string& text : Texts()) {
        EXPECT_NE(text, kNoDataMessage);
    }
}

TEST_F(SentakuServerModeTest, AnotherOperatorsLockIsExplainedAndKept) {
    auto box = Open({"SyoriType=0"});
    // Another operator's lock is not removed: the box names the locking operator and the lock
    // stays 1005.
    box->LockClicked(1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "ロックデータの状態|【データフォルダ】\n　" + SlotPath(2) +
                             "\n\n【オペレータ】\n　1005\n\n【オペレータ名】\n　鈴木 次郎\n"
                             "このデータは違うオペレータによりロックされているため解除は行えません"
                             "。\n");
    EXPECT_EQ(Lock(2), 1005);
    EXPECT_EQ(box->Model()->Cell(1, kColDataLock), "1005");
}

// Without a database, or when the server cannot say, nothing is locked; in
// stand-alone mode the column does nothing.
TEST_F(SentakuServerModeTest, NoLockWithoutADatabaseOrAnAnswer) {
    auto box = Open({"SyoriType=3"});
    // When the server says the database is absent, the no-data warning appears and nothing is
    // locked.
    SetFileState(1, 0);
    box->LockClicked(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kNoDataMessage)});
    EXPECT_EQ(Lock(1), 0);

    sink_.Clear();
    // When the question fails, the last message is the no-data warning and nothing is locked.
    SetFileState(1, -1);
    box->LockClicked(0);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), kNoDataMessage);
    EXPECT_EQ(Lock(1), 0);
    EXPECT_EQ(box->Model()->Cell(0, kColDataLock), "0");

    // In local mode the lock column does nothing, even when the file exists.
    platform::AppSettings().PlaceKind = platform::kPlaceLocal;
    SetFileState(1, 1);
    box->LockClicked(0);
    EXPECT_EQ(Lock(1), 0);
}

// F12 while the server cannot say whether the database exists: refused, and
// the row, the catalogue and the files stay as they were.
TEST_F(SentakuServerModeTest, AcceptWithoutAnAnswerFromTheServerLeavesTheRow) {
    auto box = Open({"SyoriType=3"});
    // The server's question fails before the accept.
    SetFileState(1, -1);
    box->FocusRow(0);
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    // The row, the catalogue row and the information file stay as they were.
    EXPECT_EQ(box->Model()->Cell(0, kColCode), "001");
    EXPECT_EQ(box->Model()->Cell(0, kColKikan), "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "株式会社一葉");
    EXPECT_EQ(QueryInt(SystemDb(), "SELECT NENDO FROM DATALIST WHERE REC=1"), 35);
    EXPECT_TRUE(fs::exists(TDataInformation::IniPath(SlotPath(1))));

    // A database the server says is missing: the warning, and the row is
    // read again (it becomes a free slot).
    sink_.Clear();
    // When the server says the database is absent, the warning appears and the row is read again
    // as free, so its catalogue name is cleared.
    SetFileState(1, 0);
    box->AcceptFocused();
    EXPECT_EQ(box->result(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kNoDataMessage)});
    EXPECT_EQ(Query(SystemDb(), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "");
}

}  // namespace
}  // namespace ruvato::datasel::test

namespace ruvato::datasel::test {
namespace {

// A picture of the dialog for review (RUVATO_SCREENSHOT_DIR): a free dataset,
// a damaged one, one that needs an update under an update lock, a free slot.
TEST_F(SentakuTest, Screenshot) {
    const char* dir = std::getenv("RUVATO_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') {
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    }
    AddDataset(Desc(1, "株式会社ルヴァト商事", "0101"));
    AddDataset(Desc(2, "有限会社青葉工業", "0102"));
    fixture::DatasetDesc old = Versioned(3, "0210", {15, 1, 0});
    old.company = "医療法人社団さくら会";
    old.dataType = fixture::kMedical;
    AddDataset(old);
    AddFreeSlot(4);
    // Dataset 2 is damaged, and dataset 3 is an old medical dataset under an update lock.
    Exec(SystemDb(), {"UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2",
                      "UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC=3"});
    platform::AppSettings().DatasetFolder = SlotPath(1);
    // An empty major version is passed.
    auto box = Open({"SyoriType=3", "JyokenSet=1", "DataVerMajor=", "FormStyle=2"});
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    // The first row is focused so that the picture shows the focus colour.
    box->FocusRow(0);
    ASSERT_TRUE(box->grab().save(QString::fromStdString(std::string(dir) + "/data-sentaku.png")));
}

}  // namespace
}  // namespace ruvato::datasel::test

namespace ruvato::datasel::test {
namespace {

// A picture of the search-condition dialog for review (RUVATO_SCREENSHOT_DIR),
// with conditions entered.
TEST_F(SentakuTest, ScreenshotSearchConditions) {
    const char* dir = std::getenv("RUVATO_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') {
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    }
    TDataInformation info;
    // The dialog's version items come from this list.
    TDataListKensakuBox box(info.VersionList());
    TDataKensakuRec rec;
    rec.DataCode = "01";
    rec.DataType = 1;
    rec.CodeType = 1;
    rec.DataName = "商事";
    rec.Tanto = 12;
    rec.DataVer = "16";
    rec.SeihinName = "24版";
    rec.JyokenUse = 1;
    // The conditions go into the dialog's fields before it is shown.
    box.SetConditions(rec);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Saves the picture as data-kensaku.png in the given folder; a failed save fails the test.
    ASSERT_TRUE(box.grab().save(QString::fromStdString(std::string(dir) + "/data-kensaku.png")));
}

}  // namespace
}  // namespace ruvato::datasel::test
