// The data module's connections and operations on real embedded databases.
#include <gtest/gtest.h>

#include <fstream>

#include "data/db_error.h"
#include "data_test_support.h"
#include "platform/app_settings.h"
#include "util/era.h"

namespace ruvato::data::test {
namespace {

// Connect failures are compared as a prefix, because detail lines follow this text.
constexpr const char* kDatConnectFailed =
    "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
    "使用中の可能性がありますので接続パスを確認して下さい。";

// One call of the verification hook: the host, the folder and the silent flag it received.
struct VerifyCall {
    std::string host, folder;
    int silent;
};

class DataModule : public DataTest {
  protected:
    std::vector<VerifyCall> verifyCalls_;
    // The hook returns 7, so its result can be told apart from the 1 returned when no hook is set.
    void RecordVerify() {
        Run().Hooks.VerifyDataset = [this](const std::string& h, const std::string& f, int s) {
            verifyCalls_.push_back({h, f, s});
            return 7;
        };
    }
};

// With PlaceKind 0 the plain path is used, whatever host is given. With 1 or 2, the host argument
// is put in front, or HostName if the argument is empty. For example, {1,"srv","other"} gives
// "other:/d/mracc.fdb". An empty HostName gives the plain path, and a "srv/3051" form is kept as
// it is.
TEST_F(DataModule, DatabaseNameRule) {
    auto& app = platform::AppSettings();
    struct Case {
        std::uint8_t place;
        const char* hostName;
        const char* host;
        const char* expected;
    } cases[] = {
        {0, "srv", "", "/d/mracc.fdb"},
        {0, "srv", "other", "/d/mracc.fdb"},
        {1, "srv", "", "srv:/d/mracc.fdb"},
        {1, "srv", "other", "other:/d/mracc.fdb"},
        // This machine's own server is a server like any other.
        {1, "srv", "127.0.0.1", "127.0.0.1:/d/mracc.fdb"},
        {1, "localhost", "", "localhost:/d/mracc.fdb"},
        {2, "127.0.0.1", "", "127.0.0.1:/d/mracc.fdb"},
        {0, "127.0.0.1", "", "/d/mracc.fdb"},
        // No server named (the logon refuses that; tests of the server
        // place's rules use it to stay on the embedded engine).
        {1, "", "", "/d/mracc.fdb"},
        {2, "srv/3051", "", "srv/3051:/d/mracc.fdb"},
    };
    // Each case overwrites the global settings and the fixture is not reset between cases, so
    // every case must set both fields.
    for (const auto& c : cases) {
        app.PlaceKind = c.place;
        app.HostName = c.hostName;
        EXPECT_EQ(DM().DatabaseNameFor(c.host, "/d", "mracc.fdb"), c.expected)
            << int(c.place) << " " << c.host;
    }
    // The full parameter list holds the user, the password and the character set. Without the
    // flag, only two entries are given.
    EXPECT_EQ(
        TDM::ConnectionParams(true),
        (std::vector<std::string>{"user_name=MARLO", "password=pw-Secret9", "lc_ctype=SJIS_0208"}));
    EXPECT_EQ(TDM::ConnectionParams(false).size(), 2u);
}

TEST_F(DataModule, SystemDatabaseConnectsOnceAndReportsAMissingFile) {
    TDM& dm = DM();
    // Missing file, report flag 0: the error reaches the caller unchanged.
    EXPECT_THROW(dm.fnAccDefConnected("", 0), fb::Error);
    EXPECT_TRUE(Texts().empty());

    // With report flag 1 the same failure returns false and shows one message.
    EXPECT_FALSE(dm.fnAccDefConnected("", 1));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("システムデータベースの接続処理に失敗しました。\r\r[詳細情報]\r"
                               "IBXエラーコード:335544344\r",
                               0),
              0u);
    // The error entry is the second log line.
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("Error=TDM.fnAccDefConnected [335544344] (-902) "
                           "（ファイルの入出力エラーが発生しました）,",
                           0),
              0u)
        << log[1];
    // The password never reaches the log.
    EXPECT_EQ(ReadBytes(root_ / "log" / "ErrFbAccess.log").find("pw-Secret9"), std::string::npos);

    MakeSystemDb();
    // Calling again while already connected still succeeds.
    EXPECT_TRUE(dm.fnAccDefConnected("", 1));
    EXPECT_EQ(dm.IBDatabaseDEF().DatabaseName, SystemDbPath());
    EXPECT_TRUE(dm.fnAccDefConnected("", 1));
}

TEST_F(DataModule, DatasetConnectFailures) {
    RecordVerify();
    TDM& dm = DM();
    // Missing file (I/O error): reported, no verification.
    EXPECT_FALSE(dm.fnAccDatConnected("", "", 1));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind(std::string(kDatConnectFailed) + "\r\r[詳細情報]\r"
                                                                "IBXエラーコード:335544344\r",
                               0),
              0u);
    EXPECT_TRUE(verifyCalls_.empty());
    // The database name is set even though the connection failed.
    EXPECT_EQ(dm.IBDatabaseDAT().DatabaseName, DatasetDbPath());

    // A file that is not a database: reported, then the verification (not forced, silent).
    const std::string folder = Root() + "/junk";
    fs::create_directories(folder);
    // A 20000-byte file of 'x' stands in for a damaged database.
    std::ofstream(folder + "/mracc.fdb") << std::string(20000, 'x');
    platform::AppSettings().HostName.clear();
    // The failure is still shown, without the error code line, and verification is then asked with
    // an empty host, this folder and silent 1.
    EXPECT_FALSE(dm.fnAccDatConnected("", folder, 0));
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1].rfind(kDatConnectFailed, 0), 0u);
    EXPECT_EQ(Texts()[1].find("IBXエラーコード:335544344"), std::string::npos);
    ASSERT_EQ(verifyCalls_.size(), 1u);
    EXPECT_EQ(verifyCalls_[0].host, "");
    EXPECT_EQ(verifyCalls_[0].folder, folder);
    EXPECT_EQ(verifyCalls_[0].silent, 1);

    // DamageCheck 0: the hook is not asked.
    OperatorSettings().DamageCheck = 0;
    EXPECT_FALSE(dm.fnAccDatConnected("", folder, 0));
    EXPECT_EQ(verifyCalls_.size(), 1u);
    // The forced call reaches the hook even with DamageCheck 0.
    EXPECT_EQ(dm.CallDatasetVerifyHook("h", folder, 1, 0), 7);  // forced
    Run().Hooks.VerifyDataset = {};
    // When no hook is set, the forced call returns 1.
    EXPECT_EQ(dm.CallDatasetVerifyHook("h", folder, 1, 0), 1);  // no hook
}

class Recorder : public IDatasetUsageRecorder {
  public:
    std::vector<std::string> calls;
    void DatasetOpened(const std::string& folder) override { calls.push_back("open " + folder); }
    // The two flags print as digits, so "10" means record true and list false.
    void DatasetReleasing(const std::string& folder, bool record, bool list) override {
        calls.push_back("release " + folder + " " + std::to_string(record) + std::to_string(list));
    }
};

// The first connect and the disconnect below are recorded under the default dataset folder, even
// though an empty folder is passed.
TEST_F(DataModule, DatasetConnectAndDisconnectRecordTheUse) {
    MakeDatasetDb();
    Recorder recorder;
    Run().Hooks.UsageRecorder = &recorder;
    TDM& dm = DM();
    const std::string folder = platform::AppSettings().DatasetFolder;
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 1));
    EXPECT_TRUE(dm.IBDatabaseDAT().Connected());
    // A connected dataset holds three parameters, and disconnecting clears them.
    EXPECT_EQ(dm.IBDatabaseDAT().Params.size(), 3u);
    EXPECT_TRUE(dm.AccDatDisconnect("", 1, 0));
    EXPECT_FALSE(dm.IBDatabaseDAT().Connected());
    EXPECT_TRUE(dm.IBDatabaseDAT().Params.empty());
    EXPECT_EQ(dm.IBDatabaseDAT().DatabaseName, DatasetDbPath());  // kept for the log

    // In a server place the opening is not recorded and the record flag is dropped.
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    platform::AppSettings().HostName.clear();
    // In the server place the connect adds no "open" entry. The (1,1) disconnect is recorded as
    // "01", and the final (0,0) call adds no entry.
    ASSERT_TRUE(dm.fnAccDatConnected("", folder, 1));
    dm.AccDatDisconnect(folder, 1, 1);
    dm.AccDatDisconnect(folder, 0, 0);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"open " + folder, "release " + folder + " 10",
                                        "release " + folder + " 01"}));
    // The recorder lives on the stack, so the hook pointer must be cleared before the test
    // returns.
    Run().Hooks.UsageRecorder = nullptr;
}

TEST_F(DataModule, DeleteLogonInfoFinishesOnlyItsOwnTransaction) {
    MakeSystemDb();
    const std::string db = SystemDbPath();
    Exec(db, {"INSERT INTO LOGONUSERLIST (GROUPID,OPCODE,OPERATORCODE,PCNAME) VALUES "
              "(10000,100000123,123,'PC-01')",
              "INSERT INTO LOGONUSERLIST (GROUPID,OPCODE,OPERATORCODE,PCNAME) VALUES "
              "(10000,100000124,124,'PC-02')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));

    // Inside a caller's transaction: neither committed nor rolled back.
    dm.IBTransactionDEF().StartTransaction();
    dm.System().DeleteLogonInfo();
    EXPECT_TRUE(dm.IBTransactionDEF().InTransaction());
    dm.IBTransactionDEF().Rollback();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM LOGONUSERLIST"), 2);

    // Without a caller's transaction the delete is committed itself. Only the row with OPCODE
    // 100000123 goes, and 100000124 remains.
    dm.System().DeleteLogonInfo();
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM LOGONUSERLIST"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT OPCODE FROM LOGONUSERLIST"), 100000124);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DataModule, DeleteLogonInfoOnALockedRowIsReportedAndRolledBack) {
    MakeSystemDb();
    const std::string db = SystemDbPath();
    Exec(db, {"INSERT INTO LOGONUSERLIST (GROUPID,OPCODE,OPERATORCODE,PCNAME) VALUES "
              "(10000,100000123,123,'PC-01')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    // Another attachment holds the row in an open nowait transaction.
    fb::Attachment other = Open(db);
    fb::Transaction hold = other.startTransaction();
    other.execute(hold, "UPDATE LOGONUSERLIST SET PCNAME='PC-09' WHERE OPCODE=100000123");

    // The conflict is reported, and the method's own transaction is rolled back instead of being
    // left open.
    dm.System().DeleteLogonInfo();
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    ASSERT_EQ(Texts().size(), 1u);
    // Firebird 3 reports the held row as an update conflict under "deadlock".
    EXPECT_EQ(Texts()[0].rfind("ログイン情報の削除に失敗しました。\r\r[詳細情報]\r"
                               "IBXエラーコード:335544336\rdeadlock\r-update conflicts with "
                               "concurrent update\r",
                               0),
              0u)
        << Texts()[0];
    // The message ends with the translated description of the error.
    const std::string tail = "\r（デッドロック：変更できません。）";
    EXPECT_EQ(Texts()[0].substr(Texts()[0].size() - tail.size()), tail);
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("Error=TDM.DeleteLogonInfo [335544336] (-913) "
                           "（デッドロック：変更できません。）,deadlock -update conflicts with "
                           "concurrent update -concurrent transaction number is ",
                           0),
              0u)
        << log[1];
    // Once the holder rolls back, the row is still there, because the failed delete was undone.
    hold.rollback();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM LOGONUSERLIST"), 1);
}

TEST_F(DataModule, VersionsOfBothDatabases) {
    MakeSystemDb("system_old");
    MakeDatasetDb("dataset_v11");
    TDM& dm = DM();
    // Not being connected gives zeros and no message.
    dm.System().GetSystemDbVersion();  // not connected: zeros, silently
    EXPECT_EQ(dm.System().SystemDbVersion().Major, 0);
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    dm.System().GetSystemDbVersion();
    // The old system variant is at version 10.0.5.
    EXPECT_EQ(dm.System().SystemDbVersion().Major, 10);
    EXPECT_EQ(dm.System().SystemDbVersion().Minor1, 0);
    EXPECT_EQ(dm.System().SystemDbVersion().Minor2, 5);

    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // The preset "x" shows the version text is overwritten in every case.
    std::string version = "x";
    dm.Dataset().fnGetDataBaseVer(version);
    EXPECT_EQ(version, "11.9.9");
    // An empty ACCVERSION gives "0.0.0" without a message.
    Exec(DatasetDbPath(), {"DELETE FROM ACCVERSION"});
    dm.Dataset().fnGetDataBaseVer(version);
    EXPECT_EQ(version, "0.0.0");
    EXPECT_TRUE(Texts().empty());

    dm.AccDatDisconnect("", 0, 0);
    // Without a dataset the failure is reported, and the text is still set to "0.0.0".
    dm.Dataset().fnGetDataBaseVer(version);  // no dataset: reported, "0.0.0"
    EXPECT_EQ(version, "0.0.0");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("データベースのバージョンの取得に失敗しました。\r\r[詳細情報]\r", 0),
              0u);
}

// The old schema has neither TUSIN_ID nor WEB_HOLDER. A name containing quotes gives false instead
// of matching some other table.
TEST_F(DataModule, ExistenceOfTablesAndColumns) {
    MakeDatasetDb("dataset_old");
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    EXPECT_TRUE(dm.Dataset().fnExistence_Table("ACCDEF1"));
    EXPECT_FALSE(dm.Dataset().fnExistence_Table("TUSIN_ID"));
    EXPECT_FALSE(dm.Dataset().fnExistence_Table("ACCDEF1' OR ''='"));
    EXPECT_TRUE(dm.Dataset().fnExistence_Field("ACCDEF1", "READ_ONLY"));
    EXPECT_FALSE(dm.Dataset().fnExistence_Field("ACCDEF1", "WEB_HOLDER"));
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
}

TEST_F(DataModule, EraTableFromTheSystemDatabaseOrBuiltIn) {
    MakeSystemDb();
    // The era starting in 2040 ends up first, ahead of "令和", in a table of six entries.
    Exec(SystemDbPath(), {"INSERT INTO GENGO VALUES ('試験','X',DATE '2040-01-01',2040)"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    dm.System().LoadGengoTable();
    ASSERT_EQ(util::EraTable().size(), 6u);
    EXPECT_EQ(util::EraTable()[0].name, "試験");
    EXPECT_EQ(util::EraTable()[0].sign, "X");
    EXPECT_EQ(util::EraTable()[0].yearOffset, 2040);
    EXPECT_EQ(util::EraTable()[0].startDate, util::EncodeDate(2040, 1, 1));
    EXPECT_EQ(util::EraTable()[1].name, "令和");
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());

    // An empty GENGO table gives the built-in list.
    Exec(SystemDbPath(), {"DELETE FROM GENGO"});
    dm.System().LoadGengoTable();
    EXPECT_EQ(util::EraTable().size(), util::DefaultEras().size());
    dm.IBDatabaseDEF().Close();
    // The custom table set here proves that a failed load replaces it with the built-in one,
    // without a message.
    util::SetEraTable({util::TGengoRec{"試験", "X", 1, 1}});
    dm.System().LoadGengoTable();  // failing: built-in table, silently
    EXPECT_EQ(util::EraTable()[0].name, "令和");
    EXPECT_TRUE(Texts().empty());
}

// After a DATA, data or CB_DATA segment, the next number is Rec and the one after it is Sub. A
// segment that is not a number gives 0. ASCII and full-width spaces are ignored. A path without
// such a segment, or an empty path, gives 0,0. These cases run before any system database exists.
TEST_F(DataModule, CatalogueRowOfAFolder) {
    TDM& dm = DM();
    struct Case {
        const char* path;
        int rec, sub;
    } cases[] = {
        {"/srv/sys/DATA/0012/0003", 12, 3}, {"/srv/sys/data/0012", 12, 0},
        {"/srv/sys/CB_DATA/0005/x", 5, 0},  {"/srv/ sys/DA TA/0007/　0002", 7, 2},
        {"/srv/sys/0012/0003", 0, 0},       {"", 0, 0},
    };
    for (const auto& c : cases) {
        const TDataListPos pos = dm.System().FindDataListRec(c.path);
        EXPECT_EQ(pos.Rec, c.rec) << c.path;
        EXPECT_EQ(pos.Sub, c.sub) << c.path;
    }
    MakeSystemDb();
    // Rows 42 and 43 differ only in GROUPID and in the case of the path, and the lookup picks 42
    // although 43's spelling is the closer match.
    Exec(SystemDbPath(),
         {"INSERT INTO DATALIST (REC,GROUPID,PASNAME) VALUES (42,10000,'/Srv/Data/x')",
          "INSERT INTO DATALIST (REC,GROUPID,PASNAME) VALUES (43,20000,'/srv/data/x')"});
    // The server place with an empty HostName stays on the embedded engine.
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    platform::AppSettings().HostName.clear();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    const TDataListPos pos = dm.System().FindDataListRec("/srv/data/X");
    EXPECT_EQ(pos.Rec, 42);
    EXPECT_EQ(pos.Sub, 0);
    // A folder with no catalogue row gives 0.
    EXPECT_EQ(dm.System().FindDataListRec("/none").Rec, 0);
}

TEST_F(DataModule, BranchRightsCompareDistinctCodes) {
    MakeDatasetDb();
    const std::string db = DatasetDbPath();
    Exec(db, {"INSERT INTO SISETUMST (SCODE) VALUES (' ')",
              "INSERT INTO SISETUMST (SCODE) VALUES ('01')",
              "INSERT INTO SISETUMST (SCODE) VALUES ('02')",
              "INSERT INTO OPLICENSE VALUES (100000123,'01')",
              "INSERT INTO OPLICENSE VALUES (100000123,'01')",
              "INSERT INTO OPDEFSISETU VALUES (100000123,'01')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // With SITEN 0 the rights hold without looking at any grants.
    CompanyInfo().SITEN = 0;
    EXPECT_TRUE(dm.Dataset().fnCheckSitenRights(100000123));
    // From here on SITEN 1 applies. The operator's two rows both grant '01', and '02' is still
    // ungranted.
    CompanyInfo().SITEN = 1;
    // Two grant rows of one branch must not stand in for the missing second branch.
    EXPECT_FALSE(dm.Dataset().fnCheckSitenRights(100000123));
    Exec(db, {"INSERT INTO OPLICENSE VALUES (100000123,'02')"});
    EXPECT_TRUE(dm.Dataset().fnCheckSitenRights(100000123));
    // An operator without grants is refused unless the job level is 9.
    EXPECT_FALSE(dm.Dataset().fnCheckSitenRights(100000999));
    LogonOperator().OperatorJobLevel = 9;
    EXPECT_TRUE(dm.Dataset().fnCheckSitenRights(100000999));
    LogonOperator().OperatorJobLevel = 1;

    // The default facility row exists for the logged-on operator 100000123, but not once the
    // operator code becomes 100000124. PlaceWideSwitch 1 then makes the check pass anyway.
    EXPECT_TRUE(dm.Dataset().fnGetExistsOpeDefSisetu());
    platform::AppSettings().OperatorCode = 100000124;
    EXPECT_FALSE(dm.Dataset().fnGetExistsOpeDefSisetu());
    OperatorSettings().PlaceWideSwitch = 1;
    EXPECT_TRUE(dm.Dataset().fnGetExistsOpeDefSisetu());
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());

    // A Firebird error is reported and passes on to the caller.
    LogonOperator().OperatorJobLevel = 1;
    OperatorSettings().PlaceWideSwitch = 0;
    dm.AccDatDisconnect("", 0, 0);
    Exec(db, {"DROP TABLE OPLICENSE"});
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // The error is both reported and thrown, and no transaction is left open.
    EXPECT_THROW(dm.Dataset().fnCheckSitenRights(100000123), fb::Error);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("支店リストの取得に失敗しました。\r\r[詳細情報]\r", 0), 0u);
    // The branch-list failure is logged under its own place.
    EXPECT_NE(LogLines().at(1).find("Error=TSitenList.Execute ["), std::string::npos);
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
}

TEST_F(DataModule, DataPasswordDialog) {
    TDM& dm = DM();
    std::vector<std::string> answers;
    std::vector<TPasswordPromptText> asked;
    // Each prompt takes the next answer, and an empty queue means cancel.
    Run().Hooks.PasswordPrompt = [&](const TPasswordPromptText& t) -> std::optional<std::string> {
        asked.push_back(t);
        if (answers.empty()) {
            return std::nullopt;
        }
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    struct Case {
        std::vector<std::string> answers;
        bool passed;
        std::size_t prompts;
    } cases[] = {
        {{" 　Abc123　 "}, true, 1},
        {{"abc123", "ABC123", "Abc123"}, true, 3},
        {{"abc123", "x", "y", "Abc123"}, false, 3},
        {{"x"}, false, 2},  // then cancel
    };
    for (const auto& c : cases) {
        // Both fields are reset for every case, because each check clears the password.
        CompanyInfo().DataPassword = "Abc123";
        CompanyInfo().DataPasswordWiped = false;
        answers = c.answers;
        asked.clear();
        EXPECT_EQ(dm.Company().fnCheckDataPassword(), c.passed);
        ASSERT_EQ(asked.size(), c.prompts);
        EXPECT_EQ(asked[0].Message, kPasswordMessageFirst);
        EXPECT_FALSE(asked[0].MessageWarning);
        if (asked.size() > 1) {
            EXPECT_EQ(asked[1].Message, kPasswordMessageRetry);
            EXPECT_TRUE(asked[1].MessageWarning);
        }
        // The plain text is gone after the check; asking again needs a reload.
        EXPECT_TRUE(CompanyInfo().DataPassword.empty());
        // After a check the cleared password does not count as "no password", so the check fails.
        EXPECT_FALSE(dm.Company().fnCheckDataPassword());
    }
    CompanyInfo() = TACCINF{};
    // A default TACCINF has no password at all and passes.
    EXPECT_TRUE(dm.Company().fnCheckDataPassword());  // no password
}

TEST_F(DataModule, InUseCheckAndDrop) {
    MakeDatasetDb();
    TDM& dm = DM();
    const std::string folder = platform::AppSettings().DatasetFolder;
    // With no connection and an empty folder the answer is false.
    EXPECT_FALSE(dm.AccDatInConnection(1, "", 1, ""));
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));

    // The services manager lists attachments to SYSDBA only; the product account
    // owns its datasets and reads them from the monitoring tables instead. The own
    // connection counts when it is kept, and is opened again when it was closed.
    EXPECT_TRUE(dm.AccDatInConnection(1, "", 1, folder));
    // With flag 0 the own connection is closed before counting and opened again afterwards.
    EXPECT_FALSE(dm.AccDatInConnection(1, "", 0, folder));
    EXPECT_TRUE(dm.IBDatabaseDAT().Connected());
    EXPECT_TRUE(Texts().empty());

    // An account that is neither SYSDBA nor the owner would see only itself: the
    // answer cannot be had, and the failure is reported rather than "not in use".
    platform::AppSettings().DatabaseUser = "TARO";
    EXPECT_FALSE(dm.AccDatInConnection(1, "", 1, folder));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("データベースの使用情報の取得に失敗しました。\r\r[詳細情報]\r"
                               "IBXエラーコード:335544790\r",
                               0),
              0u);

    platform::AppSettings().DatabaseUser = "SYSDBA";
    EXPECT_TRUE(dm.AccDatInConnection(1, "", 1, folder));
    // Without the own connection nobody else uses it; the own one is opened again.
    EXPECT_FALSE(dm.AccDatInConnection(1, "", 0, folder));
    EXPECT_TRUE(dm.IBDatabaseDAT().Connected());
    EXPECT_EQ(Texts().size(), 1u);
    platform::AppSettings().DatabaseUser = "MARLO";

    // Dropping with an empty folder fails silently. Dropping the real folder deletes the file. A
    // second drop of that folder fails with a message.
    dm.AccDatDisconnect("", 0, 0);
    EXPECT_FALSE(dm.AccDatDropDatabase("", ""));
    EXPECT_TRUE(dm.AccDatDropDatabase("", folder));
    EXPECT_FALSE(fs::exists(DatasetDbPath()));
    EXPECT_FALSE(dm.AccDatDropDatabase("", folder));
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1].rfind(
                  "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。"
                  "\r\r[詳細情報]\rIBXエラーコード:335544344",
                  0),
              0u);
}

// Mode 0 works on local files directly. Mode 3 is not accepted, as the check further down shows.
TEST_F(DataModule, FileOperationsOfTheLocalPlace) {
    TDM& dm = DM();
    const std::string dir = Root() + "/sys/0002";
    EXPECT_FALSE(dm.Places().DataDirExists(dir, 0));
    EXPECT_TRUE(dm.Places().DataMkDir(dir, 0));
    EXPECT_TRUE(dm.Places().DataDirExists(dir, 0));
    std::ofstream(dir + "/a.txt") << "abc";
    EXPECT_TRUE(dm.Places().DataFileExists(dir + "/a.txt", 0));
    EXPECT_EQ(dm.Places().DataFileExistence(dir + "/b.txt", 0), FileState::Missing);
    EXPECT_TRUE(dm.Places().DataFileMove(dir + "/a.txt", dir + "/b.txt", 0));
    EXPECT_FALSE(dm.Places().DataFileExists(dir + "/a.txt", 0));
    EXPECT_EQ(dm.Places().DataShortFileName("/x/Y", 0), "/x/Y");
    EXPECT_FALSE(dm.Places().DataFileExists(dir + "/b.txt", 3));
    // The server routines are not asked for blank paths or unknown modes.
    EXPECT_FALSE(dm.Places().ServerFileOperation("fcopy", dir + "/b.txt", " "));
    EXPECT_FALSE(dm.Places().ServerFileOperation("COPY", dir, dir));
    EXPECT_FALSE(dm.IBDatabaseDEF().Connected());
    EXPECT_TRUE(Texts().empty());
    // Without a reachable server the existence is unknown, never "missing".
    platform::AppSettings().HostName.clear();
    // Mode 1 with no reachable server gives Unknown.
    EXPECT_EQ(dm.Places().DataFileExistence(dir + "/b.txt", 1), FileState::Unknown);
}

// Dates up to KANSA_FIXDATE are locked. A closing entry on that day is exempt unless
// AuditIncludesClosing is set. A date of 0 and any later date are not locked, and an administrator
// is never locked.
TEST_F(DataModule, AuditLockAndPlaceSwitches) {
    TDM& dm = DM();
    TACCINF& c = CompanyInfo();
    const double fix = util::EncodeDate(2025, 9, 30);
    c.KANSA_DATE = fix;
    c.KANSA_FIXDATE = fix;
    c.KANSA_LOCK = 1;
    EXPECT_TRUE(dm.Dataset().IsAuditLocked(fix - 1, false));
    EXPECT_TRUE(dm.Dataset().IsAuditLocked(fix, false));
    EXPECT_FALSE(dm.Dataset().IsAuditLocked(fix, true));
    EXPECT_FALSE(dm.Dataset().IsAuditLocked(fix + 1, false));
    c.AuditIncludesClosing = true;
    EXPECT_TRUE(dm.Dataset().IsAuditLocked(fix, true));
    EXPECT_FALSE(dm.Dataset().IsAuditLocked(0, true));
    LogonOperator().AdministratorMark = true;
    EXPECT_FALSE(dm.Dataset().IsAuditLocked(fix - 1, false));

    // The default place works on data directly, and the shared server place does not.
    EXPECT_TRUE(dm.Places().IsDirectDataPlace());
    platform::AppSettings().PlaceKind = platform::kPlaceSharedServer;
    EXPECT_FALSE(dm.Places().IsDirectDataPlace());
}

// The text of a reported Firebird error, up to its first detail line.
std::string Reported(const std::string& message, const char* code) {
    // The error code is spliced in as text, so the helper matches the start of a message.
    return message + "\r\r[詳細情報]\rIBXエラーコード:" + code + "\r";
}

// The error log's entry of a report starts "Error=<place> [<code>]".
void ExpectLogged(const std::vector<std::string>& log, const std::string& place, const char* code) {
    const std::string head = "Error=" + place + " [" + code + "]";
    bool found = false;
    for (const auto& line : log) {
        // A single line starting with the head anywhere in the log is enough.
        found = found || line.rfind(head, 0) == 0;
    }
    EXPECT_TRUE(found) << head;
}

TEST_F(DataModule, TaxCategoriesInCodeOrder) {
    MakeDatasetDb();
    const std::string db = DatasetDbPath();
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // The preset element shows that the list is emptied when there are no rows.
    std::vector<TTaxMstRec> list(1);
    EXPECT_TRUE(dm.Dataset().fnGetTaxMst(list));
    EXPECT_TRUE(list.empty());

    Exec(db, {"INSERT INTO TAXMST VALUES ('10',3,'課税売上','課売①',1,2,4,'課税売上（標準税率）')",
              "INSERT INTO TAXMST (TAX_CODE,TAX_NAME) VALUES ('00','対象外')",
              "INSERT INTO TAXMST (TAX_CODE,TAX_NAME) VALUES ('02','非課税')"});
    // Inside a caller's transaction, which stays open.
    dm.IBTransactionDAT().StartTransaction();
    // Rows inserted as 10, 00, 02 come back sorted by code, while the caller's transaction stays
    // open.
    ASSERT_TRUE(dm.Dataset().fnGetTaxMst(list));
    EXPECT_TRUE(dm.IBTransactionDAT().InTransaction());
    dm.IBTransactionDAT().Commit();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Code, "00");
    EXPECT_EQ(list[0].Name, "対象外");
    EXPECT_EQ(list[1].Code, "02");
    const TTaxMstRec& t = list[2];
    EXPECT_EQ(t.Code, "10");
    EXPECT_EQ(t.Rec, 3);
    EXPECT_EQ(t.GroupName, "課税売上");
    EXPECT_EQ(t.Name, "課売①");
    EXPECT_EQ(t.Housiki, 1);
    EXPECT_EQ(t.Uh, 2);
    EXPECT_EQ(t.Dac, 4);
    EXPECT_EQ(t.Name2, "課税売上（標準税率）");
    EXPECT_TRUE(Texts().empty());

    dm.AccDatDisconnect("", 0, 0);
    Exec(db, {"DROP TABLE TAXMST"});
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // On failure the list is emptied, the error is reported and logged, and no transaction is left
    // open.
    EXPECT_FALSE(dm.Dataset().fnGetTaxMst(list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind(Reported("消費税区分マスタの取得に失敗しました。", "335544569"), 0),
              0u)
        << Texts()[0];
    ExpectLogged(LogLines(), "TDM.fnGetTaxMst", "335544569");
}

TEST_F(DataModule, MenuControlByJobLevel) {
    MakeSystemDb();
    const std::string db = SystemDbPath();
    // Level 1 lists two processes, and only the first carries the options "印刷,保存". Level 1001
    // lists "決算".
    Exec(db, {"INSERT INTO JOBCONTROL2 VALUES (1,'仕訳入力','印刷,保存')",
              "INSERT INTO JOBCONTROL2 VALUES (1,'元帳','')",
              "INSERT INTO JOBCONTROL2 VALUES (1001,'決算','')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    struct Case {
        int jobLevel;
        bool medical;
        const char* process;
        const char* option;
        bool allowed;
    } cases[] = {
        {5, false, "何でも", "", true},  // a level without rows runs everything
        {1, false, "仕訳入力", "", true},
        {1, false, "元帳", "", true},
        {1, false, "試算表", "", false},
        {1, false, "仕訳入力", "保存", true},
        {1, false, "仕訳入力", "削除", false},
        {1, false, "元帳", "印刷", false},
        {1, false, "仕訳入力", "' OR ''='", false},  // bound, never part of the SQL
        {1, true, "決算", "", true},                 // medical corporation: level 1001
        {1, true, "仕訳入力", "", false},
        {5, true, "仕訳入力", "", true},
    };
    for (const auto& c : cases) {
        LogonOperator().OperatorJobLevel = c.jobLevel;
        CompanyInfo().MedicalMode = c.medical;
        EXPECT_EQ(dm.System().SetJobControl(c.process, c.option), c.allowed)
            << c.jobLevel << " " << c.medical << " " << c.process << " " << c.option;
    }
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    // A caller's transaction is left open by the check.
    dm.IBTransactionDEF().StartTransaction();
    CompanyInfo().MedicalMode = false;
    LogonOperator().OperatorJobLevel = 1;
    EXPECT_TRUE(dm.System().SetJobControl("元帳", ""));
    EXPECT_TRUE(dm.IBTransactionDEF().InTransaction());
    dm.IBTransactionDEF().Rollback();
    EXPECT_TRUE(Texts().empty());

    dm.IBDatabaseDEF().Close();
    Exec(db, {"DROP TABLE JOBCONTROL2"});
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    LogonOperator().OperatorJobLevel = 5;
    // Level 5 has no rows and would run everything, yet the failure gives false.
    EXPECT_FALSE(dm.System().SetJobControl("元帳", ""));  // a failure never allows
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind(Reported("メニュー制御情報の取得に失敗しました。", "335544569"), 0),
              0u)
        << Texts()[0];
    ExpectLogged(LogLines(), "TDM.SetJobControl", "335544569");
}

TEST_F(DataModule, DefaultFacilityOfTheOperator) {
    MakeDatasetDb();
    const std::string db = DatasetDbPath();
    Exec(db, {"INSERT INTO SISETUMST (SCODE,SNAME) VALUES (' ','本社')",
              "INSERT INTO SISETUMST (SCODE,SNAME) VALUES ('01','札幌支店')",
              "INSERT INTO SISETUMST (SCODE,SNAME) VALUES ('02','表ソフト仙台')",
              "INSERT INTO OPDEFSISETU VALUES (100000123,'02')",
              "INSERT INTO OPDEFSISETU VALUES (100000125,'09')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    CompanyInfo().SITEN = 1;
    struct Case {
        int operatorCode;
        int jobLevel;
        bool found;
        const char* name;
        const char* code;
    } cases[] = {
        {100000123, 1, true, "表ソフト仙台", "02"},
        {100000124, 1, false, "", ""},           // no default facility
        {100000125, 1, false, "", ""},           // a default that is no facility
        {100000124, 9, true, "札幌支店", "01"},  // unrestricted: the smallest branch code
    };
    for (const auto& c : cases) {
        platform::AppSettings().OperatorCode = c.operatorCode;
        LogonOperator().OperatorJobLevel = c.jobLevel;
        // The presets show both outputs are cleared when nothing is found.
        std::string name = "x", code = "y";
        EXPECT_EQ(dm.Dataset().GetOpeDefSisetu(name, &code), c.found) << c.operatorCode;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(code, c.code);
    }
    platform::AppSettings().OperatorCode = 100000123;
    LogonOperator().OperatorJobLevel = 1;
    // The caller's transaction stays open after the lookup.
    dm.IBTransactionDAT().StartTransaction();
    std::string name;
    EXPECT_TRUE(dm.Dataset().GetOpeDefSisetu(name));
    EXPECT_TRUE(dm.IBTransactionDAT().InTransaction());
    dm.IBTransactionDAT().Rollback();
    EXPECT_TRUE(Texts().empty());

    // A medical corporation without facility management.
    CompanyInfo().MedicalMode = true;
    CompanyInfo().SITEN = 0;
    EXPECT_FALSE(dm.Dataset().GetOpeDefSisetu(name));
    EXPECT_EQ(name, "");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              "通常使用するデータ（本・支店）の取得に失敗しました。\r\r[詳細情報]\r"
              "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
              "データが損傷している可能性があります。");
    CompanyInfo().SITEN = 1;
    EXPECT_TRUE(dm.Dataset().GetOpeDefSisetu(name));
    EXPECT_EQ(name, "表ソフト仙台");

    dm.AccDatDisconnect("", 0, 0);
    Exec(db, {"DROP TABLE OPDEFSISETU"});
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // When OPDEFSISETU is missing, the name is cleared, the error is reported and logged, and no
    // transaction stays open.
    EXPECT_FALSE(dm.Dataset().GetOpeDefSisetu(name));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1].rfind(
                  Reported("通常使用するデータ（本・支店）の取得に失敗しました。", "335544569"), 0),
              0u)
        << Texts()[1];
    ExpectLogged(LogLines(), "TDM.GetOpeDefSisetu", "335544569");
}

TEST_F(DataModule, JournalCounts) {
    MakeDatasetDb();
    const std::string db = DatasetDbPath();
    // In SIWAKE, DELFLG 0 counts as valid, while 1 and 2 count as changed or deleted, giving 3 and
    // 2. KAKOSIWAKE1 gives 1 and 2.
    Exec(db, {"INSERT INTO SIWAKE (REC,DELFLG) VALUES (1,0)",
              "INSERT INTO SIWAKE (REC,DELFLG) VALUES (2,0)",
              "INSERT INTO SIWAKE (REC,DELFLG) VALUES (3,0)",
              "INSERT INTO SIWAKE (REC,DELFLG) VALUES (4,1)",
              "INSERT INTO SIWAKE (REC,DELFLG) VALUES (5,2)",
              "INSERT INTO KAKOSIWAKE1 (REC,DELFLG) VALUES (1,0)",
              "INSERT INTO KAKOSIWAKE1 (REC,DELFLG) VALUES (2,2)",
              "INSERT INTO KAKOSIWAKE1 (REC,DELFLG) VALUES (3,2)",
              "INSERT INTO SISETUMST (SCODE,SIWAKECOUNT) VALUES (' ',120)",
              "INSERT INTO SISETUMST (SCODE,SIWAKECOUNT) VALUES ('01',45)"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    struct Case {
        TSiwakeTable table;
        int valid, changedOrDeleted;
    } cases[] = {
        {TSiwakeTable::Siwake, 3, 2},
        {TSiwakeTable::KakoSiwake1, 1, 2},
        {TSiwakeTable::KakoSiwake2, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dm.Dataset().GetYukouSiwakeCount(c.table), c.valid) << static_cast<int>(c.table);
        EXPECT_EQ(dm.Dataset().GetUpDelSiwakeCount(c.table), c.changedOrDeleted)
            << static_cast<int>(c.table);
    }
    // An empty code reads the blank-code facility row, and a code without a row gives 0.
    EXPECT_EQ(dm.Dataset().GetSiwakeCount(""), 120);
    EXPECT_EQ(dm.Dataset().GetSiwakeCount("01"), 45);
    EXPECT_EQ(dm.Dataset().GetSiwakeCount("09"), 0);
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
    dm.IBTransactionDAT().StartTransaction();
    // Without an argument SIWAKE is counted, and the caller's transaction stays open.
    EXPECT_EQ(dm.Dataset().GetYukouSiwakeCount(), 3);
    EXPECT_EQ(dm.Dataset().GetUpDelSiwakeCount(), 2);
    EXPECT_EQ(dm.Dataset().GetSiwakeCount("01"), 45);
    EXPECT_TRUE(dm.IBTransactionDAT().InTransaction());
    dm.IBTransactionDAT().Rollback();
    EXPECT_TRUE(Texts().empty());

    dm.AccDatDisconnect("", 0, 0);
    Exec(db, {"DROP TABLE KAKOSIWAKE2", "ALTER TABLE SISETUMST DROP SIWAKECOUNT"});
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // A missing table or column gives 0, and each failure is reported and logged separately.
    EXPECT_EQ(dm.Dataset().GetYukouSiwakeCount(TSiwakeTable::KakoSiwake2), 0);
    EXPECT_EQ(dm.Dataset().GetUpDelSiwakeCount(TSiwakeTable::KakoSiwake2), 0);
    EXPECT_EQ(dm.Dataset().GetSiwakeCount("01"), 0);
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind(Reported("仕訳件数の取得に失敗しました。", "335544569"), 0), 0u)
        << texts[0];
    EXPECT_EQ(texts[1].rfind(Reported("仕訳件数の取得に失敗しました。", "335544569"), 0), 0u);
    // An unknown column.
    EXPECT_EQ(texts[2].rfind(Reported("仕訳件数の取得に失敗しました。", "335544569"), 0), 0u)
        << texts[2];
    const auto log = LogLines();
    ExpectLogged(log, "TDM.GetYukouSiwakeCount", "335544569");
    ExpectLogged(log, "TDM.GetUpDelSiwakeCount", "335544569");
    ExpectLogged(log, "TDM.GetSiwakeCount", "335544569");
}

TEST_F(DataModule, PrintStyleColoursPerOperator) {
    MakeSystemDb();
    const std::string db = SystemDbPath();
    Exec(db, {"INSERT INTO STYLECOLOR (OPCODE,STYLENAME,LINECOLOR1,SSTR) "
              "VALUES (100000124,'元帳',255,'other')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    TStyleColor color;
    color.Sstr = "untouched";
    // A row of another operator is not returned, and the output is left as it was.
    EXPECT_FALSE(dm.Settings().GetStyleColor("元帳", color));  // another operator's row
    EXPECT_EQ(color.Sstr, "untouched");

    TStyleColor written;
    written.LineColor = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x123456};
    written.NetColor = {0xC0C0C0, 0x808080};
    written.Sstr = "TITLE=表ソフト①\r\nWIDTH=2";
    // All seven colours and a multi-line Sstr are written and read back, and the write is
    // committed.
    EXPECT_TRUE(dm.Settings().PutStyleColor("元帳", written));
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    ASSERT_TRUE(dm.Settings().GetStyleColor("元帳", color));
    EXPECT_EQ(color, written);

    written.LineColor[4] = 0x654321;
    written.NetColor[1] = 0;
    written.Sstr = "";
    // Writing again replaces the same operator's single row, and an empty Sstr is kept. The other
    // operator's row is not touched.
    EXPECT_TRUE(dm.Settings().PutStyleColor("元帳", written));
    ASSERT_TRUE(dm.Settings().GetStyleColor("元帳", color));
    EXPECT_EQ(color, written);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM STYLECOLOR WHERE OPCODE=100000123"), 1);
    EXPECT_EQ(Query(db, "SELECT SSTR FROM STYLECOLOR WHERE OPCODE=100000124"), "other");

    // Inside a caller's transaction: left open, and the caller's rollback undoes it.
    dm.IBTransactionDEF().StartTransaction();
    TStyleColor other = written;
    other.LineColor[0] = 7;
    // The caller's rollback removes the new style, so the write happened within that transaction.
    EXPECT_TRUE(dm.Settings().PutStyleColor("試算表", other));
    EXPECT_TRUE(dm.IBTransactionDEF().InTransaction());
    dm.IBTransactionDEF().Rollback();
    EXPECT_FALSE(dm.Settings().GetStyleColor("試算表", color));
    EXPECT_TRUE(Texts().empty());

    dm.IBDatabaseDEF().Close();
    Exec(db, {"DROP TABLE STYLECOLOR"});
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    // Both calls fail with separate update and read messages.
    EXPECT_FALSE(dm.Settings().PutStyleColor("元帳", written));
    EXPECT_FALSE(dm.Settings().GetStyleColor("元帳", color));
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(
        texts[0].rfind(Reported("印刷スタイルの色情報の更新に失敗しました。", "335544569"), 0), 0u)
        << texts[0];
    EXPECT_EQ(
        texts[1].rfind(Reported("印刷スタイルの色情報の取得に失敗しました。", "335544569"), 0), 0u)
        << texts[1];
    const auto log = LogLines();
    ExpectLogged(log, "TDM.PutStyleColor", "335544569");
    ExpectLogged(log, "TDM.GetStyleColor", "335544569");
}

}  // namespace
}  // namespace ruvato::data::test
