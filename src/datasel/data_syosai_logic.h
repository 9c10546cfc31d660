#pragma once
// The dataset detail dialog's rules, kept free of Qt: what the dialog shows for
// one catalogue row and its dataset information, the checks of OK, the results
// applied to the row, the catalogue, the dataset and its mracc.ini, and the
// rebuild of the dataset database (backup and restore in place, guarded by a
// safety copy that is put back whenever the rebuild does not end with a
// database that opens).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "catalogue/acc_classes.h"

namespace ruvato::datasel {

class TDataSentakuListCtl;

// What the caller sets before the dialog is filled.
struct TDataSyosaiInput {
    std::uint8_t CallerKind = 0;  // 0 data selection dialog, 1 server data dialog
    TDataListRec Row;
    std::string DataPath;  // the row's working path
    std::string ListName;  // the row's ENTTEXT
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnly = 0;
    // False for a shared-server row (NETDRIVE 1) that has not been taken.
    bool Editable = true;
};
// The inputs of a catalogue row as the data selection sets them (caller kind 0).
TDataSyosaiInput DataSyosaiInputFromRow(const TDataListRec& row);

// What the dialog shows, worked out from the inputs and the dataset information.
struct TDataSyosaiView {
    TDataInformationRec Info;  // the information read (status 1 when there is none)
    bool DatabaseExists = false;
    bool Editable = true;
    bool RebuildAllowed = false;
    bool ClearOffered = false;

    std::string FolderText;  // data folder memo
    std::string FolderHint;  // "short|long" hint of the memo
    std::string StatusText;
    std::string Code, KindName, Shougou, Kana, ListName, Nendo, Kikan, Tanto, Bumon, Siten, Siwake;
    std::string NameHint;

    bool UpdateLockChecked = false;
    bool ReadOnlyChecked = false;
    bool UpdateLockEnabled = true;
    bool ReadOnlyEnabled = true;
    bool RestrictionVisible = false;
    bool OkVisible = false;
    bool ClearVisible = false;
};

inline constexpr std::string_view kNotSet = "設定なし";

// "法人", "個人(一般)", … by (DATAKBN, CODEKBN); "設定なし" for any other pair.
std::string_view DataKindName(int dataKbn, int codeKbn);
// Whether a status lets the dataset be used: {1} stand-alone, {1, 2} client/server.
bool IsAllowedStatus(int status, int placeKind);
// Whether a status lets a rebuild start: an allowed status, or a damaged dataset.
bool IsRebuildStatus(int status, int placeKind);
// Whether two operator codes are the same operator (equal modulo base × 10000).
bool SameOperator(std::int32_t a, std::int32_t b, int operatorBase);

// Fills the view: reads the dataset information through `info` (its PlaceKind
// set by the caller) when the database exists.
TDataSyosaiView FillDataSyosai(const TDataSyosaiInput& in, TDataInformation& info);

// The captions of ESC and F1 to F7 (index 0 ESC, 1..7 F1..F7).
std::array<std::string, 8> DataSyosaiFunctionKeys(bool rebuildAllowed, bool imeOn);

// --- OK

struct TDataSyosaiResult {
    std::string ListName;
    std::int32_t ClearStatus = 0;
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnly = 0;
    std::int32_t Rebuilt = 0;
};
inline constexpr std::string_view kEmptyListNameQuestion =
    "データリスト名が入力されていません。会社名を設定しますか？";
// The name box's text after trimming half-width and full-width spaces is empty.
bool ListNameIsBlank(std::string_view text);

// --- applying the results to the data selection

// What applying the results changed (for the caller's grid).
struct TDataSyosaiApplied {
    bool NameAndFlagsWritten = false;
    bool StatusCleared = false;
    bool RowWritten = false;
    bool Refreshed = false;
};
inline constexpr std::string_view kStatusChangedMessage =
    "データの状態が変更されたため、データの状態は回復しませんでした。";

// Applies the results of a dialog that was shown for `shown` (the view it
// showed) to the row `parentIndex`/`childIndex` (-1 = the parent) of the list:
// after OK (`ok`) the name and flags (only while the status is allowed and the
// operator has the usage right of the dataset), the status clear (only while
// the status and its operator are still those shown), the row written back;
// after a successful rebuild, whatever the dialog ended with, the damage mark
// cleared and the row refreshed from its data folder.
TDataSyosaiApplied ApplyDataSyosaiResult(TDataSentakuListCtl& list, std::size_t parentIndex,
                                         int childIndex, const TDataSyosaiView& shown,
                                         const TDataSyosaiResult& result, bool ok);

// --- rebuild

// The worker's parameters (operation kind 3: rebuild in place).
struct TBackupRestoreParams {
    int Operation = 3;  // 0 save, 1 restore, 2 backup and restore into another file, 3 rebuild
    int Tool = 0;       // 0 services, 1 backup tool
    std::string Host;
    std::string DatabaseFile;
    std::string RestoreTarget;
    std::string BackupFile;
    int Indexes = 1;
};
// The worker's operation on the calling thread: backup then restore (TCP
// through data::TDM::ServerHost(Host) outside the local place). True when both succeeded. `pump` is
// called with each line the services report (the user interface lets its
// pending events run there).
bool RunBackupRestore(const TBackupRestoreParams& params, const std::function<void()>& pump = {});

inline constexpr std::string_view kOtherUserMessage =
    "現在、他のユーザーがデータに接続中です。他のユーザーがデータに接続している間はデータの再構築は"
    "行えません。";
inline constexpr std::string_view kRebuildStatusMessage =
    "データが使用中のため、データの再構築は行えません。";
inline constexpr std::string_view kRebuildQuestion1 = "データの再構築を行いますか？";
inline constexpr std::string_view kRebuildQuestion2 =
    "注意１）データサイズによりデータ再構築に時間がかかる場合があります。再構築中にコンピュータの電"
    "源"
    "は切らないで下さい。";
inline constexpr std::string_view kRebuildQuestion3 =
    "注意２）破損データの場合はデータ再構築が適正に行われない場合があります。";
inline constexpr std::string_view kRebuildDoneMessage = "データの再構築は適正に行われました。";
inline constexpr std::string_view kRebuildCopyFailedMessage =
    "データ再構築の前処理（会計データのコピー）に失敗しました。";
inline constexpr std::string_view kRebuildFailedMessage = "データ再構築の処理に失敗しました。";
inline constexpr std::string_view kRebuildNotRestoredMessage =
    "会計データを元に戻せませんでした。再構築前のデータは次のファイルに残しています。\r%s";

// Why a rebuild may not start, or nothing.
enum class TRebuildRefusal { None, NoRight, Status, OtherUser };

// One rebuild run. The steps that touch files go through the data module's
// routed operations; tests may replace them.
class TDataRebuild {
  public:
    struct Hooks {
        // Runs the worker and waits for it (the dialog: a worker thread that hands
        // the work back to the user-interface thread). Default: RunBackupRestore.
        std::function<bool(const TBackupRestoreParams&)> RunWorker;
        // File copy and deletion (default: DataFileCopy / DataFileDelete with PlaceKind).
        std::function<bool(const std::string& from, const std::string& to)> Copy;
        std::function<bool(const std::string& path)> Delete;
        // Progress window: stop the animation before a message.
        std::function<void()> StopAnimation;
    };

    TDataRebuild(const TDataSyosaiInput& in, const TDataInformationRec& shown);
    Hooks& GetHooks() { return hooks_; }

    // The checks before the question: the usage right of the dataset, a status
    // that allows it (read again now) and no other attachment, in every mode
    // (an attachment count that cannot be had refuses too). Shows its own
    // message (the right check shows the rights message).
    TRebuildRefusal Check(TDataInformation& info);
    // Runs the rebuild (the question already answered). Shows the failure
    // messages; the caller shows the success message.
    bool Run(TDataInformation& info);

    // The files of the last run (for tests).
    const std::string& SafetyCopy() const { return safetyCopy_; }
    const std::string& BackupFile() const { return backupFile_; }

  private:
    bool LockRow(int dataLock);
    // Attachments to the dataset besides the one made to ask; -1 when the
    // question could not be answered (reported).
    int OtherAttachments();
    bool DatabaseOpens();
    void StopAnimation();
    // The worker's backup and restore over the database, the safety copy
    // taken; only a database that opens afterwards counts. On failure the copy
    // is put back; keepFiles: it could not be (the user was told where it is).
    bool RebuildOverSafetyCopy(TDataInformation& info, const std::string& db, bool standAlone,
                               bool& keepFiles);

    TDataSyosaiInput in_;
    TDataInformationRec shown_;
    Hooks hooks_;
    std::string safetyCopy_;
    std::string backupFile_;
};

}  // namespace ruvato::datasel
