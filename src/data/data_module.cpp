#include "data/data_module.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "data/db_error.h"
#include "data/module_internal.h"
#include "data/syosai_queries.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "util/era.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::data {

namespace {

constexpr std::int64_t kIoError = 335544344;

std::unique_ptr<TDM>& Instance() {
    static std::unique_ptr<TDM> dm;
    return dm;
}

DatasetVerifyHook& VerifyHook() {
    static DatasetVerifyHook hook;
    return hook;
}
IDatasetUsageRecorder*& UsageRecorder() {
    static IDatasetUsageRecorder* recorder = nullptr;
    return recorder;
}
DataPasswordPrompt& PasswordPrompt() {
    static DataPasswordPrompt prompt;
    return prompt;
}
PostCloseHook& PostClose() {
    static PostCloseHook hook;
    return hook;
}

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
    return !name.empty() && name.front() != '/' && name.find(':') != std::string_view::npos;
}

std::string HostOrDefault(const std::string& host) {
    return host.empty() ? platform::AppSettings().HostName : host;
}

std::string FolderOrDataset(const std::string& folder) {
    return folder.empty() ? platform::AppSettings().DatasetFolder : folder;
}

}  // namespace

// --- hooks and names

void SetDatasetVerifyHook(DatasetVerifyHook hook) {
    VerifyHook() = std::move(hook);
}
void SetDatasetUsageRecorder(IDatasetUsageRecorder* recorder) {
    UsageRecorder() = recorder;
}
void SetDataPasswordPrompt(DataPasswordPrompt prompt) {
    PasswordPrompt() = std::move(prompt);
}
void SetPostCloseHook(PostCloseHook hook) {
    PostClose() = std::move(hook);
}

std::string SystemDbFileName() {
    return platform::Published().DataDefFile;
}
std::string DatasetDbFileName() {
    return platform::Published().DataFile;
}

// --- TIBDatabase

TIBDatabase::~TIBDatabase() {
    ForceClose();
}

void TIBDatabase::Open() {
    if (att_.isConnected()) {
        return;
    }
    fb::AttachOptions options;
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
    for (TIBTransaction* t : transactions_) {
        t->Drop();
    }
    att_ = fb::Attachment();
}

// --- TIBTransaction

TIBTransaction::TIBTransaction(TIBDatabase& db, fb::TransactionOptions options)
    : db_(db), options_(options) {
    db_.transactions_.push_back(this);
}

TIBTransaction::~TIBTransaction() {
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
    return db_.att_.prepare(tra_, sql);
}

void TIBTransaction::Drop() noexcept {
    tra_ = fb::Transaction();
}

// --- TOwnTransaction

TOwnTransaction::TOwnTransaction(TIBTransaction& tra) : tra_(tra) {
    if (!tra_.InTransaction()) {
        tra_.StartTransaction();
        started_ = true;
    }
}

TOwnTransaction::~TOwnTransaction() {
    Rollback();
}

void TOwnTransaction::Commit() {
    if (started_) {
        tra_.Commit();
        started_ = false;
    }
}

void TOwnTransaction::Rollback() noexcept {
    if (started_) {
        started_ = false;
        try {
            tra_.Rollback();
        } catch (...) {
            // A transaction that cannot be rolled back (lost connection) is given up.
        }
    }
}

// --- the module

TDM& DM() {
    if (!Instance()) {
        throw std::logic_error("data module not created");
    }
    return *Instance();
}

bool DataModuleExists() noexcept {
    return static_cast<bool>(Instance());
}

void CreateDataModule() {
    if (!Instance()) {
        Instance() = std::make_unique<TDM>();
    }
}

void DestroyDataModule() noexcept {
    Instance().reset();
}

TDM::TDM()
    : IBTransactionDEF(IBDatabaseDEF, fb::TransactionOptions::ReadCommitted()),
      IBTransactionDAT(IBDatabaseDAT, fb::TransactionOptions::ReadCommitted()),
      IBTransactionDATSS(IBDatabaseDAT, fb::TransactionOptions::Concurrency()),
      IBTransFileMan(IBFileMan, fb::TransactionOptions::ReadCommitted()) {}

TDM::~TDM() = default;

void TDM::RequestFormClose(std::uintptr_t window) {
    TimerFormClose.Tag = window;
    TimerFormClose.Enabled = true;
}

void TDM::TimerFormCloseTimer() {
    TimerFormClose.Enabled = false;
    if (TimerFormClose.Tag != 0) {
        const std::uintptr_t window = TimerFormClose.Tag;
        TimerFormClose.Tag = 0;
        if (PostClose()) {
            PostClose()(window);
        }
    }
}

std::string TDM::DatabaseNameFor(const std::string& host, const std::string& folder,
                                 std::string_view file) const {
    const std::string h = HostOrDefault(host);
    if (platform::AppSettings().PlaceKind == platform::kPlaceLocal || h == "127.0.0.1") {
        return folder + "/" + std::string(file);
    }
    return h + ":" + folder + "/" + std::string(file);
}

std::vector<std::string> TDM::ConnectionParams(bool withCharset) {
    const auto& app = platform::AppSettings();
    std::vector<std::string> params{"user_name=" + app.DatabaseUser,
                                    "password=" + app.DatabasePassword};
    if (withCharset) {
        params.emplace_back("lc_ctype=SJIS_0208");
    }
    return params;
}

// --- connections

bool TDM::fnAccDefConnected(const std::string& host, int reportFlag) {
    if (IBDatabaseDEF.Connected()) {
        return true;
    }
    static constexpr std::string_view kMessage = "システムデータベースの接続処理に失敗しました。";
    try {
        IBDatabaseDEF.Params = ConnectionParams(true);
        IBDatabaseDEF.DatabaseName =
            DatabaseNameFor(host, platform::AppSettings().SystemDataFolder, SystemDbFileName());
        IBDatabaseDEF.Open();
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
    const std::string dir = FolderOrDataset(folder);
    try {
        if (IBDatabaseDAT.Connected()) {
            try {
                IBDatabaseDAT.Close();
            } catch (const fb::Error&) {
                // The previous dataset is gone either way.
            }
        }
        IBDatabaseDAT.Params = ConnectionParams(true);
        IBDatabaseDAT.DatabaseName = DatabaseNameFor(host, dir, DatasetDbFileName());
        IBDatabaseDAT.Open();
        if (markInUse == 1 && platform::AppSettings().PlaceKind == platform::kPlaceLocal &&
            UsageRecorder() != nullptr) {
            try {
                UsageRecorder()->DatasetOpened(dir);
            } catch (const EDatasetRefused& e) {
                IBDatabaseDAT.ForceClose();
                ShowErrorWithDetail(e.what(), "");
                return false;
            }
        }
        return true;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnAccDatConnected", kMessage, false);
        if (e.gdsCode() != kIoError) {
            CallDatasetVerifyHook(host, dir, 0, 1);
        }
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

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
        IBDatabaseDAT.Close();
    } catch (const fb::Error&) {
        // Closed in any case; a lost connection has nothing left to release.
    }
    IBDatabaseDAT.Params.clear();
    return true;
}

bool TDM::ConnectFileMan(const std::string& host) {
    if (IBFileMan.Connected()) {
        return true;
    }
    try {
        IBFileMan.Params = ConnectionParams(true);
        IBFileMan.DatabaseName =
            DatabaseNameFor(host, platform::AppSettings().SystemDataFolder, kFileManDbFileName);
        IBFileMan.Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDM::fnFileManConnected(const std::string& host) {
    const auto& app = platform::AppSettings();
    if (!DataFileExists(app.SystemDataFolder + "/" + std::string(kFileManDbFileName),
                        app.PlaceKind)) {
        return false;
    }
    return ConnectFileMan(host);
}

bool TDM::AccDatInConnection(int kind, const std::string& host, int keepOwn,
                             const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    static constexpr std::string_view kMessage = "データベースの使用情報の取得に失敗しました。";
    static constexpr std::string_view kPlace = "TDM.AccDatInConnection";
    const auto& app = platform::AppSettings();
    const std::string h = HostOrDefault(host);
    const std::string file = kind == 0 ? SystemDbFileName() : DatasetDbFileName();
    TIBDatabase& own = kind == 0 ? IBDatabaseDEF : IBDatabaseDAT;
    bool closed = false;
    bool inUse = false;
    try {
        const std::string target =
            detail::Lower(DataShortFileName(detail::Lower(folder + "/" + file), app.PlaceKind));
        if (keepOwn == 0 && own.Connected()) {
            closed = true;
            own.Close();
        }
        const bool tcp = app.PlaceKind != platform::kPlaceLocal && h != "127.0.0.1";
        fb::AttachOptions options;
        options.user(app.DatabaseUser).password(app.DatabasePassword).embedded(!tcp);
        try {
            fb::Service service = fb::AttachService(tcp ? h : std::string(), options);
            const fb::AttachedDatabases attached = service.attachedDatabases();
            service.detach();
            for (const auto& path : attached.paths) {
                if (detail::Lower(DataShortFileName(detail::Lower(path), app.PlaceKind)) ==
                    target) {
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
    const std::string h = HostOrDefault(host);
    try {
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
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.AccDatDropDatabase", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

// --- system database

void TDM::DeleteLogonInfo() {
    static constexpr std::string_view kMessage = "ログイン情報の削除に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st =
            IBTransactionDEF.Prepare("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        st.execute(IBTransactionDEF.Handle());
        own.Commit();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.DeleteLogonInfo", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
}

void TDM::GetSystemDbVersion() {
    try {
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            "SELECT MAJOR,MINOR1,MINOR2 FROM VERSION\n"
            "ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        TSystemDbVersion v;
        if (rs.next()) {
            v.Major = rs.getInt("MAJOR");
            v.Minor1 = rs.getInt("MINOR1");
            v.Minor2 = rs.getInt("MINOR2");
        }
        rs.close();
        own.Commit();
        SystemDbVersion = v;
    } catch (...) {
        SystemDbVersion = TSystemDbVersion{};
    }
}

void TDM::LoadGengoTable() {
    std::vector<util::TGengoRec> eras;
    std::optional<TOwnTransaction> own;
    try {
        own.emplace(IBTransactionDEF);
        {
            fb::Statement count = IBTransactionDEF.Prepare("SELECT COUNT(*) AS RECCNT FROM GENGO");
            fb::ResultSet rs = count.openCursor(IBTransactionDEF.Handle());
            if (rs.next()) {
                eras.reserve(static_cast<std::size_t>(std::max(0, rs.getInt("RECCNT"))));
            }
        }
        fb::Statement st = IBTransactionDEF.Prepare(
            "SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO\n"
            "ORDER BY YEAROFFSET DESC");
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        while (rs.next()) {
            util::TGengoRec era;
            era.name = rs.getTrimmedString("GNAME");
            era.sign = rs.getTrimmedString("GSIGN");
            era.startDate = rs.getDate("STARTDATE");
            era.yearOffset = rs.getInt("YEAROFFSET");
            eras.push_back(std::move(era));
        }
    } catch (...) {
        // The loading ends silently; what was read so far stands.
    }
    if (own) {
        try {
            own->Commit();
        } catch (...) {
            // Read-only work: nothing to keep.
        }
    }
    if (eras.empty()) {
        util::LoadDefaultEras();
    } else {
        util::SetEraTable(std::move(eras));
    }
}

TDataListPos TDM::FindDataListRec(const std::string& folder) {
    TDataListPos pos;
    if (folder.empty()) {
        return pos;
    }
    const auto& app = platform::AppSettings();
    if (app.PlaceKind == platform::kPlaceLocal) {
        const std::string path = util::RemoveSpaces(folder);
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            const auto sep = path.find('/', start);
            parts.push_back(path.substr(start, sep == std::string::npos ? sep : sep - start));
            if (sep == std::string::npos) {
                break;
            }
            start = sep + 1;
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string upper = detail::Upper(parts[i]);
            if (upper == "DATA" || upper == "CB_DATA") {
                if (i + 1 < parts.size()) {
                    pos.Rec = util::ToIntDef(parts[i + 1], 0);
                }
                if (i + 2 < parts.size()) {
                    pos.Sub = util::ToIntDef(parts[i + 2], 0);
                }
                break;
            }
        }
        return pos;
    }
    std::optional<TOwnTransaction> own;
    try {
        own.emplace(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            "SELECT REC FROM DATALIST\n"
            "WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
        st.setInt("GROUPID", app.OperatorBase);
        st.setString("PASNAME", detail::Upper(folder));
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        while (rs.next()) {
            pos.Rec = rs.getInt("REC");
        }
    } catch (...) {
        // Not found: the caller goes on without a catalogue row.
    }
    if (own) {
        try {
            own->Commit();
        } catch (...) {
        }
    }
    return pos;
}

// --- dataset database

void TDM::fnGetDataBaseVer(std::string& version) {
    version = "0.0.0";
    static constexpr std::string_view kMessage = "データベースのバージョンの取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDAT);
        fb::Statement st =
            IBTransactionDAT.Prepare("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        if (rs.next()) {
            version = std::to_string(rs.getInt("MAJOR")) + "." +
                      std::to_string(rs.getInt("MINOR1")) + "." +
                      std::to_string(rs.getInt("MINOR2"));
        }
        rs.close();
        own.Commit();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnGetDataBaseVer", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
}

bool TDM::fnExistence_Table(const std::string& table) {
    static constexpr std::string_view kMessage = "テーブルの存在情報の取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDAT);
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT Count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME");
        st.setString("Table_NAME", table);
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        const bool exists = rs.next() && rs.getInt("COUNT") > 0;
        rs.close();
        own.Commit();
        return exists;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnExistence_Table", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::fnExistence_Field(const std::string& table, const std::string& field) {
    static constexpr std::string_view kMessage = "テーブル項目の存在情報の取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDAT);
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT count(*) FROM RDB$RELATION_FIELDS WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND "
            "(RDB$FIELD_NAME=:FIELD_NAME )");
        st.setString("TABLE_NAME", table);
        st.setString("FIELD_NAME", field);
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        const bool exists = rs.next() && rs.getInt("COUNT") > 0;
        rs.close();
        own.Commit();
        return exists;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnExistence_Field", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::IsUnrestrictedOperator() const {
    const TOperatorLogon& op = LogonOperator();
    return OperatorSettings().PlaceWideSwitch == 1 || op.AdministratorMark ||
           op.OperatorJobLevel == 9;
}

bool TDM::fnGetExistsOpeDefSisetu() {
    if (IsUnrestrictedOperator()) {
        return true;
    }
    static constexpr std::string_view kMessage =
        "通常使用するデータ（本・支店）の取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDAT);
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD\n"
            "INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)\n"
            "WHERE OD.OPCODE=:OPCODE");
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        const bool found = rs.next();
        rs.close();
        own.Commit();
        return found;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.fnGetExistsOpeDefSisetu", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::fnCheckSitenRights(int operatorCode) {
    if (CompanyInfo().SITEN == 0) {
        return true;
    }
    const bool medical = IsMedicalCorporation();
    const std::string columns =
        medical ? "S.SCODE,S.SNAME,S.BUMEX,S.XSTR,S.MB_JIGYOU" : "S.SCODE,S.SNAME,S.BUMEX,S.XSTR";
    // Distinct codes: duplicate grant rows must not hide a branch that is not granted.
    auto readCodes = [&](bool granted) {
        std::string sql = "SELECT " + columns + " FROM SISETUMST S\n";
        if (granted) {
            sql +=
                "INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)\n"
                "WHERE (S.SCODE<>'') AND (O.OPCODE=:OPCODE)\n";
        } else {
            sql += "WHERE (S.SCODE<>'')\n";
        }
        sql += "ORDER BY S.SCODE";
        fb::Statement st = IBTransactionDAT.Prepare(sql);
        if (granted) {
            st.setInt("OPCODE", operatorCode);
        }
        std::set<std::string> codes;
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        while (rs.next()) {
            const std::string code = util::TrimBlanks(rs.getString("SCODE"));
            if (!code.empty()) {
                codes.insert(code);
            }
        }
        return codes;
    };
    try {
        TOwnTransaction own(IBTransactionDAT);
        const std::set<std::string> all = readCodes(false);
        const std::set<std::string> granted = IsUnrestrictedOperator() ? all : readCodes(true);
        own.Commit();
        return all == granted;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TSitenList.Execute", "支店リストの取得に失敗しました。", true);
        throw;
    }
}

bool TDM::fnCheckDataPassword() {
    TACCINF& info = CompanyInfo();
    if (info.DataPasswordWiped) {
        // The plain text was dropped after an earlier check: load the settings again.
        return false;
    }
    if (info.DataPassword.empty()) {
        return true;
    }
    bool passed = false;
    if (PasswordPrompt()) {
        for (int attempt = 1; attempt <= 3 && !passed; ++attempt) {
            TPasswordPromptText text;
            text.Attempt = attempt;
            text.Message = attempt == 1 ? kPasswordMessageFirst : kPasswordMessageRetry;
            text.MessageWarning = attempt > 1;
            std::optional<std::string> entry = PasswordPrompt()(text);
            if (!entry) {
                break;
            }
            std::string typed = util::TrimWide(*entry);
            passed = typed == info.DataPassword;
            WipeSecret(typed);
            WipeSecret(*entry);
        }
    }
    WipeSecret(info.DataPassword);
    info.DataPasswordWiped = true;
    return passed;
}

int TDM::CallDatasetVerifyHook(const std::string& host, const std::string& folder, int force,
                               int silent) {
    if (force != 1 && OperatorSettings().DamageCheck != 1) {
        return 1;
    }
    if (!VerifyHook()) {
        return 1;
    }
    return VerifyHook()(host, folder, silent);
}

void TDM::ClearOpInf() {
    TOwnTransaction own(IBTransactionDAT);
    fb::Statement st = IBTransactionDAT.Prepare("DELETE FROM OPINF");
    st.execute(IBTransactionDAT.Handle());
    own.Commit();
}

void TDM::GetTusinId(int rec, int slot) {
    TACCINF& info = CompanyInfo();
    if (slot < 0 || slot >= static_cast<int>(info.TusinHolders.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(slot);
    info.TusinHolders[index].clear();
    WipeSecret(info.TusinPasswords[index]);
    if (!fnExistence_Table("TUSIN_ID")) {
        return;
    }
    TOwnTransaction own(IBTransactionDAT);
    fb::Statement st = IBTransactionDAT.Prepare(
        "SELECT REC,HOLDER,PASWORD FROM TUSIN_ID\n"
        "WHERE REC=:REC");
    st.setInt("REC", rec);
    fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
    while (rs.next()) {
        info.TusinHolders[index] = rs.getTrimmedString("HOLDER");
        WipeSecret(info.TusinPasswords[index]);
        info.TusinPasswords[index] = rs.getTrimmedString("PASWORD");
    }
    own.Commit();
}

bool TDM::IsDirectDataPlace() const {
    const auto& app = platform::AppSettings();
    return app.OemEdition == 0 && app.PlaceKind != platform::kPlaceSharedServer;
}

bool TDM::IsAuditLocked(util::TDateTime date, bool closingEntry) {
    const TACCINF& info = CompanyInfo();
    if (date == 0 || info.KANSA_DATE == 0) {
        return false;
    }
    if (info.KANSA_FIXDATE == 0 || info.KANSA_LOCK == 0) {
        return false;
    }
    const TOperatorLogon& op = LogonOperator();
    if (op.AdministratorMark || op.OperatorJobLevel == 9) {
        return false;
    }
    const auto day = static_cast<long long>(date);
    const auto fix = static_cast<long long>(info.KANSA_FIXDATE);
    if (info.AuditIncludesClosing) {
        return day <= fix;
    }
    return day < fix || (!closingEntry && day == fix);
}

bool TDM::fnGetTaxMst(std::vector<TTaxMstRec>& list) {
    list.clear();
    static constexpr std::string_view kMessage = "消費税区分マスタの取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDAT);
        {
            fb::Statement count =
                IBTransactionDAT.Prepare("SELECT COUNT(TAX_CODE) AS RECCNT FROM TAXMST");
            fb::ResultSet rs = count.openCursor(IBTransactionDAT.Handle());
            if (rs.next()) {
                list.reserve(static_cast<std::size_t>(std::max(0, rs.getInt("RECCNT"))));
                rs.close();
            }
        }
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT TAX_CODE,TAX_REC,TAX_GNAM,TAX_NAME,TAX_HOUSIKI,TAX_UH,TAX_DAC,TAX_NAME2\n"
            "FROM TAXMST\n"
            "ORDER BY TAX_CODE");
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        while (rs.next()) {
            TTaxMstRec rec;
            rec.Code = rs.getTrimmedString("TAX_CODE");
            rec.Rec = rs.getInt("TAX_REC");
            rec.GroupName = rs.getTrimmedString("TAX_GNAM");
            rec.Name = rs.getTrimmedString("TAX_NAME");
            rec.Housiki = rs.getInt("TAX_HOUSIKI");
            rec.Uh = rs.getInt("TAX_UH");
            rec.Dac = rs.getInt("TAX_DAC");
            rec.Name2 = rs.getTrimmedString("TAX_NAME2");
            list.push_back(std::move(rec));
        }
        own.Commit();
        return true;
    } catch (const fb::Error& e) {
        list.clear();
        ReportDatabaseError(e, "TDM.fnGetTaxMst", kMessage, true);
    } catch (const std::exception& e) {
        list.clear();
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::GetOpeDefSisetu(std::string& facilityName, std::string* facilityCode) {
    facilityName.clear();
    if (facilityCode != nullptr) {
        facilityCode->clear();
    }
    static constexpr std::string_view kMessage =
        "通常使用するデータ（本・支店）の取得に失敗しました。";
    try {
        const TACCINF& info = CompanyInfo();
        if (info.MedicalMode && info.SITEN == 0) {
            // A medical corporation's dataset always manages its facilities.
            throw std::runtime_error(
                "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                "データが損傷している可能性があります。");
        }
        TOwnTransaction own(IBTransactionDAT);
        const bool unrestricted = IsUnrestrictedOperator();
        fb::Statement st = unrestricted ? IBTransactionDAT.Prepare(
                                              "SELECT S.SCODE,S.SNAME FROM SISETUMST S\n"
                                              "WHERE (S.SCODE<>'')\n"
                                              "ORDER BY S.SCODE")
                                        : IBTransactionDAT.Prepare(
                                              "SELECT OD.SCODE,S.SNAME FROM OPDEFSISETU OD\n"
                                              "INNER JOIN SISETUMST S ON (OD.SCODE=S.SCODE)\n"
                                              "WHERE OD.OPCODE=:OPCODE\n"
                                              "ORDER BY OD.SCODE");
        if (!unrestricted) {
            st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        }
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        bool found = false;
        if (rs.next()) {
            found = true;
            facilityName = rs.getTrimmedString("SNAME");
            if (facilityCode != nullptr) {
                *facilityCode = rs.getTrimmedString("SCODE");
            }
            rs.close();
        }
        own.Commit();
        return found;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.GetOpeDefSisetu", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    facilityName.clear();
    if (facilityCode != nullptr) {
        facilityCode->clear();
    }
    return false;
}

namespace {

// Table names come from this fixed list only.
std::string_view SiwakeTableName(TSiwakeTable table) {
    switch (table) {
        case TSiwakeTable::KakoSiwake1:
            return "KAKOSIWAKE1";
        case TSiwakeTable::KakoSiwake2:
            return "KAKOSIWAKE2";
        case TSiwakeTable::Siwake:
            break;
    }
    return "SIWAKE";
}

constexpr std::string_view kSiwakeCountMessage = "仕訳件数の取得に失敗しました。";

}  // namespace

// Counts the journal rows of one table that meet a fixed condition; both the
// table name and the condition come from fixed lists, never from input.
int TDM::CountSiwakeRows(TSiwakeTable table, std::string_view condition, const char* place) {
    try {
        TOwnTransaction own(IBTransactionDAT);
        fb::Statement st = IBTransactionDAT.Prepare("SELECT COUNT(*) AS RECCNT FROM " +
                                                    std::string(SiwakeTableName(table)) +
                                                    "\n"
                                                    "WHERE " +
                                                    std::string(condition));
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        int count = 0;
        if (rs.next()) {
            count = rs.getInt("RECCNT");
            rs.close();
        }
        own.Commit();
        return count;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, place, kSiwakeCountMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kSiwakeCountMessage, e.what());
    }
    return 0;
}

int TDM::GetYukouSiwakeCount(TSiwakeTable table) {
    return CountSiwakeRows(table, "DELFLG=0", "TDM.GetYukouSiwakeCount");
}

int TDM::GetUpDelSiwakeCount(TSiwakeTable table) {
    return CountSiwakeRows(table, "DELFLG<>0", "TDM.GetUpDelSiwakeCount");
}

int TDM::GetSiwakeCount(const std::string& facilityCode) {
    try {
        TOwnTransaction own(IBTransactionDAT);
        fb::Statement st = IBTransactionDAT.Prepare(
            "SELECT SIWAKECOUNT FROM SISETUMST\n"
            "WHERE SCODE=:SCODE");
        // Firebird compares ' ' and '' as equal: a blank code finds the company-wide row.
        st.setString("SCODE", facilityCode.empty() ? std::string(" ") : facilityCode);
        fb::ResultSet rs = st.openCursor(IBTransactionDAT.Handle());
        int count = 0;
        if (rs.next()) {
            count = rs.getInt("SIWAKECOUNT");
            rs.close();
        }
        own.Commit();
        return count;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.GetSiwakeCount", kSiwakeCountMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kSiwakeCountMessage, e.what());
    }
    return 0;
}

// --- system database look-ups of the subsystems beside the wizard

bool TDM::SetJobControl(const std::string& processName, const std::string& option) {
    static constexpr std::string_view kMessage = "メニュー制御情報の取得に失敗しました。";
    const int level = LogonOperator().OperatorJobLevel + (CompanyInfo().MedicalMode ? 1000 : 0);
    try {
        TOwnTransaction own(IBTransactionDEF);
        int rows = 0;
        {
            fb::Statement count = IBTransactionDEF.Prepare(
                "SELECT COUNT(PROC_ID) AS REC_CNT FROM JOBCONTROL2\n"
                "WHERE LEVELNO=:LEVELNO");
            count.setInt("LEVELNO", level);
            fb::ResultSet rs = count.openCursor(IBTransactionDEF.Handle());
            if (rs.next()) {
                rows = rs.getInt("REC_CNT");
                rs.close();
            }
        }
        bool allowed = true;
        if (rows > 0) {
            std::string sql =
                "SELECT PROC_ID,PROC_OPTION FROM JOBCONTROL2\n"
                "WHERE (LEVELNO=:LEVELNO) AND (PROC_ID=:PROC_ID)";
            if (!option.empty()) {
                sql += "\nAND (PROC_OPTION LIKE :PROC_OPTION)";
            }
            fb::Statement st = IBTransactionDEF.Prepare(sql);
            st.setInt("LEVELNO", level);
            st.setString("PROC_ID", processName);
            if (!option.empty()) {
                st.setString("PROC_OPTION", "%" + option + "%");
            }
            fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
            allowed = rs.next();
            if (allowed) {
                rs.close();
            }
        }
        own.Commit();
        return allowed;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.SetJobControl", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::GetStyleColor(const std::string& styleName, TStyleColor& color) {
    static constexpr std::string_view kMessage = "印刷スタイルの色情報の取得に失敗しました。";
    try {
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            "SELECT LINECOLOR1,LINECOLOR2,LINECOLOR3,LINECOLOR4,LINECOLOR5,NETCOLOR1,NETCOLOR2,"
            "SSTR FROM STYLECOLOR\n"
            "WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        st.setString("STYLENAME", styleName);
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        bool found = false;
        if (rs.next()) {
            found = true;
            TStyleColor read;
            static constexpr std::array<std::string_view, 5> kLines = {
                "LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5"};
            for (std::size_t i = 0; i < kLines.size(); ++i) {
                read.LineColor[i] = rs.getInt(kLines[i]);
            }
            read.NetColor[0] = rs.getInt("NETCOLOR1");
            read.NetColor[1] = rs.getInt("NETCOLOR2");
            read.Sstr = rs.getTrimmedString("SSTR");
            rs.close();
            own.Commit();
            color = std::move(read);
        } else {
            own.Commit();
        }
        return found;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.GetStyleColor", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

bool TDM::PutStyleColor(const std::string& styleName, const TStyleColor& color) {
    static constexpr std::string_view kMessage = "印刷スタイルの色情報の更新に失敗しました。";
    try {
        const int opcode = platform::AppSettings().OperatorCode;
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            "UPDATE OR INSERT INTO STYLECOLOR (OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,"
            "LINECOLOR4,LINECOLOR5,NETCOLOR1,NETCOLOR2,SSTR)\n"
            "VALUES (:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,"
            ":LINECOLOR4,:LINECOLOR5,:NETCOLOR1,:NETCOLOR2,:SSTR)\n"
            "MATCHING (OPCODE,STYLENAME)");
        st.setInt("OPCODE", opcode);
        st.setString("STYLENAME", styleName);
        static constexpr std::array<std::string_view, 5> kLines = {
            "LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5"};
        for (std::size_t i = 0; i < kLines.size(); ++i) {
            st.setInt(kLines[i], color.LineColor[i]);
        }
        st.setInt("NETCOLOR1", color.NetColor[0]);
        st.setInt("NETCOLOR2", color.NetColor[1]);
        st.setString("SSTR", color.Sstr);
        st.execute(IBTransactionDEF.Handle());
        own.Commit();
        return true;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.PutStyleColor", kMessage, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
    }
    return false;
}

// --- files routed by place kind

bool TDM::DataDirExists(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("DExist", path, "");
    }
    return false;
}

bool TDM::DataMkDir(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        return platform::ForceFolder(path);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("MkDir", path, "");
    }
    return false;
}

bool TDM::DataRmDir(const std::string& path, int placeKind, bool undo) {
    if (placeKind == 0) {
        return platform::DeleteOrRenameFolder(path, 3, "", undo, true);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("RmDir", path, "");
    }
    return false;
}

FileState TDM::DataFileExistence(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
            return FileState::Unknown;
        }
        return std::filesystem::is_regular_file(status) ? FileState::Exists : FileState::Missing;
    }
    if (placeKind == 1 || placeKind == 2) {
        const std::optional<bool> answer = ServerFileQuery("FExist", path, "");
        if (!answer) {
            return FileState::Unknown;
        }
        return *answer ? FileState::Exists : FileState::Missing;
    }
    return FileState::Missing;
}

bool TDM::DataFileExists(const std::string& path, int placeKind) {
    return DataFileExistence(path, placeKind) == FileState::Exists;
}

bool TDM::DataFileDelete(const std::string& path, int placeKind, bool undo) {
    if (placeKind == 0) {
        return platform::DeleteOrRenameFolder(path, 3, "", undo, true);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("FDel", path, "");
    }
    return false;
}

bool TDM::DataFileMove(const std::string& from, const std::string& to, int placeKind) {
    if (placeKind == 0) {
        std::error_code ec;
        std::filesystem::rename(from, to, ec);
        return !ec;
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("FCopy", from, to) && ServerFileOperation("FDel", from, "");
    }
    return false;
}

bool TDM::DataFileCopy(const std::string& from, const std::string& to, int placeKind) {
    if (placeKind == 0) {
        return platform::CopyOrMoveFolder(from, to, 2);
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerFileOperation("FCopy", from, to);
    }
    return false;
}

std::string TDM::DataShortFileName(const std::string& path, int placeKind) {
    if (placeKind == 0) {
        // Linux file systems have no short names: the path stands as it is.
        return path;
    }
    if (placeKind == 1 || placeKind == 2) {
        return ServerLongToShortFileName(path);
    }
    return {};
}

bool TDM::ServerFileOperation(const std::string& mode, const std::string& path1,
                              const std::string& path2) {
    return ServerFileQuery(mode, path1, path2).value_or(false);
}

std::optional<bool> TDM::ServerFileQuery(const std::string& mode, const std::string& path1,
                                         const std::string& path2) {
    const std::string m = detail::Upper(mode);
    const bool fileMode = m == "FEXIST" || m == "FCOPY" || m == "FDEL";
    const bool dirMode = m == "DEXIST" || m == "MKDIR" || m == "RMDIR";
    if (!fileMode && !dirMode) {
        return false;
    }
    if (util::TrimBlanks(path1).empty() || (m == "FCOPY" && util::TrimBlanks(path2).empty())) {
        return false;
    }
    bool connectedHere = false;
    if (!IBDatabaseDEF.Connected()) {
        if (!fnAccDefConnected(platform::AppSettings().HostName, 1)) {
            return std::nullopt;
        }
        connectedHere = true;
    }
    const std::string message = "サーバーへのファイル操作(" + m + ")に失敗しました。";
    std::optional<bool> result;
    try {
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st = IBTransactionDEF.Prepare(
            fileMode ? "SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)"
                     : "SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        st.setString("MODE", m);
        st.setString("FILEPATH1", path1);
        if (fileMode) {
            st.setString("FILEPATH2", path2);
        }
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        result = rs.next() && rs.getInt("WBOOL") == 1;
        rs.close();
        own.Commit();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.ServerFileOperation", message, true);
        result.reset();
    } catch (const std::exception& e) {
        ShowErrorWithDetail(message, e.what());
        result.reset();
    }
    if (connectedHere) {
        try {
            IBDatabaseDEF.Close();
        } catch (...) {
        }
    }
    return result;
}

std::string TDM::ServerLongToShortFileName(const std::string& path) {
    if (util::TrimBlanks(path).empty()) {
        return {};
    }
    bool connectedHere = false;
    if (!IBDatabaseDEF.Connected()) {
        if (!fnAccDefConnected(platform::AppSettings().HostName, 1)) {
            return {};
        }
        connectedHere = true;
    }
    static constexpr std::string_view kMessage =
        "サーバーからのファイル名の変換(LongToShort)に失敗しました。";
    std::string result;
    try {
        TOwnTransaction own(IBTransactionDEF);
        fb::Statement st =
            IBTransactionDEF.Prepare("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
        st.setString("LONGNAME", path);
        fb::ResultSet rs = st.openCursor(IBTransactionDEF.Handle());
        if (rs.next()) {
            result = rs.getTrimmedString("SHORTNAME");
        }
        rs.close();
        own.Commit();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TDM.ServerLongToShortFileName", kMessage, true);
        result.clear();
    } catch (const std::exception& e) {
        ShowErrorWithDetail(kMessage, e.what());
        result.clear();
    }
    if (connectedHere) {
        try {
            IBDatabaseDEF.Close();
        } catch (...) {
        }
    }
    return result;
}

TIBTransaction& TDM::TransactionFor(std::string_view databaseWord, bool snapshot) {
    if (databaseWord == "ACCDEF") {
        return IBTransactionDEF;
    }
    return snapshot ? IBTransactionDATSS : IBTransactionDAT;
}

}  // namespace ruvato::data
