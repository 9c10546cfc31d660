#include "wizard/dataset_handoff.h"

#include <utility>

#include "platform/app_settings.h"
#include "util/version.h"

namespace ruvato::wizard {

IDatasetSteps::~IDatasetSteps() = default;

std::unique_ptr<link::IAssetSource> IDatasetSteps::OpenAssetRegister(const std::string&) {
    return nullptr;
}

namespace {

// Closes the progress window on every way out of the open.
class ProgressGuard {
  public:
    explicit ProgressGuard(const ConnectProgressHook& hook) : hook_(hook) {}
    ~ProgressGuard() { Close(); }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;
    void Show() {
        if (hook_ && !shown_) {
            hook_(true);
            shown_ = true;
        }
    }
    void Close() {
        if (hook_ && shown_) {
            shown_ = false;
            hook_(false);
        }
    }

  private:
    const ConnectProgressHook& hook_;
    bool shown_ = false;
};

}  // namespace

TDatasetHandOff::TDatasetHandOff(IDatasetSteps& steps, ConfirmHook confirm,
                                 ConnectProgressHook progress)
    : steps_(steps), confirm_(std::move(confirm)), progress_(std::move(progress)) {}

bool TDatasetHandOff::Confirm(std::vector<std::string> lines) {
    widgets::TMessage2InfoRec info;
    info.kind = platform::MsgKind::Confirmation;
    for (std::string& line : lines)
        info.Add(std::move(line));
    return confirm_ ? confirm_(info) : false;
}

void TDatasetHandOff::LeaveDataset() {
    std::string& folder = platform::AppSettings().DatasetFolder;
    if (steps_.IsConnected())
        steps_.Disconnect(folder);
    if (steps_.CloudSend())
        steps_.StoreShared();
    if (steps_.IsConnected())
        steps_.Disconnect(folder);
}

bool TDatasetHandOff::SelectDataset(bool show, const std::string& parameters,
                                    const std::string& requiredVersion) {
    std::string& folder = platform::AppSettings().DatasetFolder;
    bool showDialog = show || folder.empty();
    bool ok = false;
    enum class From { Leave, Dialog } from = From::Leave;
    for (;;) {
        if (from == From::Leave && wasOpened_) {
            if (connected_)
                steps_.Disconnect(folder);
            connected_ = false;
            LeaveDataset();
        }
        from = From::Leave;
        if (showDialog) {
            const int chosen = steps_.StartSelection(parameters);
            if (chosen != 1) {
                if (wasOpened_) {
                    folder = previousFolder_;
                } else {
                    previousFolder_.clear();
                    folder.clear();
                    break;
                }
            }
        }
        showDialog = true;
        if (folder.empty())
            break;

        // Probe: can the dataset be connected and its settings read at all?
        if (!steps_.Connect(folder, true)) {
            if (Confirm({"データの接続に失敗しました。", kChooseAgainLine})) {
                from = From::Dialog;
                continue;
            }
            break;
        }
        if (!steps_.EnterShared()) {
            if (steps_.IsConnected())
                steps_.Disconnect(folder);
            folder = previousFolder_;
            from = From::Dialog;
            continue;
        }
        if (steps_.IsConnected())
            steps_.Disconnect(folder);

        wasOpened_ = true;
        ProgressGuard progress(progress_);
        progress.Show();
        if (!steps_.Connect(folder, true)) {
            progress.Close();
            if (Confirm({"データの接続に失敗しました。", kChooseAgainLine}))
                continue;
            break;
        }
        connected_ = true;

        std::vector<std::string> refusal;
        if (!util::IsVersionAtLeast(steps_.DataVersion(), requiredVersion)) {
            refusal = {"このプログラムで処理できるデータバージョンに達していません。",
                       "データバージョン:" + requiredVersion + "以降のデータを選択して下さい。",
                       kChooseAgainLine};
        } else if (!steps_.CheckPassword()) {
            refusal = {"このデータに設定されている「パスワード」と一致しませんでした。",
                       kChooseAgainLine};
        } else if (!steps_.HasFacilityRight()) {
            refusal = {"このデータを扱う権限がありません。", kChooseAgainLine};
        } else if (!steps_.HasBranchRights()) {
            refusal = {
                "このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）",
                kChooseAgainLine};
        }
        if (!refusal.empty()) {
            progress.Close();
            steps_.Disconnect(folder);
            connected_ = false;
            if (Confirm(std::move(refusal)))
                continue;
            break;
        }
        previousFolder_ = folder;
        ok = true;
        break;
    }
    if (!ok && wasOpened_)
        LeaveDataset();
    return ok;
}

void TDatasetHandOff::ReleaseDataset() {
    std::string& folder = platform::AppSettings().DatasetFolder;
    if (!connected_ || folder.find_first_not_of(' ') == std::string::npos)
        return;
    const bool sent = steps_.CloudSend();
    if (!steps_.IsConnected())
        steps_.Connect(folder, false);
    steps_.Disconnect(folder);
    connected_ = false;
    if (sent)
        steps_.StoreShared();
}

}  // namespace ruvato::wizard
