/*
 * Builds the shared fixture for the logon tests. Each LogonTest gets its own temporary root,
 * points the application settings, the message sink and a new data module at it, and removes the
 * root afterwards. Tests build system databases from a per-process schema cache, write the product
 * ini, and check results through their own Firebird attachments. ServerLogonTest runs the same
 * setup only when a private server answers, builds the system database in that server's data
 * folder, and adds helpers for datasets and for connecting as operator 45. SetUp must run before
 * the ini and database helpers, since it sets the paths they use.
 */
#include "logon_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "catalogue/acc_classes.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "startup/product_ini.h"
#include "util/date.h"
#include "util/ini_file.h"

namespace ruvato::datasel::test {

namespace {

// One template per schema variant and process; its folder goes with the process.
struct ProcessSchemas {
    // The pid in the name keeps concurrent test processes from sharing one cache folder.
    fs::path folder =
        fs::temp_directory_path() / ("ruvato-logon-schemas-" + std::to_string(getpid()));
    fixture::SchemaCache cache{folder};
    // The error_code form keeps removal at process exit from throwing.
    ~ProcessSchemas() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

fixture::SchemaCache& Schemas() {
    // A function-local static is built on first use and destroyed at program exit, so the cache
    // folder is removed once per process.
    static ProcessSchemas schemas;
    return schemas.cache;
}

}  // namespace

// Sets up two operators: 123 with a password and every flag, and 45 with an empty password and no
// flags. The tests' expected names, job levels and flags come from here. variant picks the schema,
// for example "system_old".
fixture::SystemDbDesc StandardSystem(const std::string& variant) {
    fixture::SystemDbDesc desc;
    desc.variant = variant;
    fixture::OperatorDesc admin;
    admin.code = 123;
    admin.name = "経理　太郎";
    admin.jobLevel = 9;
    admin.password = "Pass-123";
    admin.office = true;
    admin.myNumberAdmin = true;
    admin.approver = true;
    fixture::OperatorDesc plain;
    plain.code = 45;
    plain.name = "山田花子";
    plain.jobLevel = 1;
    plain.password = "";
    desc.operators = {admin, plain};
    return desc;
}

void LogonTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // '/' is replaced so that parameterized test names still give a single folder name.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    // The root combines the pid, the suite and the test name. remove_all clears anything left from
    // an earlier run with the same name.
    root_ = fs::temp_directory_path() / ("ruvato_logon_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "log");
    fs::create_directories(root_ / "scratch");
    sysDir_ = root_ / "sys";
    setenv("RUVATO_ROOT", root_.c_str(), 1);

    run_ = std::make_unique<application::TRunContext>();
    platform::TSystemDef& app = platform::AppSettings();
    app.LogFolder = (root_ / "log").string();
    app.ScratchFolder = (root_ / "scratch").string();
    app.ProductIniPath = (root_ / "ruvato.ini").string();
    app.SystemDataFolder = sysDir_.string();
    app.DatabaseUser = "MARLO";
    app.DatabasePassword = "qilbon";
    app.ComputerName = "PC-01";
    app.OperatorBase = 10000;
    app.DisplayName = kDisplayName;
    // "data" matches the subfolder under which ServerLogonTest::SetUp places serverDir_.
    platform::Published().ServerDir = "data";
    startup::SetDefaultDatabaseAccount({"MARLO", "qilbon"});

    // The sink and the data module are attached last, after every setting above is in place.
    run_->Platform.Sink = &sink_;
    run_->Data.CreateDataModule();
}

void LogonTest::TearDown() {
    // The run context goes first, then RUVATO_ROOT and the folder. Errors from removing the folder
    // are ignored.
    run_.reset();
    unsetenv("RUVATO_ROOT");
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void LogonTest::BuildSystemDb(const fs::path& folder, const fixture::SystemDbDesc& desc) {
    fs::create_directories(folder);
    fixture::BuildSystemDatabase(folder / "mraccdef.fdb", desc, &Schemas());
}

// All three sections are rewritten each time, so a test changes the mode or folders just by
// calling this again. A failed save fails the test fatally.
void LogonTest::WriteProductIni(int connect, const std::string& localDir,
                                const std::string& serverHost, const std::string& serverDir) {
    util::IniFile ini(platform::AppSettings().ProductIniPath);
    ini.WriteString("APPLICATION", "CONNECT", std::to_string(connect));
    ini.WriteString("LOCAL", "HOSTNAME", "");
    ini.WriteString("LOCAL", "GOGLOBAL", "NO");
    ini.WriteString("LOCAL", "GROUP", "NO");
    ini.WriteString("LOCAL", "SYSDIR", localDir);
    ini.WriteString("LOCAL", "USER", "MARLO");
    ini.WriteString("LOCAL", "PASSWORD", "qilbon");
    ini.WriteString("SERVER", "HOSTNAME", serverHost);
    ini.WriteString("SERVER", "GOGLOBAL", "NO");
    ini.WriteString("SERVER", "GROUP", "NO");
    ini.WriteString("SERVER", "SYSDIR", serverDir);
    ini.WriteString("SERVER", "USER", "MARLO");
    ini.WriteString("SERVER", "PASSWORD", "qilbon");
    ASSERT_TRUE(ini.Save());
}

data::fb::Attachment LogonTest::Open(const std::string& connStr) {
    // A colon marks a "host:path" server string, which is opened with the password. Anything else
    // is a local file opened embedded.
    const bool remote = connStr.find(':') != std::string::npos;
    auto options = data::fb::AttachOptions().user("MARLO");
    if (remote) {
        options.password("qilbon");
    } else {
        options.embedded(true);
    }
    return data::fb::Attach(connStr, options);
}

// All statements run in one transaction that is committed at the end. If a statement throws, the
// commit is not reached.
void LogonTest::Exec(const std::string& connStr, const std::vector<std::string>& sql) {
    data::fb::Attachment att = Open(connStr);
    data::fb::Transaction tra = att.startTransaction();
    for (const auto& s : sql) {
        att.execute(tra, s);
    }
    tra.commit();
}

int LogonTest::QueryInt(const std::string& connStr, const std::string& sql) {
    data::fb::Attachment att = Open(connStr);
    data::fb::Transaction tra = att.startTransaction();
    data::fb::Statement st = att.prepare(tra, sql);
    data::fb::ResultSet rs = st.openCursor(tra);
    // -999 is returned when the query gives no row.
    int value = -999;
    if (rs.next()) {
        // The first column is read by its field name.
        value = rs.getInt(rs.fieldName(0));
    }
    rs.close();
    tra.commit();
    return value;
}

std::vector<std::string> LogonTest::Texts() const {
    std::vector<std::string> texts;
    for (const auto& e : sink_.Entries()) {
        texts.push_back(e.text);
    }
    return texts;
}

std::string LogonTest::IniBytes() const {
    // "<missing>" stands for an absent file, so before/after comparisons also catch a file being
    // created or removed.
    return util::ReadWholeFile(platform::AppSettings().ProductIniPath).value_or("<missing>");
}

void ServerLogonTest::SetUp() {
    server_ = testsupport::FindPrivateServer();
    // Skipping happens before LogonTest::SetUp, so a skipped test creates nothing. TearDown checks
    // Running for the same reason.
    if (!server_.Running()) {
        GTEST_SKIP() << "no private Firebird server (RUVATO_FB_SERVER_DIR, RUVATO_FB_PORT)";
    }
    LogonTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name holds prefix_, the pid and the test name, under the server's data folder.
    serverDir_ = fs::path(server_.dir) / "data" /
                 (prefix_ + "-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(serverDir_);
    BuildSystemDb(serverDir_, StandardSystem());
    // SetUpOnServer runs only after a build without fatal failure.
    if (!HasFatalFailure()) {
        SetUpOnServer();
    }
}

void ServerLogonTest::TearDown() {
    if (!server_.Running()) {
        return;
    }
    LogonTest::TearDown();
    // cache_ is dropped, so the next test's AddServerDataset creates a new cache.
    cache_.reset();
    std::error_code ec;
    fs::remove_all(serverDir_, ec);
}

std::string ServerLogonTest::Remote() const {
    return server_.Host() + ":" + (serverDir_ / "mraccdef.fdb").string();
}

std::string ServerLogonTest::SlotPath(int slot) const {
    return (serverDir_ / "DATA" / fixture::SlotFolderName(slot)).string();
}

fixture::DatasetDesc ServerLogonTest::ServerDatasetDesc(int slot) {
    fixture::DatasetDesc desc;
    desc.slot = slot;
    desc.company = "株式会社サーバー" + std::to_string(slot);
    // Slot 3 gives "003" and slot 12 gives "0012".
    desc.code = "00" + std::to_string(slot);
    desc.nendo = 35;
    desc.kishu = util::EncodeDate(2024, 4, 1);
    desc.kimatu = util::EncodeDate(2025, 3, 31);
    desc.operatorCodes = {123, 45};
    return desc;
}

void ServerLogonTest::AddServerDataset(const fixture::DatasetDesc& desc) {
    // The cache is created on first use under root_.
    if (!cache_) {
        cache_ = std::make_unique<fixture::SchemaCache>(root_ / "schema-cache");
    }
    fixture::BuildDataset(SlotPath(desc.slot), desc, serverDir_ / "mraccdef.fdb", cache_.get());
}

// Sets the settings as if operator 45 had logged on through the server, then clears the operator
// settings and the selected dataset. It then connects and reads the system database version using
// the server's system folder. Only after that is the system folder setting switched to the DATA
// folder.
void ServerLogonTest::ConnectAsOperator45() {
    auto& app = platform::AppSettings();
    app.SystemDataFolder = serverDir_.string();
    app.HostName = server_.Host();
    app.PlaceKind = platform::kPlaceServer;
    app.OperatorCode = 100000045;
    app.DataFolder = (serverDir_ / "DATA").string();
    data::LogonOperator().OperatorName = "山田花子";
    data::OperatorSettings() = data::TOperatorSettings{};
    SelectedDataset() = TSelectedDataset{};
    // On failure, the sink texts are printed.
    ASSERT_TRUE(data::DM().fnAccDefConnected("", 1)) << ::testing::PrintToString(Texts());
    data::DM().System().GetSystemDbVersion();
    app.SystemDataFolder = (serverDir_ / "DATA").string();
}

}  // namespace ruvato::datasel::test
