// The wizard's shared-data steps with the real data layer on fixture datasets:
// a dataset kept on a shared server (a folder tree under the test's temporary
// folder, registered as the share root) is taken to its working copy when it
// is chosen with automatic sharing, opened, and stored back when the wizard
// leaves it; without automatic sharing the selection opens again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "catalogue/com_data_sentaku.h"
#include "data/data_run.h"
#include "data/operator_settings.h"
#include "datasel/share_actions.h"
#include "datasel/tests/catalogue_test_support.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "util/ini_file.h"
#include "wizard/data_layer_steps.h"
#include "wizard/dataset_handoff.h"

namespace ruvato::wizard {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary. A missing file yields an empty string because the stream fails
// at once.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The temporary stream is flushed and closed at the end of the statement.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads a key from the DATASTS section of the dataset's information file. The "<missing>" default
// makes an absent key distinguishable from an empty value.
std::string IniText(const std::string& folder, const char* key) {
    return util::IniFile(datasel::TDataInformation::IniPath(folder))
        .ReadString("DATASTS", key, "<missing>");
}

// The real steps, with the selection dialog replaced by a script that chooses
// the given folder the first time and cancels after that.
class ScriptedSteps final : public IDatasetSteps {
  public:
    // Holds inner by reference, so the real steps must outlive this object.
    ScriptedSteps(TDataLayerSteps& inner, std::string choice)
        : inner_(inner), choice_(std::move(choice)) {}
    // Counts calls to StartSelection. The tests expect 1 when the first choice opens and 2 when
    // the wizard reopens the selection.
    int selections = 0;

    // The first call stores the chosen folder in AppSettings().DatasetFolder and returns 1. Every
    // later call returns 0 and leaves the setting alone.
    int StartSelection(const std::string&) override {
        if (++selections > 1)
            return 0;
        platform::AppSettings().DatasetFolder = choice_;
        return 1;
    }
    // Every other step forwards to the real steps unchanged, so only the selection dialog is
    // scripted.
    bool Connect(const std::string& f, bool record) override { return inner_.Connect(f, record); }
    void Disconnect(const std::string& f) override { inner_.Disconnect(f); }
    bool IsConnected() const override { return inner_.IsConnected(); }
    std::string DataVersion() override { return inner_.DataVersion(); }
    bool CheckPassword() override { return inner_.CheckPassword(); }
    bool HasFacilityRight() override { return inner_.HasFacilityRight(); }
    bool HasBranchRights() override { return inner_.HasBranchRights(); }
    bool EnterShared() override { return inner_.EnterShared(); }
    bool CloudSend() override { return inner_.CloudSend(); }
    bool StoreShared() override { return inner_.StoreShared(); }
    const data::TACCINF& Company() const override { return inner_.Company(); }

  private:
    TDataLayerSteps& inner_;
    std::string choice_;
};

// Records one entry per Show (its caption) and one "close" per Close. The tests can then compare
// the exact order of progress windows.
struct RecordingProgress final : datasel::IShareProgress {
    std::vector<std::string> calls;
    void Show(std::string_view caption, std::string_view) override { calls.emplace_back(caption); }
    void Close() override { calls.emplace_back("close"); }
};

class SharedDataStepsTest : public datasel::test::ShareCatalogueTest {
  protected:
    // Builds slot 1 on the share, flags its catalogue row with NETDRIVE=1, then receives and sends
    // it back so both copies exist. It then overwrites the share's mracc.fbk, so a later receive
    // is visible by content. Messages from setup are cleared so tests see only their own.
    void SetUp() override {
        ShareCatalogueTest::SetUp();
        // The program's usage marks, as ruvato-rendo records them.
        run_->Data.Hooks.UsageRecorder = &usage_;
        // Slot 1 lives on the share; an earlier take and store left a working copy.
        fixture::BuildDataset(SharePath(1), Desc(1, "株式会社さくら精機", "1001"), SystemDb(),
                              cache_.get());
        Exec(SystemDb(), {"UPDATE DATALIST SET NETDRIVE=1 WHERE REC=1"});
        datasel::TDataSentakuListCtl list;
        datasel::TDataSentakuRec row;
        ASSERT_TRUE(list.ReadShareRecord(SlotPath(1), row));
        // The record is read again after the receive so that SendToShare works from the state the
        // receive left.
        ASSERT_EQ(list.ReceiveFromShare(row, true), 1);
        ASSERT_TRUE(list.ReadShareRecord(SlotPath(1), row));
        ASSERT_EQ(list.SendToShare(row, true), 1);
        // Meanwhile another computer stored a newer copy.
        WriteBytes(SharePath(1) + "/mracc.fbk", "newer on the share");
        sink_.Clear();
    }
    // The tests expect 1 while the dataset is taken and 0 after it is stored back or a take fails.
    int KyoyuLock() { return QueryInt(SystemDb(), "SELECT KYOYULOCK FROM DATALIST WHERE REC=1"); }
    // Automatic sharing is stored as element 1 of the operator's Reserve4Bits.
    void SetAutoShare(bool on) { data::OperatorSettings().Reserve4Bits[1] = on ? 1 : 0; }

    datasel::TDatasetUsageRecorder usage_;
};

TEST_F(SharedDataStepsTest, AutomaticSharingTakesOpensAndStoresOnLeaving) {
    SetAutoShare(true);
    TDataLayerSteps steps(data::DM(), {});
    RecordingProgress progress;
    steps.ShareProgress = &progress;
    ScriptedSteps scripted(steps, SlotPath(1));
    // The message callback answers false to any question shown during the hand-off.
    TDatasetHandOff handOff(scripted, [](const widgets::TMessage2InfoRec&) { return false; });

    // On failure the collected message texts are printed, to show why the selection failed.
    ASSERT_TRUE(handOff.SelectDataset(true, "", "0.0.0")) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(Texts().empty()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(scripted.selections, 1);
    EXPECT_TRUE(steps.IsConnected());
    // The working copy now holds the share's newer bytes, which proves the receive ran.
    EXPECT_EQ(Bytes(SlotPath(1) + "/mracc.fbk"), "newer on the share");
    // While taken, the lock is 1 and the share's SHARE_STATUS is 2.
    EXPECT_EQ(KyoyuLock(), 1);
    EXPECT_EQ(IniText(SharePath(1), "SHARE_STATUS"), "2");
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"共有データ受信中", "close"}));

    // Leaving the wizard stores the working copy back.
    WriteBytes(SlotPath(1) + "/mracc.fbk", "worked on in the wizard");
    handOff.ReleaseDataset();
    EXPECT_FALSE(steps.IsConnected());
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fbk"), "worked on in the wizard");
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fdb"), Bytes(SlotPath(1) + "/mracc.fdb"));
    EXPECT_EQ(KyoyuLock(), 0);
    // After storing, both the share and the working copy report SHARE_STATUS and STATUS of 1.
    for (const auto& folder : {SharePath(1), SlotPath(1)}) {
        EXPECT_EQ(IniText(folder, "SHARE_STATUS"), "1") << folder;
        EXPECT_EQ(IniText(folder, "STATUS"), "1") << folder;
    }
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"共有データ受信中", "close", "共有データ送信中", "close"}));
}

TEST_F(SharedDataStepsTest, WithoutAutomaticSharingTheSelectionOpensAgain) {
    SetAutoShare(false);
    TDataLayerSteps steps(data::DM(), {});
    ScriptedSteps scripted(steps, SlotPath(1));
    TDatasetHandOff handOff(scripted, [](const widgets::TMessage2InfoRec&) { return false; });

    // The hand-off shows the message and reopens the selection. The script cancels the second
    // time, so SelectDataset fails with two selections and the folder setting cleared.
    EXPECT_FALSE(handOff.SelectDataset(true, "", "0.0.0"));
    EXPECT_EQ(scripted.selections, 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "このデータは共有取得が行われていません。データ選択画面を開きます。"});
    EXPECT_EQ(KyoyuLock(), 0);
    // The working copy still holds what SetUp's send left, so nothing was received.
    EXPECT_NE(Bytes(SlotPath(1) + "/mracc.fbk"), "newer on the share");
    EXPECT_TRUE(platform::AppSettings().DatasetFolder.empty());
}

// The receive step by itself, for the share states that stop it.
TEST_F(SharedDataStepsTest, ReceiveThatFails) {
    struct Case {
        const char* name;
        int shareStatus;
        bool removeShare;
        std::vector<std::string> texts;
    };
    // The expected message is kShareUnreachableLine, then a \r, then the share path.
    const std::string unreachable =
        std::string(datasel::kShareUnreachableLine) + "\r共有データパス: " + SharePath(1);
    const Case cases[] = {
        {"share gone", 1, true, {unreachable}},
        {"taken elsewhere",
         2,
         false,
         {"【データフォルダ】\r　" + SharePath(1) +
          "\r\r【オペレータ】\r　1005\r\r【オペレータ名】\r　鈴木 次郎\r" +
          std::string(datasel::kShareInUseText)}},
    };
    // Each case rewrites the share's status, operator code and operator name. The expected text
    // for the taken case shows the operator as 1005 for the OPCODE written here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util::IniFile ini(datasel::TDataInformation::IniPath(SharePath(1)));
        ini.WriteInteger("DATASTS", "SHARE_STATUS", c.shareStatus);
        ini.WriteInteger("DATASTS", "OPCODE", 100001005);
        ini.WriteString("DATASTS", "OPERATOR", "鈴木 次郎");
        ASSERT_TRUE(ini.Save());
        // The share folder is moved aside only for the unreachable case. It is renamed back after
        // the checks, so the next case and teardown find it again.
        if (c.removeShare)
            fs::rename(SharePath(1), ShareRoot() / "aside");
        platform::AppSettings().DatasetFolder = SlotPath(1);
        // New steps are created for each case so that no state carries over between cases.
        TDataLayerSteps steps(data::DM(), {});
        sink_.Clear();
        EXPECT_FALSE(steps.ReceiveSharedData(true));
        EXPECT_EQ(Texts(), c.texts);
        // A failed receive leaves the lock at 0.
        EXPECT_EQ(KyoyuLock(), 0);
        if (c.removeShare)
            fs::rename(ShareRoot() / "aside", SharePath(1));
    }
}

TEST_F(SharedDataStepsTest, StoreThatIsRefused) {
    SetAutoShare(true);
    platform::AppSettings().DatasetFolder = SlotPath(1);
    TDataLayerSteps steps(data::DM(), {});
    // The dataset is taken first so that a store has something to send back.
    ASSERT_TRUE(steps.ReceiveSharedData(true));
    WriteBytes(SlotPath(1) + "/mracc.fbk", "not to be stored");

    // A damaged dataset is never stored.
    data::CurrentDataRun().Hooks.VerifyDataset = [](const std::string&, const std::string&,
                                                    int silent) {
        EXPECT_EQ(silent, 1);
        return 0;
    };
    sink_.Clear();
    EXPECT_FALSE(steps.StoreSharedData());
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "合算・分散データに破損したデータが存在するため、共有データの自動保管を"
                           "中止します。\rデータのバックアップを行っている場合は、適正な方法で破損"
                           "前の状態へ戻して下さい。"});
    // Nor after the verification flagged the run.
    data::CurrentDataRun().Hooks.VerifyDataset = {};
    datasel::SelectedDataset().DataBrokenFlag = 1;
    EXPECT_FALSE(steps.StoreSharedData());
    datasel::SelectedDataset().DataBrokenFlag = 0;
    // Without automatic sharing it stays taken, quietly.
    SetAutoShare(false);
    sink_.Clear();
    // With automatic sharing off, the store reports success without a message. The share keeps its
    // received bytes, the lock stays 1 and SHARE_STATUS stays 2.
    EXPECT_TRUE(steps.StoreSharedData());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Bytes(SharePath(1) + "/mracc.fbk"), "newer on the share");
    EXPECT_EQ(KyoyuLock(), 1);
    EXPECT_EQ(IniText(SharePath(1), "SHARE_STATUS"), "2");
}

}  // namespace
}  // namespace ruvato::wizard
