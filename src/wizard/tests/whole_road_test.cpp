// The wizard's whole road with the real parts, headless: the start-up of
// ruvato-rendo (instance guard, AppInfo.ini, the registry store, the start-up
// settings, the data module), the logon through the real logon logic, the
// dataset page with the real data layer and the registered selection dialog,
// the file page, the summary and the creation run, then the release of the
// dataset and of the logon record. The created file is compared byte for byte
// with what ruvato-export writes for the same dataset. Each test builds its own
// machine under a temporary RUVATO_ROOT with a fixture environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/db_error.h"
#include "data/fb/fb.h"
#include "datasel/acc_classes.h"
#include "datasel/data_sentaku_box.h"
#include "datasel/logon_box_logic.h"
#include "datasel/open_dataset.h"
#include "datasel/process_registry.h"
#include "fixture/fixture.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/caller.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "startup/app_info.h"
#include "startup/application.h"
#include "util/date.h"
#include "util/era.h"
#include "util/ini_file.h"
#include "widgets/qt_convert.h"
#include "wizard/data_layer_steps.h"
#include "wizard/main_form.h"

extern char** environ;

namespace ruvato::wizard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using widgets::FromQString;
using widgets::ToQString;

// The embedded engine reads its lock folder once, before the first attachment:
// a folder of this process only, gone when the process ends.
struct LockFolder {
    fs::path path = fs::temp_directory_path() / ("ruvato-road-fblock-" + std::to_string(getpid()));
    LockFolder() {
        fs::create_directories(path);
        setenv("FIREBIRD_LOCK", path.c_str(), 1);
    }
    ~LockFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
const LockFolder kLockFolder;

// The application object lives from the first test to the last; it is gone
// before the process's static objects are destroyed.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "wizard_road_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two corporate datasets with named and generated assets of every method.
constexpr const char* kDescription =
    "[system]\n"
    "group = 標準\n"
    "office = 試験会計事務所\n"
    "slots = 3\n"
    "\n"
    "[operator:10]\n"
    "name = 山田 太郎\n"
    "level = 9\n"
    "password = kanri10\n"
    "office = 1\n"
    "\n"
    "[dataset:1]\n"
    "name = さくら精機\n"
    "company = 株式会社さくら精機\n"
    "code = 1001\n"
    "kind = 法人\n"
    "nendo = 35\n"
    "period = 2024/04/01 - 2025/03/31\n"
    "closing = 99\n"
    "assets = 24\n"
    "seed = 101\n"
    "asset.1 = 1 | A-0001 | 1510 | 本社工場 | 2003/05/20 | 38 | 185000000\n"
    "asset.2 = 2 | B-0001 | 1540 | ＣＮＣ旋盤 | 2012/05/15 | 10 | 18500000\n"
    "asset.3 = 2 | B-0005 | 1540 | マシニングセンタ | 2024/09/02 | 10 | 24000000 | SPECIAL=30\n"
    "asset.4 = 4 | D-0001 | 1580 | タブレット端末 | 2024/05/08 | 3 | 158000\n"
    "asset.5 = 6 | F-0001 | 1570 | リース複合機 | 2021/10/01 | 5 | 1980000\n"
    "\n"
    "[dataset:2]\n"
    "name = ひまわり商店\n"
    "company = 有限会社ひまわり商店\n"
    "code = 1002\n"
    "kind = 法人\n"
    "nendo = 22\n"
    "period = 2023/12/21 - 2024/12/20\n"
    "closing = 20\n"
    "rounding = 1\n"
    "assets = 12\n"
    "seed = 202\n"
    "asset.1 = 3 | S-003 | 1710 | 商店街アーケード負担金 | 2020/04/01 | 5 | 600000\n"
    "asset.2 = 5 | S-005 | 7450 | ＰＯＳレジ | 2024/02/05 | 5 | 238000\n";

// The logon of the first showing as ruvato-rendo does it, with the code and
// password typed by the test instead of the dialog.
bool LogonAs(const std::string& code, const std::string& password) {
    datasel::TLogonLogic logon;
    if (logon.Logon(code, password).outcome != datasel::TLogonLogic::Outcome::LoggedOn)
        return false;
    data::TDM& dm = data::DM();
    if (!dm.fnGetSysDef()) {
        dm.DeleteLogonInfo();
        return false;
    }
    dm.LoadGengoTable();
    return true;
}

void ReleaseLogon() {
    if (!data::DataModuleExists())
        return;
    data::TDM& dm = data::DM();
    if (dm.fnAccDefConnected(platform::AppSettings().HostName, 0)) {
        dm.DeleteLogonInfo();
        dm.IBDatabaseDEF.ForceClose();
    }
}

// Answers the next data selection dialog once it is the modal window: focuses
// the row of the dataset folder `slotFolder` ("0001") and accepts it, or
// cancels when there is no such row.
void AnswerSelection(const std::string& slotFolder, std::vector<std::string>& rowsSeen) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, slotFolder, &rowsSeen] {
        auto* box = qobject_cast<datasel::TDataSentakuBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        timer->stop();
        timer->deleteLater();
        int wanted = -1;
        for (int r = 0; r < box->Model()->rowCount(); ++r) {
            const std::string folder = box->Model()->Cell(r, datasel::kColFolder);
            rowsSeen.push_back(folder);
            if (folder.size() >= slotFolder.size() &&
                folder.compare(folder.size() - slotFolder.size(), slotFolder.size(), slotFolder) ==
                    0 &&
                wanted < 0)
                wanted = r;
        }
        if (wanted < 0) {
            box->CancelBox();
            return;
        }
        box->FocusRow(wanted);
        box->AcceptFocused();
    });
    timer->start();
}

int CountRows(const fs::path& db, const std::string& table) {
    data::fb::Attachment att = data::fb::Attach(
        db.string(), data::fb::AttachOptions().user(fixture::DatabaseOwner()).embedded(true));
    data::fb::Transaction tra = att.startTransaction();
    data::fb::Statement st = att.prepare(tra, "SELECT COUNT(*) AS N FROM " + table);
    data::fb::ResultSet rs = st.openCursor(tra);
    int n = -1;
    if (rs.next())
        n = rs.getInt("N");
    rs.close();
    tra.commit();
    return n;
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

// ruvato-export of this build, on this test's machine (RUVATO_ROOT and
// FIREBIRD_LOCK are inherited).
ProgramRun RunExport(const std::vector<std::string>& args, const fs::path& scratch) {
    const std::string program = std::string(RUVATO_BINARY_DIR) + "/bin/ruvato-export";
    std::vector<std::string> text{program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path out = scratch / "export-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ProgramRun run;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.output = ReadAll(out);
    return run;
}

class WholeRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("ruvato_road_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "scratch");
        setenv("RUVATO_ROOT", root_.c_str(), 1);
        platform::AppSettings() = {};
        platform::AppInfo() = {};
        platform::Published() = platform::TPublishedInfo{};
        data::ResetConnectionLost();
        exeFolder_ = (root_ / "bin").string();
        // The files shipped beside the program, as the build makes them.
        for (const char* name : {"AppInfo.ini", "DbAccount.ini"})
            fs::copy_file(fs::path(RUVATO_BINARY_DIR) / "bin" / name, root_ / "bin" / name);
        // The accounting product's installation record.
        platform::TAppInfoRec appInfo;
        ASSERT_EQ(startup::ReadAppInfo(exeFolder_, appInfo), startup::kAppInfoOk);
        fs::create_directories(platform::MachineConfigFolder());
        util::IniFile registry(fs::path(platform::MachineConfigFolder()) / "registry.ini");
        const std::string key = appInfo.ApplicationRegKey() + "\\" + appInfo.ZaimuRegKey() + "16";
        registry.WriteString(key, "Product", appInfo.AppTitle());
        registry.WriteString(key, "Version", "16.0.0");
        registry.WriteString(key, "InstallDir", exeFolder_);
        ASSERT_TRUE(registry.Save());
        platform::SetMessages(&sink_);
    }
    void TearDown() override {
        form_.reset();
        steps_.reset();
        verifier_.reset();
        datasel::InstallDatasetVerifier(nullptr);
        run_.reset();
        data::DestroyDataModule();
        platform::SetMessages(nullptr);
        unsetenv("RUVATO_ROOT");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // ruvato-rendo's start with `args`, the machine's data folder built from
    // the description, and the window with the real data layer.
    void Start(const std::vector<std::string>& args) {
        run_ = std::make_unique<startup::TApplicationRun>(sink_, [](std::int32_t mode, bool called,
                                                                    std::string file) {
            return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called, std::move(file));
        });
        ASSERT_TRUE(run_->Guard());
        ASSERT_TRUE(run_->CreateMainForm(args, exeFolder_));
        ASSERT_TRUE(run_->InitializeApplication([] { data::CreateDataModule(); }));
        ASSERT_TRUE(data::DataModuleExists());

        const fs::path desc = root_ / "scratch" / "description.ini";
        std::ofstream(desc, std::ios::binary) << kDescription;
        dataFolder_ = platform::AppSettings().SystemDataFolder;
        fixture::BuildEnvironment(dataFolder_, fixture::LoadEnvironmentSpec(desc));

        datasel::TDataSentakuBox::Register();
        verifier_ = std::make_unique<datasel::TDatasetVerifier>(data::DM());
        steps_ = std::make_unique<TDataLayerSteps>(data::DM());
        TWizardContext ctx;
        ctx.Export = run_->Export();
        ctx.Called = run_->Caller().called;
        ctx.DocumentsFolder = run_->DocumentsFolder;
        ctx.SystemDrive = run_->SystemDrive;
        ctx.Messages = &sink_;
        ctx.Datasets = steps_.get();
        ctx.Confirm = [this](const widgets::TMessage2InfoRec& info) {
            std::string text;
            for (const auto& l : info.lines)
                text += l.text + "\n";
            confirms_.push_back(text);
            return false;
        };
        ctx.StartProcess = [](const std::string& name, bool modal, const std::string& params) {
            return datasel::StartRegisteredProcess(name, modal, params);
        };
        ctx.Logon = [] { return LogonAs("10", "kanri10"); };
        ctx.ReleaseLogon = ReleaseLogon;
        ctx.OnDestroyed = [this](int linkResult) {
            destroyed_.push_back(linkResult);
            run_->LinkResult = linkResult;
            run_->Finish();
        };
        form_ = std::make_unique<TForm1>(std::move(ctx));
        datasel::InstallDatasetVerifier(verifier_.get());
        form_->show();
        ASSERT_TRUE(form_->LoggedOn());
    }

    fs::path Slot(int slot) const { return dataFolder_ / fixture::SlotFolderName(slot); }
    fs::path SystemDb() const { return dataFolder_ / "mraccdef.fdb"; }
    int IniStatus(int slot) const {
        datasel::TDataInfomation info;
        datasel::TDataInfomationRec rec;
        info.ReadIniFile(Slot(slot).string(), rec);
        return rec.Status;
    }
    std::string Page() const { return FromQString(form_->CurrentPage()); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& e : sink_.Entries())
            out.push_back(e.text);
        return out;
    }
    // Presses "データ選択を開く" and answers the dialog with the dataset of `slot`.
    void ChooseDataset(int slot) {
        ASSERT_EQ(FromQString(form_->btnDataSentaku->text()), "データ選択を開く");
        AnswerSelection(fixture::SlotFolderName(slot), rowsSeen_);
        form_->btnDataSentakuClick();
    }
    std::vector<std::pair<std::string, std::string>> InfoList() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < form_->listDataInfo->topLevelItemCount(); ++i)
            out.emplace_back(FromQString(form_->listDataInfo->topLevelItem(i)->text(0)),
                             FromQString(form_->listDataInfo->topLevelItem(i)->text(1)));
        return out;
    }
    // The window is destroyed as ruvato-rendo ends: the caller hears the result.
    void CloseWindow() {
        form_->close();
        QApplication::processEvents();
        form_.reset();
        datasel::InstallDatasetVerifier(nullptr);
    }

    fs::path root_;
    fs::path dataFolder_;
    std::string exeFolder_;
    platform::RecordingMessageSink sink_;
    std::unique_ptr<startup::TApplicationRun> run_;
    std::unique_ptr<datasel::TDatasetVerifier> verifier_;
    std::unique_ptr<TDataLayerSteps> steps_;
    std::unique_ptr<TForm1> form_;
    std::vector<std::string> confirms_;
    std::vector<std::string> rowsSeen_;
    std::vector<int> destroyed_;
};

TEST_F(WholeRoadTest, AloneFromLogonToTheFileThatRuvatoExportWrites) {
    Start({});
    ASSERT_EQ(Page(), "page1");
    EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 1);
    const int freeStatus = IniStatus(1);
    EXPECT_EQ(freeStatus, datasel::kStatusFree);

    form_->NextClick();
    ASSERT_EQ(Page(), "page2");
    ChooseDataset(1);
    EXPECT_EQ(rowsSeen_.size(), 2u);  // both corporate datasets are offered
    EXPECT_EQ(fs::path(platform::AppSettings().DatasetFolder), Slot(1));
    EXPECT_TRUE(steps_->IsConnected());
    EXPECT_EQ(IniStatus(1), datasel::kStatusInUse);  // while the wizard holds it
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(InfoList(),
              (std::vector<Row>{{"データ区分", "法人"},
                                {"会社名", "株式会社さくら精機"},
                                {"会計年度", "35期"},
                                {"会計期間", util::FormatPeriod(util::EncodeDate(2024, 4, 1),
                                                                util::EncodeDate(2025, 3, 31))}}));

    form_->NextClick();
    ASSERT_EQ(Page(), "page4");
    form_->Edit4a->setText(QStringLiteral("road.xml"));
    form_->NextClick();
    ASSERT_EQ(Page(), "page5");
    const fs::path created = fs::path(run_->DocumentsFolder) / "road.xml";
    std::vector<std::string> summary;
    for (const QString& line : form_->SummaryLines())
        summary.push_back(FromQString(line));
    EXPECT_EQ(
        summary,
        (std::vector<std::string>{
            "【連動元情報】", " 会社名        : 株式会社さくら精機", " 会計年度      : 35 期",
            " 会計期間      : " +
                util::FormatDateKanji("yyyy年m月d日", 1, util::EncodeDate(2024, 4, 1)) + " ～ " +
                util::FormatDateKanji("yyyy年m月d日", 1, util::EncodeDate(2025, 3, 31)),
            "", "【中間ファイル】", " " + created.string()}));
    EXPECT_TRUE(sink_.Entries().empty()) << ::testing::PrintToString(Texts());

    form_->NextClick();  // 完了
    EXPECT_EQ(Texts(), (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_EQ(form_->LinkResult, 0);
    EXPECT_TRUE(form_->Closed());
    ASSERT_TRUE(fs::exists(created));

    // Closing let the dataset and the logon record go.
    EXPECT_FALSE(steps_->IsConnected());
    EXPECT_EQ(IniStatus(1), freeStatus);
    EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 0);
    CloseWindow();
    EXPECT_EQ(destroyed_, (std::vector<int>{0}));
    run_.reset();  // the instance guard goes with the program
    data::DestroyDataModule();

    const fs::path exported = root_ / "scratch" / "export.xml";
    const ProgramRun exp =
        RunExport({"--out", exported.string(), Slot(1).string()}, root_ / "scratch");
    ASSERT_EQ(exp.status, 0) << exp.output;
    const std::string mine = ReadAll(created);
    EXPECT_GT(mine.size(), 1000u);
    EXPECT_TRUE(mine == ReadAll(exported)) << "the wizard's file differs from ruvato-export's";
    EXPECT_EQ(IniStatus(1), freeStatus);
}

TEST_F(WholeRoadTest, CalledModeWritesTheCallersFileAndPostsOneResult) {
    const std::uint64_t handle = 700000u + static_cast<std::uint64_t>(getpid());
    platform::CallerListener caller(handle);
    ASSERT_TRUE(caller.Ok());
    const fs::path target = root_ / "caller out" / "from,caller.xml";
    fs::create_directories(target.parent_path());
    Start({std::to_string(handle) + ",1100,7," + target.string()});
    ASSERT_TRUE(run_->Caller().called);

    form_->NextClick();
    ChooseDataset(2);
    ASSERT_EQ(fs::path(platform::AppSettings().DatasetFolder), Slot(2));
    for (int i = 0; i < 4 && Page() != "page5"; ++i)
        form_->NextClick();
    ASSERT_EQ(Page(), "page5");
    form_->NextClick();  // 完了
    EXPECT_TRUE(sink_.Entries().empty()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(form_->LinkResult, 0);
    ASSERT_TRUE(fs::exists(target));
    CloseWindow();
    EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 0);
    EXPECT_EQ(caller.Collect(300ms),
              (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1100 7 0"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
              1);  // the file alone, no temporary one left beside it
}

TEST_F(WholeRoadTest, CalledModeDatasetGoneBeforeTheRunFailsWithoutAFile) {
    const std::uint64_t handle = 800000u + static_cast<std::uint64_t>(getpid());
    platform::CallerListener caller(handle);
    ASSERT_TRUE(caller.Ok());
    const fs::path folder = root_ / "caller out";
    fs::create_directories(folder);
    const fs::path target = folder / "gone.xml";
    Start({std::to_string(handle) + ",1100,3," + target.string()});

    form_->NextClick();
    ChooseDataset(2);
    ASSERT_EQ(fs::path(platform::AppSettings().DatasetFolder), Slot(2));
    for (int i = 0; i < 4 && Page() != "page5"; ++i)
        form_->NextClick();
    ASSERT_EQ(Page(), "page5");
    // The file goes, and with it the connection: an open embedded attachment
    // would still read the removed file's data to the end.
    fs::remove(Slot(2) / "mracc.fdb");
    data::DM().IBDatabaseDAT.ForceClose();
    form_->NextClick();  // 完了
    // The export's own error, then the failure of the run; the release of the
    // vanished dataset on closing reports its connection failure after them.
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "減価償却資産の取得に失敗しました。\r\r");
    EXPECT_EQ(texts[1], "中間ファイルの作成に失敗しました。\r");
    EXPECT_EQ(sink_.Entries()[1].kind, platform::MsgKind::Error);
    EXPECT_EQ(form_->LinkResult, 2);
    CloseWindow();
    EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 0);
    EXPECT_EQ(caller.Collect(300ms),
              (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1100 3 2"}));
    EXPECT_TRUE(fs::is_empty(folder));  // neither the file nor a temporary one
}

}  // namespace
}  // namespace ruvato::wizard
