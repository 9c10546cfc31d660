// The rebuild of the dataset detail dialog in client/server mode against the
// private Firebird server of the test run (scripts/fbserver.sh): the checks
// before it, the catalogue lock it holds while it runs, the backup and the
// safety copy written and removed on the server, and the database put back
// when the restore fails. Skipped when no server answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/com_data_sentaku.h"
#include "data/data_module.h"
#include "data/fb/fb.h"
#include "data/tests/maintenance_support.h"
#include "datasel/data_syosai_logic.h"
#include "logon_test_support.h"
#include "platform/app_settings.h"

namespace ruvato::datasel {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Dataset 001 in slot 1 of a system database below the server's data root;
// the program runs as operator 45 in client/server mode.
class RebuildOnServer : public test::ServerLogonTest {
  protected:
    RebuildOnServer() : ServerLogonTest("syosai") {}
    void SetUpOnServer() override {
        fixture::DatasetDesc desc = ServerDatasetDesc(1);
        desc.journalEntries = 30;
        AddServerDataset(desc);
        {
            data::fb::Attachment att = Open(Remote());
            data::test::LoadServerRoutines(att);
        }
        ConnectAsOperator45();
        if (HasFatalFailure()) {
            return;
        }
        // The attachment lists of the server are given to its administrator only.
        auto& app = platform::AppSettings();
        app.DatabaseUser = "SYSDBA";
        app.DatabasePassword = "masterkey";
    }

    std::string SlotPath() const { return ServerLogonTest::SlotPath(1); }
    std::string Db() const { return TDataInformation::DbPath(SlotPath()); }
    std::string RemoteDb() const { return server_.Host() + ":" + Db(); }
    int Lock() { return QueryInt(Remote(), "SELECT DATALOCK FROM DATALIST WHERE REC=1"); }
    int Journal() { return QueryInt(RemoteDb(), "SELECT COUNT(*) FROM SIWAKE"); }
    // Work files of a rebuild left beside the database.
    int WorkFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(SlotPath())) {
            const std::string ext = e.path().extension().string();
            n += ext == ".fd_" || ext == ".fb_" || ext == ".fbk" ? 1 : 0;
        }
        return n;
    }
    TDataSyosaiInput Input() {
        TDataSentakuListCtl list;
        EXPECT_TRUE(list.Execute(0, 1, "", false));
        for (const auto& p : list.Parents()) {
            if (p.Rec == 1) {
                return DataSyosaiInputFromRow(p);
            }
        }
        ADD_FAILURE() << "no row 1";
        return {};
    }
};

TEST_F(RebuildOnServer, RebuildHoldsTheCatalogueLockAndCleansUp) {
    const int journal = Journal();
    TDataInformation info;
    TDataRebuild rebuild(Input(), TDataInformationRec{});
    ASSERT_EQ(rebuild.Check(info), TRebuildRefusal::None) << ::testing::PrintToString(Texts());
    int lockWhileRunning = -1;
    std::string backup;
    auto worker = rebuild.GetHooks().RunWorker;
    rebuild.GetHooks().RunWorker = [&](const TBackupRestoreParams& p) {
        lockWhileRunning = Lock();
        backup = p.BackupFile;
        EXPECT_EQ(p.Host, server_.Host());
        EXPECT_EQ(p.DatabaseFile, Db());
        EXPECT_EQ(p.RestoreTarget, Db());
        // The backup is written by the server, beside the database.
        EXPECT_EQ(fs::path(p.BackupFile).parent_path().string(), SlotPath());
        EXPECT_TRUE(fs::exists(rebuild.SafetyCopy()));
        return worker(p);
    };
    ASSERT_TRUE(rebuild.Run(info)) << ::testing::PrintToString(Texts());
    EXPECT_EQ(lockWhileRunning, 45);
    EXPECT_EQ(Lock(), 0);
    EXPECT_EQ(WorkFiles(), 0);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_EQ(Journal(), journal);
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
}

TEST_F(RebuildOnServer, FailedRestorePutsTheDatabaseBack) {
    const int journal = Journal();
    TDataInformation info;
    TDataRebuild rebuild(Input(), TDataInformationRec{});
    ASSERT_EQ(rebuild.Check(info), TRebuildRefusal::None);
    std::string before;
    auto worker = rebuild.GetHooks().RunWorker;
    rebuild.GetHooks().RunWorker = [&](const TBackupRestoreParams& p) {
        before = Bytes(Db());
        EXPECT_TRUE(worker(p));
        // A restore that broke off part way, after a good backup.
        std::ofstream(p.RestoreTarget, std::ios::binary | std::ios::trunc) << "broken";
        return false;
    };
    EXPECT_FALSE(rebuild.Run(info));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kRebuildFailedMessage)});
    EXPECT_EQ(Bytes(Db()), before);
    EXPECT_EQ(Journal(), journal);
    EXPECT_EQ(Lock(), 0);
    EXPECT_EQ(WorkFiles(), 0);
}

TEST_F(RebuildOnServer, RefusedWhileAnotherUserIsAttached) {
    data::fb::Attachment other = Open(RemoteDb());
    TDataInformation info;
    TDataRebuild rebuild(Input(), TDataInformationRec{});
    const TRebuildRefusal refusal = rebuild.Check(info);
    // In use on the server reads as status 2, which client/server mode allows
    // to be shown; the attachment itself refuses the rebuild.
    EXPECT_EQ(refusal, TRebuildRefusal::OtherUser);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kOtherUserMessage)});
    EXPECT_EQ(Lock(), 0);
    EXPECT_EQ(WorkFiles(), 0);
}

// A row the operator has locked already keeps its lock after the rebuild.
TEST_F(RebuildOnServer, AnExistingLockIsLeftInPlace) {
    Exec(Remote(), {"UPDATE DATALIST SET DATALOCK=45 WHERE REC=1"});
    TDataInformation info;
    TDataRebuild rebuild(Input(), TDataInformationRec{});
    TDataInformationRec now;
    info.ReadIniFile(SlotPath(), now);
    EXPECT_EQ(now.Status, kStatusLocked);
    ASSERT_TRUE(rebuild.Run(info)) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Lock(), 45);
    EXPECT_EQ(WorkFiles(), 0);
}

}  // namespace
}  // namespace ruvato::datasel
