// The client/server logon against the private Firebird server of the test run
// (scripts/fbserver.sh): skipped when none answers.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/operator_settings.h"
#include "datasel/logon_box_logic.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"

namespace ruvato::datasel {
namespace {

using Outcome = TLogonLogic::Outcome;

// Fixture whose system database is built in the private server's data folder by ServerLogonTest.
// SetUpOnServer runs only when a server answers and that build had no fatal failure.
class OnServer : public test::ServerLogonTest {
  protected:
    OnServer() : ServerLogonTest("logon") {}
    void SetUpOnServer() override {
        // The local place points nowhere: only the server can answer.
        WriteProductIni(1, (root_ / "nowhere").string(), server_.Host(), serverDir_.string());
    }
    // Counts records through the server connection string rather than a local path.
    int LogonRows() const { return QueryInt(Remote(), "SELECT COUNT(*) FROM LOGONUSERLIST"); }
};

// The logon goes through the server. The data module's database name is the remote string, the
// place kind is the server one, and CONNECT 1 is written back.
TEST_F(OnServer, LogonThroughTheServerAndLogoffAtTheEnd) {
    TLogonLogic logic;
    ASSERT_TRUE(logic.ClientServer());
    const auto answer = logic.Logon("123", "Pass-123");
    ASSERT_EQ(answer.outcome, Outcome::LoggedOn) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(platform::AppSettings().PlaceKind, platform::kPlaceServer);
    EXPECT_EQ(platform::AppSettings().OperatorCode, 100000123);
    EXPECT_EQ(data::LogonOperator().OperatorName, "経理　太郎");
    EXPECT_EQ(data::DM().IBDatabaseDEF().DatabaseName, Remote());
    EXPECT_EQ(LogonRows(), 1);
    EXPECT_EQ(
        util::IniFile(platform::AppSettings().ProductIniPath).ReadString("APPLICATION", "CONNECT"),
        "1");

    // Logoff and then close; after that the server shows no record.
    data::DM().System().DeleteLogonInfo();
    data::DM().IBDatabaseDEF().Close();
    EXPECT_EQ(LogonRows(), 0);
    EXPECT_TRUE(Texts().empty());
}

// Refusals over the server give the same messages as in stand-alone mode.
TEST_F(OnServer, WrongPasswordAndOperatorElsewhere) {
    {
        TLogonLogic logic;
        EXPECT_EQ(logic.Logon("123", "Pass-124").outcome, Outcome::Stay);
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgWrongCodeOrPassword)});
        EXPECT_EQ(LogonRows(), 0);
    }
    Exec(Remote(), {"INSERT INTO LOGONUSERLIST (GROUPID,OPCODE,OPERATORCODE,PCNAME,APPVERSION) "
                    "VALUES (10000,100000123,123,'OTHER-PC',1)"});
    sink_.Clear();
    TLogonLogic logic;
    EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::Stay);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgAlreadyLoggedOn)});
    EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
    // The data module's connection is closed before counting through the server.
    data::DM().IBDatabaseDEF().Close();
    EXPECT_EQ(LogonRows(), 1);
}

// The local folder is empty and the server folder does not exist, so the failure can only come
// from the server.
TEST_F(OnServer, WrongServerFolderShowsTheServerMessage) {
    WriteProductIni(1, "", server_.Host(), (serverDir_ / "missing").string());
    TLogonLogic logic;
    EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::Stay);
    ASSERT_EQ(Texts().size(), 1u);
    // A missing file on the server is the I/O error: the client/server reasons.
    EXPECT_EQ(Texts()[0].rfind(
                  "ログイン処理に失敗しました。以下の理由が考えられます。\r１）サーバー上", 0),
              0u)
        << Texts()[0];
}

}  // namespace
}  // namespace ruvato::datasel
