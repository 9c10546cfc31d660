// The data server settings: what opening shows, what OK refuses and what it
// writes into the product ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "datasel/app_ini_create_box_logic.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"

namespace ruvato::datasel {
namespace {
namespace fs = std::filesystem;

// Each test starts from a product ini written by WriteProductIni (host "FileSrv", data folder
// "E:data", local folder sysDir_) with the place kind set to server, so the logic works on the
// SERVER section.
class ServerSettings : public test::LogonTest {
  protected:
    void SetUp() override {
        LogonTest::SetUp();
        WriteProductIni(1, sysDir_.string(), "FileSrv", "E:data");
        platform::AppSettings().PlaceKind = platform::kPlaceServer;
    }
    // Reads the file anew on each call, so assertions see what is on disk rather than a cached
    // copy.
    util::IniFile Ini() const { return util::IniFile(platform::AppSettings().ProductIniPath); }
};

TEST_F(ServerSettings, CreationTakesThePublishedServerFolder) {
    // At creation the data path comes from the published server folder, not from the product ini.
    platform::Published().ServerDir = "\\MarloData\\Data";
    TAppIniCreateLogic logic;
    EXPECT_TRUE(logic.Ready());
    EXPECT_FALSE(logic.StartupMode());
    EXPECT_EQ(logic.Section(), "SERVER");
    EXPECT_EQ(logic.DataPath(), "\\MarloData\\Data");
    EXPECT_EQ(logic.DatabaseUser(), "MARLO");
}

TEST_F(ServerSettings, OpeningReplacesTheSettingsWithSectionServer) {
    TAppIniCreateLogic logic;
    const auto shown = logic.Show();
    EXPECT_EQ(shown.hostName, "FileSrv");
    // An older product ini's drive-letter folder is shown as it is stored.
    EXPECT_EQ(shown.dataPath, "E:data");
    // Show also copies the stored host and folder into the application settings.
    const auto& app = platform::AppSettings();
    EXPECT_EQ(app.HostName, "FileSrv");
    EXPECT_EQ(app.SystemDataFolder, "E:data");

    struct Case {
        const char* folder;
        bool accepted;
    } cases[] = {{"/srv/Ruvato Data", true}, {"/", true},         {"e:data", false},
                 {"D:\\data", false},        {"srv/data", false}, {"", false},
                 {"/srv/a\rb", false},       {"/srv/a\\b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsServerDataPath(c.folder), c.accepted) << c.folder;
    }
}

TEST_F(ServerSettings, OkWritesTheServerSection) {
    TAppIniCreateLogic logic;
    logic.Show();
    // The host is trimmed and lower-cased ("  FileServer01/3051 " becomes "fileserver01/3051");
    // the folder is only trimmed.
    ASSERT_TRUE(logic.Ok("  FileServer01/3051 ", " /srv/Ruvato Data/data "));
    EXPECT_TRUE(Texts().empty());
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), "fileserver01/3051");
    // The server's folder keeps its case and blanks.
    EXPECT_EQ(ini.ReadString("SERVER", "SYSDIR"), "/srv/Ruvato Data/data");
    EXPECT_EQ(platform::AppSettings().SystemDataFolder, "/srv/Ruvato Data/data");
    EXPECT_EQ(ini.ReadString("SERVER", "USER"), "MARLO");
    EXPECT_EQ(ini.ReadString("SERVER", "PASSWORD"), "qilbon");
    EXPECT_EQ(ini.ReadString("SERVER", "GOGLOBAL"), "NO");
    // Writing the server section leaves the local section's folder as it was.
    EXPECT_EQ(ini.ReadString("LOCAL", "SYSDIR"), sysDir_.string());
    struct stat st {};
    ASSERT_EQ(stat(platform::AppSettings().ProductIniPath.c_str(), &st), 0);
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ServerSettings, RefusalsKeepTheFileAsItWas) {
    // Every case below must leave the file byte for byte as it was.
    const std::string before = IniBytes();
    struct Case {
        int placeKind;
        const char* host;
        const char* path;
        std::string message;
    } cases[] = {
        {platform::kPlaceServer, "", "/srv/data", std::string(kMsgNoComputerName)},
        {platform::kPlaceServer, "   ", "/srv/data", std::string(kMsgNoComputerName)},
        {platform::kPlaceSharedServer, "", "/srv/data", std::string(kMsgNoComputerNameShared)},
        {platform::kPlaceServer, "srv:/etc/passwd", "/srv/data", std::string(kMsgBadComputerName)},
        {platform::kPlaceServer, "srv/30x", "/srv/data", std::string(kMsgBadComputerName)},
        {platform::kPlaceServer, "srv\\x", "/srv/data", std::string(kMsgBadComputerName)},
        {platform::kPlaceServer, "file server", "/srv/data", std::string(kMsgBadComputerName)},
        {platform::kPlaceServer, "srv", "  ", std::string(kMsgNoDataPath)},
        // The drive-letter folder of an older product ini, shown and refused.
        {platform::kPlaceServer, "srv", "E:data", std::string(kMsgBadDataPath) + "E:data"},
        {platform::kPlaceServer, "srv", "data", std::string(kMsgBadDataPath) + "data"},
    };
    for (const auto& c : cases) {
        sink_.Clear();
        platform::AppSettings().PlaceKind = static_cast<std::uint8_t>(c.placeKind);
        TAppIniCreateLogic logic;
        logic.Show();
        EXPECT_FALSE(logic.Ok(c.host, c.path)) << c.host;
        const auto entries = sink_.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.host;
        EXPECT_EQ(entries[0].text, c.message) << c.host;
        EXPECT_EQ(entries[0].kind, platform::MsgKind::Error);
        // Each refusal is exactly one error message, shown with a Yes button.
        EXPECT_EQ(entries[0].buttons, platform::MsgButtons::Yes);
    }
    EXPECT_EQ(IniBytes(), before);
}

TEST_F(ServerSettings, BlankDatabaseAccountIsRefused) {
    util::IniFile ini = Ini();
    // An empty database user on disk stops OK before anything is written.
    ini.WriteString("SERVER", "USER", "");
    ASSERT_TRUE(ini.Save());
    const std::string before = IniBytes();
    TAppIniCreateLogic logic;
    logic.Show();
    EXPECT_FALSE(logic.Ok("srv", "/srv/data"));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgNoDatabaseUser)});
    EXPECT_EQ(IniBytes(), before);

    ini = Ini();
    ini.WriteString("SERVER", "USER", "marlo");
    // A password of one blank counts as missing, so blanks are trimmed before the check.
    ini.WriteString("SERVER", "PASSWORD", " ");
    ASSERT_TRUE(ini.Save());
    // The reference bytes are taken after the second save, so only OK's own writes would change
    // them.
    const std::string before2 = IniBytes();
    sink_.Clear();
    TAppIniCreateLogic logic2;
    logic2.Show();
    EXPECT_FALSE(logic2.Ok("srv", "/srv/data"));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgNoDatabasePassword)});
    EXPECT_EQ(IniBytes(), before2);
}

TEST_F(ServerSettings, SharedServerSetsGoGlobalAndLocalClearsTheHost) {
    platform::AppSettings().PlaceKind = platform::kPlaceSharedServer;
    TAppIniCreateLogic shared;
    shared.Show();
    ASSERT_TRUE(shared.Ok("sbc01", "/srv/data"));
    EXPECT_EQ(Ini().ReadString("SBC", "HOSTNAME"), "sbc01");
    // The shared-server place writes the SBC section and sets GOGLOBAL to YES.
    EXPECT_EQ(Ini().ReadString("SBC", "GOGLOBAL"), "YES");

    platform::AppSettings().PlaceKind = platform::kPlaceLocal;
    TAppIniCreateLogic local;
    local.Show();
    // In the local place a typed host is ignored and an empty folder is accepted.
    ASSERT_TRUE(local.Ok("typed-anyway", ""));
    EXPECT_EQ(Ini().ReadString("LOCAL", "HOSTNAME", "<none>"), "");
    EXPECT_EQ(platform::AppSettings().HostName, "");
}

TEST_F(ServerSettings, GarbageIniReadsAsDefaults) {
    {
        // A file that is not a valid ini must read as empty values with the default user, and OK
        // must still be able to write over it.
        std::ofstream(platform::AppSettings().ProductIniPath, std::ios::binary | std::ios::trunc)
            << std::string("\x01\xff garbage\r\n[SERVER\r\n==\r\n", 25);
    }
    TAppIniCreateLogic logic;
    const auto shown = logic.Show();
    EXPECT_EQ(shown.hostName, "");
    EXPECT_EQ(shown.dataPath, "");
    EXPECT_EQ(logic.DatabaseUser(), "MARLO");
    ASSERT_TRUE(logic.Ok("srv", "/srv/data"));
    EXPECT_EQ(Ini().ReadString("SERVER", "HOSTNAME"), "srv");
}

TEST_F(ServerSettings, UnwritableIniIsReportedAndStays) {
    fs::remove(platform::AppSettings().ProductIniPath);
    // A directory at the ini path makes the save fail without removing anything.
    fs::create_directories(platform::AppSettings().ProductIniPath);
    TAppIniCreateLogic logic;
    logic.Show();
    EXPECT_FALSE(logic.Ok("srv", "/srv/data"));
    ASSERT_EQ(Texts().size(), 1u);
    // rfind at position 0 checks that the message begins with kMsgSettingsNotSaved; further text
    // may follow.
    EXPECT_EQ(Texts()[0].rfind(std::string(kMsgSettingsNotSaved), 0), 0u);
    EXPECT_TRUE(fs::is_directory(platform::AppSettings().ProductIniPath));
}

}  // namespace
}  // namespace ruvato::datasel
