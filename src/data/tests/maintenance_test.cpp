// Backup, restore and validation against throwaway embedded databases, and the
// backup tool run on local files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/data_run.h"
#include "data/fb/fb.h"
#include "data/gbak_runner.h"
#include "data/maintenance.h"
#include "fb_test_support.h"
#include "maintenance_support.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "util/ini_file.h"

namespace ruvato::data {
namespace {

namespace fs = std::filesystem;
using fb::test::TempDir;
using test::CreateFixtureDb;
using test::RecordingHost;

std::string Slurp(const std::string& path) {
    // A missing file yields "<missing>" rather than an empty string, so comparisons against
    // expected contents fail visibly.
    return util::ReadWholeFile(path).value_or("<missing>");
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream truncates the file, then writes and closes it at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files in `folder` whose name ends with `suffix`.
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix) {
    // Only the top level of folder is scanned, and bare file names are returned. The tests use
    // this to check that no ".fb_" temporary files are left behind.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

fb::AttachOptions Embedded() {
    return fb::AttachOptions().user("SYSDBA").embedded(true);
}

// A dataset database with some rows of its own and one OPINF row.
void FillDataset(const std::string& path) {
    fb::Attachment att = fb::Attach(path, Embedded());
    att.execute("CREATE TABLE FILLER (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(200))");
    fb::Transaction tra = att.startTransaction();
    fb::Statement ins = att.prepare(tra, "INSERT INTO FILLER (ID, TXT) VALUES (:ID, :TXT)");
    // 400 rows of 150 characters fill several data pages, which DamageDataPages needs. The letter
    // cycles A to Z, so i = 27 gives 'B'.
    for (int i = 0; i < 400; ++i) {
        ins.setInt("ID", i);
        ins.setString("TXT", std::string(150, static_cast<char>('A' + i % 26)));
        ins.execute(tra);
    }
    // The OPINF row is in the same transaction as the filler rows, so both are committed together.
    att.execute(tra, "INSERT INTO OPINF (OPCODE, PCNAME) VALUES (10001, 'PC1')");
    tra.commit();
    att.detach();
}

int CountRows(const std::string& path, const std::string& table) {
    fb::Attachment att = fb::Attach(path, Embedded());
    fb::Transaction tra = att.startTransaction();
    fb::Statement st = att.prepare(tra, "SELECT COUNT(*) AS N FROM " + table);
    fb::ResultSet rs = st.openCursor(tra);
    // If no row comes back, a failure is recorded but the function still goes on to read N.
    EXPECT_TRUE(rs.next());
    const int n = static_cast<int>(rs.getInt("N"));
    rs.close();
    tra.commit();
    return n;
}

// Points every record of the user tables' data pages past the page end: the
// kind of damage a torn write leaves. Page size 8192 as the loader makes it.
void DamageDataPages(const std::string& path) {
    constexpr std::size_t kPage = 8192;
    std::string bytes = Slurp(path);
    // At least one page must follow page 0, because the scan starts at the second page.
    ASSERT_GT(bytes.size(), kPage);
    int damaged = 0;
    // A trailing partial page is ignored by the bound p + kPage <= size.
    for (std::size_t p = kPage; p + kPage <= bytes.size(); p += kPage) {
        auto* page = reinterpret_cast<unsigned char*>(&bytes[p]);
        // Both fields are 16-bit little-endian. For example, bytes 0x81 0x00 give 129.
        const unsigned relation = page[20] | (page[21] << 8);
        const unsigned count = page[22] | (page[23] << 8);
        // Pages whose first byte is not 5, whose relation field is below 128, or that have no
        // records are left untouched.
        if (page[0] != 5 || relation < 128 || count == 0) {
            continue;
        }
        // Each record has a 4-byte slot from byte 24. The bound stops at i = 2041, the last slot
        // that fits in 8192 bytes.
        for (unsigned i = 0; i < count && 24 + 4 * i + 4 <= kPage; ++i) {
            page[24 + 4 * i] = 0xF0;  // offset 8176 ...
            page[24 + 4 * i + 1] = 0x1F;
            page[24 + 4 * i + 2] = 0x00;  // ... length 512: beyond the page
            page[24 + 4 * i + 3] = 0x02;
        }
        ++damaged;
    }
    // If nothing matched, the test fails here before the file is rewritten.
    ASSERT_GT(damaged, 0) << "no data page found";
    WriteFile(path, bytes);
}

class Maintenance : public ::testing::Test {
  protected:
    // AppSettings is process-wide, so every test resets the user, the empty password, the place
    // kind and the tool folder.
    void SetUp() override {
        auto& app = platform::AppSettings();
        app.DatabaseUser = "SYSDBA";
        app.DatabasePassword = "";
        app.PlaceKind = platform::kPlaceLocal;
        app.ExeFolder.clear();
        run_.Sink = &messages;
    }
    // Clears the sink pointer so it does not outlive the messages member it points to.
    void TearDown() override { run_.Sink = nullptr; }

    std::string NewDataset(const std::string& folder) {
        fs::create_directories(folder);
        const std::string path = folder + "/mracc.fdb";
        // The "dataset" variant of the loader makes the OPINF table that FillDataset writes to.
        CreateFixtureDb("dataset", path);
        FillDataset(path);
        return path;
    }

    TempDir dir;
    platform::TPlatformRun run_;
    TDataRun dataRun_;
    platform::RecordingMessageSink messages;
    // host is declared before maintenance, so maintenance{host} binds a constructed host and is
    // destroyed before it.
    RecordingHost host;
    TDbMaintenance maintenance{host};
};

TEST(ValidationRule, OnlyCorruptionCountsAsDamage) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::int64_t> codes;  // empty: no error
        ValidationOutcome expected;
    } cases[] = {
        {{}, {}, ValidationOutcome::Sound},
        {{"Error: Data page 208 {sequence 16}, line 0 is bad"}, {}, ValidationOutcome::Damaged},
        {{}, {335740952}, ValidationOutcome::Damaged},                   // validation summary
        {{}, {335544335}, ValidationOutcome::Damaged},                   // database file corrupt
        {{}, {335544404}, ValidationOutcome::Damaged},                   // database corrupt
        {{}, {335544649}, ValidationOutcome::Damaged},                   // bad checksum
        {{}, {335544344, 335544404}, ValidationOutcome::Damaged},        // corruption further down
        {{}, {335544472}, ValidationOutcome::NotDetermined},             // login
        {{}, {335544721}, ValidationOutcome::NotDetermined},             // network
        {{}, {335544344}, ValidationOutcome::NotDetermined},             // I/O error: missing file
        {{}, {335544325}, ValidationOutcome::NotDetermined},             // bad parameters
        {{}, {335544351, 335544453}, ValidationOutcome::NotDetermined},  // object in use
    };
    // A case with codes gets an fb::Error carrying all of them and SQL code -901. Damage is
    // reported either from report lines alone or from a corruption code anywhere in the list.
    for (const Case& c : cases) {
        fb::ValidationResult r;
        r.lines = c.lines;
        if (!c.codes.empty()) {
            r.error = fb::Error("x", c.codes, -901);
        }
        // The failure text names the first code and the number of report lines to identify the
        // case.
        EXPECT_EQ(ClassifyValidation(r), c.expected)
            << (c.codes.empty() ? 0 : c.codes.front()) << " lines " << c.lines.size();
    }
}

TEST_F(Maintenance, ValidationOfSoundAndDamagedCopies) {
    const std::string sound = NewDataset(dir.file("sound"));
    fs::create_directories(dir.file("damaged"));
    const std::string damaged = dir.file("damaged") + "/mracc.fdb";
    // The copy is made before damaging, so the two files differ only in the damaged record slots.
    fs::copy_file(sound, damaged);
    DamageDataPages(damaged);

    const TValidation good = maintenance.fnValidateDatabase(TProtocol::Local, "", sound);
    EXPECT_EQ(good.outcome, ValidationOutcome::Sound)
        << (good.error ? good.error->message() : std::string());
    EXPECT_FALSE(good.error);

    const TValidation bad = maintenance.fnValidateDatabase(TProtocol::Local, "", damaged);
    EXPECT_EQ(bad.outcome, ValidationOutcome::Damaged)
        << (bad.error ? bad.error->message() : std::string("no error, ")) << bad.lines.size();
    // Neither outcome reports anything through the message sink; the result goes back only in
    // TValidation.
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(Maintenance, ValidationOfAMissingFileIsNotDetermined) {
    const TValidation r =
        maintenance.fnValidateDatabase(TProtocol::Local, "", dir.file("none/mracc.fdb"));
    EXPECT_EQ(r.outcome, ValidationOutcome::NotDetermined);
    ASSERT_TRUE(r.error);
    // A missing file is reported through its I/O error code, not as damage.
    EXPECT_TRUE(r.error->hasCode(fb::gds::kIoError)) << r.error->message();
}

TEST_F(Maintenance, ValidationClosesTheOpenDatasetAndReopensItAfterACheckThatRan) {
    const std::string folder = dir.file("ds");
    const std::string path = NewDataset(folder);
    ASSERT_TRUE(host.ConnectDataset("", folder));
    // The connect call is cleared so that only the validation's requests are compared.
    host.calls.clear();

    EXPECT_EQ(maintenance.fnValidateDatabase(TProtocol::Local, "", path).outcome,
              ValidationOutcome::Sound);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "reopen"}));
    EXPECT_TRUE(host.dat.isConnected());

    host.calls.clear();
    EXPECT_EQ(maintenance.fnValidateDatabase(TProtocol::Local, "", dir.file("x/mracc.fdb")).outcome,
              ValidationOutcome::NotDetermined);
    // When the check could not run, only the close happens, and the host is left disconnected.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(host.dat.isConnected());
}

TEST_F(Maintenance, ServiceBackupAndRestoreRoundTrip) {
    const std::string path = NewDataset(dir.file("ds"));
    const std::string backup = dir.file("mracc.fbk");
    std::vector<std::string> lines;
    maintenance.SetProgress([&](std::string_view line) { lines.emplace_back(line); });

    ASSERT_TRUE(maintenance.BackupDatabase("127.0.0.1", 0, backup, path));
    EXPECT_TRUE(fs::is_regular_file(backup));
    // Both the dataset folder and the backup folder are checked for leftover ".fb_" files.
    EXPECT_TRUE(FilesEndingWith(dir.file("ds"), ".fb_").empty());
    EXPECT_TRUE(FilesEndingWith(dir.path().string(), ".fb_").empty());
    EXPECT_FALSE(lines.empty());  // the verbose service output reached the callback

    // Restore into a new dataset folder: the data come back, OPINF is emptied.
    fs::create_directories(dir.file("new"));
    const std::string restored = dir.file("new") + "/mracc.fdb";
    ASSERT_TRUE(maintenance.RestoreDatabase("127.0.0.1", 1, backup, restored));
    // The restore moves the file, connects to the new folder, empties OPINF and disconnects, in
    // that order.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"move", "connect " + dir.file("new"),
                                                    "clearopinf", "disconnect"}));
    EXPECT_FALSE(host.dat.isConnected());
    EXPECT_EQ(CountRows(restored, "FILLER"), 400);
    EXPECT_EQ(CountRows(restored, "OPINF"), 0);
    // The source database still holds its OPINF row.
    EXPECT_EQ(CountRows(path, "OPINF"), 1);

    // A second restore replaces the database it made.
    ASSERT_TRUE(maintenance.RestoreDatabase("127.0.0.1", 0, backup, restored));
    EXPECT_EQ(CountRows(restored, "FILLER"), 400);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(Maintenance, KeepInPlaceWritesBesideTheBackupAndReplacesIt) {
    const std::string path = NewDataset(dir.file("ds"));
    fs::create_directories(dir.file("bk"));
    const std::string backup = dir.file("bk") + "/mracc.fbk";
    WriteFile(backup, "old backup");
    // The third argument is 1 here; the backup is written next to the old one and then replaces
    // it, leaving no temporary file.
    ASSERT_TRUE(maintenance.BackupFDB(TProtocol::Local, "", 1, backup, path));
    EXPECT_NE(Slurp(backup), "old backup");
    EXPECT_TRUE(FilesEndingWith(dir.file("bk"), ".fb_").empty());
    EXPECT_TRUE(FilesEndingWith(dir.file("ds"), ".fb_").empty());
}

TEST_F(Maintenance, AFailedServiceBackupLeavesTheOldBackup) {
    fs::create_directories(dir.file("ds"));
    const std::string backup = dir.file("mracc.fbk");
    WriteFile(backup, "old backup");
    // The folder exists but holds no database, so the backup fails with either keep value.
    for (int keep : {0, 1}) {
        messages.Clear();
        EXPECT_FALSE(maintenance.BackupFDB(TProtocol::Local, "", keep, backup,
                                           dir.file("ds") + "/mracc.fdb"));
        EXPECT_EQ(Slurp(backup), "old backup");
        EXPECT_TRUE(FilesEndingWith(dir.file("ds"), ".fb_").empty());
        EXPECT_TRUE(FilesEndingWith(dir.path().string(), ".fb_").empty());
        ASSERT_EQ(messages.Count(), 1u);
        // rfind(prefix, 0) == 0 checks that the text starts with the failure header.
        EXPECT_EQ(messages.Entries()[0].text.rfind("データベースのバックアップに失敗しました。", 0),
                  0u)
            << messages.Entries()[0].text;
    }
}

TEST_F(Maintenance, AFailedMoveIsReportedAndLeavesTheOldBackup) {
    const std::string path = NewDataset(dir.file("ds"));
    const std::string backup = dir.file("mracc.fbk");
    WriteFile(backup, "old backup");
    // DataFileMove returns false for any place kind other than 0, so the move step of the backup
    // fails.
    platform::AppSettings().PlaceKind = 7;  // the host's move refuses other place kinds
    EXPECT_FALSE(maintenance.BackupFDB(TProtocol::Local, "", 0, backup, path));
    EXPECT_EQ(Slurp(backup), "old backup");
    EXPECT_TRUE(FilesEndingWith(dir.file("ds"), ".fb_").empty());
    ASSERT_EQ(messages.Count(), 1u);
    // The message joins the failure header, an empty line, a details heading and the move text
    // with carriage returns.
    EXPECT_EQ(messages.Entries()[0].text,
              "データベースのバックアップに失敗しました。\r\r[詳細情報]\r"
              "データベースバックアップファイルのMoveに失敗しました。");
}

TEST_F(Maintenance, AFailedServiceRestoreIsReportedAndDisconnects) {
    fs::create_directories(dir.file("new"));
    EXPECT_FALSE(maintenance.RestoreFDB(TProtocol::Local, "", 1, dir.file("none.fbk"),
                                        dir.file("new") + "/mracc.fdb"));
    // The backup file is missing, so no move, connect or clear is attempted; only the final
    // disconnect happens.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"disconnect"}));
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Entries()[0].text.rfind("データベースのリストアに失敗しました。", 0), 0u);
}

TEST_F(Maintenance, OnlyOneServiceOperationAtATime) {
    const std::string path = NewDataset(dir.file("ds"));
    std::vector<bool> nested;
    // Runs only on the first progress line, while the outer backup is still running, and records
    // whether each nested call succeeded.
    maintenance.SetProgress([&](std::string_view) {
        if (nested.empty()) {
            nested.push_back(
                maintenance.BackupFDB(TProtocol::Local, "", 1, dir.file("b2.fbk"), path));
            nested.push_back(maintenance.fnValidateDatabase(TProtocol::Local, "", path).outcome ==
                             ValidationOutcome::Sound);
        }
    });
    ASSERT_TRUE(maintenance.BackupFDB(TProtocol::Local, "", 1, dir.file("b1.fbk"), path));
    EXPECT_EQ(nested, (std::vector<bool>{false, false}));
    // The refused nested backup never creates its file.
    EXPECT_FALSE(fs::exists(dir.file("b2.fbk")));
}

// --- the backup tool on local files (host "": embedded gbak)

TEST(GbakCommand, ThePasswordTravelsOnlyInTheEnvironment) {
    // Inherited credentials are set so the test can show that GbakEnvironment does not pass them
    // on.
    setenv("ISC_PASSWORD", "inherited", 1);
    setenv("ISC_USER", "SOMEONE", 1);
    const std::vector<std::string> backup = BuildGbakBackupArgs(
        "/usr/bin/gbak", "MARLO", "/t/gbak.log", "h/3050:/d/mracc.fdb", "/b/mracc.fbk");
    EXPECT_EQ(backup,
              (std::vector<std::string>{"/usr/bin/gbak", "-b", "-g", "-user", "MARLO", "-y",
                                        "/t/gbak.log", "h/3050:/d/mracc.fdb", "/b/mracc.fbk"}));
    const std::vector<std::string> restore = BuildGbakRestoreArgs(
        "/usr/bin/gbak", "MARLO", "/t/gbak.log", "/b/mracc.fbk", "h:/d/mracc.fdb");
    // The restore arguments carry fixed buffer and page values and replace any existing target.
    EXPECT_EQ(restore, (std::vector<std::string>{"/usr/bin/gbak", "-rep", "-bu", "4096", "-p",
                                                 "16384", "-user", "MARLO", "-y", "/t/gbak.log",
                                                 "/b/mracc.fbk", "h:/d/mracc.fdb"}));
    // The password never appears in any argument, and no password switch is used.
    for (const auto& args : {backup, restore}) {
        for (const std::string& a : args) {
            EXPECT_EQ(a.find("qilbon"), std::string::npos);
            EXPECT_NE(a, "-pas");
        }
    }
    const std::vector<std::string> env = GbakEnvironment("qilbon");
    int passwords = 0;
    for (const std::string& e : env) {
        EXPECT_NE(e, "ISC_PASSWORD=inherited");
        EXPECT_NE(e, "ISC_USER=SOMEONE");
        // Exactly one ISC_PASSWORD entry, holding the given password, must be present.
        passwords += e == "ISC_PASSWORD=qilbon" ? 1 : 0;
    }
    EXPECT_EQ(passwords, 1);
    // setenv changed the whole process, so both variables are removed for later tests.
    unsetenv("ISC_PASSWORD");
    unsetenv("ISC_USER");
}

TEST(GbakCommand, APathThatLooksLikeASwitchIsRefused) {
    // A database path starting with "-" and a blank path are both rejected before any command is
    // built.
    EXPECT_THROW(BuildGbakBackupArgs("/usr/bin/gbak", "U", "/t/l", "-se", "/b/x.fbk"),
                 EMaintenanceError);
    EXPECT_THROW(BuildGbakRestoreArgs("/usr/bin/gbak", "U", "/t/l", "/b/x.fbk", " "),
                 EMaintenanceError);
}

TEST_F(Maintenance, ToolBackupAndRestoreOfLocalFiles) {
    const std::string path = NewDataset(dir.file("ds"));
    const std::string backup = dir.file("mracc.fbk");
    WriteFile(backup, "old backup");
    int pumps = 0;
    maintenance.SetProgress([&](std::string_view) { ++pumps; });
    // Host "" takes the tool form. pumps is counted here but never asserted.
    ASSERT_TRUE(maintenance.BackupDatabase("", 0, backup, path));
    EXPECT_NE(Slurp(backup), "old backup");
    EXPECT_TRUE(FilesEndingWith(dir.path().string(), ".fb_").empty());

    fs::create_directories(dir.file("new"));
    const std::string restored = dir.file("new") + "/mracc.fdb";
    ASSERT_TRUE(maintenance.RestoreDatabase("", 1, backup, restored)) << messages.Count();
    EXPECT_EQ(CountRows(restored, "FILLER"), 400);
    EXPECT_EQ(CountRows(restored, "OPINF"), 0);
    // The tool form leaves the restored dataset connected, as the service form does not.
    EXPECT_TRUE(host.dat.isConnected());
    // Detaches the host before restoring over the same file.
    host.DisconnectDataset();
    // Restoring over the existing database replaces it.
    ASSERT_TRUE(maintenance.RestoreDatabase("", 1, backup, restored));
    host.DisconnectDataset();
    EXPECT_EQ(CountRows(restored, "FILLER"), 400);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(Maintenance, AFailedToolBackupRaisesWithTheLogAndKeepsTheOldBackup) {
    const std::string backup = dir.file("mracc.fbk");
    WriteFile(backup, "old backup");
    try {
        // A tool backup failure throws instead of returning false.
        maintenance.BackupDatabase("", 0, backup, dir.file("missing/mracc.fdb"));
        FAIL() << "no exception";
    } catch (const EMaintenanceError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("バックアップ中にエラーが発生しました。\r", 0), 0u) << text;
        // The exception text starts with the error header and then includes the tool log, which
        // contains "ERROR".
        EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
    }
    EXPECT_EQ(Slurp(backup), "old backup");
    EXPECT_TRUE(FilesEndingWith(dir.path().string(), ".fb_").empty());
}

TEST_F(Maintenance, AToolThatCannotStartRaisesItsOwnMessage) {
    platform::AppSettings().ExeFolder = dir.path().string();
    // ExeFolder now points to a "gbak" script whose interpreter does not exist, so the tool cannot
    // start.
    WriteFile(dir.file("gbak"), "#!/nonexistent/interpreter\n");
    chmod(dir.file("gbak").c_str(), 0700);
    try {
        maintenance.BackupDatabase("", 0, dir.file("mracc.fbk"), dir.file("mracc.fdb"));
        FAIL() << "no exception";
    } catch (const EMaintenanceError& e) {
        EXPECT_STREQ(e.what(),
                     "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。");
    }
    // The restore reports the same kind of failure with its own texts.
    WriteFile(dir.file("x.fbk"), "not a backup");
    // The restore does not throw; it returns false and reports through the message sink.
    EXPECT_FALSE(maintenance.RestoreDatabase("", 1, dir.file("x.fbk"), dir.file("mracc.fdb")));
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Entries()[0].text,
              "データベースのリストアに失敗しました。\r\r[詳細情報]\r"
              "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。");
}

TEST_F(Maintenance, AToolRestoreOfAMissingBackupIsFalseWithoutAMessage) {
    EXPECT_FALSE(
        maintenance.RestoreDatabase("", 1, dir.file("none.fbk"), dir.file("new/mracc.fdb")));
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Maintenance, AFailedToolRestoreIsReportedWithTheLog) {
    WriteFile(dir.file("x.fbk"), "not a backup");
    fs::create_directories(dir.file("new"));
    EXPECT_FALSE(
        maintenance.RestoreDatabase("", 1, dir.file("x.fbk"), dir.file("new") + "/mracc.fdb"));
    ASSERT_EQ(messages.Count(), 1u);
    const std::string text = messages.Entries()[0].text;
    EXPECT_EQ(text.rfind("データベースのリストアに失敗しました。\r\r[詳細情報]\r"
                         "リストア中にエラーが発生しました。\r",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("ERROR"), std::string::npos);
    // A restore that fails in the tool makes no host requests at all.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Maintenance, ServerInfoOfTheLocalEngine) {
    const std::string path = NewDataset(dir.file("ds"));
    // The open embedded attachment ensures the server reports at least one attachment.
    fb::Attachment att = fb::Attach(path, Embedded());
    const auto info = maintenance.GetServerInfo(TProtocol::Local, "");
    ASSERT_TRUE(info);
    EXPECT_NE(info->version.find("Firebird"), std::string::npos) << info->version;
    EXPECT_GE(info->attached.attachments, 1);
}

}  // namespace
}  // namespace ruvato::data
