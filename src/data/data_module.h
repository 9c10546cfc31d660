#pragma once
// The data module: every connection of the program to the Firebird databases and
// the transactions on them (TDM), and the readers and writers of each area that
// work on those connections. One instance lives for the whole run (DM()).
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
#include "data/connection.h"
#include "data/data_places.h"
#include "data/dataset_queries.h"
#include "data/fb/fb.h"
#include "data/operator_settings.h"
#include "data/reg_value.h"
#include "data/settings_tables.h"
#include "data/system_tables.h"

namespace ruvato::data {

// The hooks of the run (TDataHooks in data_run.h).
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

    // The connections: the system database (DEF), the open dataset (DAT, with a
    // snapshot transaction DATSS beside the read-committed one) and the file
    // catalogue (FileMan). Every transaction but DATSS is read_committed,
    // rec_version, nowait; DATSS is concurrency, nowait.
    TIBDatabase& IBDatabaseDEF() noexcept { return defDb_; }
    TIBDatabase& IBDatabaseDAT() noexcept { return datDb_; }
    TIBDatabase& IBFileMan() noexcept { return fileManDb_; }
    TIBTransaction& IBTransactionDEF() noexcept { return defTra_; }
    TIBTransaction& IBTransactionDAT() noexcept { return datTra_; }
    TIBTransaction& IBTransactionDATSS() noexcept { return datSnapshot_; }
    TIBTransaction& IBTransFileMan() noexcept { return fileManTra_; }

    // The readers and writers of each area.
    TSettingsTables& Settings() noexcept { return settings_; }
    TCompanySettings& Company() noexcept { return company_; }
    TSystemQueries& System() noexcept { return system_; }
    TDatasetQueries& Dataset() noexcept { return dataset_; }
    TDataPlaces& Places() noexcept { return places_; }

    // The server a connection goes through: empty in the local place, else the
    // host (an empty host means HostName). Every host counts, this machine's
    // own ("127.0.0.1", "localhost") included: a server holds its databases
    // open, so the embedded engine must never open them beside it.
    static std::string ServerHost(const std::string& host);
    // The database name rule: "folder/file" without a server (ServerHost), else
    // "server:folder/file".
    std::string DatabaseNameFor(const std::string& host, const std::string& folder,
                                std::string_view file) const;
    // The parameter lines of every connection and service.
    static std::vector<std::string> ConnectionParams(bool withCharset);

    bool fnAccDefConnected(const std::string& host, int reportFlag);
    // markInUse 1: the dataset is recorded as in use (IDatasetUsageRecorder).
    bool fnAccDatConnected(const std::string& host, const std::string& folder, int markInUse);
    bool AccDatDisconnect(const std::string& folder, int recordFlag, int listFlag);
    bool fnFileManConnected(const std::string& host);
    // Whether another attachment uses the system (kind 0) or dataset database.
    bool AccDatInConnection(int kind, const std::string& host, int keepOwn,
                            const std::string& folder);
    bool AccDatDropDatabase(const std::string& host, const std::string& folder);
    int CallDatasetVerifyHook(const std::string& host, const std::string& folder, int force,
                              int silent);
    // CreateAccQuery: a statement bound to the system ("ACCDEF") or the dataset
    // database, in IBTransactionDATSS when `snapshot` for the dataset. The
    // transaction to run it in is returned with it.
    TIBTransaction& TransactionFor(std::string_view databaseWord, bool snapshot);

  private:
    bool ConnectFileMan(const std::string& host);

    // Declared first: transactions refer to their databases.
    TIBDatabase defDb_;
    TIBDatabase datDb_;
    TIBDatabase fileManDb_;
    TIBTransaction defTra_;
    TIBTransaction datTra_;
    TIBTransaction datSnapshot_;
    TIBTransaction fileManTra_;

    TSettingsTables settings_{*this};
    TCompanySettings company_{*this};
    TSystemQueries system_{*this};
    TDatasetQueries dataset_{*this};
    TDataPlaces places_{*this};
};

// The data module of the bound run (data_run.h); std::logic_error when there is
// no run or the run has not created it yet.
TDM& DM();
bool DataModuleExists() noexcept;

}  // namespace ruvato::data
