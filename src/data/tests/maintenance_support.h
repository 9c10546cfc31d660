#pragma once
// Fixtures of the maintenance tests: fixture databases made by the schema
// loader, a maintenance host over real attachments, and the private server.
#include <string>
#include <vector>

#include "data/fb/fb.h"
#include "data/maintenance.h"

namespace ruvato::data::test {

// schema/create-db.sh VARIANT PATH; fails the test when the loader fails.
void CreateFixtureDb(const std::string& variant, const std::string& path);

// A maintenance host that keeps IBDatabaseDAT as a real attachment and records
// what the maintenance asked of it. Dataset connections use the database name
// rule: "folder/mracc.fdb" for host "" or "127.0.0.1", else "host:folder/...".
class RecordingHost final : public IMaintenanceHost {
  public:
    bool DatasetConnected() override { return dat.isConnected(); }
    void CloseDataset() override;
    bool ReopenDataset() override;
    bool ConnectDataset(const std::string& host, const std::string& folder) override;
    void ClearOpInf() override;
    void DisconnectDataset() override;
    bool DataFileMove(const std::string& from, const std::string& to, int placeKind) override;

    fb::Attachment dat;
    std::string datName;  // the last dataset name connected (kept to reopen)
    std::vector<std::string> calls;
};

// Declares the server file routines of schema/server_routines.sql, statement by
// statement, through `att`; made by the database owner so that it may call them.
void LoadServerRoutines(fb::Attachment& att);

}  // namespace ruvato::data::test
