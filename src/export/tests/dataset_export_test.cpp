// The export of a dataset folder through the data module: the company settings
// handed over, the dataset's transaction left as found, the dataset let go.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/data_module.h"
#include "data/data_run.h"
#include "data/db_asset_source.h"
#include "export/dataset_export.h"
#include "export/tests/export_test_support.h"
#include "fixture/fixture.h"
#include "platform/app_settings.h"
#include "platform/registry.h"
#include "util/date.h"

namespace ruvato::exportrun::test {
namespace {

namespace fs = std::filesystem;
using util::EncodeDate;

class DatasetExportTest : public ::testing::Test {
  protected:
    // The test's run, bound while the fixture exists.
    platform::TPlatformRun platformRun_;
    data::TDataRun dataRun_;

    // The dataset has fiscal year 7, period 2024-10-01 to 2025-09-30 and operator 10. The place
    // and database user are set before the data module is created, so the data module starts with
    // them.
    void SetUp() override {
        fixture::DatasetDesc desc;
        desc.company = "株式会社テスト";
        desc.nendo = 7;
        desc.kishu = EncodeDate(2024, 10, 1);
        desc.kimatu = EncodeDate(2025, 9, 30);
        desc.rounding = 2;
        desc.generate = 30;
        desc.seed = 7;
        desc.operatorCodes = {10};
        folder_ = dir_ / "0001";
        fixture::BuildDataset(folder_, desc);

        auto& app = platform::AppSettings();
        app.PlaceKind = platform::kPlaceLocal;
        app.DatabaseUser = fixture::DatabaseOwner();
        dataRun_.CreateDataModule();

        fs::create_directories(dir_ / "etc");
        WriteBytes(dir_ / "etc" / "registry.ini", "");
        registry_ = std::make_unique<platform::Registry>(dir_ / "etc" / "registry.ini");
        link::TExportEnvironment env;
        env.ExePath = (dir_ / "bin" / "ruvato-export").string();
        env.CommonDataFolder = (dir_ / "common").string();
        env.HomeDir = "MarloZaimu";
        env.Registry = registry_.get();
        ex_ = std::make_unique<link::THojinZeiGenkaDataExport>(0, true, "", env);
    }
    // The export object is released before the data module is destroyed.
    void TearDown() override {
        ex_.reset();
        dataRun_.DestroyDataModule();
    }

    TempDir dir_;
    fs::path folder_;
    std::unique_ptr<platform::Registry> registry_;
    std::unique_ptr<link::THojinZeiGenkaDataExport> ex_;
    platform::RecordingMessageSink sink_;
};

TEST_F(DatasetExportTest, ExportsAndLetsTheDatasetGo) {
    const fs::path target = dir_ / "out.xml";
    const TDatasetOutcome out = ExportDataset(*ex_, folder_.string(), target, false, sink_);
    ASSERT_TRUE(out.Opened);
    EXPECT_EQ(out.Run.Result, kRunCreated);
    EXPECT_TRUE(fs::exists(target));
    // After the run, the dataset's database is disconnected and no transaction is left open, which
    // shows the dataset was let go.
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
    EXPECT_FALSE(data::DM().IBTransactionDAT().InTransaction());
    // The company settings the wizard's dataset page hands over.
    EXPECT_EQ(ex_->CompanyName, "株式会社テスト");
    EXPECT_EQ(ex_->FiscalYear, 7);
    EXPECT_EQ(ex_->PeriodStart, EncodeDate(2024, 10, 1));
    EXPECT_EQ(ex_->PeriodEnd, EncodeDate(2025, 9, 30));
    EXPECT_EQ(ex_->DatabasePath, folder_.string());
    // LastCell equals EndCell because the whole year is copied when there is no period page.
    EXPECT_EQ(ex_->LastCell, ex_->EndCell);
}

// The creation run on the data module's dataset transaction: started and
// committed by the run when inactive; untouched when the caller holds it.
TEST_F(DatasetExportTest, TheDatasetTransactionIsLeftAsFound) {
    data::TDM& dm = data::DM();
    // These steps repeat ExportDataset's opening by hand, so the transaction can be observed
    // between runs.
    ASSERT_TRUE(dm.fnAccDatConnected("", folder_.string(), 0));
    ASSERT_TRUE(dm.Company().fnGetAccInfo());
    const data::TACCINF& c = data::CompanyInfo();
    CopyCompanyToExport(c, folder_.string(), *ex_);
    data::TDbAssetSource source(
        dm.IBDatabaseDAT().Attachment(), dm.IBTransactionDAT().Handle(),
        data::fb::TransactionOptions::ReadCommitted(),
        data::MakeDepreciationSettings(c.KISHU, c.KIMATU, c.StartMonthOffset, c.EndMonthOffset,
                                       c.SDAI_HASUU1));
    // A period from October to September counts 12 months.
    EXPECT_EQ(source.Settings().PeriodMonths, 12);
    ex_->SetAssetSource(&source);
    // In the first pass the run must start and commit the transaction itself. In the second pass
    // the transaction the test started must still be active afterwards.
    for (bool callerHolds : {false, true}) {
        SCOPED_TRACE(callerHolds);
        if (callerHolds) {
            dm.IBTransactionDAT().StartTransaction();
        }
        const TCreationOutcome out = RunCreation(*ex_, dir_ / "out.xml", true, sink_);
        EXPECT_EQ(out.Result, kRunCreated);
        EXPECT_EQ(dm.IBTransactionDAT().InTransaction(), callerHolds);
    }
    // This commits the transaction started in the second pass. The source is then detached before
    // the dataset is disconnected.
    dm.IBTransactionDAT().Commit();
    ex_->SetAssetSource(nullptr);
    dm.AccDatDisconnect(folder_.string(), 0, 0);
}

}  // namespace
}  // namespace ruvato::exportrun::test
