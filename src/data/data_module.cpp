/*
 * Connects the data module to its Firebird databases and runs transactions on them. TIBDatabase
 * attaches with the values of its Params lines and picks the embedded engine or a server from the
 * form of the name. Each TIBTransaction registers with its database, so Close can roll them back
 * and ForceClose can drop them before the attachment goes. TOwnTransaction finishes only a
 * transaction it started itself. TDM builds database names from host, folder and file, connects
 * the system, dataset and file-manager databases, checks whether a dataset is attached elsewhere
 * and drops datasets; hooks of the current data run record dataset usage and verify a dataset
 * after a failed connection.
 */
#include "data/data_module.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "data/data_run.h"
#include "data/db_error.h"
#include "data/report_failure.h"
#include "data/syosai_queries.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "util/ascii.h"
#include "util/era.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::data {

namespace {

// Gds code checked in fnAccDatConnected: a failure with this code does not run the dataset verify
// hook.
constexpr std::int64_t kIoError = 335544344;

// Null when the current data run installs no usage recorder; every caller checks before use.
IDatasetUsageRecorder* UsageRecorder() {
    return CurrentDataRun().Hooks.UsageRecorder;
}

// Returns the rest of the first line that starts with key, e.g. "abc" for "user_name=" in
// {"user_name=abc", "password=x"}; a missing key gives an empty text, and a key given twice yields
// its first value.
std::string ValueOf(const std::vector<std::string>& params, std::string_view key) {
    for (const auto& line : params) {
        if (line.size() >= key.size() && std::string_view(line).substr(0, key.size()) == key) {
            return line.substr(key.size());
        }
    }
    return {};
}

// A database name with a host part ("host:path", "host/port:path") goes to a
// server; an absolute local path opens with the embedded engine.
bool IsServerName(std::string_view name) {
    // "srv:/data/a.fdb" counts as a server name, while "/data/a.fdb", "/x:y" and an empty name
    // count as local.
    return !name.empty() && name.front() != '/' && name.find(':') != std::string_view::npos;
}

std::string HostOrDefault(const std::string& host) {
    // An empty host falls back to the host name in the application settings.
    return host.empty() ? platform::AppSettings().HostName : host;
}

// A path in the form two names of one file share: "." parts and doubled
// slashes dropped. Letter case stays.
std::string SamePathForm(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    // lexically_normal also folds "dir/.." parts without looking at the disk; "/data/./x//"
    // becomes "/data/x/", then "/data/x" below, while the root "/" keeps its slash.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::string FolderOrDataset(const std::string& folder) {
    // An empty folder means the dataset folder from the application settings.
    return folder.empty() ? platform::AppSettings().DatasetFolder : folder;
}

}  // namespace

// --- names

std::string SystemDbFileName() {
    return platform::Published().DataDefFile;
}
std::string DatasetDbFileName() {
    return platform::Published().DataFile;
}

// --- TIBDatabase

TIBDatabase::~TIBDatabase() {
    // Uses ForceClose rather than Close so the destructor cannot raise.
    ForceClose();
}

void TIBDatabase::Open() {
    // Opening a connected database does nothing, so a changed DatabaseName or Params takes effect
    // only after Close.
    if (att_.isConnected()) {
        return;
    }
    fb::AttachOptions options;
    // Each value comes from the Params line with that prefix; a missing line gives an empty value.
    options.user(ValueOf(Params, "user_name="))
        .password(ValueOf(Params, "password="))
        .charset(ValueOf(Params, "lc_ctype="))
        .sqlDialect(3)
        .embedded(!IsServerName(DatabaseName));
    att_ = fb::Attach(DatabaseName, options);
}

void TIBDatabase::Close() {
    if (!att_.isConnected()) {
        return;
    }
    try {
        // If a rollback or the detach raises, ForceClose drops what is left and the error is
        // rethrown, so the object ends disconnected either way.
        for (TIBTransaction* t : transactions_) {
            t->Rollback();
        }
        att_.detach();
    } catch (...) {
        ForceClose();
        throw;
    }
}

void TIBDatabase::ForceClose() noexcept {
    // Only resets the handles and calls nothing that reports a Firebird error, which is why it
    // suits a lost connection.
    for (TIBTransaction* t : transactions_) {
        t->Drop();
    }
    att_ = fb::Attachment();
}

// --- TIBTransaction

TIBTransaction::TIBTransaction(TIBDatabase& db, fb::TransactionOptions options)
    : db_(db), options_(options) {
    // Registration lets Close and ForceClose reach this transaction; the destructor unregisters
    // it, so the database must outlive it.
    db_.transactions_.push_back(this);
}

TIBTransaction::~TIBTransaction() {
    // Drops the handle without committing or rolling back through this class.
    Drop();
    auto& list = db_.transactions_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TIBTransaction::StartTransaction() {
    if (tra_.isActive()) {
        throw std::logic_error("transaction already active");
    }
    if (!db_.Connected()) {
        throw std::logic_error("database not connected");
    }
    // options_ is fixed at construction; TDM gives read committed or concurrency.
    tra_ = db_.att_.startTransaction(options_);
}

void TIBTransaction::Commit() {
    if (tra_.isActive()) {
        tra_.commit();
    }
}

void TIBTransaction::Rollback() {
    if (tra_.isActive()) {
        tra_.rollback();
    }
}

fb::Statement TIBTransaction::Prepare(std::string_view sql) {
    if (!tra_.isActive()) {
        throw std::logic_error("transaction not active");
    }
    // The statement is prepared on the attachment but bound to this transaction's handle.
    return db_.att_.prepare(tra_, sql);
}

void TIBTransaction::Drop() noexcept {
    tra_ = fb::Transaction();
}

// --- TOwnTransaction

TOwnTransaction::TOwnTransaction(TIBTransaction& tra) : tra_(tra) {
    // When the transaction is already active, this object neither started it nor finishes it, so
    // nested operations share the outer transaction.
    if (!tra_.InTransaction()) {
        tra_.StartTransaction();
        started_ = true;
    }
}

TOwnTransaction::~TOwnTransaction() {
    // An own transaction that was not committed is rolled back when the object leaves scope,
    // including during unwinding.
    Rollback();
}

void TOwnTransaction::Commit() {
    // If commit raises, started_ stays true and the destructor rolls back; after success it is
    // cleared so the destructor does nothing.
    if (started_) {
        tra_.Commit();
        started_ = false;
    }
}

void TOwnTransaction::Rollback() noexcept {
    if (started_) {
        // Cleared before the attempt so a failing rollback is not tried again by the destructor.
        started_ = false;
        try {
            tra_.Rollback();
        } catch (...) {
            // A transaction that cannot be rolled back (lost connection) is given up.
        }
    }
}

// --- the module

// --- connections

TDM::TDM()
    : defTra_(defDb_, fb::TransactionOptions::ReadCommitted()),
      datTra_(datDb_, fb::TransactionOptions::ReadCommitted()),
      datSnapshot_(datDb_, fb::TransactionOptions::Concurrency()),
      fileManTra_(fileManDb_, fb::TransactionOptions::ReadCommitted()) {}

TDM::~TDM() = default;

std::string TDM::ServerHost(const std::string& host) {
    // In the local place no host is used, so names are plain paths and open with the embedded
    // engine.
    if (platform::AppSettings().PlaceKind == platform::kPlaceLocal) {
        return {};
    }
    return HostOrDefault(host);
}

// For host "srv", folder "/data" and file "a.fdb" this gives "srv:/data/a.fdb" outside the local
// place and "/data/a.fdb" inside it.
std::string TDM::DatabaseNameFor(const std::string& host, const std::string& folder,
                                 std::string_view file) const {
    const std::string server = ServerHost(host);
    if (server.empty()) {
        return folder + "/" + std::string(file);
    }
    return server + ":" + folder + "/" + std::string(file);
}

// The lines carry the application's database password; the charset line is added only on request.
std::vector<std::string> TDM::ConnectionParams(bool withCharset) {
    const auto& app = platform::AppSettings();
    std::vector<std::string> params{"user_name=" + app.DatabaseUser,
                                    "password=" + app.DatabasePassword};
    if (withCharset) {
        params.emplace_back("lc_ctype=SJIS_0208");
    }
    return params;
}

// An existing connection returns true without comparing hosts. With reportFlag 1 a failure is
// shown and false returned; any other value lets the exception propagate.
bool TDM::fnAccDefConnected(const std::string& host, int reportFlag) {
    if (defDb_.Connected()) {
        return true;
    }
    static constexpr std::string_view kMessage = "システムデータベースの接続処理に失敗しました。";
    try {
        defDb_.Params = ConnectionParams(true);
        defDb_.DatabaseName =
            DatabaseNameFor(host, platform::AppSettings().SystemDataFolder, SystemDbFileName());
        defDb_.Open();
        return true;
    } catch (const fb::Error& e) {
        if (reportFlag != 1) {
            throw;
        }
        ReportDatabaseError(e, "TDM.fnAccDefConnected", kMessage, false);
    } catch (const std::exception& e) {
        if (reportFlag != 1) {
            throw;
        }
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::fnAccDatConnected(const std::string& host, const std::string& folder, int markInUse) {
    static constexpr std::string_view kMessage =
        "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
        "使用中の可能性がありますので接続パスを確認して下さい。";
    // The folder is resolved once and used for both the name and the usage record.
    const std::string dir = FolderOrDataset(folder);
    try {
        // Only one dataset is open at a time: the previous one is closed first, and its errors are
        // ignored.
        if (datDb_.Connected()) {
            try {
                datDb_.Close();
            } catch (const fb::Error&) {
                // The previous dataset is gone either way.
            }
        }
        datDb_.Params = ConnectionParams(true);
        datDb_.DatabaseName = DatabaseNameFor(host, dir, DatasetDbFileName());
        datDb_.Open();
        // Usage is recorded only when markInUse is 1, in the local place and with a recorder; a
        // refusal drops the new connection and shows the reason.
        if (markInUse == 1 && platform::AppSettings().PlaceKind == platform::kPlaceLocal &&
            UsageRecorder() != nullptr) {
            try {
                UsageRecorder()->DatasetOpened(dir);
            } catch (const EDatasetRefused& e) {
                datDb_.ForceClose();
                ShowErrorWithDetail(e.what(), "");
                return false;
            }
        }
        return true;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnAccDatConnected", kMessage, false);
        // Runs the verify hook silently for every Firebird error but the one coded kIoError; other
        // exceptions are only shown.
        if (e.gdsCode() != kIoError) {
            CallDatasetVerifyHook(host, dir, 0, 1);
        }
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

// Always returns true: recorder errors are shown but do not stop the close, and recording applies
// only in the local place.
bool TDM::AccDatDisconnect(const std::string& folder, int recordFlag, int listFlag) {
    const std::string dir = FolderOrDataset(folder);
    const bool record =
        recordFlag == 1 && platform::AppSettings().PlaceKind == platform::kPlaceLocal;
    const bool list = listFlag == 1;
    if ((record || list) && UsageRecorder() != nullptr) {
        try {
            UsageRecorder()->DatasetReleasing(dir, record, list);
        } catch (const std::exception& e) {
            ShowErrorWithDetail("", e.what());
        }
    }
    try {
        datDb_.Close();
    } catch (const fb::Error&) {
        // Closed in any case; a lost connection has nothing left to release.
    }
    // Removes the password lines once the dataset is closed.
    datDb_.Params.clear();
    return true;
}

bool TDM::ConnectFileMan(const std::string& host) {
    if (fileManDb_.Connected()) {
        return true;
    }
    try {
        fileManDb_.Params = ConnectionParams(true);
        fileManDb_.DatabaseName =
            DatabaseNameFor(host, platform::AppSettings().SystemDataFolder, kFileManDbFileName);
        fileManDb_.Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDM::fnFileManConnected(const std::string& host) {
    const auto& app = platform::AppSettings();
    // A connection is tried only when the file-manager database file exists in the system data
    // folder.
    if (!places_.DataFileExists(app.SystemDataFolder + "/" + std::string(kFileManDbFileName),
                                app.PlaceKind)) {
        return false;
    }
    return ConnectFileMan(host);
}

bool TDM::AccDatInConnection(int kind, const std::string& host, int keepOwn,
                             const std::string& folder) {
    // kind 0 checks the system database, any other value the dataset; false also stands for every
    // failure below, after it is reported.
    if (folder.empty()) {
        return false;
    }
    static constexpr std::string_view kMessage = "データベースの使用情報の取得に失敗しました。";
    static constexpr std::string_view kPlace = "TDM.AccDatInConnection";
    const auto& app = platform::AppSettings();
    const std::string file = kind == 0 ? SystemDbFileName() : DatasetDbFileName();
    TIBDatabase& own = kind == 0 ? defDb_ : datDb_;
    bool closed = false;
    bool inUse = false;
    try {
        // Paths compare as the server's file system does: byte for byte (Linux
        // has case-sensitive names and no short names). The target passes the
        // server's own conversion; an attached name is taken as the server
        // reports it, since one outside the data roots (another program's
        // database) cannot be converted and is simply not ours.
        const std::string target = SamePathForm(
            places_.DataShortFileName(SamePathForm(folder + "/" + file), app.PlaceKind));
        // With keepOwn 0 this module's own connection is closed so it does not show up as an
        // attachment; it is reopened below.
        if (keepOwn == 0 && own.Connected()) {
            closed = true;
            own.Close();
        }
        const std::string server = ServerHost(host);
        fb::AttachOptions options;
        options.user(app.DatabaseUser).password(app.DatabasePassword).embedded(server.empty());
        try {
            fb::Service service = fb::AttachService(server, options);
            const fb::AttachedDatabases attached = service.attachedDatabases();
            service.detach();
            // A listed path in the same form as the target marks it in use; an empty target never
            // matches.
            for (const auto& path : attached.paths) {
                if (!target.empty() && SamePathForm(path) == target) {
                    inUse = true;
                }
            }
        } catch (const fb::Error& e) {
            // The services manager lists attachments to SYSDBA only. The product
            // account owns its databases, and the owner sees every attachment in
            // the database's monitoring tables; an account that sees only its own
            // gets the services manager's refusal.
            if (!e.hasCode(kInsufficientPrivileges)) {
                throw;
            }
            // Fallback for an account refused by the services manager: a probe attachment to the
            // database itself counts the other attachments in a short transaction.
            fb::Attachment probe = fb::Attach(DatabaseNameFor(host, folder, file), options);
            fb::Transaction tra = probe.startTransaction();
            inUse = CountOtherAttachments(probe, tra) > 0;
            tra.commit();
            probe.detach();
        }
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, kPlace, kMessage, true);
        inUse = false;
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
        inUse = false;
    }
    // Reopens only a connection this call closed and that is still closed.
    if (closed && !own.Connected()) {
        try {
            own.Open();
        } catch (const fb::Error& e) {
            ReportDatabaseError(e, kPlace, kMessage, true);
        } catch (const std::exception& e) {
            ShowErrorWithDetail(kMessage, e.what());
        }
    }
    return inUse;
}

bool TDM::AccDatDropDatabase(const std::string& host, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    static constexpr std::string_view kMessage =
        "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。";
    // An empty host becomes the configured host name, also in the local place, where the name
    // below ignores it.
    const std::string h = HostOrDefault(host);
    return ReportOnFailure("TDM.AccDatDropDatabase", kMessage, false, [&] {
        TIBDatabase temp;
        temp.Params = ConnectionParams(true);
        // The drop always uses the server form outside the local place, also for
        // the host "127.0.0.1".
        temp.DatabaseName = platform::AppSettings().PlaceKind == platform::kPlaceLocal
                                ? folder + "/" + DatasetDbFileName()
                                : h + ":" + folder + "/" + DatasetDbFileName();
        temp.Open();
        temp.Attachment().dropDatabase();
        return true;
    });
}

int TDM::CallDatasetVerifyHook(const std::string& host, const std::string& folder, int force,
                               int silent) {
    // Verification runs only when forced or when the operator setting DamageCheck is 1; 1 is
    // returned when it is skipped or no hook is installed, otherwise the hook's result.
    if (force != 1 && OperatorSettings().DamageCheck != 1) {
        return 1;
    }
    const DatasetVerifyHook& verify = CurrentDataRun().Hooks.VerifyDataset;
    if (!verify) {
        return 1;
    }
    return verify(host, folder, silent);
}

TIBTransaction& TDM::TransactionFor(std::string_view databaseWord, bool snapshot) {
    // "ACCDEF" selects the system transaction; any other word selects a dataset transaction, the
    // concurrency one when snapshot is set.
    if (databaseWord == "ACCDEF") {
        return defTra_;
    }
    return snapshot ? datSnapshot_ : datTra_;
}

}  // namespace ruvato::data
