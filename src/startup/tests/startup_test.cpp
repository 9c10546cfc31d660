/*
 * Checks start-up: parsing of the caller argument, reading AppInfo.ini into its record and result
 * codes, resolving AppSettings and the product ini, and the failure and version texts. The
 * StartupTest fixture gives each test a fresh folder under the temporary directory and points
 * RUVATO_ROOT at it. It also resets the process-wide AppSettings and AppInfo before every test, so
 * a test that calls LoadStartupSettings several times sees only its own files. Files the tests
 * prepare go through Write, which stores the UTF-8 test text as CP932 bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "startup/app_info.h"
#include "startup/caller_args.h"
#include "startup/product_ini.h"
#include "startup/startup_settings.h"
#include "util/ini_file.h"
#include "util/sjis.h"
#include "util/tests/fifo_feeder.h"

namespace ruvato::startup {
namespace {
namespace fs = std::filesystem;
using platform::AppSettings;

// Every test gets its own machine root and fresh process-wide records.
class StartupTest : public ::testing::Test {
  protected:
    // The test's run, bound while the fixture exists.
    platform::TPlatformRun run_;

    // The folder name joins the process id and the test name, so separate test processes and the
    // tests of one process never share a root. Anything left from an earlier run under that name
    // is removed first.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("startup_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        ::setenv("RUVATO_ROOT", root_.c_str(), 1);
        // Cleared before every test: AppSettings and AppInfo are process-wide, and the previous
        // test's values would otherwise carry over.
        AppSettings() = {};
        platform::AppInfo() = DefaultAppInfo();
        // With an OEM value set, the defaults pass the OEM check that ReadAppInfoCodes shows
        // failing when the value is absent.
        platform::AppInfo().values["Application"]["OEM"] = "Qorvex";
        // This is the account the tests expect back as DatabaseUser and DatabasePassword when the
        // product ini names no other.
        SetDefaultDatabaseAccount({"MARLO", "qilbon"});
    }
    void TearDown() override {
        ::unsetenv("RUVATO_ROOT");
        // UnwritableProductIniFailsWithItsMessage gives write permission back on the data folder
        // before it ends, so this removal can reach everything.
        fs::remove_all(root_);
    }
    void Write(const fs::path& p, const std::string& utf8) {
        fs::create_directories(p.parent_path());
        // The tests give their text in UTF-8; the files get its CP932 bytes, and any missing
        // parent folders are created first.
        std::ofstream(p, std::ios::binary) << util::ToCp932(utf8);
    }
    fs::path root_;
};

// Each case is one argument list and the parse it must give; after a failing parse every field is
// expected at its empty value.
TEST(CallerArgs, Parsing) {
    struct Case {
        std::vector<std::string> args;
        ArgsError error;
        bool called;
        std::uint64_t window;
        std::uint32_t message;
        std::int32_t param;
        std::string file;
    } cases[] = {
        {{}, ArgsError::None, false, 0, 0, 0, ""},
        {{"0,0,0,"}, ArgsError::None, true, 0, 0, 0, ""},
        {{"123,1025,7,/tmp/a,b,c.xml"}, ArgsError::None, true, 123, 1025, 7, "/tmp/a,b,c.xml"},
        {{"5,6,-3,x.xml"}, ArgsError::None, true, 5, 6, -3, "x.xml"},
        {{"a", "b"}, ArgsError::TooMany, false, 0, 0, 0, ""},
        {{"1,2,3"}, ArgsError::Malformed, false, 0, 0, 0, ""},
        {{"x,2,3,f"}, ArgsError::Malformed, false, 0, 0, 0, ""},
        {{"1,,3,f"}, ArgsError::Malformed, false, 0, 0, 0, ""},
        {{"1,2,99999999999,f"}, ArgsError::Malformed, false, 0, 0, 0, ""},
        {{"-1,2,3,f"}, ArgsError::Malformed, false, 0, 0, 0, ""},
        {{""}, ArgsError::Malformed, false, 0, 0, 0, ""},
    };
    // Traced from the table: "123,1025,7,/tmp/a,b,c.xml" keeps every comma after the third in the
    // file name. "5,6,-3,x.xml" accepts a negative param, while "-1,2,3,f" rejects a negative
    // window. "1,2,3" lacks the file field, and "1,2,99999999999,f" overflows a 32-bit param. Two
    // arguments are TooMany, even though each alone could parse.
    for (const auto& c : cases) {
        auto r = ParseCallerArguments(c.args);
        // The first argument labels a failing case in the output; an empty list shows as "(none)".
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.error, c.error) << what;
        EXPECT_EQ(r.args.called, c.called) << what;
        EXPECT_EQ(r.args.window, c.window) << what;
        EXPECT_EQ(r.args.message, c.message) << what;
        EXPECT_EQ(r.args.param, c.param) << what;
        EXPECT_EQ(r.args.file, c.file) << what;
    }
}

// Walks ReadAppInfo through its result codes: no file, a file without OEM, a valid file, and a
// folder in the file's place.
TEST_F(StartupTest, ReadAppInfoCodes) {
    platform::TAppInfoRec info;
    fs::path exe = root_ / "bin";
    fs::create_directories(exe);
    EXPECT_EQ(ReadAppInfo(exe.string(), info), kAppInfoMissing);

    Write(exe / "AppInfo.ini",
          "[Application]\r\nRegKey=SOFTWARE\\X\r\n[Zaimu]\r\nAppName=mracc\r\n");
    // A file without OEM is reported as such. The record still holds the built-in defaults, so
    // AppName reads mracc.
    EXPECT_EQ(ReadAppInfo(exe.string(), info), kAppInfoNoOem);
    EXPECT_EQ(info.AppName(), "mracc");  // built-in defaults

    // The section and key names here are lower case ([application], oem), and the test still
    // expects them to be found.
    Write(
        exe / "AppInfo.ini",
        "[application]\r\noem=Orlimatec\r\nRegKey=SOFTWARE\\X\r\n[Zaimu]\r\nAppTitle=マーロ財務\r\n"
        "HomeDir=Home\r\nDataInitFile=init%d.fdb\r\nDataListCnt=abc\r\n[Other]\r\nK=V\r\n");
    EXPECT_EQ(ReadAppInfo(exe.string(), info), kAppInfoOk);
    EXPECT_EQ(info.Oem(), "Orlimatec");
    EXPECT_EQ(info.AppTitle(), "マーロ財務");
    EXPECT_EQ(info.Get("Other", "K"), "V");
    // From this file the published values are expected as follows: DataInitFile's %d is filled per
    // entry, giving 11 for the first and 31 for the fifth. The non-number DataListCnt is replaced
    // by 120, and the first list colour stays at its built-in value.
    PublishApplicationInfo(info, true);
    EXPECT_EQ(platform::Published().DataInitFiles[0], "init11.fdb");
    EXPECT_EQ(platform::Published().DataInitFiles[4], "init31.fdb");
    EXPECT_EQ(platform::Published().DataListCnt, 120);
    EXPECT_EQ(platform::Published().ListColours[0], 15925230u);

    fs::remove(exe / "AppInfo.ini");
    fs::create_directory(exe / "AppInfo.ini");  // a folder where the file should be
    // A folder named AppInfo.ini exists but cannot be read. It must give a code and a message of
    // its own, distinct from those of a missing file.
    EXPECT_EQ(ReadAppInfo(exe.string(), info), kAppInfoReadError);
    EXPECT_NE(AppInfoFailureMessage(kAppInfoReadError), AppInfoFailureMessage(kAppInfoMissing));
}

// With no product ini under the fresh root, LoadStartupSettings must create the folders, write
// mracc.ini with default sections and fill AppSettings from the defaults.
TEST_F(StartupTest, MissingProductIniIsCreatedWithDefaults) {
    LoadStartupSettings();
    const auto& s = AppSettings();
    // rfind from position 0 is a prefix test: the data folder must lie under the test's root.
    EXPECT_EQ(s.DataFolder.rfind(root_.string(), 0), 0u) << s.DataFolder;
    EXPECT_TRUE(fs::is_directory(s.IniFolder));
    EXPECT_TRUE(fs::is_directory(s.LogFolder));
    EXPECT_TRUE(fs::is_directory(s.TempFolder));
    EXPECT_TRUE(fs::is_directory(s.DocumentsDataFolder));
    EXPECT_EQ(s.ProductIniPath, s.DataFolder + "/mracc.ini");
    EXPECT_EQ(s.HostName, "");
    EXPECT_EQ(s.DatabaseUser, "MARLO");
    EXPECT_EQ(s.DatabasePassword, "qilbon");
    EXPECT_EQ(s.SystemDataFolder, s.DataFolder + "/data");
    EXPECT_EQ(s.OperatorBase, 10000);
    // The system data folder counts as inside the data roots; a folder elsewhere under the root
    // does not.
    EXPECT_TRUE(platform::IsInsideDataRoots(s.SystemDataFolder + "/0001"));
    EXPECT_FALSE(platform::IsInsideDataRoots(root_.string() + "/home"));

    util::IniFile ini(s.ProductIniPath);
    EXPECT_EQ(ini.ReadString("APPLICATION", "WIDTH"), "1024");
    EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), "0");
    EXPECT_EQ(ini.ReadString("LOCAL", "GOGLOBAL"), "NO");
    EXPECT_EQ(ini.ReadString("SERVER", "SYSDIR"), "");
    EXPECT_EQ(ini.ReadString("SERVER", "PASSWORD"), "qilbon");
    struct stat st {};
    ASSERT_EQ(::stat(s.ProductIniPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the database password
}

// A product ini with a filled LOCAL section is read as it stands. The host name is still cleared
// at start, and GOGLOBAL needs exact "YES" while GROUP=Yes counts. Backslashes in SYSDIR become
// slashes, the user is upper-cased and the password lower-cased.
TEST_F(StartupTest, LocalSectionIsReadAndHostDiscarded) {
    LoadStartupSettings();
    std::string path = AppSettings().ProductIniPath;
    Write(path,
          "[DATABASE]\r\nX=1\r\n[LOCAL]\r\nHOSTNAME=server1\r\nGOGLOBAL=yes\r\nGROUP=Yes\r\n"
          "SYSDIR=\\srv\\data\r\nUSER=alice\r\nPASSWORD=SeCrEt\r\n");
    // Cleared so the second load starts from nothing, and every value checked comes from the
    // written file.
    AppSettings() = {};
    LoadStartupSettings();
    const auto& s = AppSettings();
    EXPECT_EQ(s.HostName, "");  // the place kind is local at start
    EXPECT_FALSE(s.GoGlobal);
    EXPECT_TRUE(s.GroupMode);
    EXPECT_EQ(s.SystemDataFolder, "/srv/data");
    EXPECT_EQ(s.DatabaseUser, "ALICE");
    EXPECT_EQ(s.DatabasePassword, "secret");
    EXPECT_TRUE(util::IniFile(path).SectionExists("DATABASE"));  // not rewritten
}

// A LOCAL section holding only a blank line counts as empty, so the whole file is replaced by the
// defaults: DATABASE disappears and LOCAL gets the default user.
TEST_F(StartupTest, EmptyLocalSectionIsRewritten) {
    LoadStartupSettings();
    std::string path = AppSettings().ProductIniPath;
    Write(path, "[DATABASE]\r\nX=1\r\n[LOCAL]\r\n \r\n[SERVER]\r\nHOSTNAME=keep\r\n");
    LoadStartupSettings();
    util::IniFile ini(path);
    EXPECT_FALSE(ini.SectionExists("DATABASE"));
    EXPECT_EQ(ini.ReadString("LOCAL", "USER"), "MARLO");
    EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), "");  // the default writer resets SERVER too
}

// LoadStartupSettings must throw the missing-ini text when it cannot create the product ini.
// DisplayName is empty here, so %s becomes nothing.
TEST_F(StartupTest, UnwritableProductIniFailsWithItsMessage) {
    if (::geteuid() == 0) {
        // Root writes anywhere: give the ini a name no file system takes.
        platform::AppInfo().values["Zaimu"]["AppName"] = std::string(300, 'm');
    } else {
        // The first load creates the data folder. The ini is then removed and the folder left
        // readable and searchable only, so the second load cannot create the file again.
        LoadStartupSettings();
        fs::remove(AppSettings().ProductIniPath);
        fs::permissions(AppSettings().DataFolder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    try {
        LoadStartupSettings();
        FAIL() << "no failure";
    } catch (const StartupFailure& e) {
        EXPECT_STREQ(e.what(),
                     "アプリケーションの初期設定がおこなわれていないため\rを終了します。");
    }
    // Gives the owner write permission back so TearDown can remove the root.
    fs::permissions(AppSettings().DataFolder, fs::perms::owner_all);
}

// Values that become folder and file names must be plain names: ".." or a
// separator would move the program's files out of its places.
TEST_F(StartupTest, AppInfoNamesMustBePlain) {
    platform::TAppInfoRec info;
    fs::path exe = root_ / "bin";
    const struct {
        const char* key;
        std::string value;
        bool accepted;
    } cases[] = {
        {"HomeDir", "Marlo Zaimu", true},
        {"DataFile", "mracc..fdb", true},
        {"DataFile", "", true},  // the built-in name stands
        {"HomeDir", "..", false},
        {"HomeDir", ".", false},
        {"HomeDir", "", false},
        {"HomeDir", "../../etc", false},
        {"HomeDir", "a/b", false},
        {"HomeDir", "a\\b", false},
        {"HomeDir", "/tmp", false},
        {"AppName", "../mracc", false},
        {"DataFile", "../0002/mracc.fdb", false},
        {"DataIniFile", "/etc/passwd", false},
        {"DataDefFile", "..\\mraccdef.fdb", false},
        {"DataBackupFile", "x\x01.fbk", false},
        {"ShareDir", "..", false},
        {"ServerDir", "data/..", false},
        {"ServerTempDir", "/", false},
        {"DataInitFile", "../mrinit%d.fdb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string body = "[Application]\r\nOEM=Qorvex\r\n[Zaimu]\r\nHomeDir=MarloZaimu\r\n";
        body += std::string(c.key) + "=" + c.value + "\r\n";
        // For HomeDir the body holds only the tested value, so the default HomeDir line does not
        // appear twice.
        if (std::string_view(c.key) == "HomeDir") {
            body = "[Application]\r\nOEM=Qorvex\r\n[Zaimu]\r\nHomeDir=" + c.value + "\r\n";
        }
        Write(exe / "AppInfo.ini", body);
        std::string badKey;
        const int code = ReadAppInfo(exe.string(), info, &badKey);
        if (c.accepted) {
            EXPECT_EQ(code, kAppInfoOk);
            continue;
        }
        EXPECT_EQ(code, kAppInfoBadName);
        EXPECT_EQ(badKey, std::string("[Zaimu] ") + c.key);
        EXPECT_EQ(AppInfoFailureMessage(code, badKey),
                  "アプリケーションの設定ファイル(AppInfo.ini)の値が正しくありません。\r[Zaimu] " +
                      std::string(c.key) +
                      ":フォルダ名・ファイル名には名前だけを指定して下さい。\r"
                      "アプリケーションを強制終了します。");
    }
}

// A product ini that exists is rewritten with the defaults only when it was read
// and its LOCAL section is empty. A UTF-8 byte order mark is skipped; a file
// that cannot be read is reported and left as it is, SERVER settings and all.
TEST_F(StartupTest, AProductIniThatCannotBeReadIsReportedNotRewritten) {
    LoadStartupSettings();
    const std::string path = AppSettings().ProductIniPath;
    const std::string local =
        "[LOCAL]\r\nHOSTNAME=\r\nSYSDIR=/srv/sys\r\nUSER=alice\r\nPASSWORD=pw\r\n";
    const std::string server = "[SERVER]\r\nHOSTNAME=db1\r\nUSER=bob\r\n";
    const std::string unreadable =
        "アプリケーションの初期設定ファイルを参照できませんでした。\rを終了します。\r" + path;
    const struct {
        const char* name;
        std::string bytes;  // empty: see kind
        const char* kind;   // "file", "fifo" or "folder"
        const char* failure;
    } cases[] = {
        {"a byte order mark", "\xEF\xBB\xBF" + local + server, "file", nullptr},
        {"UTF-16", std::string("\xFF\xFE[\0L\0O\0C\0A\0L\0]\0\r\0\n\0", 20) + server, "file", "x"},
        {"zeros left by a crash", std::string(512, '\0'), "file", "x"},
        {"a FIFO", local + server, "fifo", "x"},
        {"a folder", "", "folder", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the previous case left there, whether a file, a FIFO or a
        // folder.
        fs::remove_all(path);
        std::optional<fifotest::FifoFeeder> feeder;
        if (std::string_view(c.kind) == "file") {
            std::ofstream(path, std::ios::binary) << c.bytes;
        } else if (std::string_view(c.kind) == "fifo") {
            feeder.emplace(path, c.bytes);
        } else {
            fs::create_directory(path);
        }
        AppSettings() = {};
        if (c.failure == nullptr) {
            ASSERT_NO_THROW(LoadStartupSettings());
            EXPECT_EQ(AppSettings().DatabaseUser, "ALICE");
            EXPECT_EQ(AppSettings().SystemDataFolder, "/srv/sys");
            EXPECT_EQ(*util::ReadWholeFile(path), c.bytes);  // not rewritten
            continue;
        }
        try {
            LoadStartupSettings();
            ADD_FAILURE() << "no failure";
        } catch (const StartupFailure& e) {
            EXPECT_EQ(std::string(e.what()), unreadable);
        }
        // A FIFO must be rejected without ever being opened; a folder or a file must stay exactly
        // as it was.
        if (feeder) {
            EXPECT_TRUE(fs::is_fifo(path));
            EXPECT_FALSE(feeder->WasOpened());
        } else if (std::string_view(c.kind) == "folder") {
            EXPECT_TRUE(fs::is_directory(path));
        } else {
            EXPECT_EQ(*util::ReadWholeFile(path), c.bytes);
        }
    }
    fs::remove_all(path);
}

TEST_F(StartupTest, PlaceSettings) {
    LoadStartupSettings();
    std::string path = AppSettings().ProductIniPath;
    Write(path,
          "[SERVER]\r\nHOSTNAME=db1\r\nGOGLOBAL=yes\r\nSYSDIR=/Data/"
          "Sys\r\nUSER=bob\r\nPASSWORD=PW\r\n"
          "[SBC]\r\nGOGLOBAL=YES\r\n[APPLICATION]\r\nCONNECT=x\r\n");
    // As the values checked show, ReadPlaceSettings(1) reads the SERVER section and
    // ReadPlaceSettings(2) the SBC one. Keys missing from SBC fall back to the defaults, not to
    // SERVER's values.
    EXPECT_EQ(ReadPlaceSettings(1), 1);
    auto& s = AppSettings();
    EXPECT_EQ(s.HostName, "db1");
    EXPECT_FALSE(s.GoGlobal);  // exact "YES" only
    EXPECT_EQ(s.SystemDataFolder, "/Data/Sys");
    EXPECT_EQ(s.DatabaseUser, "BOB");
    EXPECT_EQ(s.DatabasePassword, "pw");
    ReadPlaceSettings(2);
    EXPECT_TRUE(s.GoGlobal);
    EXPECT_EQ(s.DatabaseUser, "MARLO");  // missing keys read as the defaults
    EXPECT_EQ(ReadLastPlaceKind(), 0);   // non-number
    WriteLastPlaceKind(2);
    EXPECT_EQ(ReadLastPlaceKind(), 2);
    // 3 is not stored: the value read back stays 2.
    WriteLastPlaceKind(3);
    EXPECT_EQ(ReadLastPlaceKind(), 2);

    s.PlaceKind = platform::kPlaceServer;
    s.HostName = "db2";
    // The password holds a line break followed by a key. The written SERVER section must keep its
    // six keys and the password must lose its line break, so the value cannot add a USER line.
    s.DatabasePassword = "x\r\nUSER=evil";
    ASSERT_TRUE(WritePlaceSettings());
    util::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), "db2");
    EXPECT_EQ(ini.ReadString("SERVER", "PASSWORD"), "xUSER=evil");
    EXPECT_EQ(ini.ReadSection("SERVER").size(), 6u);
}

// With DisplayName empty, %s in the failure text is replaced by nothing. The version text carries
// the product title and the required version.
TEST(StartupMessages, VersionAndDisplayName) {
    platform::TPlatformRun run;
    AppSettings().DisplayName = "";
    EXPECT_EQ(WithDisplayName(kInitFailedText),
              "アプリケーションの初期化に失敗しました。\rを終了します。");
    EXPECT_EQ(
        VersionMismatchMessage("マーロ財務", "16.0.0"),
        "このアプリケーションはインストールされている「マーロ財務」のバージョンに対応していません。"
        "\rバージョン:16.0."
        "0以降をインストールしてください。\r\rアプリケーションを強制終了します。");
}

}  // namespace
}  // namespace ruvato::startup
