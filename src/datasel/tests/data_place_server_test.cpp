// The folders of data places on the private Firebird server of the test run
// (scripts/fbserver.sh): created, found and refused through the server's file
// routines. Skipped when no server answers.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/fb/fb.h"
#include "data/tests/maintenance_support.h"
#include "datasel/data_place.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"

namespace ruvato::datasel {
namespace {

namespace fs = std::filesystem;

PlaceNamePrompt Answer(const std::string& name) {
    return [name](const TPlaceNameRequest&) { return std::optional<std::string>(name); };
}

// Below the server's data root, where the file routines may act.
class PlacesOnServer : public test::ServerLogonTest {
  protected:
    PlacesOnServer() : ServerLogonTest("place") {}
    void SetUpOnServer() override {
        {
            data::fb::Attachment att = Open(Remote());
            data::test::LoadServerRoutines(att);
        }
        auto& app = platform::AppSettings();
        app.SystemDataFolder = serverDir_.string();
        app.HostName = server_.Host();
        app.PlaceKind = platform::kPlaceServer;
        ASSERT_TRUE(data::DM().fnAccDefConnected("", 1)) << ::testing::PrintToString(Texts());
        app.SystemDataFolder = (serverDir_ / "DATA").string();
        platform::Published().DataListCnt = 3;
    }
    std::string PlacePath(int rec) const {
        return (serverDir_ / "DATA").string() + "0" + std::to_string(rec);
    }
};

TEST_F(PlacesOnServer, CreateMakesTheFolderOnTheServer) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    ASSERT_TRUE(logic.Create(logic.IndexOfRec(5), Answer("サーバーの場所")));
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    EXPECT_TRUE(fs::is_directory(PlacePath(5)));
    EXPECT_EQ(QueryInt(Remote(), "SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 3);

    // An existing folder is said and used.
    fs::create_directories(PlacePath(6));
    ASSERT_TRUE(logic.Create(logic.IndexOfRec(6), Answer("既存")));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kMsgPlaceFolderExists)});
}

TEST_F(PlacesOnServer, CreateRefusedByTheServerCreatesNoPlace) {
    // Outside the roots the server's routines may act in.
    platform::AppSettings().SystemDataFolder = "/nowhere/DATA";
    Exec(Remote(), {"DELETE FROM DATAPLACEMAN"});
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    EXPECT_FALSE(logic.Create(logic.IndexOfRec(4), Answer("支店")));
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), kMsgPlaceMkDirFailed);
    EXPECT_FALSE(fs::exists("/nowhere"));
    EXPECT_EQ(QueryInt(Remote(), "SELECT COUNT(*) FROM DATAPLACEMAN WHERE NAME<>''"), 1);
    EXPECT_EQ(QueryInt(Remote(), "SELECT COUNT(*) FROM DATALIST_EX"), 0);
}

TEST_F(PlacesOnServer, DeleteAsksTheServerForTheSlotFolders) {
    TDataPlaceLogic logic;
    ASSERT_TRUE(logic.Load(false));
    ASSERT_TRUE(logic.Create(logic.IndexOfRec(5), Answer("サーバーの場所")));
    // The slot folders are PATH + "\" + number; the server reads "\" as a
    // separator.
    const std::string slot = PlacePath(5) + "/0002";
    fs::create_directories(slot);
    sink_.QueueAnswer(platform::MsgResult::Yes);
    EXPECT_FALSE(logic.Delete(logic.IndexOfRec(5)));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], std::string(kMsgPlaceHasData1) + "\r" + std::string(kMsgPlaceHasData2));

    fs::remove(slot);
    sink_.Clear();
    EXPECT_TRUE(logic.Delete(logic.IndexOfRec(5)));
    EXPECT_EQ(QueryInt(Remote(), "SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), 0);
    EXPECT_TRUE(fs::is_directory(PlacePath(5)));
}

}  // namespace
}  // namespace ruvato::datasel
