// Maintenance against the private Firebird server (scripts/fbserver.sh): the
// backup tool over the network, validation over TCP, and the server file
// routines of the system database. Skipped when no server answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/fb.h"
#include "data/maintenance.h"
#include "data_test_support.h"
#include "maintenance_support.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "testsupport/ports.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::data {
namespace {

namespace fs = std::filesystem;
using test::CreateFixtureDb;
using test::LoadServerRoutines;
using test::RecordingHost;
using testsupport::PrivateServer;

// Reads a whole file for comparison; a file that cannot be read yields "<missing>", so the
// expectation fails with a readable value.
std::string Slurp(const std::string& path) {
    return util::ReadWholeFile(path).value_or("<missing>");
}

// Needs the private server found by testsupport::FindPrivateServer. Each test gets its own folder
// under the server's data root and resets the process-wide AppSettings, because the tests change
// them.
class OnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 means no server was found.
        server = testsupport::FindPrivateServer();
        if (server.port == 0) {
            GTEST_SKIP() << "no private Firebird server (RUVATO_FB_SERVER_DIR, RUVATO_FB_PORT)";
        }
        // Below the server's data root, so that the file routines may act here.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep the folders of parallel runs and of different
        // tests apart.
        dir = server.dir + "/data/maint-" + std::to_string(getpid()) + "-" + info->name();
        // Leftovers of an earlier run with the same name are removed first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // AppSettings is shared by every test, so each setting a test may change is set again
        // here.
        auto& app = platform::AppSettings();
        app.DatabaseUser = "MARLO";
        app.DatabasePassword = "qilbon";
        app.PlaceKind = platform::kPlaceServer;
        app.HostName = server.Host();
        // Cleared because one test points it at a folder that holds its own gbak script.
        app.ExeFolder.clear();
        // Messages posted through run_ land in messages, which the tests inspect.
        run_.Sink = &messages;
    }
    void TearDown() override {
        // Unhooked before the members are destroyed: messages is declared after run_, so it is
        // destroyed first.
        run_.Sink = nullptr;
        // dir is empty when SetUp skipped the test, and TearDown still runs then.
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
    // Firebird's host:path form for a database on the server.
    std::string Remote(const std::string& path) const { return server.Host() + ":" + path; }

    PrivateServer server;
    std::string dir;
    platform::TPlatformRun run_;
    TDataRun dataRun_;
    platform::RecordingMessageSink messages;
    RecordingHost host;
    // Declared after host, so host already exists when maintenance is built with it.
    TDbMaintenance maintenance{host};
};

TEST_F(OnServer, ToolBackupAndRestoreOverTheNetwork) {
    fs::create_directories(dir + "/ds");
    const std::string db = dir + "/ds/mracc.fdb";
    CreateFixtureDb("dataset", db);
    const std::string backup = dir + "/mracc.fbk";

    // The backup tool writes the backup of db to backup through the server.
    ASSERT_TRUE(maintenance.BackupDatabase(server.Host(), 0, backup, db));
    ASSERT_TRUE(fs::is_regular_file(backup));

    fs::create_directories(dir + "/new");
    const std::string restored = dir + "/new/mracc.fdb";
    ASSERT_TRUE(maintenance.RestoreDatabase(server.Host(), 1, backup, restored))
        << (messages.Count() ? messages.Entries()[0].text : "");
    // RecordingHost records what the restore asked of it: connecting to the new folder, then
    // clearopinf.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"connect " + dir + "/new", "clearopinf"}));
    ASSERT_TRUE(host.dat.isConnected());
    // The host's dataset is left attached to the restored file in host:path form, and it is
    // disconnected at the end.
    EXPECT_EQ(host.datName, Remote(restored));
    host.DisconnectDataset();
}

TEST_F(OnServer, ToolBackupWithAWrongPasswordFailsAndKeepsTheOldBackup) {
    fs::create_directories(dir + "/ds");
    const std::string db = dir + "/ds/mracc.fdb";
    CreateFixtureDb("dataset", db);
    const std::string backup = dir + "/mracc.fbk";
    // A previous backup, which a failed run must leave alone.
    std::ofstream(backup) << "old backup";
    platform::AppSettings().DatabasePassword = "wrong";
    try {
        maintenance.BackupDatabase(server.Host(), 0, backup, db);
        FAIL() << "no exception";
    } catch (const EMaintenanceError& e) {
        const std::string text = e.what();
        // rfind with position 0 tests for a prefix: the text starts with the Japanese failure line
        // and a carriage return, and the server's error follows.
        EXPECT_EQ(text.rfind("バックアップ中にエラーが発生しました。\r", 0), 0u) << text;
        EXPECT_NE(text.find("user name and password"), std::string::npos) << text;
        // The password itself must not appear in the error text.
        EXPECT_EQ(text.find("wrong"), std::string::npos);
    }
    EXPECT_EQ(Slurp(backup), "old backup");
    // No .fb_ file may be left in the folder after the failure.
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_NE(e.path().extension(), ".fb_") << e.path();
    }
}

// In the client/server place "127.0.0.1" and the empty host (HostName) name
// the server too: the backup tool goes through it, also while the server holds
// the database open, where the embedded engine could not open it. The tool
// beside the program stands in for a server on the default port: it sends
// "127.0.0.1:" to the private server's port and notes what it was given.
TEST_F(OnServer, EveryHostOfTheServerPlaceGoesThroughTheServer) {
    fs::create_directories(dir + "/ds");
    fs::create_directories(dir + "/bin");
    const std::string db = dir + "/ds/mracc.fdb";
    CreateFixtureDb("dataset", db);
    const std::string seen = dir + "/bin/seen";
    std::ofstream(dir + "/bin/gbak")
        << "#!/bin/bash\nargs=()\nfor a in \"$@\"; do\n"
        << "  case $a in *.fdb) echo \"$a\" >> '" << seen << "';; esac\n"
        << "  case $a in 127.0.0.1:*) a=\"" << server.Host() << ":${a#127.0.0.1:}\";; esac\n"
        << "  args+=(\"$a\")\ndone\nexec /usr/bin/gbak \"${args[@]}\"\n";
    // owner_all makes the script executable.
    fs::permissions(dir + "/bin/gbak", fs::perms::owner_all);
    platform::AppSettings().ExeFolder = dir + "/bin";
    fb::Attachment held =
        fb::Attach(Remote(db), fb::AttachOptions().user("MARLO").password("qilbon"));

    for (const std::string& host : std::vector<std::string>{"127.0.0.1", ""}) {
        SCOPED_TRACE("host \"" + host + "\"");
        // seen and the backup are removed so that each pass checks only its own run.
        fs::remove(seen);
        const std::string backup = dir + "/mracc.fbk";
        fs::remove(backup);
        ASSERT_TRUE(maintenance.BackupDatabase(host, 0, backup, db))
            << (messages.Count() ? messages.Entries()[0].text : "");
        EXPECT_TRUE(fs::is_regular_file(backup));
        const std::string restored = dir + "/new/restored.fdb";
        fs::create_directories(dir + "/new");
        fs::remove(restored);
        ASSERT_TRUE(maintenance.RestoreDatabase(host, 1, backup, restored))
            << (messages.Count() ? messages.Entries()[0].text : "");
        EXPECT_TRUE(fs::is_regular_file(restored));
        const std::string named = host.empty() ? server.Host() : host;
        // Exactly two lines: the source of the backup, then the target of the restore, each with
        // the host prefix.
        EXPECT_EQ(Slurp(seen), named + ":" + db + "\n" + named + ":" + restored + "\n");
    }
    // Neither host spelling produced a message.
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(OnServer, ValidationOverTcp) {
    fs::create_directories(dir + "/ds");
    const std::string db = dir + "/ds/mracc.fdb";
    CreateFixtureDb("dataset", db);
    // A fixture database validated over TCP comes out sound.
    EXPECT_EQ(maintenance.fnValidateDatabase(TProtocol::Tcp, server.Host(), db).outcome,
              ValidationOutcome::Sound);

    // A wrong password, a missing file and an unreachable server say nothing
    // about the file.
    platform::AppSettings().DatabasePassword = "wrong";
    // The login failure is kept in r.error with its code, while the outcome stays NotDetermined.
    TValidation r = maintenance.fnValidateDatabase(TProtocol::Tcp, server.Host(), db);
    EXPECT_EQ(r.outcome, ValidationOutcome::NotDetermined);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(r.error->hasCode(fb::gds::kLogin)) << r.error->message();

    platform::AppSettings().DatabasePassword = "qilbon";
    // A path with no file also leaves the outcome NotDetermined.
    r = maintenance.fnValidateDatabase(TProtocol::Tcp, server.Host(), dir + "/none/mracc.fdb");
    EXPECT_EQ(r.outcome, ValidationOutcome::NotDetermined);

    // The host/port form with a free port, where no server listens.
    r = maintenance.fnValidateDatabase(TProtocol::Tcp,
                                       "127.0.0.1/" + std::to_string(testsupport::FreePort()), db);
    EXPECT_EQ(r.outcome, ValidationOutcome::NotDetermined);
    // None of the failures is posted as a message; they come back in the result.
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(OnServer, ServerInfoListsAnAttachedDatabase) {
    fs::create_directories(dir + "/ds");
    const std::string db = dir + "/ds/mracc.fdb";
    CreateFixtureDb("dataset", db);
    // Held open so that the server lists the database among its attachments.
    fb::Attachment att =
        fb::Attach(Remote(db), fb::AttachOptions().user("MARLO").password("qilbon"));
    // The list of attachments is the server administrator's to read.
    platform::AppSettings().DatabaseUser = "SYSDBA";
    platform::AppSettings().DatabasePassword = "masterkey";
    const auto info = maintenance.GetServerInfo(TProtocol::Tcp, server.Host());
    ASSERT_TRUE(info);
    // The version text must name Firebird.
    EXPECT_NE(info->version.find("Firebird"), std::string::npos);
    bool listed = false;
    for (const std::string& p : info->attached.paths) {
        listed = listed || p == db;
    }
    EXPECT_TRUE(listed);
    // An unreachable server yields an empty result.
    EXPECT_FALSE(maintenance.GetServerInfo(TProtocol::Tcp,
                                           "127.0.0.1/" + std::to_string(testsupport::FreePort())));
}

// --- the server file routines (UDR library) in a system database on the server

class ServerRoutines : public OnServer {
  protected:
    // GTEST_SKIP in OnServer::SetUp returns only from that function, so the skip is checked here
    // before the server is used.
    void SetUp() override {
        OnServer::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The system database sits in the test folder, inside the data root, and is attached over
        // the network before the routines are loaded.
        const std::string sys = dir + "/mraccdef.fdb";
        CreateFixtureDb("system", sys);
        att = fb::Attach(Remote(sys), fb::AttachOptions().user("MARLO").password("qilbon"));
        LoadServerRoutines(att);
    }

    // SELECT WBOOL FROM FILEOPERATION / DIRECTORYTEST; raises fb::Error.
    int Ask(const std::string& mode, const std::string& p1, const std::string& p2 = {}) {
        // FEXIST, FCOPY and FDEL go to FILEOPERATION with two paths; every other mode, FMOVE
        // included, goes to DIRECTORYTEST, which takes only p1.
        const bool file = mode == "FEXIST" || mode == "FCOPY" || mode == "FDEL";
        fb::Transaction tra = att.startTransaction();
        fb::Statement st =
            att.prepare(tra, file ? "SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)"
                                  : "SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        st.setString("MODE", mode);
        st.setString("FILEPATH1", p1);
        if (file) {
            st.setString("FILEPATH2", p2);
        }
        fb::ResultSet rs = st.openCursor(tra);
        // Each call must return exactly one row with WBOOL.
        EXPECT_TRUE(rs.next());
        const int v = static_cast<int>(rs.getInt("WBOOL"));
        EXPECT_FALSE(rs.next());
        // The cursor is closed and the transaction committed before returning, so each call starts
        // fresh.
        rs.close();
        tra.commit();
        return v;
    }
    // The error text of a refused call, or "" when it answered.
    std::string Refusal(const std::string& mode, const std::string& p1,
                        const std::string& p2 = {}) {
        // An answer of 0 counts as answered, so a refusal is only seen if it is raised as
        // fb::Error.
        try {
            Ask(mode, p1, p2);
            return {};
        } catch (const fb::Error& e) {
            return e.message();
        }
    }

    fb::Attachment att;
};

TEST_F(ServerRoutines, ActInsideTheDataRoots) {
    const std::string a = dir + "/a.txt";
    std::ofstream(a) << "content";
    EXPECT_EQ(Ask("FEXIST", a), 1);
    EXPECT_EQ(Ask("FEXIST", dir + "/none.txt"), 0);
    EXPECT_EQ(Ask("FEXIST", dir), 0);  // a folder is not a file
    EXPECT_EQ(Ask("DEXIST", dir), 1);
    EXPECT_EQ(Ask("DEXIST", dir + "/none"), 0);

    // Windows separators and a Japanese name whose CP932 bytes hold 0x5C (表, ソ).
    std::string winDir = dir + "\\表ソ\\sub";
    // The routines accept backslashes as separators and create missing parents, so 表ソ and sub
    // appear as real folders.
    EXPECT_EQ(Ask("MKDIR", winDir), 1);
    EXPECT_TRUE(fs::is_directory(dir + "/表ソ/sub"));
    EXPECT_EQ(Ask("MKDIR", winDir), 1);  // existing: still 1
    EXPECT_EQ(Ask("FCOPY", a, dir + "/表ソ/sub/b.txt"), 1);
    EXPECT_EQ(Slurp(dir + "/表ソ/sub/b.txt"), "content");
    std::ofstream(a) << "new content";
    EXPECT_EQ(Ask("FCOPY", a, dir + "/表ソ/sub/b.txt"), 1);  // overwrites
    EXPECT_EQ(Slurp(dir + "/表ソ/sub/b.txt"), "new content");
    // A missing source gives 0 and not an error.
    EXPECT_EQ(Ask("FCOPY", dir + "/none.txt", dir + "/c.txt"), 0);
    // So does a target folder that does not exist.
    EXPECT_EQ(Ask("FCOPY", a, dir + "/nofolder/c.txt"), 0);

    EXPECT_EQ(Ask("FDEL", dir + "/表ソ/sub/b.txt"), 1);
    EXPECT_FALSE(fs::exists(dir + "/表ソ/sub/b.txt"));
    // Deleting a file that is already gone answers 0.
    EXPECT_EQ(Ask("FDEL", dir + "/表ソ/sub/b.txt"), 0);
    // RMDIR removes 表ソ together with its empty sub folder.
    EXPECT_EQ(Ask("RMDIR", dir + "/表ソ"), 1);
    EXPECT_FALSE(fs::exists(dir + "/表ソ"));
    EXPECT_EQ(Ask("RMDIR", dir + "/表ソ"), 1);  // gone afterwards

    fb::Transaction tra = att.startTransaction();
    fb::Statement st = att.prepare(tra, "SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
    st.setString("LONGNAME", dir + "\\表ソ.txt");
    fb::ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    // On this server the routine hands the long name back unchanged, backslashes included.
    EXPECT_EQ(rs.getString("SHORTNAME"), dir + "\\表ソ.txt");
}

TEST_F(ServerRoutines, RefuseWhatLeavesTheRootsWithAnError) {
    // A folder of this test outside every root, and a link to it inside.
    const std::string outside =
        fs::temp_directory_path().string() + "/ruvato-outside-" + std::to_string(getpid());
    fs::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "secret";
    // The link lives inside the root but leads outside it.
    fs::create_directory_symlink(outside, dir + "/link");
    std::ofstream(dir + "/a.txt") << "a";

    struct Case {
        std::string mode, p1, p2;
    } cases[] = {
        {"FEXIST", outside + "/secret.txt", ""},
        {"FEXIST", dir + "/../" + fs::path(dir).filename().string() + "/a.txt", ""},
        {"FEXIST", dir + "/link/secret.txt", ""},
        {"FEXIST", dir + "/link/none.txt", ""},  // never "absent" for a refused place
        {"FDEL", dir + "/link/secret.txt", ""},
        {"FCOPY", dir + "/a.txt", outside + "/copied.txt"},
        {"FCOPY", dir + "/link/secret.txt", dir + "/stolen.txt"},
        {"DEXIST", "/etc", ""},
        {"MKDIR", dir + "/link/made", ""},
        {"RMDIR", dir + "/link", ""},
        {"FEXIST", "relative/a.txt", ""},
        {"FEXIST", "", ""},
        {"FCOPY", dir + "/a.txt", ""},
        {"FMOVE", dir + "/a.txt", dir + "/b.txt"},
    };
    // Every case must be refused with an error: a path outside the roots, a .. step even when it
    // leads back inside, a path through the link, a system folder, relative or empty paths, a copy
    // with no target, and FMOVE.
    for (const Case& c : cases) {
        EXPECT_NE(Refusal(c.mode, c.p1, c.p2), "") << c.mode << " " << c.p1 << " " << c.p2;
    }
    // The refused calls changed nothing outside the root.
    EXPECT_EQ(Slurp(outside + "/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside + "/copied.txt"));
    EXPECT_FALSE(fs::exists(dir + "/stolen.txt"));
    EXPECT_FALSE(fs::exists(outside + "/made"));
    // outside is not under dir, so TearDown would not remove it.
    fs::remove_all(outside);
}

TEST_F(ServerRoutines, NeverDeleteADataRoot) {
    // DIR/place is the server's second data root; DIR/data holds this test.
    const std::string place = server.dir + "/place";
    // A file in the second root shows whether any refused call touched that root's contents.
    const std::string sentinel = place + "/sentinel-" + std::to_string(getpid());
    std::ofstream(sentinel) << "keep";
    // The root itself, with or without a trailing slash, and the folder holding both roots are
    // refused, and so is FDEL on the root.
    EXPECT_NE(Refusal("RMDIR", place), "");
    EXPECT_NE(Refusal("RMDIR", place + "/"), "");
    EXPECT_NE(Refusal("RMDIR", server.dir), "");  // holds both roots
    EXPECT_NE(Refusal("FDEL", place), "");
    EXPECT_EQ(Slurp(sentinel), "keep");
    // Inside the root, its own content can go.
    EXPECT_EQ(Ask("FDEL", sentinel), 1);
}

TEST_F(ServerRoutines, CopiesAndRemovalsActOnlyOnWhatIsNamed) {
    // A copy made by the server's account never runs as that account.
    const std::string program = dir + "/program";
    std::ofstream(program) << "#!/bin/sh\n";
    // 06755 sets the set-user-id and set-group-id bits; the copy must come out as 0755, without
    // them.
    fs::permissions(program, fs::perms(06755));
    EXPECT_EQ(Ask("FCOPY", program, dir + "/copy"), 1);
    EXPECT_EQ(fs::status(dir + "/copy").permissions(), fs::perms(0755));

    // Links in this root to a file and a folder in the other root: removing a
    // link removes the link, never what it leads to.
    const std::string other = server.dir + "/place/links-" + std::to_string(getpid());
    fs::create_directories(other + "/folder");
    std::ofstream(other + "/file.txt") << "keep";
    std::ofstream(other + "/folder/x.txt") << "keep";
    fs::create_symlink(other + "/file.txt", dir + "/file-link");
    fs::create_directory_symlink(other + "/folder", dir + "/folder-link");
    EXPECT_EQ(Ask("FDEL", dir + "/file-link"), 1);
    EXPECT_EQ(Ask("RMDIR", dir + "/folder-link"), 1);
    // symlink_status looks at the link itself; exists on the followed path would ask about the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/file-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/folder-link")));
    // What the links led to is untouched.
    EXPECT_EQ(Slurp(other + "/file.txt"), "keep");
    EXPECT_EQ(Slurp(other + "/folder/x.txt"), "keep");
    // other lies outside dir, so it is removed here.
    fs::remove_all(other);
}

// --- the data module's routed file operations through the routines

class TdmOnServer : public test::DataTest {
  protected:
    // DataTest sets up first; the folder and the system database are only made when a server
    // answers.
    void SetUp() override {
        test::DataTest::SetUp();
        server = testsupport::FindPrivateServer();
        if (server.port == 0) {
            GTEST_SKIP() << "no private Firebird server (RUVATO_FB_SERVER_DIR, RUVATO_FB_PORT)";
        }
        dir = server.dir + "/data/maint-tdm-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        CreateFixtureDb("system", dir + "/mraccdef.fdb");
        auto& app = platform::AppSettings();
        // The data module finds mraccdef.fdb through SystemDataFolder.
        app.SystemDataFolder = dir;
        app.HostName = server.Host();
        app.PlaceKind = platform::kPlaceServer;
        app.DatabaseUser = "MARLO";
        app.DatabasePassword = "qilbon";
        // The routines are loaded once through this attachment, which is local to SetUp.
        fb::Attachment att = fb::Attach(server.Host() + ":" + dir + "/mraccdef.fdb",
                                        fb::AttachOptions().user("MARLO").password("qilbon"));
        LoadServerRoutines(att);
    }
    void TearDown() override {
        test::DataTest::TearDown();
        // Skipped tests leave dir empty, and TearDown still runs for them.
        if (!dir.empty()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }

    PrivateServer server;
    std::string dir;
};

TEST_F(TdmOnServer, RoutedFileOperationsUseTheServerRoutines) {
    const std::string folder = dir + "/DATA/0001";
    // Each routed operation must have its effect on the server's disk as seen from here.
    EXPECT_TRUE(DM().Places().DataMkDir(folder, 1));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(DM().Places().DataDirExists(folder, 1));
    EXPECT_EQ(DM().Places().DataFileExistence(folder + "/mracc.ini", 1), FileState::Missing);
    std::ofstream(folder + "/mracc.ini") << "[DATA]";
    EXPECT_EQ(DM().Places().DataFileExistence(folder + "/mracc.ini", 2), FileState::Exists);
    // The move shows on disk: the old name is gone and the content sits under the new one.
    EXPECT_TRUE(DM().Places().DataFileMove(folder + "/mracc.ini", folder + "/moved.ini", 1));
    EXPECT_FALSE(fs::exists(folder + "/mracc.ini"));
    EXPECT_EQ(Slurp(folder + "/moved.ini"), "[DATA]");
    EXPECT_EQ(DM().Places().DataShortFileName(folder + "/moved.ini", 1), folder + "/moved.ini");
    // These calls may post no message; Texts()[0] is printed only if the expectation fails.
    EXPECT_TRUE(Texts().empty()) << Texts()[0];

    // A place the routines refuse is "unknown", never "missing", and reported.
    EXPECT_EQ(DM().Places().DataFileExistence("/etc/passwd", 1), FileState::Unknown);
    // Exactly one message, naming the refused FEXIST operation.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("サーバーへのファイル操作(FEXIST)に失敗しました。", 0), 0u);
    // Removing a data root fails, and the folder stays.
    EXPECT_FALSE(DM().Places().DataRmDir(server.dir + "/place", 1, false));
    EXPECT_TRUE(fs::is_directory(server.dir + "/place"));
    // A folder inside the root is removed together with its contents.
    EXPECT_TRUE(DM().Places().DataRmDir(dir + "/DATA", 1, false));
    EXPECT_FALSE(fs::exists(dir + "/DATA"));
}

// The in-use check compares names as the server's file system does: a folder
// with capitals and a blank is found, and a database attached outside the data
// roots (another program's) is not ours and raises nothing.
TEST_F(TdmOnServer, InUseCheckComparesNamesAsTheServerDoes) {
    const std::string folder = dir + "/Kaisha Data/0001";
    fs::create_directories(folder);
    CreateFixtureDb("dataset", folder + "/mracc.fdb");
    // Placed directly in server.dir, outside both data roots.
    const std::string foreign = server.dir + "/foreign-" + std::to_string(getpid()) + ".fdb";
    fs::remove(foreign);
    CreateFixtureDb("dataset", foreign);
    const fb::AttachOptions account = fb::AttachOptions().user("MARLO").password("qilbon");
    // Held open while the check runs; it must not count as one of ours.
    fb::Attachment other = fb::Attach(server.Host() + ":" + foreign, account);

    // Only the foreign database is attached, so folder is not in use and nothing is reported.
    EXPECT_FALSE(DM().AccDatInConnection(1, "", 1, folder));
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    fb::Attachment user = fb::Attach(server.Host() + ":" + folder + "/mracc.fdb", account);
    // Once the dataset in the folder with a capital and a blank is attached, the check finds it.
    EXPECT_TRUE(DM().AccDatInConnection(1, "", 1, folder));
    // A trailing slash names the same folder.
    EXPECT_TRUE(DM().AccDatInConnection(1, "", 1, folder + "/"));
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    // Both attachments are dropped before the foreign file is removed.
    user.detach();
    other.detach();
    fs::remove(foreign);
}

}  // namespace
}  // namespace ruvato::data
