#pragma once
// The dataset hand-off of the dataset page: the data selection dialog, the
// choose-and-open loop with its offers to choose again, and the release of the
// dataset when another one is chosen or the wizard closes. The loop works on
// IDatasetSteps, the single steps against the data layer and the dialogs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/company_info.h"
#include "link/asset_source.h"
#include "widgets/message_box2.h"

namespace ruvato::wizard {

// The steps the loop runs. The current dataset folder is AppSettings().DatasetFolder.
class IDatasetSteps {
  public:
    virtual ~IDatasetSteps();
    // The data selection dialog ("QxDataSenkaku", modal); 1: a dataset was
    // chosen and made current.
    virtual int StartSelection(const std::string& parameters) = 0;
    // Connects the dataset (recording the opening when `record`) and loads its
    // basic settings. False after a failure (already reported); a connection
    // the step had made and marked is released again before it returns.
    virtual bool Connect(const std::string& folder, bool record) = 0;
    // Closes the dataset database, recording the end of use.
    virtual void Disconnect(const std::string& folder) = 0;
    virtual bool IsConnected() const = 0;
    virtual std::string DataVersion() = 0;
    // The data password (asked when the dataset has one); true when it matched
    // or there is none.
    virtual bool CheckPassword() = 0;
    virtual bool HasFacilityRight() = 0;
    virtual bool HasBranchRights() = 0;
    // The shared-data and cloud-share steps on entering and leaving a dataset.
    virtual bool EnterShared() = 0;
    virtual bool CloudSend() = 0;
    virtual bool StoreShared() = 0;
    // The loaded basic settings of the open dataset.
    virtual const data::TACCINF& Company() const = 0;
    // The asset register of the open dataset for one creation run, read as
    // ruvato-export reads it; the dataset in `heldFolder` (empty: none held)
    // is connected again first when its connection is gone. Null when these
    // steps reach no database: the export then reads the source it has.
    virtual std::unique_ptr<link::IAssetSource> OpenAssetRegister(const std::string& heldFolder);
};

// Asks the user whether to open the data selection again; true for "OK(&O)".
using ConfirmHook = std::function<bool(const widgets::TMessage2InfoRec&)>;
// Shows (true) or closes (false) the progress window "接続中".
using ConnectProgressHook = std::function<void(bool show)>;

inline constexpr const char* kSelectionProcessName = "QxDataSenkaku";
// Starts a registered processing dialog by name: (name, modal, parameter lines
// joined with "\r") -> the dialog's result, -1 when it cannot be started.
using StartRegisteredProcessHook =
    std::function<int(const std::string& name, bool modal, const std::string& parameters)>;
inline constexpr const char* kChooseAgainLine = "データ選択画面を開き、別のデータを選択しますか？";

class TDatasetHandOff {
  public:
    TDatasetHandOff(IDatasetSteps& steps, ConfirmHook confirm, ConnectProgressHook progress = {});

    // The choose-and-open loop for a selection kind other than 0 (`kind` is
    // the processing kind; the button uses 3). True: the chosen dataset is
    // open and connected. `parameters` go to the selection dialog;
    // `requiredVersion` is the lowest data version this program handles.
    bool SelectDataset(bool show, const std::string& parameters,
                       const std::string& requiredVersion);
    // Leaving the dataset when the wizard closes: the cloud send, the release
    // with the end of use recorded, then storing to the shared server.
    void ReleaseDataset();

    bool Connected() const { return connected_; }
    bool WasOpened() const { return wasOpened_; }
    const std::string& PreviousFolder() const { return previousFolder_; }
    IDatasetSteps& Steps() { return steps_; }

  private:
    // How one pass of the choose-and-open loop ended: the dataset is open;
    // give up; go round again (leaving an opened dataset first, or straight to
    // the dialog); or the probe passed and the open follows.
    enum class TAttempt { Chosen, GiveUp, Again, AgainToDialog, Probed };

    void LeaveDataset();
    bool Confirm(std::vector<std::string> lines);
    bool ChooseInDialog(const std::string& parameters, std::string& folder);
    TAttempt Probe(std::string& folder);
    TAttempt Open(const std::string& folder, const std::string& requiredVersion);
    std::vector<std::string> Refusal(const std::string& requiredVersion);

    IDatasetSteps& steps_;
    ConfirmHook confirm_;
    ConnectProgressHook progress_;
    bool connected_ = false;
    bool wasOpened_ = false;
    std::string previousFolder_;
};

}  // namespace ruvato::wizard
