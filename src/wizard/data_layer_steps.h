#pragma once
// The dataset steps of the dataset page over the data module and the data
// selection layer: the selection dialog started by its registered name, the
// open with its checks, and the shared-data and cloud-share steps.
#include <memory>
#include <string>
#include <string_view>

#include "datasel/open_dataset.h"
#include "wizard/dataset_handoff.h"

namespace ruvato::datasel {
class TDataSentakuListCtl;
class IShareProgress;
}  // namespace ruvato::datasel

namespace ruvato::wizard {

class TDataLayerSteps final : public IDatasetSteps {
  public:
    // `dm` must outlive the steps. Boxes go to platform::Messages(). The
    // dataset selection starts through `startProcess`; the run's usage recorder
    // marks the datasets the steps open.
    TDataLayerSteps(data::TDM& dm, StartRegisteredProcessHook startProcess);
    ~TDataLayerSteps() override;

    int StartSelection(const std::string& parameters) override;
    bool Connect(const std::string& folder, bool record) override;
    void Disconnect(const std::string& folder) override;
    bool IsConnected() const override;
    std::string DataVersion() override;
    bool CheckPassword() override;
    bool HasFacilityRight() override;
    bool HasBranchRights() override;
    bool EnterShared() override;
    bool CloudSend() override;
    bool StoreShared() override;
    const data::TACCINF& Company() const override;
    // The open dataset's attachment and transaction: the client/server place
    // keeps no connection open after the selection, so a held dataset whose
    // connection is gone is connected again first.
    std::unique_ptr<link::IAssetSource> OpenAssetRegister(const std::string& heldFolder) override;

    // The cloud-share step (receive on entering, send on leaving): success for
    // the OEM edition, a shared-server place and datasets without a line.
    // Datasets on a cloud-share line need the communication subsystem, which
    // this program does not contain: the step fails for them.
    bool CloudShareStep(bool send);
    // The catalogue's share values of the current dataset; false when the path
    // could not be translated (the message was shown, then `failure`).
    bool SharedState(std::string_view failure, int& netDrive, int& kyoyuLock,
                     std::string& sharePath);

    // Stand-alone mode, a dataset kept on the shared server and not yet taken:
    // with automatic sharing it is taken to its working copy (quietly) and
    // must then open; without, the user is sent back to the selection.
    bool ReceiveSharedData(bool autoShare);
    // On leaving a dataset that was taken with automatic sharing: verified
    // (quietly, with its dispersed datasets) and stored back.
    bool StoreSharedData();

    // The progress window of the two transfers. Null: the program's progress
    // window over the active window when there is a user interface, else none.
    datasel::IShareProgress* ShareProgress = nullptr;

  private:
    data::TDM& dm_;
    datasel::TDatasetOpener opener_;
    std::unique_ptr<datasel::TDataSentakuListCtl> list_;
    StartRegisteredProcessHook startProcess_;
};

}  // namespace ruvato::wizard
