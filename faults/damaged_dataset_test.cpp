// A dataset file damaged on disk, against failures that are not damage.
//
// Whole pages in the middle of mracc.fdb are overwritten with garbage: the export
// of the dataset fails without a file and without taking the program down, and the
// verification finds the damage and marks the dataset (catalogue DATA_STATUS 1,
// status 10 in mracc.ini). A wrong database password and an unreachable server
// keep the validation from running: they are never taken for damage, nothing is
// marked.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"
#include "data/data_module.h"
#include "data/data_run.h"
#include "data/operator_settings.h"
#include "datasel/open_dataset.h"
#include "datasel/tests/catalogue_test_support.h"
#include "export/dataset_export.h"
#include "fault_support.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/registry.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;
using datasel::kVerifyDamaged;

class DamagedDataset : public datasel::test::CatalogueTest {
  protected:
    void TearDown() override {
        data::CurrentDataRun().Hooks.VerifyDataset = {};
        CatalogueTest::TearDown();
    }

    int IniStatus(int slot) {
        datasel::TDataInformation info;
        datasel::TDataInformationRec rec;
        info.ReadIniFile(SlotPath(slot), rec);
        return rec.Status;
    }
    int CatalogueStatus(int slot) {
        return QueryInt(SystemDb(),
                        "SELECT DATA_STATUS FROM DATALIST WHERE REC=" + std::to_string(slot));
    }
    // Installs the verifier as the data module's hook and records its answers.
    void RecordVerification(datasel::TDatasetVerifier& verifier) {
        data::CurrentDataRun().Hooks.VerifyDataset =
            [this, &verifier](const std::string& host, const std::string& folder, int silent) {
                answers_.push_back(verifier.Verify(host, folder, silent));
                return answers_.back();
            };
    }

    std::vector<int> answers_;
};

// Overwrites the pages from 2/5 to 3/5 of the file with a byte pattern (page
// type 0xA5, which no page has).
void GarbleMiddlePages(const fs::path& db) {
    std::string bytes;
    {
        std::ifstream in(db, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 1024u);
    const std::size_t page =
        static_cast<unsigned char>(bytes[16]) | (static_cast<unsigned char>(bytes[17]) << 8);
    ASSERT_GE(page, 1024u);
    const std::size_t pages = bytes.size() / page;
    ASSERT_GT(pages, 20u);
    for (std::size_t p = pages * 2 / 5; p < pages * 3 / 5; ++p) {
        for (std::size_t i = 0; i < page; ++i) {
            bytes[p * page + i] = static_cast<char>(0xA5 ^ (i & 0x0F));
        }
        // The flags byte stays clear: a page flagged as encrypted reads as a
        // missing encryption plugin, not as damage.
        bytes[p * page + 1] = 0;
    }
    std::fstream out(db, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(DamagedDataset, GarbledPagesFailTheExportAndAreMarkedByTheVerification) {
    fixture::DatasetDesc desc = Desc(3, "株式会社破損", "003");
    desc.generate = 3000;
    AddDataset(desc);
    GarbleMiddlePages(fs::path(SlotPath(3)) / "mracc.fdb");

    // The export reads the garbled pages: an error, no file, the process goes on.
    {
        fs::create_directories(root_ / "etc");
        WriteBytes(root_ / "etc" / "registry.ini", "");
        platform::Registry registry(root_ / "etc" / "registry.ini");
        link::TExportEnvironment env;
        env.ExePath = (root_ / "bin" / "ruvato-export").string();
        env.CommonDataFolder = (root_ / "common").string();
        env.HomeDir = "MarloZaimu";
        env.Registry = &registry;
        link::THojinZeiGenkaDataExport ex(0, true, "", env);
        const fs::path outDir = root_ / "out";
        fs::create_directories(outDir);
        platform::RecordingMessageSink sink;
        const exportrun::TDatasetOutcome out =
            exportrun::ExportDataset(ex, SlotPath(3), outDir / "0003.xml", true, sink);
        EXPECT_NE(out.Run.Result, exportrun::kRunCreated);
        EXPECT_EQ(out.Run.LinkResult, exportrun::kLinkFailed);
        EXPECT_TRUE(Entries(outDir).empty()) << ::testing::PrintToString(Entries(outDir));
        EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
    }

    // The verification on request: damaged, the box, both marks.
    sink_.Clear();
    datasel::TDatasetVerifier verifier(data::DM());
    RecordVerification(verifier);
    EXPECT_EQ(data::DM().CallDatasetVerifyHook("", SlotPath(3), 1, 0), kVerifyDamaged);
    EXPECT_EQ(answers_, std::vector<int>{kVerifyDamaged});
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(datasel::kDamagedMessage)});
    EXPECT_EQ(datasel::SelectedDataset().DataBrokenFlag, 1);
    EXPECT_EQ(CatalogueStatus(3), 1);
    EXPECT_EQ(IniStatus(3), datasel::kStatusBroken);
}

// The connection fails for a reason that says nothing about the file: the
// automatic verification runs (the damage check is on) but cannot judge, and
// nothing is marked.
TEST_F(DamagedDataset, AWrongPasswordOrAnUnreachableServerIsNotDamage) {
    AddDataset(Desc(4, "株式会社健全", "004"));
    AddDataset(Desc(5, "株式会社健全二", "005"));
    ASSERT_EQ(data::OperatorSettings().DamageCheck, 1);
    OwnServer server(root_ / "server");
    ASSERT_TRUE(server.Running()) << server.Failure();

    struct Case {
        const char* name;
        int slot;
        std::string host;
        std::string password;
    } const cases[] = {
        {"wrong password", 4, server.Host(), "not-the-password"},
        {"unreachable server", 5, "127.0.0.1/" + std::to_string(FreePort()), "qilbon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = platform::AppSettings();
        app.PlaceKind = platform::kPlaceServer;
        app.HostName = c.host;
        app.DatabaseUser = "MARLO";
        app.DatabasePassword = c.password;
        sink_.Clear();
        answers_.clear();
        const std::string iniBefore = ReadBytes(fs::path(SlotPath(c.slot)) / "mracc.ini");
        datasel::TDatasetVerifier verifier(data::DM());
        RecordVerification(verifier);
        datasel::TDatasetOpener opener(data::DM());
        EXPECT_EQ(opener.Open("", SlotPath(c.slot)).Step, datasel::TOpenStep::NotConnected);
        // The verification ran once and found no damage ("sound" for the codes that
        // say the file could not be reached, "not determined" for the others).
        ASSERT_EQ(answers_.size(), 1u);
        EXPECT_NE(answers_[0], kVerifyDamaged);
        EXPECT_EQ(datasel::SelectedDataset().DataBrokenFlag, 0);
        EXPECT_EQ(CatalogueStatus(c.slot), 0);
        EXPECT_EQ(ReadBytes(fs::path(SlotPath(c.slot)) / "mracc.ini"), iniBefore);
        for (const std::string& text : Texts()) {
            EXPECT_EQ(text.find("破損している恐れ"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace ruvato::faults
