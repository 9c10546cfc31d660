#pragma once
// The dataset steps of the dataset page over the data module and the data
// selection layer: the selection dialog started by its registered name, the
// open with its checks, and the shared-data and cloud-share steps.
#include <memory>
#include <string>

#include "datasel/open_dataset.h"
#include "wizard/dataset_handoff.h"

namespace ruvato::datasel {
class TDataSentakuListCtl;
}

namespace ruvato::wizard {

class TDataLayerSteps final : public IDatasetSteps {
  public:
    // `dm` must outlive the steps. Boxes go to platform::Messages().
    explicit TDataLayerSteps(data::TDM& dm);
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

    // The cloud-share step (receive on entering, send on leaving): success for
    // the OEM edition, a shared-server place and datasets without a line.
    // Datasets on a cloud-share line need the communication subsystem, which
    // this program does not contain: the step fails for them.
    bool CloudShareStep(bool send);
    // The catalogue's share values of the current dataset; false when the path
    // could not be translated (the message was shown).
    bool SharedState(int& netDrive, int& kyoyuLock, std::string& sharePath);

  private:
    data::TDM& dm_;
    datasel::TDatasetOpener opener_;
    std::unique_ptr<datasel::TDataSentakuListCtl> list_;
};

}  // namespace ruvato::wizard
