// A second instance and the traces of a crashed one.
//
// - While a first instance holds the instance guard, a second one is refused with
//   its message; once the first is killed (SIGKILL, no clean-up of its own) the
//   guard is free again at once.
// - A logon record left by a program that crashed after logging on: the next
//   logon of the same operator on the same computer takes the record over (one
//   record, not two) and the end of that run removes it. (From another computer
//   the record refuses the operator as logged on; the logon tests cover that.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "application/application.h"
#include "application/run_context.h"
#include "data/data_module.h"
#include "datasel/logon_box_logic.h"
#include "datasel/tests/logon_test_support.h"
#include "fault_support.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "startup/product_ini.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;

TEST(InstanceGuard, AKilledFirstInstanceLeavesNoLock) {
    TempDir dir;
    setenv("RUVATO_ROOT", dir.path().c_str(), 1);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::close(ready[0]);
        platform::RecordingMessageSink sink;
        application::TApplicationRun run(sink, {});
        const char answer = run.Guard() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');

    {
        platform::RecordingMessageSink sink;
        application::TApplicationRun second(sink, {});
        EXPECT_FALSE(second.Guard());
        ASSERT_EQ(sink.Entries().size(), 1u);
        EXPECT_EQ(sink.Entries()[0].text, "アプリケーションは既に起動しています。");
        EXPECT_EQ(sink.Entries()[0].kind, platform::MsgKind::Information);
    }

    ::kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFSIGNALED(status));

    platform::RecordingMessageSink sink;
    application::TApplicationRun next(sink, {});
    EXPECT_TRUE(next.Guard());
    EXPECT_TRUE(sink.Entries().empty());
    unsetenv("RUVATO_ROOT");
}

// The crashing program: logs on as operator 123 on this computer and is killed before
// it can end the run. Started by the test below in a process of its own.
constexpr const char* kChildRoot = "RUVATO_FAULTS_LOGON_ROOT";

TEST(StaleLogonChild, DISABLED_LogsOnAndIsKilled) {
    const char* root = std::getenv(kChildRoot);
    ASSERT_NE(root, nullptr);
    setenv("RUVATO_ROOT", root, 1);
    application::TRunContext context;
    platform::TSystemDef& app = platform::AppSettings();
    app.LogFolder = std::string(root) + "/log";
    app.ScratchFolder = std::string(root) + "/scratch";
    app.ProductIniPath = std::string(root) + "/ruvato.ini";
    app.SystemDataFolder = std::string(root) + "/sys";
    app.DatabaseUser = "MARLO";
    app.DatabasePassword = "qilbon";
    app.OperatorBase = 10000;
    app.DisplayName = datasel::test::kDisplayName;
    startup::SetDefaultDatabaseAccount({"MARLO", "qilbon"});
    platform::RecordingMessageSink sink;
    context.Platform.Sink = &sink;
    context.Data.CreateDataModule();
    datasel::TLogonLogic logic;
    ASSERT_EQ(logic.Logon("123", "Pass-123").outcome, datasel::TLogonLogic::Outcome::LoggedOn);
    ::kill(::getpid(), SIGKILL);
}

class StaleLogon : public datasel::test::LogonTest {
  protected:
    void SetUp() override {
        LogonTest::SetUp();
        BuildSystemDb(sysDir_, datasel::test::StandardSystem());
        WriteProductIni(0, sysDir_.string(), "", "");
    }
    std::string Db() const { return (sysDir_ / "mraccdef.fdb").string(); }
    int Records(const std::string& where = "") const {
        return QueryInt(Db(), "SELECT COUNT(*) FROM LOGONUSERLIST" + where);
    }
};

TEST_F(StaleLogon, ARecordLeftByACrashedRun) {
    // The crashing run, in a process of its own.
    ChildOptions options;
    options.env = {std::string(kChildRoot) + "=" + root_.string()};
    options.scratch = root_ / "child";
    const ChildRun child = RunChild("/proc/self/exe",
                                    {"--gtest_also_run_disabled_tests",
                                     "--gtest_filter=StaleLogonChild.DISABLED_LogsOnAndIsKilled"},
                                    options);
    ASSERT_EQ(child.signal, SIGKILL) << child.out << child.err;
    // The record of the crashed run stays: nothing else removes it.
    ASSERT_EQ(Records(" WHERE OPCODE=100000123"), 1) << child.out << child.err;

    // The next run on the same computer logs on and takes the record over.
    using Outcome = datasel::TLogonLogic::Outcome;
    datasel::TLogonLogic logic;
    ASSERT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::LoggedOn)
        << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(platform::AppSettings().OperatorCode, 100000123);
    EXPECT_EQ(Records(), 1);
    // The end of the run removes it.
    data::DM().System().DeleteLogonInfo();
    EXPECT_EQ(Records(), 0);
}

}  // namespace
}  // namespace ruvato::faults
