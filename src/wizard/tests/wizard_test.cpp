// The link wizard driven through its buttons' work without showing it where
// that is enough: pages per mode, the leaving checks and their texts, the file
// resolution, the summary, Cancel and the close box, the creation run with a
// stand-in export, and the choose-and-open loop of the dataset page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datasel/process_registry.h"
#include "link/data_export_error.h"
#include "link/xml_save_doc.h"
#include "platform/app_settings.h"
#include "platform/registry.h"
#include "util/date.h"
#include "util/era.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/qt_convert.h"
#include "widgets/tests/widget_test_support.h"
#include "wizard/main_form.h"
#include "wizard/tx_wizard.h"
#include "wizard/wizard_hooks.h"

namespace ruvato::wizard {
namespace {

namespace fs = std::filesystem;
using platform::MsgKind;
using platform::MsgResult;
using widgets::FromQString;
using widgets::ToQString;
using widgets::testing::Date;

fs::path FreshDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path() / ("ruvato-wizard-" + std::to_string(::getpid()) +
                                                "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(FromQString(s));
    return out;
}
using Lines = std::vector<std::string>;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An export object whose data part is one element, or whatever `fault` throws.
class StubExport final : public link::TComDataExport {
  public:
    StubExport(bool called, std::string file, const link::TExportEnvironment& env)
        : link::TComDataExport(0, called, std::move(file), env) {}
    void WriteLinkData(link::TXmlSaveDoc& doc) override {
        ++runs;
        if (fault)
            fault();
        doc.AddElement({}, "DATA");
    }
    std::function<void()> fault;
    int runs = 0;
};

// One dataset as the stand-in data layer knows it.
struct FakeDataset {
    bool connectable = true;
    std::string version = "16.0.0";
    bool password = true;
    bool facility = true;
    bool branches = true;
    bool enterShared = true;
    data::TACCINF info;
};

// The data layer and the selection dialog: each selection takes the next
// folder of `choices` ("" answers cancel).
class FakeSteps final : public IDatasetSteps {
  public:
    int StartSelection(const std::string& parameters) override {
        lastParameters = parameters;
        ++selections;
        if (throughHook)
            return StartRegisteredProcess(kSelectionProcessName, true, parameters);
        if (choices.empty())
            return 0;
        const std::string folder = choices.front();
        choices.pop_front();
        if (folder.empty())
            return 0;
        platform::AppSettings().DatasetFolder = folder;
        return 1;
    }
    bool Connect(const std::string& folder, bool) override {
        log.push_back("connect " + folder);
        auto it = datasets.find(folder);
        if (it == datasets.end() || !it->second.connectable)
            return false;
        connected = folder;
        company = it->second.info;
        return true;
    }
    void Disconnect(const std::string& folder) override {
        log.push_back("disconnect " + folder);
        connected.clear();
    }
    bool IsConnected() const override { return !connected.empty(); }
    std::string DataVersion() override { return Current().version; }
    bool CheckPassword() override { return Current().password; }
    bool HasFacilityRight() override { return Current().facility; }
    bool HasBranchRights() override { return Current().branches; }
    bool EnterShared() override {
        return datasets[platform::AppSettings().DatasetFolder].enterShared;
    }
    bool CloudSend() override {
        log.emplace_back("cloud send");
        return true;
    }
    bool StoreShared() override {
        log.emplace_back("store");
        return true;
    }
    const data::TACCINF& Company() const override { return company; }

    FakeDataset& Current() { return datasets[connected]; }

    std::map<std::string, FakeDataset> datasets;
    std::deque<std::string> choices;
    std::vector<std::string> log;
    std::string connected;
    std::string lastParameters;
    int selections = 0;
    bool throughHook = false;
    data::TACCINF company;
};

data::TACCINF Company(const std::string& name, int year) {
    data::TACCINF info;
    info.DATATYPE = 1;
    info.DataTypeName = "法人";
    info.SHOUGOU = name;
    info.NENDO = year;
    info.SIME = 99;
    info.KISHU = Date(2024, 4, 1);
    info.KIMATU = Date(2025, 3, 31);
    info.KAISI = Date(2024, 4, 1);
    info.StartCell = 0;
    info.EndCell = 15;
    return info;
}

class WizardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = FreshDir();
        fs::create_directories(dir_ / "etc");
        std::ofstream(dir_ / "etc" / "registry.ini").put('\n');
        registry_ = std::make_unique<platform::Registry>(dir_ / "etc" / "registry.ini");
        env_.ExePath = (dir_ / "bin" / "ruvato-rendo").string();
        env_.CommonDataFolder = (dir_ / "common").string();
        env_.HomeDir = "MarloZaimu";
        env_.Registry = registry_.get();
        docs_ = dir_ / "Documents";
        fs::create_directories(docs_);
        platform::AppSettings().DatasetFolder.clear();
        FakeDataset a;
        a.info = Company("株式会社ルヴァト商事", 12);
        steps_.datasets["/data/0001"] = a;
    }
    void TearDown() override {
        form_.reset();
        export_.reset();
        fs::remove_all(dir_);
    }

    TForm1& Make(bool called, std::string callerFile = {}) {
        export_ = std::make_unique<StubExport>(called, std::move(callerFile), env_);
        if (prepare_)
            prepare_(*export_);
        TWizardContext ctx;
        ctx.Export = export_.get();
        ctx.Called = called;
        ctx.DocumentsFolder = docs_.string();
        ctx.SystemDrive = "/";
        ctx.Messages = &sink_;
        ctx.Datasets = &steps_;
        ctx.Confirm = [this](const widgets::TMessage2InfoRec& info) {
            std::vector<std::string> lines;
            for (const auto& l : info.lines)
                lines.push_back(l.text);
            confirms_.push_back(lines);
            EXPECT_EQ(info.kind, MsgKind::Confirmation);
            const bool answer = !confirmAnswers_.empty() && confirmAnswers_.front();
            if (!confirmAnswers_.empty())
                confirmAnswers_.pop_front();
            return answer;
        };
        if (!realSaveDialog_) {
            ctx.SaveDialog = [this](const TSaveDialogRequest& r) -> std::optional<std::string> {
                saveRequests_.push_back(r);
                return saveAnswer_;
            };
        }
        ctx.OnDestroyed = [this](int result) { destroyedResult_ = result; };
        ctx.StartProcess = startProcess_;
        form_ = std::make_unique<TForm1>(std::move(ctx));
        return *form_;
    }

    Lines Pages() const { return Strings(form_->Wizard()->PageNames()); }
    std::string Page() const { return FromQString(form_->CurrentPage()); }

    // Chooses the dataset "/data/0001" through the button.
    void ChooseDataset() {
        steps_.choices.push_back("/data/0001");
        form_->btnDataSentakuClick();
    }

    std::vector<std::pair<MsgKind, std::string>> Boxes() const {
        std::vector<std::pair<MsgKind, std::string>> out;
        for (const auto& e : sink_.Entries())
            out.emplace_back(e.kind, e.text);
        return out;
    }

    fs::path dir_;
    fs::path docs_;
    std::unique_ptr<platform::Registry> registry_;
    link::TExportEnvironment env_;
    platform::RecordingMessageSink sink_;
    FakeSteps steps_;
    std::deque<bool> confirmAnswers_;
    std::vector<std::vector<std::string>> confirms_;
    std::vector<TSaveDialogRequest> saveRequests_;
    std::optional<std::string> saveAnswer_;
    bool realSaveDialog_ = false;
    std::optional<int> destroyedResult_;
    std::function<void(StubExport&)> prepare_;
    StartRegisteredProcessHook startProcess_;
    std::unique_ptr<StubExport> export_;
    std::unique_ptr<TForm1> form_;
};

TEST(WizardRules, PagesPerCodeMatchTheCatalogue) {
    for (const link::TProductEntry& entry : link::ProductCatalogue()) {
        std::vector<std::string> expected;
        for (std::string_view p : entry.Pages) {
            if (!p.empty())
                expected.emplace_back(p);
        }
        EXPECT_EQ(PagesFor(entry.Code, false), expected) << entry.Code;
        std::erase(expected, "page4");
        EXPECT_EQ(PagesFor(entry.Code, true), expected) << entry.Code;
    }
}

TEST(WizardRules, SelectionParametersPerKind) {
    EXPECT_EQ(SelectionParameters(1, "16"),
              "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=16");
    EXPECT_EQ(SelectionParameters(2, "16"),
              "SyoriType=3\rJyokenSet=1\rDataType=2\rCodeType=0\rDataVerMajor=16");
    EXPECT_EQ(SelectionParameters(0, "16"), "SyoriType=3\rJyokenSet=1\rDataVerMajor=16");
    // A value cannot add lines of its own.
    EXPECT_EQ(SelectionParameters(0, "16\rFormStyle=0"),
              "SyoriType=3\rJyokenSet=1\rDataVerMajor=16FormStyle=0");
}

TEST(WizardRules, FilePageChecks) {
    struct Case {
        const char* text;
        const char* expected;  // nullptr: passes
    };
    const std::string noFile(kNoFileText);
    const std::string root = SystemDriveText("/");
    const Case cases[] = {
        {"", noFile.c_str()},
        {"/home/user/out/", noFile.c_str()},
        {"sub/", noFile.c_str()},
        {"/link.xml", root.c_str()},
        {"/tmp/../link.xml", root.c_str()},
        {"/tmp/link.xml", nullptr},
        {"link.xml", nullptr},
        {"sub/link.xml", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = CheckFilePage(c.text, "/home/user/Documents", "/");
        if (c.expected == nullptr)
            EXPECT_FALSE(got.has_value()) << c.text;
        else
            EXPECT_EQ(got.value_or("(passed)"), c.expected) << c.text;
    }
    // Before Windows 6 the root is accepted.
    EXPECT_FALSE(CheckFilePage("/link.xml", "/home/user/Documents", "/", 5).has_value());
    EXPECT_EQ(SystemDriveText("/"),
              "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r"
              "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r");
}

// The file page refuses what the file may not replace: the chosen dataset's
// database and information file (by any name), a folder, a FIFO.
TEST(WizardRules, FilePageRefusesOwnFilesAndWhatIsNoRegularFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("wizard-file-page-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "0001");
    fs::create_directories(dir / "folder.xml");
    std::ofstream(dir / "0001" / "mracc.fdb") << "database";
    std::ofstream(dir / "0001" / "mracc.ini") << "[INFO]";
    fs::create_symlink(dir / "0001" / "mracc.fdb", dir / "link.xml");
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    const std::string saved = platform::AppSettings().DatasetFolder;
    platform::AppSettings().DatasetFolder = (dir / "0001").string();
    auto own = [](const fs::path& file) {
        return "中間ﾌｧｲﾙにﾃﾞｰﾀﾍﾞｰｽや設定のﾌｧｲﾙ(" + file.string() +
               ")は指定できません。\r別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
    };
    auto special = [](const fs::path& file) {
        return "中間ﾌｧｲﾙにﾌｫﾙﾀﾞや特殊なﾌｧｲﾙ(" + file.string() +
               ")は指定できません。\r別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
    };
    struct Case {
        std::string text;
        std::string expected;  // empty: passes
    };
    const Case cases[] = {
        {(dir / "0001" / "mracc.fdb").string(), own(dir / "0001" / "mracc.fdb")},
        {(dir / "0001" / "mracc.ini").string(), own(dir / "0001" / "mracc.ini")},
        {(dir / "link.xml").string(), own(dir / "0001" / "mracc.fdb")},
        {"../0001/mracc.fdb", own(dir / "0001" / "mracc.fdb")},
        {(dir / "folder.xml").string(), special(dir / "folder.xml")},
        {(dir / "fifo.xml").string(), special(dir / "fifo.xml")},
        {(dir / "new.xml").string(), ""},
        {"../new.xml", ""},
    };
    for (const Case& c : cases) {
        const auto got = CheckFilePage(c.text, (dir / "Documents").string(), "/");
        EXPECT_EQ(got.value_or(""), c.expected) << c.text;
    }
    platform::AppSettings().DatasetFolder = saved;
    fs::remove_all(dir);
}

TEST(WizardRules, RelativePathsResolveAgainstTheDocumentsFolder) {
    EXPECT_EQ(ResolveFile("link.xml", "/home/u/Documents"), "/home/u/Documents/link.xml");
    EXPECT_EQ(ResolveFile("sub/link.xml", "/home/u/Documents"), "/home/u/Documents/sub/link.xml");
    EXPECT_EQ(ResolveFile("../out/link.xml", "/home/u/Documents"), "/home/u/out/link.xml");
    EXPECT_EQ(ResolveFile("/srv/link.xml", "/home/u/Documents"), "/srv/link.xml");
}

TEST(WizardRules, DatasetInfoRows) {
    data::TACCINF info = Company("株式会社ルヴァト商事", 12);
    auto rows = DatasetInfoRows(info);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("データ区分"), std::string("法人")));
    EXPECT_EQ(rows[1], std::make_pair(std::string("会社名"), std::string("株式会社ルヴァト商事")));
    EXPECT_EQ(rows[2], std::make_pair(std::string("会計年度"), std::string("12期")));
    EXPECT_EQ(rows[3].first, "会計期間");
    EXPECT_EQ(rows[3].second, util::FormatPeriod(info.KISHU, info.KIMATU));
    info.DATATYPE = 2;
    info.DataTypeName = "個人";
    info.CodeTypeName = "不動産";
    rows = DatasetInfoRows(info);
    EXPECT_EQ(rows[0].second, "個人／不動産");
    EXPECT_EQ(rows[1].first, "データ名");
}

TEST_F(WizardTest, PagesAloneAndCalled) {
    Make(false);
    EXPECT_EQ(Pages(), (Lines{"page1", "page2", "page4", "page5"}));
    EXPECT_EQ(Page(), "page1");
    EXPECT_FALSE(form_->BackButton->isVisibleTo(form_.get()));
    Make(true, (dir_ / "caller.xml").string());
    EXPECT_EQ(Pages(), (Lines{"page1", "page2", "page5"}));
    EXPECT_EQ(FromQString(form_->Memo1a->toPlainText()), "『" + export_->SourceProductName +
                                                             "』から『" + export_->TargetName +
                                                             "』へデータの連動を行います。");
}

TEST_F(WizardTest, IntroductionTexts) {
    Make(false);
    EXPECT_EQ(FromQString(form_->Memo1a->toPlainText()),
              "『" + export_->SourceProductName + "』から『" + export_->TargetName +
                  "』へデータを連動させるための中間ファイルを作成します。");
    const QStringList lines = form_->Memo1b->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(FromQString(lines[6]), "作成を始めるには[次へ]をクリックしてください。");
    EXPECT_EQ(FromQString(form_->Label4a->text()),
              "連動先となる『" + export_->TargetName + "』で使用する中間ファイルを指定します。");
}

TEST_F(WizardTest, DatasetPageRefusesWithoutDataset) {
    Make(false);
    form_->NextClick();
    ASSERT_EQ(Page(), "page2");
    form_->NextClick();
    EXPECT_EQ(Page(), "page2");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Warning, std::string(kNoDatasetText)));
    EXPECT_EQ(Make(false).btnDataSentaku->text(), QStringLiteral("データ選択を開く"));
}

TEST_F(WizardTest, AloneRunThroughPagesAndSummary) {
    Make(false);
    form_->NextClick();
    ChooseDataset();
    ASSERT_EQ(form_->listDataInfo->topLevelItemCount(), 4);
    EXPECT_EQ(FromQString(form_->listDataInfo->topLevelItem(1)->text(1)), "株式会社ルヴァト商事");
    EXPECT_EQ(steps_.lastParameters,
              "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=16");
    form_->NextClick();
    EXPECT_EQ(Page(), "page4");
    EXPECT_EQ(form_->NextButton->text(), QStringLiteral("次へ(&N) >"));
    EXPECT_TRUE(form_->BackButton->isVisibleTo(form_.get()));
    form_->Edit4a->setText(QStringLiteral("link.xml"));
    form_->NextClick();
    EXPECT_EQ(Page(), "page5");
    EXPECT_EQ(form_->NextButton->text(), QStringLiteral("完了(&F)"));
    EXPECT_TRUE(sink_.Entries().empty());
    const data::TACCINF info = Company("株式会社ルヴァト商事", 12);
    const Lines expected{
        "【連動元情報】",
        " 会社名        : 株式会社ルヴァト商事",
        " 会計年度      : 12 期",
        " 会計期間      : " + util::FormatDateKanji("yyyy年m月d日", 1, info.KISHU) + " ～ " +
            util::FormatDateKanji("yyyy年m月d日", 1, info.KIMATU),
        "",
        "【中間ファイル】",
        " " + (docs_ / "link.xml").string()};
    EXPECT_EQ(Strings(form_->SummaryLines()), expected);
    EXPECT_TRUE(form_->Memo5b->font().fixedPitch());
    EXPECT_EQ(export_->CompanyName, "株式会社ルヴァト商事");
    EXPECT_EQ(export_->FiscalYear, 12);
    EXPECT_EQ(export_->DatabasePath, "/data/0001");

    // Back, a folder part, forward again: the summary is rebuilt with the full path.
    form_->BackClick();
    EXPECT_EQ(Page(), "page4");
    EXPECT_EQ(form_->NextButton->text(), QStringLiteral("次へ(&N) >"));
    form_->Edit4a->setText(QStringLiteral("out/link.xml"));
    form_->NextClick();
    EXPECT_EQ(FromQString(form_->SummaryLines().last()),
              " " + (docs_ / "out" / "link.xml").string());
}

TEST_F(WizardTest, FiscalYearZeroReadsDash) {
    steps_.datasets["/data/0001"].info.NENDO = 0;
    Make(true, (dir_ / "caller.xml").string());
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    ASSERT_EQ(Page(), "page5");
    const QStringList lines = form_->SummaryLines();
    ASSERT_EQ(lines.size(), 4);  // called: no file section
    EXPECT_EQ(FromQString(lines[2]), " 会計年度      : - 期");
}

TEST_F(WizardTest, FilePageWarningsKeepTheUserThere) {
    Make(false);
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    const std::string cases[] = {"", "out/", "/link.xml"};
    for (const std::string& text : cases) {
        sink_.Clear();
        form_->Edit4a->setText(ToQString(text));
        form_->NextClick();
        EXPECT_EQ(Page(), "page4") << text;
        ASSERT_EQ(Boxes().size(), 1u) << text;
        EXPECT_EQ(Boxes()[0].first, MsgKind::Warning);
        EXPECT_EQ(Boxes()[0].second,
                  text == "/link.xml" ? SystemDriveText("/") : std::string(kNoFileText));
        EXPECT_EQ(form_->NextButton->text(), QStringLiteral("次へ(&N) >"));
    }
}

TEST_F(WizardTest, BrowsePresetsOnlyAnExistingFile) {
    Make(false);
    form_->Edit4a->setText(QStringLiteral("missing.xml"));
    saveAnswer_ = (docs_ / "chosen.xml").string();
    form_->BitBtn4aClick();
    ASSERT_EQ(saveRequests_.size(), 1u);
    EXPECT_EQ(saveRequests_[0].Title, "中間ﾌｧｲﾙの指定");
    EXPECT_EQ(saveRequests_[0].InitialFolder, docs_.string());
    EXPECT_EQ(saveRequests_[0].Filter, "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*");
    EXPECT_EQ(saveRequests_[0].DefaultExt, "xml");
    EXPECT_EQ(saveRequests_[0].FileName, "");
    EXPECT_EQ(FromQString(form_->Edit4a->text()), (docs_ / "chosen.xml").string());

    std::ofstream(docs_ / "old.xml") << "x";
    form_->Edit4a->setText(QStringLiteral("old.xml"));
    saveAnswer_.reset();
    form_->BitBtn4aClick();
    EXPECT_EQ(saveRequests_[1].FileName, (docs_ / "old.xml").string());
    EXPECT_EQ(FromQString(form_->Edit4a->text()), "old.xml");  // cancelled: unchanged
}

// The name chosen in the real save dialog of "参照" goes through the file
// page's checks and the creation run like a typed one. Running as the
// superuser, /proc stands for a folder that cannot be written.
TEST_F(WizardTest, SaveDialogChoiceGoesThroughTheFilePageChecks) {
    realSaveDialog_ = true;
    fs::create_directories(docs_ / "sub");
    struct Case {
        const char* name;
        const char* typed;    // Edit4a before "参照"
        const char* chosen;   // typed into the dialog; null: the dialog is cancelled
        std::string edit;     // Edit4a after the dialog
        std::string warning;  // the file page's warning; empty: page5 follows
        bool created;         // the finish button writes the file
    };
    const Case cases[] = {
        {"nothing chosen", "", nullptr, "", std::string(kNoFileText), false},
        {"a folder typed, nothing chosen", "sub/", nullptr, "sub/", std::string(kNoFileText),
         false},
        {"a name in the root", "", "/link.xml", "/link.xml", SystemDriveText("/"), false},
        {"a name in a sub-folder", "", "sub/link", (docs_ / "sub" / "link.xml").string(), "", true},
        {"a folder that cannot be written", "", "/proc/link.xml", "/proc/link.xml", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        Make(false);
        form_->NextClick();
        ChooseDataset();
        form_->NextClick();
        ASSERT_EQ(Page(), "page4");
        form_->Edit4a->setText(QString::fromUtf8(c.typed));
        widgets::testing::TDialogScript script;
        const char* chosen = c.chosen;
        script.Then("the save dialog", [chosen, this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr)
                return false;
            EXPECT_EQ(fs::path(FromQString(dialog->directory().absolutePath())), docs_);
            QPointer<QFileDialog> guard(dialog);
            if (chosen != nullptr) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                EXPECT_NE(edit, nullptr);
                // Set at once, as pasted: the dialog selects what each
                // intermediate text names while the field lacks the focus.
                if (edit != nullptr) {
                    edit->setFocus();
                    edit->setText(QString::fromUtf8(chosen));
                }
            }
            widgets::testing::Later([guard, chosen] {
                if (guard != nullptr)
                    chosen != nullptr ? static_cast<QDialog*>(guard.data())->accept()
                                      : guard->reject();
            });
            return true;
        });
        script.Start();
        form_->BitBtn4aClick();
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(FromQString(form_->Edit4a->text()), c.edit);
        form_->NextClick();
        if (!c.warning.empty()) {
            EXPECT_EQ(Page(), "page4");
            EXPECT_EQ(
                Boxes(),
                (std::vector<std::pair<MsgKind, std::string>>{{MsgKind::Warning, c.warning}}));
            continue;
        }
        ASSERT_EQ(Page(), "page5");
        EXPECT_EQ(form_->SummaryLines().constLast(), ToQString(" " + c.edit));
        form_->NextClick();  // 完了
        EXPECT_TRUE(form_->Closed());
        EXPECT_EQ(fs::exists(c.edit), c.created);
        EXPECT_EQ(form_->LinkResult, c.created ? 0 : 2);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().front().second,
                  c.created ? std::string("中間ファイルが作成されました。\r")
                            : std::string("中間ファイルの作成に失敗しました。\r"));
    }
}

TEST_F(WizardTest, CancelAsksAndNoLeavesEverything) {
    Make(false);
    form_->NextClick();
    sink_.QueueAnswer(MsgResult::No);
    form_->btnCancelClick();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Information, std::string(kCancelQuestion)));
    EXPECT_EQ(sink_.Entries()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(Page(), "page2");
    EXPECT_FALSE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 2);

    sink_.QueueAnswer(MsgResult::Yes);
    form_->btnCancelClick();
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 1);
    form_.reset();
    EXPECT_EQ(destroyedResult_, 1);
}

TEST_F(WizardTest, CloseBoxSetsCancelledAndReleasesTheDataset) {
    Make(true, (dir_ / "caller.xml").string());
    form_->NextClick();
    ChooseDataset();
    ASSERT_TRUE(form_->HandOff()->Connected());
    steps_.log.clear();
    form_->close();  // as the close box does
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 1);
    EXPECT_FALSE(form_->HandOff()->Connected());
    EXPECT_EQ(steps_.log,
              (std::vector<std::string>{"cloud send", "disconnect /data/0001", "store"}));
    EXPECT_TRUE(sink_.Entries().empty());  // no question for the close box
}

TEST_F(WizardTest, FinishedRunWritesTheFileAndItsCloseKeepsTheResult) {
    Make(false);
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    form_->Edit4a->setText(QStringLiteral("link.xml"));
    form_->NextClick();
    ASSERT_EQ(Page(), "page5");
    form_->NextClick();  // 完了
    EXPECT_EQ(export_->runs, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Information,
                                         std::string("中間ファイルが作成されました。\r")));
    EXPECT_TRUE(fs::exists(docs_ / "link.xml"));
    EXPECT_NE(ReadAll(docs_ / "link.xml").find("<DATA"), std::string::npos);
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 0);
    EXPECT_FALSE(form_->Progress()->IsShown());
    form_->close();  // a later close event does not turn it into a cancel
    EXPECT_EQ(form_->LinkResult, 0);
    form_.reset();
    EXPECT_EQ(destroyedResult_, 0);
}

TEST_F(WizardTest, CalledRunShowsNoSuccessBox) {
    const fs::path target = dir_ / "caller.xml";
    Make(true, target.string());
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    form_->NextClick();
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(form_->LinkResult, 0);
}

TEST_F(WizardTest, NothingToLinkStaysOnTheSummary) {
    Make(false);
    export_->fault = [] {
        throw link::EDataExportError("対象の減価償却資産が登録されていません。",
                                     link::kExportNoAssets);
    };
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    form_->Edit4a->setText(QStringLiteral("link.xml"));
    form_->NextClick();
    form_->NextClick();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(MsgKind::Information,
                             std::string("対象の減価償却資産が登録されていません。\r\r")));
    EXPECT_EQ(Page(), "page5");
    EXPECT_FALSE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 1);
    EXPECT_FALSE(fs::exists(docs_ / "link.xml"));
    EXPECT_FALSE(form_->Progress()->IsShown());
    // The run can be repeated from the summary.
    export_->fault = {};
    sink_.Clear();
    form_->NextClick();
    EXPECT_TRUE(fs::exists(docs_ / "link.xml"));
    EXPECT_EQ(form_->LinkResult, 0);
}

TEST_F(WizardTest, FailedRunLeavesNoFileAndAnOldFileUntouched) {
    Make(false);
    std::ofstream(docs_ / "link.xml") << "previous";
    export_->fault = [] {
        throw link::EDataExportError("資産の読み込みに失敗しました。", link::kExportReadFailed,
                                     "詳細");
    };
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    form_->Edit4a->setText(QStringLiteral("link.xml"));
    form_->NextClick();
    form_->NextClick();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(MsgKind::Error,
                                       std::string("資産の読み込みに失敗しました。\r詳細\r")));
    EXPECT_EQ(boxes[1],
              std::make_pair(MsgKind::Error, std::string("中間ファイルの作成に失敗しました。\r")));
    EXPECT_EQ(form_->LinkResult, 2);
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(ReadAll(docs_ / "link.xml"), "previous");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(docs_))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"link.xml"});

    // A folder that cannot be written: failure, no file.
    Make(false);
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    form_->Edit4a->setText(ToQString((dir_ / "missing-folder" / "link.xml").string()));
    form_->NextClick();
    sink_.Clear();
    form_->NextClick();
    EXPECT_EQ(form_->LinkResult, 2);
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(MsgKind::Error, std::string("中間ファイルの作成に失敗しました。\r")));
    EXPECT_FALSE(fs::exists(dir_ / "missing-folder" / "link.xml"));
}

TEST_F(WizardTest, CalledFileInTheRootIsRefused) {
    Make(true, "/caller.xml");
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    form_->NextClick();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(MsgKind::Warning, SystemDriveText("/")));
    EXPECT_EQ(boxes[1],
              std::make_pair(MsgKind::Error, std::string("中間ファイルの作成に失敗しました。\r")));
    EXPECT_EQ(export_->runs, 0);
    EXPECT_EQ(form_->LinkResult, 2);
    EXPECT_TRUE(form_->Closed());
}

TEST_F(WizardTest, DatasetPageFocusesTheSelectionButton) {
    Make(false);
    widgets::testing::ShowActive(*form_);
    form_->NextClick();
    EXPECT_TRUE(widgets::testing::PumpUntil([&] { return form_->btnDataSentaku->hasFocus(); }));
    form_->NextClick();
    EXPECT_TRUE(form_->btnDataSentaku->hasFocus());
}

// A selection dialog registered by name, as the data selection layer starts it.
class FakeSelectionForm final : public QObject, public datasel::IProcessForm {
  public:
    static inline std::vector<std::string> lines;
    int Execute(bool) override {
        platform::AppSettings().DatasetFolder = "/data/0001";
        deleteLater();
        return 1;
    }
    void SetParameters(const std::vector<std::string>& l) override { lines = l; }
};

TEST_F(WizardTest, SelectionDialogStartsByItsRegisteredName) {
    datasel::RegisterProcessClass(kSelectionProcessName, [](QWidget*) {
        return std::unique_ptr<QObject>(new FakeSelectionForm);
    });
    startProcess_ = [](const std::string& name, bool modal, const std::string& params) {
        return datasel::StartRegisteredProcess(name, modal, params);
    };
    steps_.throughHook = true;
    Make(false);
    EXPECT_EQ(CallHostMenuHook(1, "x"), 0);
    form_->NextClick();
    form_->btnDataSentakuClick();
    EXPECT_EQ(FakeSelectionForm::lines, (Lines{"SyoriType=3", "JyokenSet=1", "DataType=-13",
                                               "CodeType=0", "DataVerMajor=16", "FormStyle=2"}));
    EXPECT_EQ(form_->listDataInfo->topLevelItemCount(), 4);
    form_->NextClick();
    EXPECT_EQ(Page(), "page4");
    // The window's hooks go with it.
    form_.reset();
    EXPECT_EQ(StartRegisteredProcess(kSelectionProcessName, true, ""), -1);
    datasel::UnregisterProcessClass(kSelectionProcessName);
}

// The sister codes keep their pages and checks behind the product code.
TEST_F(WizardTest, EquityCodeMidYearStartSetsTheFullYear) {
    prepare_ = [](StubExport& ex) { ex.ProductCode = "HJ"; };
    steps_.datasets["/data/0001"].info.KAISINO = 4;
    steps_.datasets["/data/0001"].info.StartCell = 4;
    steps_.datasets["/data/0001"].info.EndCell = 10;
    Make(false);
    EXPECT_EQ(Pages(), (Lines{"page1", "page2", "page3", "page9", "page4", "page5"}));
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    ASSERT_EQ(Page(), "page3");
    EXPECT_TRUE(form_->lblKikanComment->isVisibleTo(form_.get()));
    form_->NextClick();
    EXPECT_EQ(Page(), "page9");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Information, std::string(kMidYearLeaveText)));
}

TEST_F(WizardTest, IncomeTaxCodeRefusesCorporateData) {
    prepare_ = [](StubExport& ex) { ex.ProductCode = "ST_G"; };
    Make(false);
    form_->NextClick();
    ChooseDataset();
    form_->NextClick();
    EXPECT_EQ(Page(), "page2");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Warning, std::string(kNotIndividualText)));
}

// --- the choose-and-open loop

class HandOffTest : public WizardTest {
  protected:
    bool Select() { return handOff_.SelectDataset(true, "params", "16.0.0"); }
    TDatasetHandOff handOff_{steps_, [this](const widgets::TMessage2InfoRec& info) {
                                 std::vector<std::string> lines;
                                 for (const auto& l : info.lines)
                                     lines.push_back(l.text);
                                 confirms_.push_back(lines);
                                 const bool a = !confirmAnswers_.empty() && confirmAnswers_.front();
                                 if (!confirmAnswers_.empty())
                                     confirmAnswers_.pop_front();
                                 return a;
                             }};
};

TEST_F(HandOffTest, CancelBeforeAnyDatasetLeavesNone) {
    steps_.choices.push_back("");
    EXPECT_FALSE(Select());
    EXPECT_TRUE(platform::AppSettings().DatasetFolder.empty());
    EXPECT_FALSE(handOff_.Connected());
    EXPECT_TRUE(steps_.log.empty());
}

TEST_F(HandOffTest, CancelAfterADatasetReopensThePrevious) {
    steps_.choices = {"/data/0001", ""};
    ASSERT_TRUE(Select());
    steps_.log.clear();
    EXPECT_TRUE(Select());
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "/data/0001");
    EXPECT_TRUE(handOff_.Connected());
    // The open dataset was left first (released, sent, stored), then opened again.
    ASSERT_GE(steps_.log.size(), 3u);
    EXPECT_EQ(steps_.log[0], "disconnect /data/0001");
    EXPECT_EQ(steps_.log[1], "cloud send");
    EXPECT_EQ(steps_.log[2], "store");
    EXPECT_EQ(steps_.log.back(), "connect /data/0001");
}

TEST_F(HandOffTest, RefusalsOfferToChooseAgain) {
    struct Case {
        std::function<void(FakeDataset&)> make;
        std::vector<std::string> lines;
    };
    const std::string again = kChooseAgainLine;
    const std::vector<Case> cases = {
        {[](FakeDataset& d) { d.version = "15.9.9"; },
         {"このプログラムで処理できるデータバージョンに達していません。",
          "データバージョン:16.0.0以降のデータを選択して下さい。", again}},
        {[](FakeDataset& d) { d.password = false; },
         {"このデータに設定されている「パスワード」と一致しませんでした。", again}},
        {[](FakeDataset& d) { d.facility = false; }, {"このデータを扱う権限がありません。", again}},
        {[](FakeDataset& d) { d.branches = false; },
         {"このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）", again}},
        {[](FakeDataset& d) { d.connectable = false; }, {"データの接続に失敗しました。", again}},
    };
    for (const Case& c : cases) {
        FakeDataset bad;
        bad.info = Company("不可", 1);
        c.make(bad);
        steps_.datasets["/data/bad"] = bad;
        steps_.choices = {"/data/bad"};
        confirms_.clear();
        confirmAnswers_ = {false};
        EXPECT_FALSE(Select());
        ASSERT_EQ(confirms_.size(), 1u);
        EXPECT_EQ(confirms_[0], c.lines);
        EXPECT_FALSE(steps_.IsConnected());
        EXPECT_FALSE(handOff_.Connected());
    }
}

TEST_F(HandOffTest, OkOnARefusalOpensTheSelectionAgain) {
    FakeDataset old;
    old.version = "15.0.0";
    old.info = Company("旧", 1);
    steps_.datasets["/data/old"] = old;
    steps_.choices = {"/data/old", "/data/0001"};
    confirmAnswers_ = {true};
    EXPECT_TRUE(Select());
    EXPECT_EQ(steps_.selections, 2);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "/data/0001");
    EXPECT_EQ(handOff_.PreviousFolder(), "/data/0001");
    EXPECT_EQ(steps_.Company().SHOUGOU, "株式会社ルヴァト商事");
}

TEST_F(HandOffTest, FailedSharedEntryFallsBackToTheDialog) {
    FakeDataset shared;
    shared.enterShared = false;
    steps_.datasets["/data/shared"] = shared;
    steps_.choices = {"/data/shared", ""};
    EXPECT_FALSE(Select());
    EXPECT_EQ(steps_.selections, 2);
    EXPECT_TRUE(platform::AppSettings().DatasetFolder.empty());
    EXPECT_FALSE(steps_.IsConnected());
}

TEST(TxWizardTest, NextAsksBackNeverDoes) {
    TxWizard w;
    QPushButton next, back;
    w.SetNextButton(&next);
    w.SetBackButton(&back);
    for (const char* n : {"a", "b", "c"})
        w.AddPage(QString::fromLatin1(n), new QWidget);
    int asked = 0;
    bool allow = false;
    std::vector<bool> finals;
    w.OnNextClicking = [&](bool, bool& a) {
        ++asked;
        a = allow;
    };
    w.OnNextClick = [&](bool f) { finals.push_back(f); };
    next.click();
    EXPECT_EQ(w.CurrentPageName(), QStringLiteral("a"));
    EXPECT_TRUE(finals.empty());
    allow = true;
    next.click();
    next.click();
    EXPECT_EQ(w.CurrentPageName(), QStringLiteral("c"));
    EXPECT_EQ(next.text(), w.NextButtonFinCap);
    next.click();
    EXPECT_EQ(finals, (std::vector<bool>{false, false, true}));
    back.click();
    back.click();
    EXPECT_EQ(w.CurrentPageName(), QStringLiteral("a"));
    EXPECT_EQ(next.text(), w.NextButtonCap);
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(w.RemovePage(QStringLiteral("b")));
    EXPECT_FALSE(w.RemovePage(QStringLiteral("b")));
    EXPECT_EQ(Strings(w.PageNames()), (Lines{"a", "c"}));
}

}  // namespace
}  // namespace ruvato::wizard
