/*
 * Runs the dataset choose-and-open loop against IDatasetSteps, and releases the dataset
 * afterwards. SelectDataset repeats passes: it leaves any dataset opened earlier, shows the
 * selection dialog (ChooseInDialog) and tests the folder with a connect-and-shared-entry pass
 * (Probe). It then connects again under the progress window and applies the version, password and
 * rights checks (Open, Refusal). Each pass ends in a TAttempt that decides whether to leave and
 * retry, go straight back to the dialog, or stop. The passes share connected_, wasOpened_,
 * previousFolder_ and the folder string in AppSettings().DatasetFolder, which the dialog and Probe
 * change in place.
 */
#include "wizard/dataset_handoff.h"

#include <utility>

#include "data/db_error.h"
#include "platform/app_settings.h"
#include "util/version.h"

namespace ruvato::wizard {

IDatasetSteps::~IDatasetSteps() = default;

// The base gives no asset register; steps that reach a database override this.
std::unique_ptr<link::IAssetSource> IDatasetSteps::OpenAssetRegister(const std::string&) {
    return nullptr;
}

namespace {

// Closes the progress window on every way out of the open.
class ProgressGuard {
  public:
    // Holds the hook by reference, so the hook must outlive the guard; Open passes the member
    // progress_.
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
            // The flag drops before the call, so the destructor's Close after an explicit Close
            // sends nothing more.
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
    // Without a confirm hook every offer to choose again counts as declined, which ends the loop
    // with GiveUp.
    return confirm_ ? confirm_(info) : false;
}

void TDatasetHandOff::LeaveDataset() {
    std::string& folder = platform::AppSettings().DatasetFolder;
    // Closes before the cloud send and checks again after the store, so a connection still open
    // after those steps is closed too; StoreShared runs only when CloudSend returned true.
    if (steps_.IsConnected())
        steps_.Disconnect(folder);
    if (steps_.CloudSend())
        steps_.StoreShared();
    if (steps_.IsConnected())
        steps_.Disconnect(folder);
}

// The selection dialog. False: cancelled with no dataset opened before, and
// the selection cleared; a cancel after one goes back to the previous folder.
bool TDatasetHandOff::ChooseInDialog(const std::string& parameters, std::string& folder) {
    // `folder` is AppSettings().DatasetFolder here, so a result of 1 leaves the newly chosen
    // folder in it.
    if (steps_.StartSelection(parameters) == 1)
        return true;
    // Cancelled with nothing ever opened: both folders are cleared, and SelectDataset stops and
    // returns false.
    if (!wasOpened_) {
        previousFolder_.clear();
        folder.clear();
        return false;
    }
    // Cancelled after an earlier open: the previous folder is probed and opened again.
    folder = previousFolder_;
    return true;
}

// Can the dataset be connected and its settings read at all?
TDatasetHandOff::TAttempt TDatasetHandOff::Probe(std::string& folder) {
    // A failed connect offers to choose again; yes gives AgainToDialog, so the next pass skips
    // leaving and shows the dialog at once.
    if (!steps_.Connect(folder, true)) {
        if (Confirm({"データの接続に失敗しました。", kChooseAgainLine}))
            return TAttempt::AgainToDialog;
        return TAttempt::GiveUp;
    }
    // When the shared data cannot be entered, the folder goes back to the previous one and the
    // dialog follows without a question.
    if (!steps_.EnterShared()) {
        if (steps_.IsConnected())
            steps_.Disconnect(folder);
        folder = previousFolder_;
        return TAttempt::AgainToDialog;
    }
    // The probe never leaves the dataset connected; Open connects afresh with the progress window
    // showing.
    if (steps_.IsConnected())
        steps_.Disconnect(folder);
    return TAttempt::Probed;
}

// Why this program may not use the connected dataset, as the lines of the
// message; empty: it may.
std::vector<std::string> TDatasetHandOff::Refusal(const std::string& requiredVersion) {
    // The checks run in this order and the first failure decides the message, so a too-old data
    // version, for example, never reaches the password prompt.
    if (!util::IsVersionAtLeast(steps_.DataVersion(), requiredVersion))
        return {"このプログラムで処理できるデータバージョンに達していません。",
                "データバージョン:" + requiredVersion + "以降のデータを選択して下さい。",
                kChooseAgainLine};
    if (!steps_.CheckPassword())
        return {"このデータに設定されている「パスワード」と一致しませんでした。", kChooseAgainLine};
    if (!steps_.HasFacilityRight())
        return {"このデータを扱う権限がありません。", kChooseAgainLine};
    if (!steps_.HasBranchRights())
        return {"このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）",
                kChooseAgainLine};
    return {};
}

// The open proper, under the progress window: connect, then the checks.
TDatasetHandOff::TAttempt TDatasetHandOff::Open(const std::string& folder,
                                                const std::string& requiredVersion) {
    // Set before connecting, so even a failed open makes the next pass leave the dataset first.
    wasOpened_ = true;
    ProgressGuard progress(progress_);
    progress.Show();
    if (!steps_.Connect(folder, true)) {
        // The progress window closes before each question so the question is not shown under it;
        // the guard closes it on every other return.
        progress.Close();
        if (Confirm({"データの接続に失敗しました。", kChooseAgainLine}))
            return TAttempt::Again;
        return TAttempt::GiveUp;
    }
    connected_ = true;

    std::vector<std::string> refusal = Refusal(requiredVersion);
    if (!refusal.empty()) {
        progress.Close();
        // A refused dataset is disconnected before the user is asked.
        steps_.Disconnect(folder);
        connected_ = false;
        if (Confirm(std::move(refusal)))
            return TAttempt::Again;
        return TAttempt::GiveUp;
    }
    // Only a dataset that passed every check becomes the folder a later cancel returns to, and it
    // stays connected.
    previousFolder_ = folder;
    return TAttempt::Chosen;
}

bool TDatasetHandOff::SelectDataset(bool show, const std::string& parameters,
                                    const std::string& requiredVersion) {
    // A reference: the dialog and Probe write the chosen or restored folder straight into the
    // settings.
    std::string& folder = platform::AppSettings().DatasetFolder;
    // Without `show` and with a stored folder, the first pass probes that folder without the
    // dialog; every later pass shows it.
    bool showDialog = show || folder.empty();
    bool leaveFirst = true;
    TAttempt attempt = TAttempt::GiveUp;
    for (;;) {
        // Without the server nothing can be chosen or opened: the program ends.
        if (data::ConnectionLost())
            break;
        if (leaveFirst && wasOpened_) {
            if (connected_)
                steps_.Disconnect(folder);
            connected_ = false;
            LeaveDataset();
        }
        leaveFirst = true;
        // Reset so that a break before the probe returns false.
        attempt = TAttempt::GiveUp;
        if (showDialog && !ChooseInDialog(parameters, folder))
            break;
        showDialog = true;
        if (folder.empty())
            break;
        attempt = Probe(folder);
        if (attempt == TAttempt::Probed)
            attempt = Open(folder, requiredVersion);
        // AgainToDialog skips the leave step on the next pass, while Again keeps it; Chosen,
        // GiveUp and anything else end the loop. For example, a refusal answered with OK gives
        // Again: the next pass disconnects, leaves, then opens the dialog.
        if (attempt == TAttempt::AgainToDialog)
            leaveFirst = false;
        else if (attempt != TAttempt::Again)
            break;
    }
    const bool ok = attempt == TAttempt::Chosen;
    // A failed selection after an earlier open leaves the dataset, so none is held.
    if (!ok && wasOpened_)
        LeaveDataset();
    return ok;
}

void TDatasetHandOff::ReleaseDataset() {
    std::string& folder = platform::AppSettings().DatasetFolder;
    // There is nothing to release when the loop holds no connection, or when the folder is empty
    // or only spaces.
    if (!connected_ || folder.find_first_not_of(' ') == std::string::npos)
        return;
    const bool sent = steps_.CloudSend();
    // After a lost connection nothing is connected again: the release does
    // what it can without the server.
    if (!steps_.IsConnected() && !data::ConnectionLost())
        steps_.Connect(folder, false);
    steps_.Disconnect(folder);
    connected_ = false;
    if (sent)
        steps_.StoreShared();
}

}  // namespace ruvato::wizard
