/*
 * Tests TApplicationRun and TRunContext against a private machine root. Each SetUp points
 * RUVATO_ROOT at a fresh temporary folder, writes AppInfo.ini, a registry store naming product
 * version 16.0.0 and DbAccount.ini, and then resets the run's settings. The tests call Guard,
 * CreateMainForm, InitializeApplication and Finish in that order and read what a
 * RecordingMessageSink kept. Forked children either hold named mutexes or play a second instance,
 * and a CallerListener records what reaches a caller's endpoint. The table tests rerun SetUp for
 * each case, so every case starts from the same files.
 */
#include "application/application.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "application/run_context.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "util/ini_file.h"
#include "util/sjis.h"
#include "util/tests/fifo_feeder.h"

namespace ruvato::application {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A machine root with an installed accounting product of a given version and
// a program folder holding AppInfo.ini.
class ApplicationTest : public ::testing::Test {
  public:
    // The test's run, bound while the fixture exists.
    TRunContext run_;

    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests from sharing a
        // folder.
        root_ = fs::temp_directory_path() /
                ("app_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Cleared first because the table tests call SetUp again inside one test, over the folder
        // the previous case left behind.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        ::setenv("RUVATO_ROOT", root_.c_str(), 1);
        // The settings and the application info belong to run_, which is bound from the fixture's
        // construction; resetting them drops whatever a previous case published.
        platform::AppSettings() = {};
        platform::AppInfo() = {};
        exe_ = (root_ / "bin").string();
        WriteAppInfo("Qorvex");
        // The refusal cases below expect this version to pass the gate, while 15.9.9 is refused.
        WriteRegistry("16.0.0");
        // This is the account that StartsAloneAndResolvesSettings expects as DatabaseUser.
        std::ofstream(root_ / "bin" / "DbAccount.ini")
            << "[Database]\r\nUSER=MARLO\r\nPASSWORD=qilbon\r\n";
    }
    void TearDown() override {
        // Children wait in pause() until they are killed here; waitpid reaps each one so that none
        // outlives the test.
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::unsetenv("RUVATO_ROOT");
        fs::remove_all(root_);
    }
    void WriteAppInfo(const std::string& oem) {
        // Written in CP932 with CRLF line ends; an empty oem produces the empty-OEM refusal below.
        std::ofstream(root_ / "bin" / "AppInfo.ini", std::ios::binary) << util::ToCp932(
            "[Application]\r\nOEM=" + oem +
            "\r\nRegKey=SOFTWARE\\QORVEX\r\n"
            "[Zaimu]\r\nAppName=mracc\r\nAppTitle=マーロ財務\r\nRegKey=MarloZaimu\r\n"
            "HomeDir=MarloZaimu\r\n");
    }
    void WriteRegistry(const std::string& version) {
        fs::create_directories(platform::MachineConfigFolder());
        // Version is the installed product's version, which CreateMainForm compares with the
        // export's required version.
        std::ofstream(fs::path(platform::MachineConfigFolder()) / "registry.ini", std::ios::binary)
            << util::ToCp932("[SOFTWARE\\QORVEX\\MarloZaimu16]\r\nProduct=マーロ財務\r\nVersion=" +
                             version + "\r\n");
    }
    // Holds a named mutex in a child process until the test ends.
    void HoldInChild(const std::string& name) {
        // The pipe makes the parent wait until the child has tried to create the mutex; the child
        // writes '1' on success and '0' on failure.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            auto m = platform::NamedMutex::Create(name);
            char c = m ? '1' : '0';
            (void)!::write(ready[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        // '0' means the child could not take the name, so the test could not set up the guard it
        // needs.
        ASSERT_EQ(c, '1');
        // Recorded for TearDown, which kills and reaps it.
        children_.push_back(pid);
    }
    // The message for a registry store at fault: what is wrong, the store's path.
    static std::string RegistryText(const std::string& what) {
        // Built at run time because the store's path follows RUVATO_ROOT, which SetUp changes for
        // each test.
        return "レジストリの設定ファイル(registry.ini)" + what + "\r" +
               (fs::path(platform::MachineConfigFolder()) / "registry.ini").string() +
               "\r\rアプリケーションを強制終了します。";
    }
    static ExportFactory Factory() {
        return [](std::int32_t mode, bool called,
                  std::string file) -> std::unique_ptr<link::TComDataExport> {
            // Every test exports through THojinZeiGenkaDataExport; the title and required version
            // in the expectations below come from it.
            return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called, std::move(file));
        };
    }

    fs::path root_;
    std::string exe_;
    std::vector<pid_t> children_;
    // Keeps each message the run shows instead of displaying it.
    platform::RecordingMessageSink sink_;
};

// ZORVIKA000's text is shown because GuardProduct checks the guards in table order and stops at
// the first match, whichever child took its name first.
TEST_F(ApplicationTest, GuardShowsOnlyTheFirstMatchingMessage) {
    HoldInChild("ZORVIKA_TOOLS");
    HoldInChild("ZORVIKA000");
    {
        TApplicationRun run(sink_, Factory());
        EXPECT_FALSE(run.Guard());
    }
    // Checked after the run is destroyed, so the destructor's Finish must not add a message.
    ASSERT_EQ(sink_.Entries().size(), 1u);
    EXPECT_EQ(sink_.Entries()[0].text,
              "マーロ財務が起動しています。同時に起動することは出来ません。");
}

TEST_F(ApplicationTest, SecondInstanceIsRefusedAndFirstReleasesOnFinish) {
    TApplicationRun first(sink_, Factory());
    ASSERT_TRUE(first.Guard());
    // The child plays a second process; _exit skips its destructors and gtest's teardown and
    // reports only through the exit status.
    pid_t pid = ::fork();
    if (pid == 0) {
        platform::RecordingMessageSink sink;
        TApplicationRun second(sink, Factory());
        bool refused = !second.Guard() && sink.Entries().size() == 1 &&
                       sink.Entries()[0].text == "アプリケーションは既に起動しています。";
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Finish releases RUVATO_RENDO, so a third run in this process can take it again.
    first.Finish();
    TApplicationRun again(sink_, Factory());
    EXPECT_TRUE(again.Guard());
}

TEST_F(ApplicationTest, StartsAloneAndResolvesSettings) {
    TApplicationRun run(sink_, Factory());
    ASSERT_TRUE(run.Guard());
    // No arguments means the standalone start: no endpoint is created, and Page4Present is true
    // because the run is not called.
    ASSERT_TRUE(run.CreateMainForm({}, exe_));
    ASSERT_TRUE(run.InitializeApplication());
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_TRUE(run.Page4Present());
    // The title comes from the export object and replaces kApplicationTitle.
    EXPECT_EQ(run.Title(),
              "グループ通算のルヴァト（令和04年度版 以降） from マーロ財務（減価償却）");
    // Read from the DbAccount.ini that SetUp wrote.
    EXPECT_EQ(platform::AppSettings().DatabaseUser, "MARLO");
    EXPECT_TRUE(fs::exists(platform::AppSettings().ProductIniPath));
}

TEST_F(ApplicationTest, RefusalsAndTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(ApplicationTest&)> prepare;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"two arguments",
         [](ApplicationTest&) {},
         {"1,2,3,a", "b"},
         "不正な引数が渡されました。\r\rアプリケーションを強制終了します。"},
        {"no AppInfo.ini",
         [](ApplicationTest& t) { fs::remove(t.root_ / "bin" / "AppInfo.ini"); },
         {},
         "アプリケーションの設定ファイル(AppInfo.ini)"
         "が見つかりませんでした。\rアプリケーションを強制終了します。"},
        {"empty OEM",
         [](ApplicationTest& t) { t.WriteAppInfo(""); },
         {},
         "アプリケーションの設定ファイル(AppInfo.ini)"
         "の値を参照できませんでした。\rアプリケーションを強制終了します。"},
        {"old product",
         [](ApplicationTest& t) { t.WriteRegistry("15.9.9"); },
         {},
         "このアプリケーションはインストールされている「マーロ財務」のバージョンに対応していません"
         "。\r"
         "バージョン:16.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。"},
        {"four-part version",
         [](ApplicationTest& t) { t.WriteRegistry("16.0.0.1"); },
         {},
         "このアプリケーションはインストールされている「マーロ財務」のバージョンに対応していません"
         "。\r"
         "バージョン:16.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。"},
        {"no registry",
         [](ApplicationTest&) {
             fs::remove(fs::path(platform::MachineConfigFolder()) / "registry.ini");
         },
         {},
         "no registry"},
    };
    for (const auto& c : cases) {
        // SetUp runs again so each case starts from the stock files; prepare then spoils one of
        // them.
        SetUp();
        c.prepare(*this);
        sink_.Clear();
        {
            TApplicationRun run(sink_, Factory());
            // Every case passes the guard, so the refusal must come from CreateMainForm.
            ASSERT_TRUE(run.Guard()) << c.name;
            EXPECT_FALSE(run.CreateMainForm(c.args, exe_)) << c.name;
        }
        ASSERT_EQ(sink_.Entries().size(), 1u) << c.name;
        // The "no registry" case's text holds the store's path, which is only known after SetUp,
        // so RegistryText builds it here.
        EXPECT_EQ(sink_.Entries()[0].text, std::string(c.message) == "no registry"
                                               ? RegistryText("が見つかりませんでした。")
                                               : std::string(c.message))
            << c.name;
    }
}

// When the registry store itself is at fault, the message says so, not that
// the installed product is too old; a store with a byte order mark is read.
TEST_F(ApplicationTest, TheRegistryStoreSaysWhatIsWrongWithIt) {
    const fs::path store = fs::path(platform::MachineConfigFolder()) / "registry.ini";
    const std::string valid = util::ToCp932(
        "[SOFTWARE\\QORVEX\\MarloZaimu16]\r\nProduct=マーロ財務\r\nVersion=16.0.0\r\n");
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string message;  // empty: the program starts
    } cases[] = {
        {"a byte order mark",
         [&] { std::ofstream(store, std::ios::binary) << "\xEF\xBB\xBF" + valid; }, ""},
        {"missing", [&] { fs::remove(store); }, RegistryText("が見つかりませんでした。")},
        {"empty", [&] { std::ofstream(store, std::ios::binary) << "\r\n"; },
         RegistryText("に設定がありません。")},
        {"a folder",
         [&] {
             fs::remove(store);
             fs::create_directory(store);
         },
         RegistryText("を参照できませんでした。")},
        {"no ini text", [&] { std::ofstream(store, std::ios::binary) << std::string(64, '\0'); },
         RegistryText("を参照できませんでした。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare();
        sink_.Clear();
        {
            TApplicationRun run(sink_, Factory());
            ASSERT_TRUE(run.Guard());
            // CreateMainForm succeeds exactly when the case expects no message.
            EXPECT_EQ(run.CreateMainForm({}, exe_), c.message.empty());
        }
        if (c.message.empty()) {
            EXPECT_TRUE(sink_.Entries().empty());
            continue;
        }
        ASSERT_EQ(sink_.Entries().size(), 1u);
        EXPECT_EQ(sink_.Entries()[0].text, c.message);
    }
    {
        // Here the store becomes a FIFO fed with a valid store; the run must still call it
        // unreadable, and WasOpened shows the program never read from it.
        SetUp();
        fs::remove(store);
        fifotest::FifoFeeder feeder(store, valid);
        sink_.Clear();
        TApplicationRun run(sink_, Factory());
        ASSERT_TRUE(run.Guard());
        EXPECT_FALSE(run.CreateMainForm({}, exe_));
        ASSERT_EQ(sink_.Entries().size(), 1u);
        EXPECT_EQ(sink_.Entries()[0].text, RegistryText("を参照できませんでした。"));
        EXPECT_FALSE(feeder.WasOpened());
    }
}

// A DbAccount.ini that exists but cannot be read stops the program with a
// message that names it, before any account could be written anywhere; a
// missing one leaves the account out of the product ini.
TEST_F(ApplicationTest, AnUnreadableDbAccountIniIsReported) {
    const fs::path account = root_ / "bin" / "DbAccount.ini";
    const std::string valid = "[Database]\r\nUSER=MARLO\r\nPASSWORD=qilbon\r\n";
    // A FIFO and a folder both count as a DbAccount.ini that exists but cannot be read.
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        SetUp();
        fs::remove(account);
        std::optional<fifotest::FifoFeeder> feeder;
        if (std::string_view(kind) == "fifo") {
            feeder.emplace(account, valid);
        } else {
            fs::create_directory(account);
        }
        sink_.Clear();
        {
            TApplicationRun run(sink_, Factory());
            ASSERT_TRUE(run.Guard());
            // CreateMainForm still succeeds, because the file is judged only in
            // InitializeApplication, once LoadStartupSettings knows whether the product ini names
            // the account.
            ASSERT_TRUE(run.CreateMainForm({}, exe_));
            EXPECT_FALSE(run.InitializeApplication());
        }
        ASSERT_EQ(sink_.Entries().size(), 1u);
        EXPECT_EQ(sink_.Entries()[0].text,
                  "データベースの設定ファイル(DbAccount.ini)を参照できませんでした。\r"
                  "アプリケーションを強制終了します。");
        if (feeder) {
            EXPECT_FALSE(feeder->WasOpened());
        }
    }

    // When the file is simply missing, the run starts and neither server section of the product
    // ini gains an account.
    SetUp();
    fs::remove(account);
    sink_.Clear();
    TApplicationRun run(sink_, Factory());
    ASSERT_TRUE(run.Guard());
    ASSERT_TRUE(run.CreateMainForm({}, exe_));
    ASSERT_TRUE(run.InitializeApplication());
    util::IniFile product(platform::AppSettings().ProductIniPath);
    for (const char* section : {"LOCAL", "SERVER"}) {
        EXPECT_FALSE(product.ValueExists(section, "USER")) << section;
        EXPECT_FALSE(product.ValueExists(section, "PASSWORD")) << section;
    }
}

// A product ini that names the account needs no DbAccount.ini: an installation
// may keep that file readable for root alone.
TEST_F(ApplicationTest, AnUnreadableDbAccountIniIsNotNeededWhenTheProductIniNamesTheAccount) {
    {
        // The first run starts from the readable DbAccount.ini that SetUp wrote.
        TApplicationRun run(sink_, Factory());
        ASSERT_TRUE(run.Guard());
        ASSERT_TRUE(run.CreateMainForm({}, exe_));
        ASSERT_TRUE(run.InitializeApplication());
    }
    const fs::path account = root_ / "bin" / "DbAccount.ini";
    // Replaced by a folder, the file becomes unreadable, yet the second run must start and still
    // have a database user.
    fs::remove(account);
    fs::create_directory(account);
    sink_.Clear();
    TApplicationRun run(sink_, Factory());
    ASSERT_TRUE(run.Guard());
    ASSERT_TRUE(run.CreateMainForm({}, exe_));
    ASSERT_TRUE(run.InitializeApplication());
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_FALSE(platform::AppSettings().DatabaseUser.empty());
}

TEST_F(ApplicationTest, CallerGetsExactlyOneResultEvenAfterAnEarlyEnd) {
    // The listener answers for handle 4242, which is the handle in the argument below.
    platform::CallerListener listener(4242);
    // Without AppInfo.ini, CreateMainForm fails after the caller's window has already been
    // disabled.
    fs::remove(root_ / "bin" / "AppInfo.ini");
    {
        TApplicationRun run(sink_, Factory());
        ASSERT_TRUE(run.Guard());
        // This is handle 4242, message 1025, number 7 and file /tmp/x,y.xml, with the file keeping
        // its comma.
        EXPECT_FALSE(run.CreateMainForm({"4242,1025,7,/tmp/x,y.xml"}, exe_));
        run.Finish();
        // The second Finish and the destructor's add nothing, because finished_ is already set.
        run.Finish();
    }
    auto lines = listener.Collect(300ms);
    // LinkResult is still kLinkFailed (2), so the one post is 1025 7 2.
    EXPECT_EQ(lines, (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 7 2"}));
}

TEST_F(ApplicationTest, CalledModeKeepsTheCallersFileAndPostsItsResult) {
    platform::CallerListener listener(77);
    {
        TApplicationRun run(sink_, Factory());
        ASSERT_TRUE(run.Guard());
        // Message 1100, number 0 and file /data/out,1.xml; a called run skips the file page, so
        // Page4Present is false.
        ASSERT_TRUE(run.CreateMainForm({"77,1100,0,/data/out,1.xml"}, exe_));
        ASSERT_TRUE(run.InitializeApplication());
        EXPECT_FALSE(run.Page4Present());
        EXPECT_EQ(run.Export()->ExportFile, "/data/out,1.xml");
        EXPECT_EQ(run.Export()->FunctionId, 1);
        // The destructor's Finish posts this as the result 1.
        run.LinkResult = kLinkCancelled;
    }
    auto lines = listener.Collect(300ms);
    EXPECT_EQ(lines, (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1100 0 1"}));
    // Called mode never writes EXPORTFILE, even with 0 as the caller's number.
    util::IniFile ruvato(platform::AppSettings().IniFolder + "/Ruvato.ini");
    EXPECT_FALSE(ruvato.ValueExists("GROUPTSUSAN_G", "EXPORTFILE"));
}

TEST_F(ApplicationTest, MalformedCallerArgumentPostsNothing) {
    platform::CallerListener listener(55);
    {
        TApplicationRun run(sink_, Factory());
        ASSERT_TRUE(run.Guard());
        // "abc" is not a decimal message number, so parsing fails before any endpoint exists, and
        // nothing, not even DISABLE, reaches the listener.
        EXPECT_FALSE(run.CreateMainForm({"55,abc,0,f.xml"}, exe_));
    }
    EXPECT_TRUE(listener.Collect(200ms).empty());
    ASSERT_EQ(sink_.Entries().size(), 1u);
}

}  // namespace
}  // namespace ruvato::application

namespace ruvato::application {
namespace {

// The run context binds its parts while it exists; the hooks it requires are
// named when a program leaves them empty.
TEST(RunContextTest, BindsItsPartsAndNamesTheEmptyHooks) {
    // Outside any run context the accessors throw, and ConnectionLost reports false.
    EXPECT_THROW(platform::AppSettings(), std::logic_error);
    EXPECT_THROW(data::DM(), std::logic_error);
    EXPECT_FALSE(data::ConnectionLost());
    {
        TRunContext context;
        platform::AppSettings().HostName = "srv";
        // AppSettings refers to the bound context's Platform.Settings, not to a copy.
        EXPECT_EQ(context.Platform.Settings.HostName, "srv");
        EXPECT_FALSE(data::DataModuleExists());
        context.Data.CreateDataModule();
        EXPECT_EQ(&data::DM(), &context.Data.DataModule());
        EXPECT_EQ(&datasel::SelectedDataset(), &context.Catalogue.Selected);

        // The hooks are named in this order; UsageRecorder stays missing once the other three are
        // filled.
        EXPECT_EQ(context.MissingHooks(),
                  (std::vector<std::string>{"VerifyDataset", "UsageRecorder", "PasswordPrompt",
                                            "Terminate"}));
        try {
            context.RequireHooks();
            ADD_FAILURE() << "empty hooks accepted";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(),
                         "the program left hooks of its run empty: VerifyDataset, UsageRecorder, "
                         "PasswordPrompt, Terminate");
        }
        context.Data.Hooks.VerifyDataset = [](const std::string&, const std::string&, int) {
            return 1;
        };
        context.Data.Hooks.PasswordPrompt = [](const data::TPasswordPromptText&) {
            return std::optional<std::string>();
        };
        context.Data.Hooks.Terminate = [] {};
        EXPECT_EQ(context.MissingHooks(), std::vector<std::string>{"UsageRecorder"});
    }
    // The run's data module ended with it.
    EXPECT_FALSE(data::DataModuleExists());
    // Leaving the scope also unbinds the catalogue, so the selection accessor throws again.
    EXPECT_THROW(datasel::SelectedDataset(), std::logic_error);
}

}  // namespace
}  // namespace ruvato::application
