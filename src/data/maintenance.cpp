/*
 * Backs up, restores and validates database files, either through the server's service interface
 * or by running the external gbak tool; place kind and host decide which. Every operation except
 * GetServerInfo takes the shared busy flag through BusyGuard and returns its failure value when
 * the flag is already held. The tool forms hand over to the service forms before taking the flag,
 * because those take it themselves. A backup is written under a unique work name and only then
 * moved over the target; on failure paths where that file lies on this machine it is removed.
 * Progress lines go through Pump to the optional callback, and effects on the data module go
 * through IMaintenanceHost.
 */
#include "data/maintenance.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

#include "data/fb/attachment.h"
#include "data/gbak_runner.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "util/ascii.h"

namespace ruvato::data {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLocalHost = "127.0.0.1";
constexpr std::string_view kBackupFailed = "データベースのバックアップに失敗しました。";
constexpr std::string_view kRestoreFailed = "データベースのリストアに失敗しました。";
constexpr std::string_view kMoveFailed = "データベースバックアップファイルのMoveに失敗しました。";
constexpr std::string_view kBackupToolNotStarted =
    "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。";
constexpr std::string_view kRestoreToolNotStarted =
    "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。";
constexpr std::string_view kBackupToolError = "バックアップ中にエラーが発生しました。\r";
constexpr std::string_view kRestoreToolError = "リストア中にエラーが発生しました。\r";

// Validation and corruption codes: the validation summary, database file
// corrupt, database corrupt, bad page, bad checksum, page type mismatch.
constexpr std::int64_t kCorruptionCodes[] = {335740952, 335544335, 335544404,
                                             335544405, 335544649, 335544650};

// In the local place "127.0.0.1" names this machine's files, which the
// embedded engine opens. In the client/server place every host is the
// server's name, this machine's own included: the server holds its databases
// open, so the embedded engine must never open them beside it.
bool ThroughEmbeddedEngine(const std::string& host) {
    return platform::AppSettings().PlaceKind == platform::kPlaceLocal && host == kLocalHost;
}

// The tool's database name: "server:database", or the database alone for an
// empty host in the local place (an empty host means HostName on a server).
std::string ToolDatabase(const std::string& host, const std::string& databaseFile) {
    const bool local = platform::AppSettings().PlaceKind == platform::kPlaceLocal;
    const std::string server = local || !host.empty() ? host : platform::AppSettings().HostName;
    return server.empty() ? databaseFile : server + ":" + databaseFile;
}

// Every service attachment uses the database user and password from the application settings.
fb::AttachOptions Credentials() {
    const auto& app = platform::AppSettings();
    return fb::AttachOptions().user(app.DatabaseUser).password(app.DatabasePassword);
}

// Local attaches with an empty server name; Tcp uses the given host, or HostName when the host is
// empty.
fb::Service AttachFor(TProtocol protocol, const std::string& host) {
    if (protocol == TProtocol::Local) {
        return fb::AttachService("", Credentials());
    }
    return fb::AttachService(host.empty() ? platform::AppSettings().HostName : host, Credentials());
}

// A name for a backup being written: "<stem>.<pid><random>.fb_" in `folder`,
// unique so that no other run (or an old left-over) can meet it.
std::string WorkName(const std::string& folder, const std::string& backupFile) {
    // Seeded once per process; the process id and the low 48 bits of a draw (12 hex digits) form
    // the tag, which fits well inside the 40-byte buffer.
    static std::mt19937_64 random{std::random_device{}()};
    char tag[40];
    std::snprintf(tag, sizeof tag, "%d%012llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::string stem = fs::path(backupFile).stem().string();
    return (fs::path(folder) / (stem + "." + tag + ".fb_")).string();
}

std::string FolderOf(const std::string& file) {
    return fs::path(file).parent_path().string();
}

// Uses the error_code form so cleanup never throws, even when the work file was never created.
void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The text of a failed tool run for its message: the log, else what the tool
// printed, else its exit status.
std::string ToolFailureText(const GbakRun& run) {
    if (!run.logText.empty()) {
        return run.logText;
    }
    if (!run.outputText.empty()) {
        return run.outputText;
    }
    // Reached only when the tool wrote neither a log nor any output.
    return "exit status " + std::to_string(run.exitStatus);
}

}  // namespace

IMaintenanceHost::~IMaintenanceHost() = default;

bool IsCorruptionCode(std::int64_t code) noexcept {
    return std::find(std::begin(kCorruptionCodes), std::end(kCorruptionCodes), code) !=
           std::end(kCorruptionCodes);
}

ValidationOutcome ClassifyValidation(const fb::ValidationResult& result) {
    // Any output line at all counts as damage, even when an error was also raised.
    if (!result.lines.empty()) {
        return ValidationOutcome::Damaged;
    }
    if (result.error) {
        const auto& codes = result.error->gdsCodes();
        // One corruption code among the error's GDS codes is enough for Damaged; any other error
        // leaves the verdict open.
        return std::any_of(codes.begin(), codes.end(), IsCorruptionCode)
                   ? ValidationOutcome::Damaged
                   : ValidationOutcome::NotDetermined;
    }
    return ValidationOutcome::Sound;
}

// Marks the one service operation that may run at a time.
class TDbMaintenance::BusyGuard {
  public:
    // acquired_ is taken from the flag before it is set, so a nested guard sees it held and its
    // destructor leaves the outer guard's flag alone.
    explicit BusyGuard(bool& busy) : busy_(busy), acquired_(!busy) { busy_ = true; }
    ~BusyGuard() {
        if (acquired_) {
            busy_ = false;
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    bool Acquired() const { return acquired_; }

  private:
    bool& busy_;
    bool acquired_;
};

TDbMaintenance::TDbMaintenance(IMaintenanceHost& host) : host_(host) {}

void TDbMaintenance::Pump(std::string_view line) {
    // Without a callback the lines are dropped.
    if (progress_) {
        progress_(line);
    }
}

bool TDbMaintenance::IsDatasetDatabase(const std::string& databaseFile) const {
    // ASCII case-insensitive substring test. Example: a DataFile of "dat.fdb" matches a database
    // file ending in "DAT.FDB".
    return util::AsciiLower(databaseFile).find(util::AsciiLower(platform::Published().DataFile)) !=
           std::string::npos;
}

bool TDbMaintenance::AfterDatasetRestore(const std::string& host, const std::string& databaseFile) {
    if (!IsDatasetDatabase(databaseFile)) {
        return true;
    }
    // ConnectDataset reports its own failure, so false is returned here without a further message.
    if (!host_.ConnectDataset(host, FolderOf(databaseFile))) {
        return false;
    }
    // An fb::Error from ClearOpInf is not caught here; it reaches the calling restore's handler.
    host_.ClearOpInf();
    return true;
}

bool TDbMaintenance::BackupDatabase(const std::string& host, int keepInPlace,
                                    const std::string& backupFile,
                                    const std::string& databaseFile) {
    // This branch comes before the guard because BackupFDB takes the busy flag itself; taking it
    // here first would make that call fail at once.
    if (ThroughEmbeddedEngine(host)) {
        return BackupFDB(TProtocol::Local, host, keepInPlace, backupFile, databaseFile);
    }
    BusyGuard busy(busy_);
    if (!busy.Acquired()) {
        return false;
    }
    // The tool's log and output files live in this folder, which is released when temp goes out of
    // scope.
    platform::PrivateTempFolder temp("gbak");
    if (!temp.Ok()) {
        throw EMaintenanceError(std::string(kBackupToolNotStarted));
    }
    const std::string database = ToolDatabase(host, databaseFile);
    const std::string work = WorkName(FolderOf(backupFile), backupFile);
    const auto& app = platform::AppSettings();
    const std::vector<std::string> args = BuildGbakBackupArgs(
        GbakToolPath(), app.DatabaseUser, temp.File("gbak.log"), database, work);
    GbakRun run;
    // Any exception from running the tool removes the partial work file and then reaches the
    // caller unchanged.
    try {
        run = RunGbak(args, GbakEnvironment(app.DatabasePassword), temp.File("gbak.log"),
                      temp.File("gbak.out"), [this] { Pump({}); });
    } catch (...) {
        RemoveQuietly(work);
        throw;
    }
    if (!run.started) {
        RemoveQuietly(work);
        throw EMaintenanceError(std::string(kBackupToolNotStarted));
    }
    if (!run.Succeeded()) {
        RemoveQuietly(work);
        throw EMaintenanceError(std::string(kBackupToolError) + ToolFailureText(run));
    }
    std::error_code ec;
    // backupFile is replaced only after the tool succeeded, so an old backup survives every
    // failure above.
    fs::rename(work, backupFile, ec);
    if (ec) {
        RemoveQuietly(work);
        throw EMaintenanceError(std::string(kMoveFailed));
    }
    return true;
}

bool TDbMaintenance::RestoreDatabase(const std::string& host, int indexes,
                                     const std::string& backupFile,
                                     const std::string& databaseFile) {
    if (ThroughEmbeddedEngine(host)) {
        return RestoreFDB(TProtocol::Local, host, indexes, backupFile, databaseFile);
    }
    BusyGuard busy(busy_);
    if (!busy.Acquired()) {
        return false;
    }
    std::error_code ec;
    // A missing backup file returns false before any tool runs and before any message.
    if (!fs::is_regular_file(backupFile, ec)) {
        return false;
    }
    const std::string database = ToolDatabase(host, databaseFile);
    // Unlike the backup form, the EMaintenanceError thrown in this block is caught below and shown
    // instead of reaching the caller.
    try {
        platform::PrivateTempFolder temp("gbak");
        if (!temp.Ok()) {
            throw EMaintenanceError(std::string(kRestoreToolNotStarted));
        }
        const auto& app = platform::AppSettings();
        const GbakRun run =
            RunGbak(BuildGbakRestoreArgs(GbakToolPath(), app.DatabaseUser, temp.File("gbak.log"),
                                         backupFile, database),
                    GbakEnvironment(app.DatabasePassword), temp.File("gbak.log"),
                    temp.File("gbak.out"), [this] { Pump({}); });
        if (!run.started) {
            throw EMaintenanceError(std::string(kRestoreToolNotStarted));
        }
        if (!run.Succeeded()) {
            throw EMaintenanceError(std::string(kRestoreToolError) + ToolFailureText(run));
        }
        return AfterDatasetRestore(host, databaseFile);
    } catch (const fb::Error& e) {
        // The tool form reports under the same place name as the service restore.
        ReportMaintenanceError(e, "TDM.RestoreFDB", kRestoreFailed, true);
    } catch (const std::exception& e) {
        ShowMaintenanceError(kRestoreFailed, e.what());
    }
    return false;
}

bool TDbMaintenance::BackupFDB(TProtocol protocol, const std::string& host, int keepInPlace,
                               const std::string& backupFile, const std::string& databaseFile) {
    BusyGuard busy(busy_);
    if (!busy.Acquired()) {
        return false;
    }
    // Example: with keepInPlace 0 the work file goes beside the database, so DataFileMove must
    // carry it over to the backup file's folder.
    const std::string work =
        WorkName(keepInPlace == 0 ? FolderOf(databaseFile) : FolderOf(backupFile), backupFile);
    try {
        fb::Service service = AttachFor(protocol, host);
        service.backup(databaseFile, work, [this](const std::string& line) { Pump(line); });
        service.detach();
        // An EMaintenanceError thrown here is caught by the std::exception handler below, shown,
        // and the method returns false.
        if (!host_.DataFileMove(work, backupFile, platform::AppSettings().PlaceKind)) {
            throw EMaintenanceError(std::string(kMoveFailed));
        }
        return true;
    } catch (const fb::Error& e) {
        ReportMaintenanceError(e, "TDM.BackupFDB", kBackupFailed, true);
    } catch (const std::exception& e) {
        ShowMaintenanceError(kBackupFailed, e.what());
    }
    // A partial file of this run is ours to remove when it lies on this machine.
    if (protocol == TProtocol::Local) {
        RemoveQuietly(work);
    }
    return false;
}

bool TDbMaintenance::RestoreFDB(TProtocol protocol, const std::string& host, int indexes,
                                const std::string& backupFile, const std::string& databaseFile) {
    BusyGuard busy(busy_);
    if (!busy.Acquired()) {
        return false;
    }
    bool ok = false;
    try {
        fb::Service service = AttachFor(protocol, host);
        fb::RestoreOptions options;
        options.buffers = 4096;
        options.pageSize = 16384;
        options.replace = true;
        // Only an `indexes` of 0 deactivates them; any other value keeps them active.
        options.deactivateIndexes = indexes == 0;
        service.restore(backupFile, databaseFile, options,
                        [this](const std::string& line) { Pump(line); });
        service.detach();
        // Connecting the dataset here is followed by the disconnect below, so the dataset never
        // stays connected after this method.
        ok = AfterDatasetRestore(host, databaseFile);
    } catch (const fb::Error& e) {
        ReportMaintenanceError(e, "TDM.RestoreFDB", kRestoreFailed, true);
        ok = false;
    } catch (const std::exception& e) {
        ShowMaintenanceError(kRestoreFailed, e.what());
        ok = false;
    }
    try {
        // Runs after success and failure alike; its own failure is swallowed so that it cannot
        // replace the outcome.
        host_.DisconnectDataset();
    } catch (...) {
    }
    return ok;
}

TValidation TDbMaintenance::fnValidateDatabase(TProtocol protocol, const std::string& host,
                                               const std::string& databaseFile) {
    TValidation result;
    BusyGuard busy(busy_);
    if (!busy.Acquired()) {
        return result;
    }
    // Captured before the close, because only a dataset that was connected is reopened afterwards.
    const bool wasConnected = host_.DatasetConnected();
    fb::ValidationResult check;
    try {
        if (wasConnected) {
            // A failure to close is caught below as the check's error and classified like any
            // other error.
            host_.CloseDataset();
        }
        fb::Service service = AttachFor(protocol, host);
        check = service.validateFull(databaseFile, [this](const std::string& line) { Pump(line); });
    } catch (const fb::Error& e) {
        check.error = e;
    } catch (const std::exception& e) {
        // Not a verdict on the file (for example the progress callback gave up).
        result.error = fb::Error(e.what(), {}, 0);
        return result;
    }
    // Classified before the fields are moved out of check, since ClassifyValidation reads its
    // lines and error.
    result.outcome = ClassifyValidation(check);
    result.lines = std::move(check.lines);
    result.error = std::move(check.error);
    if (!result.error && wasConnected) {
        try {
            // The reopen's false result and any exception it throws are both ignored; the verdict
            // is returned unchanged.
            host_.ReopenDataset();
        } catch (...) {
        }
    }
    return result;
}

std::optional<TServerInfo> TDbMaintenance::GetServerInfo(TProtocol protocol,
                                                         const std::string& host) {
    // Takes no busy guard; any std::exception from attaching or querying gives nothing, without a
    // report.
    try {
        fb::Service service = AttachFor(protocol, host);
        TServerInfo info;
        info.version = service.serverVersion();
        info.attached = service.attachedDatabases();
        return info;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ruvato::data
