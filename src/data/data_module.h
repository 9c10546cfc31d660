#pragma once
// The data module: every connection of the program to the Firebird databases, the
// transactions on them, and the operations the other layers call. One instance
// lives for the whole run (DM()).
//
// Operations report a Firebird error through ReportDatabaseError (db_error.h) with
// the place "TDM.<operation>" and return their failure value. An operation starts
// a connection's transaction only when none is active, and then commits or rolls
// back only that transaction; a caller's transaction is left as it was.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/company_info.h"
#include "data/fb/fb.h"
#include "data/operator_settings.h"
#include "data/reg_value.h"

namespace ruvato::data {

class TIBTransaction;

// One connection: the database name and the parameter lines it was last given
// ("user_name=", "password=", "lc_ctype="), and the attachment while connected.
// A local path opens with the embedded engine, "host:path" through a server.
class TIBDatabase final {
  public:
    TIBDatabase() = default;
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;
    ~TIBDatabase();

    std::string DatabaseName;
    std::vector<std::string> Params;  // hold the password: never log them

    bool Connected() const noexcept { return att_.isConnected(); }
    // Attaches DatabaseName with Params (SQL dialect 3). Raises fb::Error.
    void Open();
    // Rolls back this connection's active transactions and detaches. Raises
    // fb::Error when Firebird refuses; the connection is closed in every case.
    void Close();
    // Drops the attachment and its transactions without raising (lost connection).
    void ForceClose() noexcept;

    fb::Attachment& Attachment() { return att_; }

  private:
    friend class TIBTransaction;
    std::vector<TIBTransaction*> transactions_;
    fb::Attachment att_;
};

// A transaction on one TIBDatabase with fixed parameters, inactive until started.
class TIBTransaction final {
  public:
    TIBTransaction(TIBDatabase& db, fb::TransactionOptions options);
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;
    ~TIBTransaction();

    bool InTransaction() const noexcept { return tra_.isActive(); }
    // Raises std::logic_error when already active or the database is not connected.
    void StartTransaction();
    // Both do nothing on an inactive transaction.
    void Commit();
    void Rollback();

    TIBDatabase& Database() { return db_; }
    fb::Transaction& Handle() { return tra_; }
    // Prepares a statement on the database in this (active) transaction.
    fb::Statement Prepare(std::string_view sql);

  private:
    friend class TIBDatabase;
    void Drop() noexcept;

    TIBDatabase& db_;
    fb::TransactionOptions options_;
    fb::Transaction tra_;
};

// Starts a transaction for one operation when none is active, and finishes only
// a transaction it started: Commit() commits it, the destructor rolls it back.
class TOwnTransaction final {
  public:
    explicit TOwnTransaction(TIBTransaction& tra);
    TOwnTransaction(const TOwnTransaction&) = delete;
    TOwnTransaction& operator=(const TOwnTransaction&) = delete;
    ~TOwnTransaction();

    bool Started() const noexcept { return started_; }
    void Commit();
    void Rollback() noexcept;

  private:
    TIBTransaction& tra_;
    bool started_ = false;
};

struct TSystemDbVersion {
    int Major = 0, Minor1 = 0, Minor2 = 0;
};

// FindDataListRec: the catalogue row of a data folder and the second (child) number.
struct TDataListPos {
    int Rec = 0;
    int Sub = 0;
};

// A file's state as a routed existence check sees it: a server that cannot be
// asked gives Unknown, never Missing.
enum class FileState { Exists, Missing, Unknown };

// Hooks the layers above install.
// Verifies a dataset file (host, folder, silent flag) and answers an integer.
using DatasetVerifyHook =
    std::function<int(const std::string& host, const std::string& folder, int silent)>;
// Records the opening and the release of a dataset in its information file and
// the catalogue (called while the database is still connected). DatasetOpened
// may throw EDatasetRefused: the dataset cannot be recorded as in use, so it is
// not used at all; the connection is closed and the text shown as it is.
class EDatasetRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class IDatasetUsageRecorder {
  public:
    virtual ~IDatasetUsageRecorder() = default;
    virtual void DatasetOpened(const std::string& folder) = 0;
    virtual void DatasetReleasing(const std::string& folder, bool record, bool list) = 0;
};
// The data password dialog: one attempt (1 to 3) with its texts; the entry, or
// nothing when the user cancels.
struct TPasswordPromptText {
    std::string_view Title = "パスワードの確認";
    std::string_view Message;     // kPasswordMessageFirst or kPasswordMessageRetry
    bool MessageWarning = false;  // the retry message is shown in red
    std::string_view Hint =
        "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。3回続けて失敗すると「データ"
        "選択」画面に戻ります。";
    int MaxLength = 8;
    int Attempt = 1;
};
inline constexpr std::string_view kPasswordMessageFirst = "パスワードを入力して下さい。";
inline constexpr std::string_view kPasswordMessageRetry = "正しいパスワードを入力して下さい。";
using DataPasswordPrompt = std::function<std::optional<std::string>(const TPasswordPromptText&)>;
// Closes a window once its show sequence has unwound (the deferred close).
using PostCloseHook = std::function<void(std::uintptr_t window)>;

void SetDatasetVerifyHook(DatasetVerifyHook hook);
void SetDatasetUsageRecorder(IDatasetUsageRecorder* recorder);
void SetDataPasswordPrompt(DataPasswordPrompt prompt);
void SetPostCloseHook(PostCloseHook hook);

// One consumption tax category (TAXMST), texts UTF-8.
struct TTaxMstRec {
    std::string Code;       // TAX_CODE
    int Rec = 0;            // TAX_REC
    std::string GroupName;  // TAX_GNAM
    std::string Name;       // TAX_NAME
    int Housiki = 0;        // TAX_HOUSIKI
    int Uh = 0;             // TAX_UH
    int Dac = 0;            // TAX_DAC
    std::string Name2;      // TAX_NAME2
};

// The journal tables that are counted: this year's entries and those of the
// two previous fiscal years.
enum class TSiwakeTable { Siwake, KakoSiwake1, KakoSiwake2 };

// The colours of one print style (24-bit RGB integers) and its further text.
struct TStyleColor {
    std::array<int, 5> LineColor{};  // LINECOLOR1..5
    std::array<int, 2> NetColor{};   // NETCOLOR1, NETCOLOR2
    std::string Sstr;
    bool operator==(const TStyleColor&) const = default;
};

// The file names of the three databases.
std::string SystemDbFileName();   // Published().DataDefFile ("mraccdef.fdb")
std::string DatasetDbFileName();  // Published().DataFile ("mracc.fdb")
inline constexpr std::string_view kFileManDbFileName = "mrfileman.fdb";

class TDM final {
  public:
    TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;
    ~TDM();

    // Declared first: transactions refer to their databases.
    TIBDatabase IBDatabaseDEF;
    TIBDatabase IBDatabaseDAT;
    TIBDatabase IBFileMan;
    TIBTransaction IBTransactionDEF;    // read_committed, rec_version, nowait
    TIBTransaction IBTransactionDAT;    // read_committed, rec_version, nowait
    TIBTransaction IBTransactionDATSS;  // concurrency, nowait
    TIBTransaction IBTransFileMan;      // read_committed, rec_version, nowait

    TSystemDbVersion SystemDbVersion;

    // The deferred window close: a dialog stores its window in Tag and enables the
    // timer; the user interface calls TimerFormCloseTimer when 100 ms have passed.
    struct {
        bool Enabled = false;
        int Interval = 100;
        std::uintptr_t Tag = 0;
    } TimerFormClose;
    void RequestFormClose(std::uintptr_t window);
    void TimerFormCloseTimer();

    // The database name rule: "folder/file" when PlaceKind is 0 or the host is
    // "127.0.0.1", else "host:folder/file". An empty host means HostName.
    std::string DatabaseNameFor(const std::string& host, const std::string& folder,
                                std::string_view file) const;
    // The parameter lines of every connection and service.
    static std::vector<std::string> ConnectionParams(bool withCharset);

    // --- connections
    bool fnAccDefConnected(const std::string& host, int reportFlag);
    bool fnAccDatConnected(const std::string& host, const std::string& folder, int markInUse);
    bool AccDatDisconnect(const std::string& folder, int recordFlag, int listFlag);
    bool fnFileManConnected(const std::string& host);
    bool AccDatInConnection(int kind, const std::string& host, int keepOwn,
                            const std::string& folder);
    bool AccDatDropDatabase(const std::string& host, const std::string& folder);

    // --- system database
    void DeleteLogonInfo();
    void GetSystemDbVersion();
    void LoadGengoTable();
    TDataListPos FindDataListRec(const std::string& folder);

    // --- dataset database
    void fnGetDataBaseVer(std::string& version);
    bool fnExistence_Table(const std::string& table);
    bool fnExistence_Field(const std::string& table, const std::string& field);
    bool fnGetExistsOpeDefSisetu();
    bool IsUnrestrictedOperator() const;
    // Raises the fb::Error after reporting it.
    bool fnCheckSitenRights(int operatorCode);
    bool fnCheckDataPassword();
    int CallDatasetVerifyHook(const std::string& host, const std::string& folder, int force,
                              int silent);
    // Raises a Firebird error after rolling back what it started.
    void ClearOpInf();
    void GetTusinId(int rec, int slot);
    bool IsDirectDataPlace() const;
    // The audit lock of a date (closingEntry: the entry is a closing entry).
    bool IsAuditLocked(util::TDateTime date, bool closingEntry);
    // The consumption tax categories in code order; `list` is emptied first and
    // stays empty after a failure (false).
    bool fnGetTaxMst(std::vector<TTaxMstRec>& list);
    // The facility (branch) the operator normally works with: the operator's
    // own default, or for an unrestricted operator the one with the smallest
    // code. False, with empty texts, when there is none or after a failure.
    bool GetOpeDefSisetu(std::string& facilityName, std::string* facilityCode = nullptr);
    // Journal counts of a table: valid entries (DELFLG 0), and entries replaced
    // by a change or deleted (DELFLG not 0). 0 after a failure.
    int GetYukouSiwakeCount(TSiwakeTable table = TSiwakeTable::Siwake);
    int GetUpDelSiwakeCount(TSiwakeTable table = TSiwakeTable::Siwake);
    // The running entry number of a facility (SISETUMST.SIWAKECOUNT; a blank
    // code is the company-wide row). 0 when there is no such row or after a failure.
    int GetSiwakeCount(const std::string& facilityCode);

    // --- files routed by place kind (0 local, 1 and 2 on the server)
    bool DataDirExists(const std::string& path, int placeKind);
    bool DataMkDir(const std::string& path, int placeKind);
    bool DataRmDir(const std::string& path, int placeKind, bool undo);
    bool DataFileExists(const std::string& path, int placeKind);
    FileState DataFileExistence(const std::string& path, int placeKind);
    bool DataFileDelete(const std::string& path, int placeKind, bool undo);
    bool DataFileMove(const std::string& from, const std::string& to, int placeKind);
    bool DataFileCopy(const std::string& from, const std::string& to, int placeKind);
    std::string DataShortFileName(const std::string& path, int placeKind);
    bool ServerFileOperation(const std::string& mode, const std::string& path1,
                             const std::string& path2);
    // As ServerFileOperation, with "could not ask" kept apart from "false".
    std::optional<bool> ServerFileQuery(const std::string& mode, const std::string& path1,
                                        const std::string& path2);
    std::string ServerLongToShortFileName(const std::string& path);

    // --- settings registry tables
    // CreateAccQuery: a statement bound to the system ("ACCDEF") or the dataset
    // database, in IBTransactionDATSS when `snapshot` for the dataset. The
    // transaction to run it in is returned with it.
    TIBTransaction& TransactionFor(std::string_view databaseWord, bool snapshot);
    // ACCREG and ACCREG_BLOB_BINARY: failures pass to the caller (fb::Error).
    TRegValue ReadAccReg(const std::string& group, const std::string& code, std::string_view type,
                         const std::string& defaultText);
    void WriteAccReg(const std::string& group, const std::string& code, std::string_view type,
                     const TRegValue& value);
    void DeleteAccReg(const std::string& group, const std::string& code);
    // A picture is written to a new file in a private folder under ScratchFolder
    // and its path returned; a memo comes back as text; nothing otherwise.
    std::optional<std::string> ReadAccRegBlob(const std::string& group, const std::string& key,
                                              std::string_view type);
    void WriteAccRegBlob(const std::string& group, const std::string& key, std::string_view type,
                         const std::string& value);
    // SYSREG, SYSDEF, SYSTEMINI: failures are reported.
    std::optional<TRegValue> funcGetSysReg(const std::string& name, std::string_view type,
                                           int operatorCode, const std::string& defaultText);
    std::optional<TRegValue> funcGetSysReg(const std::string& name, std::string_view type,
                                           const std::string& defaultText);
    bool funcPutSysReg(const std::string& name, std::string_view type, int operatorCode,
                       const TRegValue& value);
    bool funcPutSysReg(const std::string& name, std::string_view type, const TRegValue& value);
    bool fnGetSysDef();
    bool fnPutSysDef();
    bool GetSysIni(TSysIniRec& rec);
    bool SetSysIni(const TSysIniRec& rec);
    // Menu control: whether the logged-on operator's job level may run a process
    // (with an option word when `option` is not empty). False after a failure.
    bool SetJobControl(const std::string& processName, const std::string& option);
    // Print style colours of the logged-on operator (STYLECOLOR). Get: false when
    // the style has no row or after a failure (`color` then left as it was).
    bool GetStyleColor(const std::string& styleName, TStyleColor& color);
    // Inserts the style's row or updates it. False after a failure.
    bool PutStyleColor(const std::string& styleName, const TStyleColor& color);

    // --- company basic settings
    bool fnGetAccInfo();
    int fnGetJigyoukubun(const std::string& facilityCode);
    // Raises fb::Error after logging it.
    void SetSystemCode(const std::string& accountName, std::string& kcode, std::string& userCode);
    // column: one of the ACCTOTALNAME columns ("PLUSNAME", "KGROUP"); anything else
    // gives an empty text without touching the database.
    std::string fnGetAccTotalName(const std::string& group, const std::string& column);

  private:
    // The parts of fnGetAccInfo, in its transaction but the last.
    void ReadSpecialAccounts(TACCINF& c);
    void ReadBasicRegSettings(TACCINF& c);
    void ReadDatasetCounts(TACCINF& c);
    void ReadAfterCommit(TACCINF& c);
    int CountSiwakeRows(TSiwakeTable table, std::string_view condition, const char* place);
    bool ConnectFileMan(const std::string& host);
    void ReadSysDefRow(fb::ResultSet& rs);
    void InsertSysDefDefaults();
    void LoadOperatorRegValues();
    void SaveOperatorRegValues();
    std::string scratchFolder_;  // private folder of the blob pictures
};

// The one instance. DM() raises std::logic_error before CreateDataModule.
TDM& DM();
bool DataModuleExists() noexcept;
void CreateDataModule();
void DestroyDataModule() noexcept;

}  // namespace ruvato::data
