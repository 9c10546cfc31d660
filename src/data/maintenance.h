#pragma once
// Maintenance of the database files: backup, restore and validation through
// the server services (local, or over TCP), and backup and restore of datasets
// on other hosts through the backup tool (gbak). These are operations of the
// data module; they reach its connections through IMaintenanceHost.
//
// Conventions: a Firebird error is reported (ReportMaintenanceError) with the
// place "TDM.<operation>" and the operation returns its failure value. The two
// tool forms, BackupDatabase and RestoreDatabase, let their own failures reach
// the caller as EMaintenanceError where the operation says so.
//
// While a service or the tool works, the progress callback is called with each
// output line of the service, and with an empty line about every 100 ms while
// the tool runs: the user interface processes its pending events there. Only
// one service operation runs at a time: a call made from inside the callback
// fails at once.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/fb/error.h"
#include "data/fb/service.h"

namespace ruvato::data {

// A failure of the backup tool or of a file step, with the user's message.
class EMaintenanceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The services' protocol: Local needs no server name; Tcp names the host
// ("host" or "host/port").
enum class TProtocol { Local, Tcp };

using ProgressCallback = std::function<void(std::string_view line)>;

// What the maintenance needs of the data module (TDM) and its connections.
class IMaintenanceHost {
  public:
    virtual ~IMaintenanceHost();
    // IBDatabaseDAT: whether it is connected; closed for a validation and
    // reopened afterwards with the same database name and parameters.
    virtual bool DatasetConnected() = 0;
    virtual void CloseDataset() = 0;
    virtual bool ReopenDataset() = 0;
    // fnAccDatConnected(host, folder, mark-in-use 0): reports its own failure.
    virtual bool ConnectDataset(const std::string& host, const std::string& folder) = 0;
    // ClearOpInf: empties OPINF of the connected dataset; raises fb::Error.
    virtual void ClearOpInf() = 0;
    // AccDatDisconnect with both flags 0.
    virtual void DisconnectDataset() = 0;
    // DataFileMove routed by place kind (0: rename; 1, 2: server copy, then delete).
    virtual bool DataFileMove(const std::string& from, const std::string& to, int placeKind) = 0;
};

// The three answers of a validation. Only corruption makes Damaged; an error
// that keeps the check from running (wrong password, lost network, another
// attachment, missing file) is NotDetermined: refuse this time, mark nothing.
enum class ValidationOutcome { Sound, Damaged, NotDetermined };

struct TValidation {
    ValidationOutcome outcome = ValidationOutcome::NotDetermined;
    std::vector<std::string> lines;  // the service's non-blank output lines
    std::optional<fb::Error> error;  // the error the validation raised, if any
};

// GDS codes by which a validation reports corruption (as opposed to an error
// that kept it from running).
bool IsCorruptionCode(std::int64_t code) noexcept;
// The outcome of a full validation's result by the rule above.
ValidationOutcome ClassifyValidation(const fb::ValidationResult& result);

// Server properties: the version text and the databases attached on it.
struct TServerInfo {
    std::string version;  // e.g. "LI-V3.0.11.33637 Firebird 3.0"
    fb::AttachedDatabases attached;
};

class TDbMaintenance final {
  public:
    explicit TDbMaintenance(IMaintenanceHost& host);
    TDbMaintenance(const TDbMaintenance&) = delete;
    TDbMaintenance& operator=(const TDbMaintenance&) = delete;

    void SetProgress(ProgressCallback progress) { progress_ = std::move(progress); }

    // Host "127.0.0.1" in the local place: BackupFDB with the local protocol.
    // Any other host (also "", and every host in the client/server place): the
    // backup tool on "host:database" ("database" alone for "" in the local
    // place, HostName's in the client/server place), written
    // to a new file beside the backup file that replaces it only when the tool
    // succeeded (exit status 0 and no "ERROR" in its log). Tool failures raise
    // EMaintenanceError with the user's message (and the log).
    bool BackupDatabase(const std::string& host, int keepInPlace, const std::string& backupFile,
                        const std::string& databaseFile);
    // Host "127.0.0.1" in the local place: RestoreFDB with the local protocol.
    // Otherwise the tool, on the database named as for BackupDatabase;
    // false without a message when the backup file is missing. After a restore
    // of a dataset database (its name holds the dataset file name) the dataset
    // is connected and OPINF emptied. Failures are reported; false.
    bool RestoreDatabase(const std::string& host, int indexes, const std::string& backupFile,
                         const std::string& databaseFile);

    // The service forms. The backup is written under a new name (beside the
    // database with keepInPlace 0, beside the backup file otherwise) and then
    // moved over the backup file with DataFileMove(PlaceKind): an old backup is
    // replaced only by a complete new one, never deleted first.
    bool BackupFDB(TProtocol protocol, const std::string& host, int keepInPlace,
                   const std::string& backupFile, const std::string& databaseFile);
    // Replaces or creates the database (4096 buffers, page size 16384; indexes
    // deactivated when `indexes` is 0); then as RestoreDatabase for a dataset;
    // always ends with the dataset disconnected.
    bool RestoreFDB(TProtocol protocol, const std::string& host, int indexes,
                    const std::string& backupFile, const std::string& databaseFile);

    // Full validation (ignoring checksum errors) of the database file. A
    // connected dataset is closed for the check and reopened after a check that
    // ran; after an error it stays closed.
    TValidation fnValidateDatabase(TProtocol protocol, const std::string& host,
                                   const std::string& databaseFile);

    // Version and attached databases of the server (Local: this process's
    // engine); nothing when the server cannot be asked (not reported).
    std::optional<TServerInfo> GetServerInfo(TProtocol protocol, const std::string& host);

  private:
    class BusyGuard;
    void Pump(std::string_view line);
    bool IsDatasetDatabase(const std::string& databaseFile) const;
    bool AfterDatasetRestore(const std::string& host, const std::string& databaseFile);

    IMaintenanceHost& host_;
    ProgressCallback progress_;
    bool busy_ = false;
};

// The error report of the maintenance operations: a Firebird error with its
// place and message, or another failure shown with its detail. Never throw.
void ReportMaintenanceError(const fb::Error& error, std::string_view place,
                            std::string_view message, bool reconnect);
void ShowMaintenanceError(std::string_view message, std::string_view detail);

}  // namespace ruvato::data
