// The logon against embedded system databases built by the fixture library:
// every refusal and its message, the success and its operator values, the
// logon record and its removal, the operator lists.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/operator_settings.h"
#include "datasel/logon_box_logic.h"
#include "datasel/logon_user_list.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"

namespace ruvato::datasel {
namespace {

using test::LogonTest;
namespace fs = std::filesystem;
using Outcome = TLogonLogic::Outcome;

// Expected text for a stand-alone connection failure. It has a heading and two numbered reasons:
// the data file is not found, or another process is using it. The parts are joined with carriage
// returns, as the message sink receives them.
constexpr const char* kStandAloneReasons =
    "ログイン処理に失敗しました。以下の理由が考えられます。\r"
    "１）データファイルが見つからない。\r"
    "２）別のプロセスがデータファイルを使用中。";

// Fixture for the stand-alone mode. Each test starts with the standard system database, holding
// operators 123 and 45, in sysDir_. The product ini says CONNECT 0 and points at that database.
// Tests that need another place rewrite the ini afterwards.
class Logon : public LogonTest {
  protected:
    // The base SetUp must run first, because it sets the product ini path and the system folder
    // that the two calls after it write to.
    void SetUp() override {
        LogonTest::SetUp();
        BuildSystemDb(sysDir_, test::StandardSystem());
        WriteProductIni(0, sysDir_.string(), "", "");
    }
    // Path of the embedded system database that both the logon under test and the checking helpers
    // open.
    std::string Db() const { return (sysDir_ / "mraccdef.fdb").string(); }
    // Counts logon records through a separate attachment with its own transaction, so the count
    // shows what was committed.
    int LogonRows() const { return QueryInt(Db(), "SELECT COUNT(*) FROM LOGONUSERLIST"); }
};

// Operator 123 has every flag set, so this success path expects all three flags true. The place
// kind is local because the ini says CONNECT 0.
TEST_F(Logon, StandAloneSuccessSetsTheOperatorValuesAndDeleteLogonInfoRemovesTheRecord) {
    TLogonLogic logic;
    ASSERT_FALSE(logic.ClientServer());
    const auto answer = logic.Logon("123", "Pass-123");
    // The sink texts are printed only on failure, to show which refusal was shown instead of the
    // logon.
    ASSERT_EQ(answer.outcome, Outcome::LoggedOn) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty());

    const auto& app = platform::AppSettings();
    // In these expectations the stored operator code is the entered code plus 100000000: 123 gives
    // 100000123 and 45 gives 100000045.
    EXPECT_EQ(app.OperatorCode, 100000123);
    EXPECT_EQ(app.PlaceKind, platform::kPlaceLocal);
    const auto& op = data::LogonOperator();
    EXPECT_EQ(op.OperatorName, "経理　太郎");
    EXPECT_EQ(op.OperatorJobLevel, 9);
    EXPECT_EQ(op.OperatorNo, 123);
    EXPECT_TRUE(op.OfficeOperator);
    EXPECT_TRUE(op.MyNumberAdmin);
    EXPECT_TRUE(op.Approver);

    // A successful logon leaves exactly one LOGONUSERLIST row, keyed by the stored code, the
    // entered code, the group and an application version of 2. The refusal tests insert version 1
    // rows for other computers.
    EXPECT_EQ(QueryInt(Db(),
                       "SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000123 "
                       "AND OPERATORCODE=123 AND GROUPID=10000 AND APPVERSION=2"),
              1);
    // The mode that logged on is written back to the product ini, here 0 for stand-alone.
    EXPECT_EQ(util::IniFile(app.ProductIniPath).ReadString("APPLICATION", "CONNECT"), "0");

    // Logoff removes the record again without showing any message.
    data::DM().System().DeleteLogonInfo();
    EXPECT_EQ(LogonRows(), 0);
    EXPECT_TRUE(Texts().empty());
}

// Operator 45 has an empty password and no flags. The empty entry must therefore match, and all
// three flags come back false.
TEST_F(Logon, OperatorWithoutFlagsAndEmptyPassword) {
    TLogonLogic logic;
    ASSERT_EQ(logic.Logon("45", "").outcome, Outcome::LoggedOn);
    EXPECT_EQ(platform::AppSettings().OperatorCode, 100000045);
    const auto& op = data::LogonOperator();
    EXPECT_EQ(op.OperatorName, "山田花子");
    EXPECT_EQ(op.OperatorJobLevel, 1);
    EXPECT_FALSE(op.OfficeOperator);
    EXPECT_FALSE(op.MyNumberAdmin);
    EXPECT_FALSE(op.Approver);
}

// Only "1" and "2" select client/server; "0", "abc" and an empty value all read as stand-alone.
// The mode is known to ClientServer before any logon is tried.
TEST_F(Logon, LastPlaceKindChoosesTheMode) {
    struct Case {
        const char* connect;
        bool clientServer;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"abc", false}, {"", false}};
    for (const auto& c : cases) {
        util::IniFile ini(platform::AppSettings().ProductIniPath);
        ini.WriteString("APPLICATION", "CONNECT", c.connect);
        // The save must succeed before the logic is built, or the case would read the previous
        // value.
        ASSERT_TRUE(ini.Save());
        TLogonLogic logic;
        EXPECT_EQ(logic.ClientServer(), c.clientServer) << c.connect;
        // PlaceKind follows the same choice, and the server settings button is enabled only in
        // client/server mode.
        EXPECT_EQ(platform::AppSettings().PlaceKind, c.clientServer ? 1 : 0) << c.connect;
        EXPECT_EQ(logic.ServerSettingsEnabled(), c.clientServer) << c.connect;
    }
}

// Refused before the database is asked: the system database folder is made to
// point nowhere, so any connection attempt would show another message.
TEST_F(Logon, BadCodesAndLongPasswordsAreRefusedWithoutAskingTheDatabase) {
    WriteProductIni(0, (root_ / "nowhere").string(), "", "");
    // The ini bytes are captured after the rewrite, so the final comparison shows that no refusal
    // writes to the ini.
    const std::string before = IniBytes();
    // These inputs are refused: codes 5 and 9, an empty code, a code with a letter, ten digits,
    // full-width digits and a minus sign. Passwords of 17 characters are refused too, whether
    // ASCII or kana. Every one gets the same wrong-code-or-password message, with focus back on
    // the code field.
    struct Case {
        const char* code;
        std::string password;
    } cases[] = {
        {"5", "Pass-123"},
        {"9", ""},
        {"", "Pass-123"},
        {"12a", "Pass-123"},
        {"1234567890", "Pass-123"},
        {"０１２３", "Pass-123"},
        {"-123", "Pass-123"},
        {"123", "12345678901234567"},
        {"123", "あいうえおかきくけこさしすせそたち"},
    };
    for (const auto& c : cases) {
        // The sink is cleared for each case, so each check sees only that case's message.
        sink_.Clear();
        TLogonLogic logic;
        const auto answer = logic.Logon(c.code, c.password);
        EXPECT_EQ(answer.outcome, Outcome::Stay) << c.code;
        EXPECT_TRUE(answer.focusCode) << c.code;
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgWrongCodeOrPassword)})
            << c.code;
        // No connection was opened, which shows the check happened before the database was asked.
        EXPECT_FALSE(data::DM().IBDatabaseDEF().Connected()) << c.code;
        EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
    }
    EXPECT_EQ(IniBytes(), before);
}

// Seventeen kana are refused in the previous test but sixteen reach the procedure, so the length
// limit counts characters rather than bytes.
TEST_F(Logon, SixteenCharacterPasswordIsAskedFor) {
    TLogonLogic logic;
    // Sixteen characters are allowed through to the procedure (here: wrong).
    const auto answer = logic.Logon("123", "あいうえおかきくけこさしすせそた");
    EXPECT_EQ(answer.outcome, Outcome::Stay);
    // The open connection shows the password reached the database check, which then refused it.
    EXPECT_TRUE(data::DM().IBDatabaseDEF().Connected());
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgWrongCodeOrPassword)});
}

// An unknown code, a password differing only in case, a trailing space, and a wrong password for
// the empty-password operator all give one message. No record is left and the ini is unchanged.
TEST_F(Logon, UnknownCodeAndWrongPasswordGiveTheSameMessageAndLeaveNothing) {
    const std::string before = IniBytes();
    struct Case {
        const char* code;
        const char* password;
    } cases[] = {{"999", "Pass-123"}, {"123", "pass-123"}, {"123", "Pass-123 "}, {"45", "x"}};
    for (const auto& c : cases) {
        sink_.Clear();
        TLogonLogic logic;
        const auto answer = logic.Logon(c.code, c.password);
        EXPECT_EQ(answer.outcome, Outcome::Stay) << c.code << c.password;
        EXPECT_TRUE(answer.focusCode);
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgWrongCodeOrPassword)});
        EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
    }
    EXPECT_EQ(LogonRows(), 0);
    EXPECT_EQ(IniBytes(), before);
}

// A record from another computer blocks the logon with its own message, and focus is not sent back
// to the code field.
TEST_F(Logon, OperatorLoggedOnElsewhereIsRefused) {
    Exec(Db(), {"INSERT INTO LOGONUSERLIST (GROUPID,OPCODE,OPERATORCODE,PCNAME,APPVERSION) "
                "VALUES (10000,100000123,123,'OTHER-PC',1)"});
    const std::string before = IniBytes();
    TLogonLogic logic;
    const auto answer = logic.Logon("123", "Pass-123");
    EXPECT_EQ(answer.outcome, Outcome::Stay);
    EXPECT_FALSE(answer.focusCode);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgAlreadyLoggedOn)});
    EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
    // The foreign record is left in place.
    EXPECT_EQ(LogonRows(), 1);
    EXPECT_EQ(IniBytes(), before);
    // Once the other computer has logged off, the same dialog logs on.
    Exec(Db(), {"DELETE FROM LOGONUSERLIST"});
    // The same TLogonLogic instance is reused, so a refusal leaves it able to try again.
    EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::LoggedOn);
    EXPECT_EQ(LogonRows(), 1);
}

// An empty folder has no system database. This gives the stand-alone reasons rather than the
// wrong-code message.
TEST_F(Logon, MissingSystemDatabaseShowsTheStandAloneReasons) {
    WriteProductIni(0, (root_ / "empty").string(), "", "");
    TLogonLogic logic;
    const auto answer = logic.Logon("123", "Pass-123");
    EXPECT_EQ(answer.outcome, Outcome::Stay);
    EXPECT_EQ(Texts(), std::vector<std::string>{kStandAloneReasons});
    // The dialog stays usable: the right settings log on at the next try.
    WriteProductIni(0, sysDir_.string(), "", "");
    // The ini was changed after the logic was built and the next try succeeds, so the settings are
    // read again at each logon.
    EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::LoggedOn);
}

// Each client/server case is refused before any connection. The cases are an empty host or folder;
// a host with a colon, a space, or a slash not followed by a valid port; and a folder with a drive
// letter or without a leading slash. The bad-folder message ends with the folder exactly as
// entered.
TEST_F(Logon, ClientServerSettingsAreCheckedBeforeConnecting) {
    struct Case {
        std::string host;
        std::string dir;
        std::string message;
    } cases[] = {
        {"", "/srv/data", std::string(kMsgNoServerHost)},
        {"fileserver", "", std::string(kMsgNoServerPath)},
        {"evil:/etc", "/srv/data", std::string(kMsgBadServerHost)},
        {"a/b", "/srv/data", std::string(kMsgBadServerHost)},
        {"a b", "/srv/data", std::string(kMsgBadServerHost)},
        {"host/70000x", "/srv/data", std::string(kMsgBadServerHost)},
        // An older product ini's drive letter is never sent to the server.
        {"fileserver", "d:data", std::string(kMsgBadServerPath) + "d:data"},
        {"fileserver", "D:\\Marlo\\data", std::string(kMsgBadServerPath) + "D:\\Marlo\\data"},
        {"fileserver", "srv/data", std::string(kMsgBadServerPath) + "srv/data"},
    };
    for (const auto& c : cases) {
        // sysDir_ is valid here, so if the local folder were used, another message would appear.
        WriteProductIni(1, sysDir_.string(), c.host, c.dir);
        const std::string before = IniBytes();
        sink_.Clear();
        TLogonLogic logic;
        ASSERT_TRUE(logic.ClientServer());
        const auto answer = logic.Logon("123", "Pass-123");
        EXPECT_EQ(answer.outcome, Outcome::Stay) << c.host;
        // For settings refusals the focus is not returned to the code field.
        EXPECT_FALSE(answer.focusCode) << c.host;
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.host;
        EXPECT_FALSE(data::DM().IBDatabaseDEF().Connected());
        EXPECT_EQ(IniBytes(), before);
    }
}

// The host uses the "address/port" form with a port from FreePort. The attempt fails as
// unreachable, and the three client/server reasons are shown.
TEST_F(Logon, UnreachableServerShowsTheClientServerReasons) {
    WriteProductIni(1, sysDir_.string(), "127.0.0.1/" + std::to_string(testsupport::FreePort()),
                    "/srv/data");
    TLogonLogic logic;
    const auto answer = logic.Logon("123", "Pass-123");
    EXPECT_EQ(answer.outcome, Outcome::Stay);
    EXPECT_EQ(
        Texts(),
        std::vector<std::string>{
            "ログイン処理に失敗しました。以下の理由が考えられます。\r"
            "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。\r"
            "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認し"
            "て下さい。\r"
            "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、このア"
            "プリケーションがサーバーと通信できる状態か確認して下さい。"});
}

// Any other connection error is shown as a heading, an exception label, and the IBX error code
// followed by the server's text.
TEST_F(Logon, OtherConnectionErrorsShowCodeAndText) {
    EXPECT_EQ(ConnectFailureText(335544472, "Your user name and password are not defined.", true),
              "財務システムデータベースの接続処理に失敗しました。\r[例外内容]\r(IBXエラーコード:"
              "335544472) Your user name and password are not defined.");
    // A file that is not a database.
    fs::create_directories(root_ / "junk");
    { std::ofstream(root_ / "junk" / "mraccdef.fdb") << std::string(8192, 'x'); }
    // An 8192-byte file of 'x' carrying the database's name is not a database. Its attachment
    // fails with an error that is neither a missing file nor an unreachable server.
    WriteProductIni(0, (root_ / "junk").string(), "", "");
    TLogonLogic logic;
    EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::Stay);
    ASSERT_EQ(Texts().size(), 1u);
    // rfind at position 0 checks only that the text starts with the prefix; the code and text
    // after it come from the database library.
    EXPECT_EQ(Texts()[0].rfind("財務システムデータベースの接続処理に失敗しました。\r[例外内容]\r(IB"
                               "Xエラーコード:",
                               0),
              0u)
        << Texts()[0];
}

// A directory at the ini path cannot be read as a file, which gives the ini-read-failed message.
TEST_F(Logon, UnreadableOrGarbageProductIni) {
    // A product ini that cannot be read at all.
    fs::remove(platform::AppSettings().ProductIniPath);
    fs::create_directories(platform::AppSettings().ProductIniPath);
    {
        TLogonLogic logic;
        EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::Stay);
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgIniReadFailed)});
    }
    // The directory is removed so the next block can write a file at the same path.
    fs::remove_all(platform::AppSettings().ProductIniPath);
    // Garbage: no sections; the place settings read as their defaults (no
    // system folder), the connection fails and nothing is written.
    {
        // Binary mode writes the bytes to the file unchanged.
        std::ofstream(platform::AppSettings().ProductIniPath, std::ios::binary)
            << std::string("\x01\xff\xfe garbage [[[\r\n=;;\r\n\x81");
    }
    const std::string before = IniBytes();
    sink_.Clear();
    TLogonLogic logic;
    // With no APPLICATION section, CONNECT reads as stand-alone.
    EXPECT_FALSE(logic.ClientServer());
    EXPECT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::Stay);
    // The exact text depends on the failed connection, so only the count is checked.
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(IniBytes(), before);
}

// Only NUM 0 with the code entered is a logon, whatever else the procedure says.
TEST_F(Logon, OnlyTheContractedSuccessRowLogsOn) {
    // Each procedure body breaks one part of the success contract: a wrong login code, a non-zero
    // or NULL NUM, or no row at all. None may log on, and each shows the wrong-code message.
    struct Case {
        const char* body;
    } cases[] = {
        {"NUM=0; LOGINCODE=124; JOBLEVEL=9; SUSPEND;"},
        {"NUM=7; LOGINCODE=:OPCODE; JOBLEVEL=9; SUSPEND;"},
        {"NUM=-2; LOGINCODE=:OPCODE; JOBLEVEL=9; SUSPEND;"},
        {"NUM=NULL; LOGINCODE=:OPCODE; JOBLEVEL=9; SUSPEND;"},
        {"NUM=0; LOGINCODE=:OPCODE; JOBLEVEL=9; IF (1=0) THEN SUSPEND;"},  // no row
    };
    for (const auto& c : cases) {
        // The data module's connection is closed before the procedure is altered, so each case's
        // logon attaches again and runs the new body.
        data::DM().IBDatabaseDEF().ForceClose();
        Exec(Db(), {std::string("CREATE OR ALTER PROCEDURE LOGONUSERTEST (PCNAME VARCHAR(255), "
                                "GROUPID INTEGER, OPCODE INTEGER, APPVERSION INTEGER, PASWORD "
                                "VARCHAR(64)) RETURNS (NUM INTEGER, LOGINCODE INTEGER, JOBLEVEL "
                                "INTEGER) AS BEGIN ") +
                    c.body + " END"});
        sink_.Clear();
        TLogonLogic logic;
        const auto answer = logic.Logon("123", "Pass-123");
        EXPECT_EQ(answer.outcome, Outcome::Stay) << c.body;
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgWrongCodeOrPassword)})
            << c.body;
        EXPECT_EQ(platform::AppSettings().OperatorCode, 0) << c.body;
    }
}

TEST_F(Logon, FailedLogonQueryEndsTheProgram) {
    // Another session holds the operator's row: the procedure's lock fails at once.
    data::fb::Attachment other = Open(Db());
    // The update holds a row lock in an open transaction until the rollback below, so the
    // procedure's lock on operator 123 fails.
    data::fb::Transaction tra = other.startTransaction();
    other.execute(tra, "UPDATE OPERATOR SET OPNAME=OPNAME WHERE OPCODE=123");
    const std::string before = IniBytes();

    TLogonLogic logic;
    const auto answer = logic.Logon("123", "Pass-123");
    // Abort, unlike Stay, ends the program. The last message says the logon failed and the
    // component will end.
    EXPECT_EQ(answer.outcome, Outcome::Abort);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(),
              "ログイン処理に失敗しました。\rルヴァト連動コンポーネントを終了します。");
    // After the failure the data module is no longer inside a transaction.
    EXPECT_FALSE(data::DM().IBTransactionDEF().InTransaction());
    EXPECT_EQ(platform::AppSettings().OperatorCode, 0);
    EXPECT_EQ(IniBytes(), before);
    tra.rollback();
    other.detach();
    // Once the other session has rolled back, no logon record remains.
    EXPECT_EQ(LogonRows(), 0);
}

// After a wrong password, the connection to the first database stays open.
TEST_F(Logon, SwitchingTheSystemFolderAfterAFailedTryReconnects) {
    TLogonLogic logic;
    EXPECT_EQ(logic.Logon("123", "wrong").outcome, Outcome::Stay);
    ASSERT_TRUE(data::DM().IBDatabaseDEF().Connected());
    // Another system database where 123 has another password.
    auto desc = test::StandardSystem();
    desc.operators[0].password = "Other-1";
    BuildSystemDb(root_ / "sys2", desc);
    // The ini now points at sys2, where operator 123 has another password. Success with that
    // password shows the logic attached to the new folder.
    WriteProductIni(0, (root_ / "sys2").string(), "", "");
    EXPECT_EQ(logic.Logon("123", "Other-1").outcome, Outcome::LoggedOn)
        << ::testing::PrintToString(Texts());
    EXPECT_EQ(
        QueryInt((root_ / "sys2" / "mraccdef.fdb").string(), "SELECT COUNT(*) FROM LOGONUSERLIST"),
        1);
    // The record goes only to the second database.
    EXPECT_EQ(LogonRows(), 0);
}

// Same setup as Logon, but with the "system_old" schema variant.
class OldSystem : public LogonTest {
  protected:
    void SetUp() override {
        LogonTest::SetUp();
        BuildSystemDb(sysDir_, test::StandardSystem("system_old"));
        WriteProductIni(0, sysDir_.string(), "", "");
    }
};

// The office flag still comes back true, while MyNumberAdmin and Approver read false, in the user
// list rows as well.
TEST_F(OldSystem, LogonSucceedsWithoutTheFlagColumns) {
    TLogonLogic logic;
    ASSERT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::LoggedOn)
        << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(platform::AppSettings().OperatorCode, 100000123);
    const auto& op = data::LogonOperator();
    EXPECT_EQ(op.OperatorName, "経理　太郎");
    EXPECT_TRUE(op.OfficeOperator);
    EXPECT_FALSE(op.MyNumberAdmin);
    EXPECT_FALSE(op.Approver);

    TUserList users;
    ASSERT_TRUE(users.Load(10000));
    ASSERT_EQ(users.Rows().size(), 2u);
    EXPECT_FALSE(users.Rows()[1].MyNumberAdmin);
}

TEST_F(Logon, OperatorListsByCodeWithoutTheLoggedOnOperatorItself) {
    TLogonLogic logic;
    ASSERT_EQ(logic.Logon("123", "Pass-123").outcome, Outcome::LoggedOn);
    // Operator 5 is added to the same group, and operator 45 is marked as logged on from another
    // computer.
    Exec(Db(), {"INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD) "
                "VALUES (10000,5,'予約',9,'')",
                "INSERT INTO LOGONUSERLIST (GROUPID,OPCODE,OPERATORCODE,PCNAME,APPVERSION) "
                "VALUES (10000,100000045,45,'OTHER-PC',1)"});

    TUserList users;
    ASSERT_TRUE(users.Load(10000));
    // Items lists operators as "code:name" in code order, and the added code 5 does not appear.
    // ChoiceItems is the same list after a leading no-selection entry.
    EXPECT_EQ(users.Items(), (std::vector<std::string>{"45:山田花子", "123:経理　太郎"}));
    EXPECT_EQ(users.ChoiceItems(),
              (std::vector<std::string>{"選択なし", "45:山田花子", "123:経理　太郎"}));
    EXPECT_EQ(users.Rows()[1].LevelName.empty(), false);
    EXPECT_TRUE(users.Rows()[1].MyNumberAdmin);

    TLoginUserList logged;
    // Load receives this session's stored operator code. The result holds only 45's record, so
    // this session's own record for 123 is left out.
    ASSERT_TRUE(logged.Load(10000, platform::AppSettings().OperatorCode));
    ASSERT_EQ(logged.Rows().size(), 1u);
    EXPECT_EQ(logged.Rows()[0].OperatorCode, 45);
    EXPECT_EQ(logged.Rows()[0].PcName, "OTHER-PC");
    EXPECT_EQ(logged.Rows()[0].OpName, "山田花子");
}

// With the connection closed, Load returns false, leaves no rows, and reports through the sink
// that getting the logged-in user list failed.
TEST_F(Logon, LoginUserListFailureIsReported) {
    TLoginUserList logged;
    data::DM().IBDatabaseDEF().ForceClose();
    // Not connected: the statement cannot be prepared.
    EXPECT_FALSE(logged.Load(10000, 0));
    EXPECT_TRUE(logged.Rows().empty());
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts()[0].find("ログインユーザーリストの取得に失敗しました。"), std::string::npos);
}

}  // namespace
}  // namespace ruvato::datasel
