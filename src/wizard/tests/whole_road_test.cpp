// The wizard's whole road with the real parts, headless: the program as
// ruvato-rendo runs it (instance guard, AppInfo.ini, the registry store, the
// start-up settings, the data module, the event loop), the logon dialog typed
// into, the dataset page with the real data layer and the registered selection
// dialog, the file page with its save dialog, the summary and the creation run,
// the message boxes answered by their buttons, then the release of the dataset
// and of the logon record. The created file is compared byte for byte with
// what ruvato-export writes for the same dataset. Each test builds its own
// machine under a temporary RUVATO_ROOT with a fixture environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "application/application.h"
#include "application/run_context.h"
#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/fb/fb.h"
#include "data/tests/maintenance_support.h"
#include "datasel/app_ini_create_box.h"
#include "datasel/data_password_box.h"
#include "datasel/data_place_box.h"
#include "datasel/data_sentaku_box.h"
#include "datasel/data_syosai_info_box.h"
#include "datasel/data_syosai_logic.h"
#include "datasel/logon_box.h"
#include "datasel/logon_box_logic.h"
#include "datasel/open_dataset.h"
#include "datasel/process_registry.h"
#include "export/creation_run.h"
#include "fixture/fixture.h"
#include "link/hojin_zei_genka_data_export.h"
#include "link/tests/valid_file.h"
#include "platform/app_settings.h"
#include "platform/caller.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "startup/app_info.h"
#include "util/date.h"
#include "util/era.h"
#include "util/ini_file.h"
#include "widgets/message_box2.h"
#include "widgets/qt_convert.h"
#include "widgets/tests/widget_test_support.h"
#include "wizard/data_layer_steps.h"
#include "wizard/link_wizard.h"
#include "wizard/preview_window.h"
#include "wizard/rendo_program.h"

extern char** environ;

namespace ruvato::wizard {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using widgets::DisplayText;
using widgets::FromQString;
using widgets::ToQString;
using widgets::testing::AnswerBox;
using widgets::testing::BoxText;
using widgets::testing::Child;
using widgets::testing::ClickLater;
using widgets::testing::Later;
using widgets::testing::TDialogScript;

// The QApplication comes from the widget test support.

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data place the client/server road creates.
constexpr const char* kPlaceName = "第二事務所";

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
    "datapassword = Sakura1\n"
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
    return AfterLogon();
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

// `program` with `args`, its standard output and error gathered (RUVATO_ROOT
// and FIREBIRD_LOCK are inherited).
ProgramRun RunCommand(const std::string& program, const std::vector<std::string>& args,
                      const fs::path& scratch) {
    std::vector<std::string> text{program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path out = scratch / "export-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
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

// ruvato-export of this build, on this test's machine.
ProgramRun RunExport(const std::vector<std::string>& args, const fs::path& scratch) {
    return RunCommand(std::string(RUVATO_BINARY_DIR) + "/bin/ruvato-export", args, scratch);
}

// ruvato-export of this build with a terminal as its standard input, its
// output gathered: once it asks that terminal for a data password,
// `atPrompt` runs and `typed` is entered.
ProgramRun RunExportAtPrompt(const std::vector<std::string>& args, const fs::path& scratch,
                             const std::function<void()>& atPrompt, const std::string& typed) {
    const std::string program = std::string(RUVATO_BINARY_DIR) + "/bin/ruvato-export";
    std::vector<std::string> text{program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramRun run;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        return run;
    const std::string side = ptsname(terminal);
    const fs::path out = scratch / "export-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, side.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        // The prompt is the last thing the program says before it waits.
        int status = 0;
        bool ended = false;
        while (!ended && ReadAll(out).find("パスワード") == std::string::npos) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(20ms);
        }
        EXPECT_FALSE(ended) << "no password prompt";
        if (!ended) {
            atPrompt();
            const std::string line = typed + "\n";
            EXPECT_EQ(write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            ended = waitpid(pid, &status, 0) == pid;
        }
        if (ended && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.output = ReadAll(out);
    }
    close(terminal);
    return run;
}

// The port of the server that the set-up script puts up for the road
// (RUVATO_SETUP_FB_PORT, else 3162); never the machine's own instance.
int SetupServerPort() {
    const char* port = std::getenv("RUVATO_SETUP_FB_PORT");
    return port != nullptr && *port != '\0' ? std::atoi(port) : 3162;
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
        context_ = std::make_unique<application::TRunContext>();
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
        context_->Platform.Sink = &sink_;
    }
    void TearDown() override {
        StopServer();
        form_.reset();
        steps_.reset();
        context_->Data.Hooks = {};
        verifier_.reset();
        run_.reset();
        context_.reset();
        unsetenv("RUVATO_ROOT");
        std::error_code ec;
        fs::remove_all(root_, ec);
        if (!serverFolder_.empty())
            fs::remove_all(serverFolder_, ec);
    }

    // ruvato-rendo's start with `args`, the machine's data folder built from
    // the description, and the window with the real data layer.
    void Start(const std::vector<std::string>& args) {
        run_ = std::make_unique<application::TApplicationRun>(
            sink_, [](std::int32_t mode, bool called, std::string file) {
                return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called,
                                                                        std::move(file));
            });
        ASSERT_TRUE(run_->Guard());
        ASSERT_TRUE(run_->CreateMainForm(args, exeFolder_));
        ASSERT_TRUE(run_->InitializeApplication([this] { context_->Data.CreateDataModule(); }));
        ASSERT_TRUE(data::DataModuleExists());

        const fs::path desc = root_ / "scratch" / "description.ini";
        std::ofstream(desc, std::ios::binary) << kDescription;
        dataFolder_ = platform::AppSettings().SystemDataFolder;
        fixture::BuildEnvironment(dataFolder_, fixture::LoadEnvironmentDesc(desc));

        datasel::TDataSentakuBox::Register();
        verifier_ = std::make_unique<datasel::TDatasetVerifier>(data::DM());
        // The program's own hooks, as ruvato-rendo fills them.
        FillRendoHooks(context_->Data.Hooks, *verifier_, usage_, ended_);
        context_->RequireHooks();
        steps_ = std::make_unique<TDataLayerSteps>(
            data::DM(), [](const std::string& name, bool modal, const std::string& params) {
                return datasel::StartRegisteredProcess(name, modal, params);
            });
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
        ctx.Logon = [] { return LogonAs("10", "kanri10"); };
        ctx.ReleaseLogon = ReleaseLogon;
        ctx.OnDestroyed = [this](int linkResult) {
            destroyed_.push_back(linkResult);
            run_->LinkResult = linkResult;
            run_->Finish();
        };
        form_ = std::make_unique<TLinkWizard>(std::move(ctx));
        form_->show();
        ASSERT_TRUE(form_->LoggedOn());
    }

    // The machine ruvato-rendo finds: its start-up settings name the system
    // data folder, where the fixture environment is built. The settings run
    // ends before the program starts.
    // With `serverHost`, the system database and the datasets are built in
    // `serverFolder` (below the server's data root) and the product ini's
    // SERVER section names them; the logon starts in the stand-alone mode.
    void BuildMachine(const std::string& serverHost = {}, const fs::path& serverFolder = {}) {
        {
            application::TApplicationRun settings(
                sink_, [](std::int32_t mode, bool called, std::string file) {
                    return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called,
                                                                            std::move(file));
                });
            ASSERT_TRUE(settings.CreateMainForm({}, exeFolder_));
            ASSERT_TRUE(settings.InitializeApplication());
            documents_ = settings.DocumentsFolder;
            dataFolder_ = platform::AppSettings().SystemDataFolder;
        }
        if (!serverHost.empty()) {
            serverHost_ = serverHost;
            serverFolder_ = serverFolder;
            dataFolder_ = serverFolder;
        }
        const fs::path desc = root_ / "scratch" / "description.ini";
        std::ofstream(desc, std::ios::binary) << kDescription;
        fixture::BuildEnvironment(dataFolder_, fixture::LoadEnvironmentDesc(desc));
        platform::AppSettings() = {};
    }

    // The office's server as scripts/server-setup.sh puts it up: a private
    // instance in `instance` on loopback `port` whose data folder is
    // `serverFolder` (the system database and datasets built there already are
    // kept, the server routines declared in it). The settings it prints are
    // what the user types into "サーバー設定".
    void SetUpServer(const fs::path& instance, int port) {
        const ProgramRun setup = RunCommand(
            std::string(RUVATO_SOURCE_DIR) + "/scripts/server-setup.sh",
            {"--instance", instance.string(), "--port", std::to_string(port), "--data",
             serverFolder_.string(), "--account", (root_ / "bin" / "DbAccount.ini").string(),
             "--module", std::string(RUVATO_BINARY_DIR) + "/udr/libruvato_fileops.so"},
            root_ / "scratch");
        instance_ = instance;
        ASSERT_EQ(setup.status, 0) << setup.output;
        EXPECT_NE(setup.output.find("コンピュータ名: 127.0.0.1/" + std::to_string(port)),
                  std::string::npos)
            << setup.output;
        EXPECT_NE(setup.output.find("データの場所:   " + serverFolder_.string()), std::string::npos)
            << setup.output;
    }
    void StopServer() {
        if (instance_.empty())
            return;
        RunCommand(std::string(RUVATO_SOURCE_DIR) + "/scripts/fbserver.sh",
                   {"stop", instance_.string()}, root_ / "scratch");
        instance_.clear();
    }

    // ruvato-rendo with `args`, answered by `script`; its exit status.
    int RunProgram(TDialogScript& script, const std::vector<std::string>& args = {}) {
        script.Start();
        // A program that does not end by itself fails the test instead of
        // hanging it.
        QObject guard;
        QTimer::singleShot(60000, &guard, [] {
            ADD_FAILURE() << "ruvato-rendo did not end";
            for (QWidget* w : QApplication::topLevelWidgets())
                w->close();
            QCoreApplication::exit(3);
        });
        const int status = RunRendo(*context_, args, exeFolder_);
        context_->Platform.Sink = &sink_;
        return status;
    }

    // The window's button of that object name, as the user finds it.
    static QPushButton* ButtonOf(const TLinkWizard* form, const char* name) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    static TLinkWizard* Window() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TLinkWizard*>(w); form != nullptr && form->isVisible())
                return form;
        }
        return nullptr;
    }
    // The data password of slot 1 in a file, for ruvato-export.
    fs::path PasswordFile() const {
        const fs::path file = root_ / "scratch" / "data-password";
        std::ofstream(file) << "Sakura1\n";
        return file;
    }
    // The main window on `page` with no modal window over it.
    static TLinkWizard* OnPage(QWidget* modal, const char* page) {
        TLinkWizard* form = Window();
        if (modal != nullptr || form == nullptr || PageName(form->CurrentPage()) != page)
            return nullptr;
        return form;
    }
    // A message box of `title` showing `text`, answered by `button`.
    static TDialogScript::Step Box(std::string_view title, std::string_view text,
                                   const char* button) {
        return [title = std::string(title), text = DisplayText(text), button](QWidget* modal) {
            if (qobject_cast<QMessageBox*>(modal) == nullptr)
                return false;
            EXPECT_EQ(FromQString(modal->windowTitle()), title);
            EXPECT_EQ(BoxText(modal), FromQString(text));
            EXPECT_TRUE(AnswerBox(modal, QString::fromUtf8(button)));
            return true;
        };
    }
    // The logon dialog: the code and the password typed, then `how` pressed
    // ("OK", "F12" or "キャンセル"; "C/S OK": "クライアント(C/S)" chosen first).
    static TDialogScript::Step Logon(const char* code, const char* password, const char* how) {
        return [code, password, how](QWidget* modal) {
            auto* box = qobject_cast<datasel::TLogonBox*>(modal);
            if (box == nullptr)
                return false;
            EXPECT_EQ(FromQString(box->windowTitle()), "ログイン");
            if (std::string_view(how) == "C/S chosen") {
                EXPECT_TRUE(Child<QRadioButton>(*box, "rbClientServer")->isChecked());
            } else {
                EXPECT_TRUE(Child<QRadioButton>(*box, "rbStandAlone")->isChecked());
                EXPECT_FALSE(Child<QPushButton>(*box, "btnServer")->isEnabled());
            }
            if (std::string_view(how) == "C/S OK") {
                Child<QRadioButton>(*box, "rbClientServer")->click();
                EXPECT_TRUE(Child<QPushButton>(*box, "btnServer")->isEnabled());
            }
            Child<QLineEdit>(*box, "edtCode")->clear();
            QTest::keyClicks(Child<QLineEdit>(*box, "edtCode"), QString::fromUtf8(code));
            Child<QLineEdit>(*box, "edtPassword")->clear();
            QTest::keyClicks(Child<QLineEdit>(*box, "edtPassword"), QString::fromUtf8(password));
            if (std::string_view(how) == "F12") {
                QPointer<QWidget> target(Child<QLineEdit>(*box, "edtPassword"));
                Later([target] {
                    if (target != nullptr)
                        QTest::keyClick(target, Qt::Key_F12);
                });
            } else {
                ClickLater(std::string_view(how) == "キャンセル"
                               ? Child<QPushButton>(*box, "btnCancel")
                               : Child<QPushButton>(*box, "btnOK"));
            }
            return true;
        };
    }
    // The logon dialog: "クライアント(C/S)" chosen and "サーバー設定" pressed.
    static TDialogScript::Step OpenServerSettings() {
        return [](QWidget* modal) {
            auto* box = qobject_cast<datasel::TLogonBox*>(modal);
            if (box == nullptr)
                return false;
            EXPECT_TRUE(Child<QRadioButton>(*box, "rbStandAlone")->isChecked());
            Child<QRadioButton>(*box, "rbClientServer")->click();
            ClickLater(Child<QPushButton>(*box, "btnServer"));
            return true;
        };
    }
    // "データサーバーの設定": the computer name and the server's data folder
    // typed as the set-up printed them, then OK.
    static TDialogScript::Step ServerSettings(std::string host, std::string folder) {
        return [host = std::move(host), folder = std::move(folder)](QWidget* modal) {
            auto* box = qobject_cast<datasel::TAppIniCreateBox*>(modal);
            if (box == nullptr)
                return false;
            EXPECT_EQ(FromQString(box->windowTitle()), "データサーバーの設定");
            auto* hostEdit = Child<QLineEdit>(*box, "txtHostName");
            hostEdit->clear();
            QTest::keyClicks(hostEdit, ToQString(host));
            auto* pathEdit = Child<QLineEdit>(*box, "txtDataPath");
            pathEdit->clear();
            QTest::keyClicks(pathEdit, ToQString(folder));
            ClickLater(Child<QPushButton>(*box, "btnOK"));
            return true;
        };
    }
    // A message box whose text starts with `start`, answered by OK.
    static TDialogScript::Step BoxStarting(std::string start) {
        return [start = std::move(start)](QWidget* modal) {
            if (qobject_cast<QMessageBox*>(modal) == nullptr)
                return false;
            const std::string text = BoxText(modal);
            EXPECT_EQ(text.rfind(start, 0), 0u) << text;
            EXPECT_TRUE(AnswerBox(modal, QStringLiteral("OK")));
            return true;
        };
    }
    // The data selection dialog: the row of the dataset in `slot` focused and
    // taken with F12. The dialog offers both corporate datasets.
    // The data password dialog: `typed` entered key by key and Enter pressed;
    // `retry`: the dialog asks again, in red.
    static TDialogScript::Step Password(const char* typed, bool retry) {
        return [typed, retry](QWidget* modal) {
            auto* box = qobject_cast<datasel::TDataPasswordBox*>(modal);
            if (box == nullptr)
                return false;
            EXPECT_EQ(FromQString(box->windowTitle()), "パスワードの確認");
            auto* message = Child<QLabel>(*box, "lblMessage");
            EXPECT_EQ(FromQString(message->text()), retry ? "正しいパスワードを入力して下さい。"
                                                          : "パスワードを入力して下さい。");
            EXPECT_EQ(message->styleSheet().contains(QStringLiteral("red")), retry);
            QPointer<QLineEdit> field = Child<QLineEdit>(*box, "edtPassword");
            EXPECT_TRUE(field->text().isEmpty());
            QTest::keyClicks(field, QString::fromUtf8(typed));
            Later([field] {
                if (field != nullptr)
                    QTest::keyClick(field, Qt::Key_Return);
            });
            return true;
        };
    }
    static TDialogScript::Step Choose(int slot) {
        return [slot](QWidget* modal) {
            auto* box = qobject_cast<datasel::TDataSentakuBox*>(modal);
            if (box == nullptr)
                return false;
            int wanted = -1;
            for (int r = 0; r < box->Model()->rowCount(); ++r) {
                if (fs::path(box->Model()->Cell(r, datasel::kColFolder)).filename() ==
                    fixture::SlotFolderName(slot))
                    wanted = r;
            }
            EXPECT_EQ(box->Model()->rowCount(), 2);
            EXPECT_GE(wanted, 0) << "no row of slot " << slot;
            box->FocusRow(std::max(wanted, 0));
            ClickLater(box->FunctionKey(12));
            return true;
        };
    }
    // A message box whose text starts with `start`, answered by `button`.
    static TDialogScript::Step BoxAnswered(std::string_view start, const char* button) {
        return [start = FromQString(DisplayText(start)), button](QWidget* modal) {
            if (qobject_cast<QMessageBox*>(modal) == nullptr)
                return false;
            const std::string text = BoxText(modal);
            EXPECT_EQ(text.rfind(start, 0), 0u) << text;
            EXPECT_TRUE(AnswerBox(modal, QString::fromUtf8(button)));
            return true;
        };
    }
    // The row of the dataset in `slot` focused in the selection dialog.
    static void FocusSlot(datasel::TDataSentakuBox& box, int slot) {
        for (int r = 0; r < box.Model()->rowCount(); ++r) {
            if (fs::path(box.Model()->Cell(r, datasel::kColFolder)).filename() ==
                fixture::SlotFolderName(slot)) {
                box.FocusRow(r);
                return;
            }
        }
        ADD_FAILURE() << "no row of slot " << slot;
    }
    // The selection dialog's server parts, used as an office does before it
    // takes a dataset: no share buttons; "設定" creates a data place, whose
    // folder the server makes and whose list the drop-down then shows; back on
    // the standard place, "情報" on slot 2 rebuilds that dataset on the server.
    void ServerSelectionSteps(TDialogScript& script) {
        script
            .Then("the selection in the client/server place",
                  [](QWidget* modal) {
                      auto* box = qobject_cast<datasel::TDataSentakuBox*>(modal);
                      if (box == nullptr)
                          return false;
                      for (const QPushButton* b : box->findChildren<QPushButton*>()) {
                          const std::string text = FromQString(b->text());
                          if (text == "共有取得" || text == "共有保管") {
                              EXPECT_FALSE(b->isVisibleTo(box)) << text;
                          }
                      }
                      EXPECT_TRUE(box->PlaceBox()->isVisibleTo(box));
                      EXPECT_EQ(box->PlaceBox()->count(), 1);
                      EXPECT_EQ(box->DataPlace(), 0);
                      ClickLater(box->PlaceSetButton());
                      return true;
                  })
            .Then("データの場所の設定: F2 on a free row",
                  [](QWidget* modal) {
                      auto* box = qobject_cast<datasel::TDataPlaceBox*>(modal);
                      if (box == nullptr)
                          return false;
                      EXPECT_EQ(FromQString(box->windowTitle()), "データの場所の設定");
                      box->FocusRow(1);
                      ClickLater(Child<QPushButton>(*box, "btnF2"));
                      return true;
                  })
            .Then("新規作成: the place's name",
                  [](QWidget* modal) {
                      if (modal == nullptr || FromQString(modal->windowTitle()) != "新規作成")
                          return false;
                      // Committed at once, as an input method does.
                      Child<QLineEdit>(*modal, "txtName")->insert(ToQString(kPlaceName));
                      for (QPushButton* b : modal->findChildren<QPushButton*>()) {
                          if (b->text() == QStringLiteral("OK"))
                              ClickLater(b);
                      }
                      return true;
                  })
            .Then("the place created",
                  [this](QWidget* modal) {
                      auto* box = qobject_cast<datasel::TDataPlaceBox*>(modal);
                      if (box == nullptr)
                          return false;
                      const auto* grid = Child<QTableWidget>(*box, "grdPlace");
                      if (grid->item(1, 1) == nullptr || grid->item(1, 1)->text().isEmpty())
                          return false;
                      EXPECT_EQ(FromQString(grid->item(1, 1)->text()), kPlaceName);
                      placePath_ = FromQString(grid->item(1, 2)->text());
                      EXPECT_TRUE(fs::is_directory(placePath_)) << placePath_;
                      ClickLater(Child<QPushButton>(*box, "btnClose"));
                      return true;
                  })
            .Then("the new place in the drop-down, then the standard place",
                  [this](QWidget* modal) {
                      auto* box = qobject_cast<datasel::TDataSentakuBox*>(modal);
                      if (box == nullptr)
                          return false;
                      QComboBox* places = box->PlaceBox();
                      EXPECT_EQ(places->count(), 2);
                      places->setFocus();
                      QTest::keyClick(places, Qt::Key_Down);
                      EXPECT_EQ(box->DataPlace(), 1);
                      EXPECT_EQ(box->DataPlacePath(), placePath_);
                      EXPECT_EQ(box->Model()->rowCount(), 0);
                      QTest::keyClick(places, Qt::Key_Up);
                      EXPECT_EQ(box->DataPlace(), 0);
                      EXPECT_EQ(box->Model()->rowCount(), 2);
                      FocusSlot(*box, 2);
                      ClickLater(box->InfoButton());
                      return true;
                  })
            .Then("データの詳細情報 of slot 2: F7",
                  [](QWidget* modal) {
                      auto* box = qobject_cast<datasel::TDataSyosaiInfoBox*>(modal);
                      if (box == nullptr)
                          return false;
                      EXPECT_EQ(FromQString(box->windowTitle()), datasel::kDataSyosaiCaption);
                      auto* rebuild = Child<QPushButton>(*box, "btnF7");
                      EXPECT_EQ(FromQString(rebuild->text()), "F7:再構築");
                      ClickLater(rebuild);
                      return true;
                  })
            .Then("the rebuild question", BoxAnswered(datasel::kRebuildQuestion1, "はい(&Y)"))
            .Then("the rebuild done", BoxAnswered(datasel::kRebuildDoneMessage, "OK"))
            .Then("the details after the rebuild", [](QWidget* modal) {
                auto* box = qobject_cast<datasel::TDataSyosaiInfoBox*>(modal);
                if (box == nullptr)
                    return false;
                ClickLater(Child<QPushButton>(*box, "btnOK"));
                return true;
            });
    }

    // The save dialog of "参照": opened in `folder`, the name typed, saved.
    static TDialogScript::Step SaveAs(fs::path folder, std::string name) {
        return [folder = std::move(folder), name = std::move(name)](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr)
                return false;
            EXPECT_EQ(FromQString(dialog->windowTitle()), "中間ﾌｧｲﾙの指定");
            EXPECT_EQ(fs::path(FromQString(dialog->directory().absolutePath())), folder);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xml"));
            EXPECT_EQ(dialog->nameFilters().size(), 2);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(edit, nullptr);
            if (edit == nullptr)
                return false;
            // Set at once, as pasted: the dialog selects what each
            // intermediate text names while the field lacks the focus.
            edit->setFocus();
            edit->setText(ToQString(name));
            QPointer<QFileDialog> guard(dialog);
            Later([guard] {
                if (guard != nullptr)
                    static_cast<QDialog*>(guard.data())->accept();  // QFileDialog::accept
            });
            return true;
        };
    }

    // The road after the logon on the dataset of slot 1: page1, page2 with the
    // dataset warning and the selection dialog, page4 with "ｷｬﾝｾﾙ" answered no and
    // two names chosen in the save dialog (one in the root, refused, then
    // `created` in the documents folder), the summary, "完了" and the success
    // message.
    // `inSelection`: steps in the selection dialog before the dataset is chosen.
    void RoadAfterLogon(TDialogScript& script, const fs::path& created,
                        const std::function<void(TDialogScript&)>& inSelection = {}) {
        using Row = std::pair<std::string, std::string>;
        script
            .Then("page1",
                  [this](QWidget* modal) {
                      // The logon ends with the display defaults and eras.
                      TLinkWizard* form = OnPage(modal, "page1");
                      if (form == nullptr || !form->LoggedOn())
                          return false;
                      EXPECT_EQ(LogonRows(), 1);
                      ClickLater(ButtonOf(form, "nextButton"));
                      return true;
                  })
            .Then("page2 without a dataset",
                  [](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page2");
                      if (form != nullptr)
                          ClickLater(ButtonOf(form, "nextButton"));
                      return form != nullptr;
                  })
            .Then("the dataset warning", Box("警告", kNoDatasetText, "OK"))
            .Then("open the selection", [](QWidget* modal) {
                TLinkWizard* form = OnPage(modal, "page2");
                if (form == nullptr)
                    return false;
                EXPECT_EQ(form->focusWidget(), ButtonOf(form, "chooseDatasetButton"));
                ClickLater(ButtonOf(form, "chooseDatasetButton"));
                return true;
            });
        if (inSelection)
            inSelection(script);
        script.Then("the selection dialog", Choose(1))
            .Then("a wrong data password", Password("sakura1", false))
            .Then("the data password", Password("Sakura1", true))
            .Then("page2 with the dataset",
                  [this, created](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page2");
                      if (form == nullptr || form->DatasetPage()->InfoRows().empty())
                          return false;
                      EXPECT_EQ(fs::path(platform::AppSettings().DatasetFolder), Slot(1));
                      // The local place records the wizard's hold in mracc.ini.
                      if (serverHost_.empty()) {
                          EXPECT_EQ(IniStatus(1), datasel::kStatusInUse);
                      }
                      EXPECT_EQ(
                          form->DatasetPage()->InfoRows(),
                          (std::vector<Row>{
                              {"データ区分", "法人"},
                              {"会社名", "株式会社さくら精機"},
                              {"会計年度", "35期"},
                              {"会計期間", util::FormatPeriod(util::EncodeDate(2024, 4, 1),
                                                              util::EncodeDate(2025, 3, 31))}}));
                      ClickLater(ButtonOf(form, "nextButton"));
                      return true;
                  })
            .Then("page4: ｷｬﾝｾﾙ",
                  [](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page4");
                      if (form != nullptr)
                          ClickLater(ButtonOf(form, "cancelButton"));
                      return form != nullptr;
                  })
            .Then("the cancel question answered no", Box("情報", kCancelQuestion, "いいえ(&N)"))
            .Then("page4: 参照",
                  [](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page4");
                      if (form != nullptr)
                          ClickLater(ButtonOf(form, "browseButton"));
                      return form != nullptr;
                  })
            .Then("the save dialog: a name in the root", SaveAs(documents_, "/road.xml"))
            .Then("page4 with the name in the root",
                  [](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page4");
                      if (form == nullptr || form->FilePage()->File().empty())
                          return false;
                      EXPECT_EQ(form->FilePage()->File(), "/road.xml");
                      ClickLater(ButtonOf(form, "nextButton"));
                      return true;
                  })
            .Then("the root warning", Box("警告", SystemDriveText("/"), "OK"))
            .Then("page4: 参照 again",
                  [](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page4");
                      if (form != nullptr)
                          ClickLater(ButtonOf(form, "browseButton"));
                      return form != nullptr;
                  })
            // The root name names no existing file: the dialog opens empty in the
            // documents folder; the default extension completes the name.
            .Then("the save dialog: a name in the documents folder", SaveAs(documents_, "road"))
            .Then("page4 with the chosen file",
                  [this, created](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page4");
                      if (form == nullptr || form->FilePage()->File() == "/road.xml")
                          return false;
                      EXPECT_EQ(fs::path(form->FilePage()->File()), created);
                      ClickLater(ButtonOf(form, "nextButton"));
                      return true;
                  })
            .Then("the summary",
                  [this, created](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page5");
                      if (form == nullptr)
                          return false;
                      std::vector<std::string> summary;
                      for (const QString& line : form->SummaryLines())
                          summary.push_back(FromQString(line));
                      EXPECT_EQ(summary,
                                (std::vector<std::string>{
                                    "【連動元情報】", " 会社名        : 株式会社さくら精機",
                                    " 会計年度      : 35 期",
                                    " 会計期間      : " +
                                        util::FormatDateKanji("yyyy年m月d日", 1,
                                                              util::EncodeDate(2024, 4, 1)) +
                                        " ～ " +
                                        util::FormatDateKanji("yyyy年m月d日", 1,
                                                              util::EncodeDate(2025, 3, 31)),
                                    "", "【中間ファイル】", " " + created.string()}));
                      EXPECT_EQ(ButtonOf(form, "nextButton")->text(), QStringLiteral("完了(&F)"));
                      ClickLater(ButtonOf(form, "previewButton"));
                      return true;
                  })
            .Then("the preview window",
                  [this, created](QWidget* modal) {
                      auto* window = dynamic_cast<TPreviewWindow*>(modal);
                      if (window == nullptr)
                          return false;
                      previewRows_ = window->Rows();
                      previewStops_ = window->StopLines();
                      // Nothing was written to the target.
                      EXPECT_FALSE(fs::exists(created));
                      ClickLater(window->findChild<QPushButton*>(QStringLiteral("closeButton")));
                      return true;
                  })
            .Then("the summary after the preview",
                  [](QWidget* modal) {
                      TLinkWizard* form = OnPage(modal, "page5");
                      if (form != nullptr)
                          ClickLater(ButtonOf(form, "nextButton"));
                      return form != nullptr;
                  })
            .Then("the success message",
                  Box("情報", platform::FileCreatedText(exportrun::kCreatedText, created.string()),
                      "OK"));
    }

    // The preview's rows as the check of the created file gives them: the
    // preview shows what the finish button then writes.
    void ExpectPreviewOf(const fs::path& created) const {
        const link::TFileCheck check =
            link::CheckIntermediateFile(created.string(), ruvato::testing::SourceSchemaPath());
        std::vector<std::vector<std::string>> rows;
        for (const link::TBlockTotals& b : check.Blocks) {
            rows.push_back({ScheduleTitle(b.Form) + "（" + b.Form + "）", std::to_string(b.Lines),
                            GroupedYen(b.Depreciation),
                            b.BookValue ? GroupedYen(*b.BookValue) : "－"});
        }
        EXPECT_EQ(previewRows_.size(), 6u);
        EXPECT_EQ(previewRows_, rows);
        EXPECT_EQ(previewStops_, std::vector<std::string>{"作成を止める資産はありません。"});
    }

    // LOGONUSERLIST rows of the system database, through the server in the
    // client/server place (the server holds the file).
    int LogonRows() const {
        if (serverHost_.empty())
            return CountRows(SystemDb(), "LOGONUSERLIST");
        data::fb::Attachment att =
            data::fb::Attach(serverHost_ + ":" + SystemDb().string(),
                             data::fb::AttachOptions().user("MARLO").password("qilbon"));
        data::fb::Transaction tra = att.startTransaction();
        data::fb::Statement st = att.prepare(tra, "SELECT COUNT(*) AS N FROM LOGONUSERLIST");
        data::fb::ResultSet rs = st.openCursor(tra);
        int n = -1;
        if (rs.next())
            n = rs.getInt("N");
        rs.close();
        tra.commit();
        return n;
    }

    fs::path Slot(int slot) const { return dataFolder_ / fixture::SlotFolderName(slot); }
    fs::path SystemDb() const { return dataFolder_ / "mraccdef.fdb"; }
    int IniStatus(int slot) const {
        datasel::TDataInformation info;
        datasel::TDataInformationRec rec;
        info.ReadIniFile(Slot(slot).string(), rec);
        return rec.Status;
    }
    std::string Page() const { return std::string(PageName(form_->CurrentPage())); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& e : sink_.Entries())
            out.push_back(e.text);
        return out;
    }
    // Presses "データ選択を開く" and answers the dialog with the dataset of `slot`.
    void ChooseDataset(int slot) {
        ASSERT_EQ(FromQString(ButtonOf(form_.get(), "chooseDatasetButton")->text()),
                  "データ選択を開く");
        AnswerSelection(fixture::SlotFolderName(slot), rowsSeen_);
        ButtonOf(form_.get(), "chooseDatasetButton")->click();
    }
    std::vector<std::pair<std::string, std::string>> InfoList() const {
        return form_->DatasetPage()->InfoRows();
    }
    // The window is destroyed as ruvato-rendo ends: the caller hears the result.
    void CloseWindow() {
        form_->close();
        QApplication::processEvents();
        form_.reset();
    }

    fs::path root_;
    fs::path dataFolder_;
    fs::path documents_;
    std::string serverHost_;  // "127.0.0.1/port" in the client/server place
    // What the preview window of the road showed.
    std::vector<std::vector<std::string>> previewRows_;
    std::vector<std::string> previewStops_;
    fs::path serverFolder_;  // the server's data folder (a data root of its routines)
    fs::path instance_;      // the private server instance, while it runs
    std::string placePath_;  // the folder of the data place the road created
    std::string exeFolder_;
    platform::RecordingMessageSink sink_;
    // The run of the test's program; declared first among the run's parts so
    // that it ends last.
    std::unique_ptr<application::TRunContext> context_;
    datasel::TDatasetUsageRecorder usage_;
    bool ended_ = false;
    std::unique_ptr<application::TApplicationRun> run_;
    std::unique_ptr<datasel::TDatasetVerifier> verifier_;
    std::unique_ptr<TDataLayerSteps> steps_;
    std::unique_ptr<TLinkWizard> form_;
    std::vector<std::string> confirms_;
    std::vector<std::string> rowsSeen_;
    std::vector<int> destroyed_;
};

TEST_F(WholeRoadTest, AloneThroughTheRealDialogsToTheFileThatRuvatoExportWrites) {
    BuildMachine();
    const int freeStatus = IniStatus(1);
    EXPECT_EQ(freeStatus, datasel::kStatusFree);
    const fs::path created = documents_ / "road.xml";

    TDialogScript script;
    script.Then("logon with a wrong password", Logon("10", "kanri", "OK"))
        .Then("the refusal", Box("エラー", datasel::kMsgWrongCodeOrPassword, "OK"))
        .Then("logon by F12", Logon("10", "kanri10", "F12"));
    RoadAfterLogon(script, created);

    const int status = RunProgram(script);
    EXPECT_TRUE(script.Done()) << "waiting for: " << script.Waiting();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Window(), nullptr);
    ASSERT_TRUE(fs::exists(created));
    EXPECT_FALSE(fs::exists("/road.xml"));

    // The end let the dataset and the logon record go, and the program's
    // instance guard with them.
    EXPECT_EQ(IniStatus(1), freeStatus);
    EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 0);
    const fs::path exported = root_ / "scratch" / "export.xml";
    const ProgramRun exp = RunExport({"--data-password-file", PasswordFile().string(), "--out",
                                      exported.string(), Slot(1).string()},
                                     root_ / "scratch");
    ASSERT_EQ(exp.status, 0) << exp.output;
    const std::string mine = ReadAll(created);
    EXPECT_GT(mine.size(), 1000u);
    EXPECT_TRUE(mine == ReadAll(exported)) << "the wizard's file differs from ruvato-export's";
    ruvato::testing::ExpectValidFile(created);
    ExpectPreviewOf(created);
}

// The same road in the client/server place against a server that
// scripts/server-setup.sh put up (a private instance on loopback), set up
// through the logon's "サーバー設定" as a user enters what the set-up printed;
// the server's data folder holds capitals and blanks. On the way the
// selection dialog creates a data place and rebuilds the other dataset. Then
// ruvato-export's batches meet a server that dies, and the server dies while
// the wizard, started by a calling program, holds the dataset: the user is
// told once, the caller hears 2 and the program ends by itself.
TEST_F(WholeRoadTest, ClientServerThroughTheRealDialogs) {
    if (!fs::exists("/usr/sbin/firebird"))
        GTEST_SKIP() << "no Firebird server installed (firebird3.0-server)";
    const int port = SetupServerPort();
    const std::string host = "127.0.0.1/" + std::to_string(port);
    const fs::path serverFolder = root_ / "Server Files" / "Marlo Data";
    BuildMachine(host, serverFolder);
    SetUpServer(root_ / "fbsetup", port);
    const fs::path created = documents_ / "road.xml";

    TDialogScript script;
    script.Then("the server settings from the logon", OpenServerSettings())
        .Then("サーバー設定", ServerSettings(host, serverFolder.string()))
        .Then("logon in the client/server mode", Logon("10", "kanri10", "C/S chosen"));
    RoadAfterLogon(script, created, [this](TDialogScript& s) { ServerSelectionSteps(s); });
    const int status = RunProgram(script);
    EXPECT_TRUE(script.Done()) << "waiting for: " << script.Waiting();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LogonRows(), 0);
    const util::IniFile ini(platform::AppSettings().ProductIniPath);
    EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), host);
    EXPECT_EQ(ini.ReadString("SERVER", "SYSDIR"), serverFolder.string());
    EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), "1");  // kept for the next logon
    const std::string mine = ReadAll(created);
    EXPECT_GT(mine.size(), 1000u);

    // The same dataset exported by ruvato-export, through the server of the
    // product ini's last place.
    const fs::path exported = root_ / "scratch" / "export.xml";
    const ProgramRun exp = RunExport({"--data-password-file", PasswordFile().string(), "--out",
                                      exported.string(), Slot(1).string()},
                                     root_ / "scratch");
    ASSERT_EQ(exp.status, 0) << exp.output;
    EXPECT_TRUE(mine == ReadAll(exported)) << "the wizard's file differs from ruvato-export's";
    ruvato::testing::ExpectValidFile(created);
    ExpectPreviewOf(created);

    // A batch of ruvato-export through the server, which dies while the first
    // dataset waits for its data password: that dataset fails, and the next
    // one is exported only when the server answers again.
    const fs::path batch = root_ / "scratch" / "batch";
    fs::create_directories(batch);
    const std::vector<std::string> batchArgs{"--out-dir", batch.string(), Slot(1).string(),
                                             Slot(2).string()};
    const auto killServer = [this] {
        const std::string pid = ReadAll(instance_ / "server.pid");
        EXPECT_EQ(::kill(std::atoi(pid.c_str()), SIGKILL), 0) << pid;
    };
    const ProgramRun gone = RunExportAtPrompt(batchArgs, root_ / "scratch", killServer, "Sakura1");
    EXPECT_EQ(gone.status, 2) << gone.output;
    EXPECT_NE(gone.output.find("the database server does not answer"), std::string::npos)
        << gone.output;
    EXPECT_TRUE(fs::is_empty(batch));
    SetUpServer(root_ / "fbsetup", port);
    const ProgramRun back = RunExportAtPrompt(
        batchArgs, root_ / "scratch",
        [&] {
            killServer();
            SetUpServer(root_ / "fbsetup", port);
        },
        "Sakura1");
    EXPECT_EQ(back.status, 2) << back.output;
    EXPECT_EQ(back.output.find("the database server does not answer"), std::string::npos)
        << back.output;
    EXPECT_FALSE(fs::exists(batch / (Slot(1).filename().string() + ".xml")));
    EXPECT_TRUE(ReadAll(batch / (Slot(2).filename().string() + ".xml")).size() > 1000u)
        << back.output;

    const std::uint64_t handle = 900000u + static_cast<std::uint64_t>(getpid());
    platform::CallerListener caller(handle);
    ASSERT_TRUE(caller.Ok());
    const fs::path target = root_ / "caller out" / "lost.xml";
    fs::create_directories(target.parent_path());
    TDialogScript lost;
    lost.Then("logon in the client/server mode kept", Logon("10", "kanri10", "C/S chosen"))
        .Then("page1",
              [](QWidget* modal) {
                  TLinkWizard* form = OnPage(modal, "page1");
                  if (form != nullptr)
                      ClickLater(ButtonOf(form, "nextButton"));
                  return form != nullptr;
              })
        .Then("open the selection",
              [](QWidget* modal) {
                  TLinkWizard* form = OnPage(modal, "page2");
                  if (form != nullptr)
                      ClickLater(ButtonOf(form, "chooseDatasetButton"));
                  return form != nullptr;
              })
        .Then("the selection dialog", Choose(1))
        .Then("the data password", Password("Sakura1", false))
        .Then("the server dies while the dataset is held",
              [this](QWidget* modal) {
                  TLinkWizard* form = OnPage(modal, "page2");
                  if (form == nullptr || form->DatasetPage()->InfoRows().empty())
                      return false;
                  const std::string pid = ReadAll(instance_ / "server.pid");
                  EXPECT_EQ(::kill(std::atoi(pid.c_str()), SIGKILL), 0) << pid;
                  ClickLater(ButtonOf(form, "chooseDatasetButton"));
                  return true;
              })
        .Then("told once", BoxStarting("何らかの原因でネットワークが物理的に切断されている"));
    const int lostStatus =
        RunProgram(lost, {std::to_string(handle) + ",1100,5," + target.string()});
    EXPECT_TRUE(lost.Done()) << "waiting for: " << lost.Waiting();
    EXPECT_EQ(lostStatus, 1);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_FALSE(fs::exists(target));
    const std::vector<std::string> posted = caller.Collect(300ms);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), "POST 1100 5 2");
}

// Cancelling the logon, also after a refusal, ends the program at once: no
// event loop of its own, no window left, no logon record, and the instance
// guard free for the next start.
TEST_F(WholeRoadTest, CancelledLogonEndsTheProgram) {
    BuildMachine();
    struct Case {
        const char* name;
        bool refusedFirst;
    };
    for (const Case& c : {Case{"cancel at once", false}, Case{"cancel after a refusal", true}}) {
        SCOPED_TRACE(c.name);
        TDialogScript script;
        if (c.refusedFirst) {
            script.Then("logon with operator 5", Logon("5", "kanri10", "OK"))
                .Then("the refusal", Box("エラー", datasel::kMsgWrongCodeOrPassword, "OK"));
        }
        script.Then("cancel the logon", Logon("10", "kanri10", "キャンセル"));
        const int status = RunProgram(script);
        EXPECT_TRUE(script.Done()) << "waiting for: " << script.Waiting();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(Window(), nullptr);
        EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 0);
        EXPECT_FALSE(data::DataModuleExists());
    }
}

TEST_F(WholeRoadTest, CalledModeWritesTheCallersFileAndPostsOneResult) {
    const std::uint64_t handle = 700000u + static_cast<std::uint64_t>(getpid());
    platform::CallerListener caller(handle);
    ASSERT_TRUE(caller.Ok());
    const fs::path target = root_ / "caller out" / "from,caller.xml";
    fs::create_directories(target.parent_path());
    Start({std::to_string(handle) + ",1100,7," + target.string()});
    ASSERT_TRUE(run_->Caller().called);

    form_->Next();
    ChooseDataset(2);
    ASSERT_EQ(fs::path(platform::AppSettings().DatasetFolder), Slot(2));
    for (int i = 0; i < 4 && Page() != "page5"; ++i)
        form_->Next();
    ASSERT_EQ(Page(), "page5");
    form_->Next();  // 完了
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

    form_->Next();
    ChooseDataset(2);
    ASSERT_EQ(fs::path(platform::AppSettings().DatasetFolder), Slot(2));
    for (int i = 0; i < 4 && Page() != "page5"; ++i)
        form_->Next();
    ASSERT_EQ(Page(), "page5");
    // The file goes, and with it the connection: an open embedded attachment
    // would still read the removed file's data to the end.
    fs::remove(Slot(2) / "mracc.fdb");
    data::DM().IBDatabaseDAT().ForceClose();
    form_->Next();  // 完了
    // The run connects the dataset again and reports why it cannot, then the
    // export's own error and the failure of the run; the release of the
    // vanished dataset on closing reports its connection failure after them.
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("ユーザーデータベースの接続処理に失敗しました。", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "減価償却資産の取得に失敗しました。\r\r");
    EXPECT_EQ(texts[2], "中間ファイルの作成に失敗しました。\r");
    EXPECT_EQ(sink_.Entries()[2].kind, platform::MsgKind::Error);
    EXPECT_EQ(form_->LinkResult, 2);
    CloseWindow();
    EXPECT_EQ(CountRows(SystemDb(), "LOGONUSERLIST"), 0);
    EXPECT_EQ(caller.Collect(300ms),
              (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1100 3 2"}));
    EXPECT_TRUE(fs::is_empty(folder));  // neither the file nor a temporary one
}

}  // namespace
}  // namespace ruvato::wizard
