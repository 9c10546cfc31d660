// The maintenance operations on the data module's own connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/data_module.h"
#include "data/maintenance.h"
#include "data/maintenance_tdm.h"
#include "data_test_support.h"
#include "maintenance_support.h"
#include "platform/app_settings.h"
#include "testsupport/ports.h"

namespace ruvato::data {
namespace {

// Runs the maintenance through TDMMaintenanceHost, so close, reopen and connect act on the data
// module's own connections instead of a recording host.
class MaintenanceOnTdm : public test::DataTest {
  protected:
    void SetUp() override {
        test::DataTest::SetUp();
        host = std::make_unique<TDMMaintenanceHost>(DM());
        m = std::make_unique<TDbMaintenance>(*host);
    }
    void TearDown() override {
        // m holds a reference to *host, so it is destroyed first.
        m.reset();
        host.reset();
        test::DataTest::TearDown();
    }
    std::unique_ptr<TDMMaintenanceHost> host;  // the data module exists from SetUp on
    std::unique_ptr<TDbMaintenance> m;
};

TEST_F(MaintenanceOnTdm, ValidationReopensTheOpenDataset) {
    MakeDatasetDb();
    // The dataset is attached through the data module first, so validation has an open connection
    // to close and restore.
    ASSERT_TRUE(DM().fnAccDatConnected("", "", 0));
    EXPECT_EQ(m->fnValidateDatabase(TProtocol::Local, "", DatasetDbPath()).outcome,
              ValidationOutcome::Sound);
    // The connection is open again after a sound check, and the ACCVERSION query shows the
    // database was left intact.
    EXPECT_TRUE(DM().IBDatabaseDAT().Connected());
    EXPECT_EQ(QueryInt(DatasetDbPath(), "SELECT COUNT(*) FROM ACCVERSION"), 1);
}

TEST_F(MaintenanceOnTdm, ServiceRestoreOfADatasetEmptiesOpinfAndDisconnects) {
    MakeDatasetDb();
    // A single OPINF row is seeded so the restored copy can be told apart from the source.
    Exec(DatasetDbPath(), {"INSERT INTO OPINF (OPCODE, PCNAME) VALUES (100000123, 'PC-01')"});
    const std::string backup = Root() + "/mracc.fbk";
    ASSERT_TRUE(m->BackupDatabase("127.0.0.1", 0, backup, DatasetDbPath()))
        << (Texts().empty() ? "" : Texts()[0]);
    // The restore targets a different folder with place kind 1, so the source database stays
    // unchanged.
    const std::string restored = Root() + "/sys/DATA/0002/mracc.fdb";
    std::filesystem::create_directories(Root() + "/sys/DATA/0002");
    ASSERT_TRUE(m->RestoreDatabase("127.0.0.1", 1, backup, restored))
        << (Texts().empty() ? "" : Texts()[0]);
    // A service restore ends with the data module's dataset connection closed.
    EXPECT_FALSE(DM().IBDatabaseDAT().Connected());
    EXPECT_EQ(QueryInt(restored, "SELECT COUNT(*) FROM OPINF"), 0);
    // The OPINF row survives only in the source, so the emptying acted on the restored copy alone.
    EXPECT_EQ(QueryInt(DatasetDbPath(), "SELECT COUNT(*) FROM OPINF"), 1);
}

TEST_F(MaintenanceOnTdm, AnExistenceCheckWithTheServerDownIsUnknown) {
    MakeDatasetDb();
    auto& app = platform::AppSettings();
    app.PlaceKind = platform::kPlaceServer;
    // A freshly chosen free port has no server listening, so kinds 1 and 2 cannot be answered.
    app.HostName = "127.0.0.1/" + std::to_string(testsupport::FreePort());
    for (int kind : {1, 2}) {
        // Both an existing and a missing file give Unknown, so the result does not reflect the
        // file at all.
        EXPECT_EQ(DM().Places().DataFileExistence(DatasetDbPath(), kind), FileState::Unknown);
        EXPECT_EQ(DM().Places().DataFileExistence(Root() + "/none.fdb", kind), FileState::Unknown);
    }
    // Kind 0 still checks the local file and finds it.
    EXPECT_EQ(DM().Places().DataFileExistence(DatasetDbPath(), 0), FileState::Exists);
}

}  // namespace
}  // namespace ruvato::data
