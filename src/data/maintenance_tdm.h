#pragma once
// The maintenance operations on the data module's own connections.
#include "data/data_module.h"
#include "data/maintenance.h"

namespace ruvato::data {

// IMaintenanceHost over TDM: IBDatabaseDAT, fnAccDatConnected, ClearOpInf,
// AccDatDisconnect and DataFileMove of the module.
class TDMMaintenanceHost final : public IMaintenanceHost {
  public:
    explicit TDMMaintenanceHost(TDM& dm) : dm_(dm) {}

    bool DatasetConnected() override { return dm_.IBDatabaseDAT().Connected(); }
    void CloseDataset() override { dm_.IBDatabaseDAT().Close(); }
    bool ReopenDataset() override;
    bool ConnectDataset(const std::string& host, const std::string& folder) override {
        return dm_.fnAccDatConnected(host, folder, 0);
    }
    void ClearOpInf() override { dm_.Dataset().ClearOpInf(); }
    void DisconnectDataset() override { dm_.AccDatDisconnect("", 0, 0); }
    bool DataFileMove(const std::string& from, const std::string& to, int placeKind) override {
        return dm_.Places().DataFileMove(from, to, placeKind);
    }

  private:
    TDM& dm_;
};

}  // namespace ruvato::data
