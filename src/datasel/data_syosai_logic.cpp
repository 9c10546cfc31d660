/*
 * Builds what the dataset detail dialog shows from the dataset's information file, writes the
 * dialog's results back, and runs a rebuild of the dataset's database. FillDataSyosai turns the
 * input row, the dataset status, the place kind and the operator into texts and flags in a
 * TDataSyosaiView. ApplyDataSyosaiResult later compares that view with the file's current state
 * before it writes the name, the switches and a cleared status, then saves or refreshes the data
 * list row. TDataRebuild checks the user's right, the status and the other attachments. Run copies
 * the database aside, backs it up and restores it through replaceable hooks, and puts the copy
 * back on failure. Settings come from platform::AppSettings() and database access from DM().
 */
#include "datasel/data_syosai_logic.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "catalogue/com_data_sentaku.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/maintenance.h"
#include "data/maintenance_tdm.h"
#include "data/operator_settings.h"
#include "data/syosai_queries.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "util/ascii.h"
#include "util/date.h"
#include "util/era.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::datasel {

namespace {

using data::DM;
using platform::MsgButtons;
using platform::MsgKind;

// Every message shown from this code has only an OK button.
void Show(MsgKind kind, std::string_view text) {
    platform::Messages().Show(kind, text, MsgButtons::Ok);
}

// Takes a format with a single int; snprintf cuts the output at 63 characters.
std::string Printf(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The word that replaces the data folder in shown paths: the application title inside brackets.
std::string ProductDataWord() {
    return "[" + platform::AppInfo().AppTitle() + "のデータ]";
}

// Every occurrence of the data folder (compared in upper case, as the catalogue
// keeps Windows paths) replaced by the product's data word.
std::string FolderDisplay(const std::string& path) {
    // An empty data folder leaves the path as it is; without this check find would match an empty
    // string at pos each time, and the loop would never advance.
    const std::string folder = platform::AppSettings().DataFolder;
    if (folder.empty()) {
        return path;
    }
    const std::string upperFolder = util::AsciiUpper(folder);
    // AsciiUpper keeps the length, so offsets found in upperPath are valid in path. For example,
    // folder "C:\DATA" and path "c:\data\A01" give the data word followed by "\A01".
    const std::string upperPath = util::AsciiUpper(path);
    const std::string word = ProductDataWord();
    std::string out;
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t hit = upperPath.find(upperFolder, pos);
        if (hit == std::string::npos) {
            break;
        }
        // Copies the unmatched text from the original path, so its case is kept; only the matched
        // folder is replaced.
        out.append(path, pos, hit - pos);
        out += word;
        pos = hit + upperFolder.size();
    }
    out.append(path, pos, std::string::npos);
    return out;
}

// Process id plus two random 32-bit values in hex, so that two rebuilds of the same folder give
// different file names.
std::string UniqueTag() {
    std::random_device rd;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d-%08x%08x", static_cast<int>(getpid()), rd(), rd());
    return buffer;
}

std::string FileStem() {
    // The database file name without its extension; the rebuild's file names are built from it.
    return std::filesystem::path(data::DatasetDbFileName()).stem().string();
}

// A negative childIndex selects the parent row itself. at() throws std::out_of_range on an index
// outside the list.
TDataListRec& RowAt(TDataSentakuListCtl& list, std::size_t parentIndex, int childIndex) {
    TDataSentakuRec& parent = list.Parents().at(parentIndex);
    if (childIndex < 0) {
        return parent;
    }
    return parent.Children.at(static_cast<std::size_t>(childIndex));
}

}  // namespace

TDataSyosaiInput DataSyosaiInputFromRow(const TDataListRec& row) {
    TDataSyosaiInput in;
    // 0 marks input taken from a data list row; RebuildAllowed reads that row's drive and share
    // flags only in this case.
    in.CallerKind = 0;
    in.Row = row;
    in.DataPath = row.LocalPath;
    in.ListName = row.EntText;
    in.UpdateLock = row.UpdateLock;
    in.ReadOnly = row.ReadOnly;
    // Only a net-drive row without the share lock (KyoyuLock other than 1) is not editable.
    in.Editable = !(row.NetDrive == 1 && row.KyoyuLock != 1);
    return in;
}

// Looks up the (dataKbn, codeKbn) pair; for example (2, 2) gives 個人(不動産). A pair that is not in
// the table gives kNotSet.
std::string_view DataKindName(int dataKbn, int codeKbn) {
    struct Kind {
        int data, code;
        std::string_view name;
    };
    static constexpr Kind kKinds[] = {
        {1, 1, "法人"},     {2, 1, "個人(一般)"},       {2, 2, "個人(不動産)"},
        {3, 1, "医療法人"}, {2, 3, "個人(クリニック)"}, {2, 4, "個人(農業)"},
    };
    for (const auto& k : kKinds) {
        if (k.data == dataKbn && k.code == codeKbn) {
            return k.name;
        }
    }
    return kNotSet;
}

bool IsAllowedStatus(int status, int placeKind) {
    // Free is always allowed. In use is allowed only outside the local place kind, where several
    // users may hold the dataset.
    return status == kStatusFree || (placeKind != platform::kPlaceLocal && status == kStatusInUse);
}

bool IsRebuildStatus(int status, int placeKind) {
    // A rebuild also accepts a broken dataset, which the dialog otherwise refuses.
    return IsAllowedStatus(status, placeKind) || status == kStatusBroken;
}

bool SameOperator(std::int32_t a, std::int32_t b, int operatorBase) {
    // Codes are compared modulo base × 10000, computed in 64 bits so the product cannot overflow
    // int. Base 1 gives modulus 10000, so 12345 and 2345 match; a base of 0 or less compares the
    // whole codes.
    const std::int64_t modulus = static_cast<std::int64_t>(operatorBase) * 10000;
    if (modulus <= 0) {
        return a == b;
    }
    return static_cast<std::int64_t>(a) % modulus == static_cast<std::int64_t>(b) % modulus;
}

namespace {

// May the dataset be rebuilt from the detail dialog? A named dataset whose
// shared-server state allows it.
bool RebuildAllowed(const TDataSyosaiInput& in, const TDataInformationRec& rec, bool named) {
    // From the data list, the row's net-drive and share-lock flags must agree (both 0 or both 1).
    // Other callers depend on the information file's share status being free.
    if (in.CallerKind == 0) {
        return named && ((in.Row.NetDrive == 0 && in.Row.KyoyuLock == 0) ||
                         (in.Row.NetDrive == 1 && in.Row.KyoyuLock == 1));
    }
    return named && rec.ShareStatus == kStatusFree;
}

// The dataset's information as the dialog shows it; a locked dataset hides
// part of it.
void FillDatasetTexts(const TDataSyosaiInput& in, const TDataInformationRec& rec,
                      TDataSyosaiView& v) {
    // Empty fields show kNotSet. The list name instead falls back to the trade name, which may
    // itself be empty.
    const std::string notSet(kNotSet);
    v.Code = rec.Code.empty() ? notSet : rec.Code;
    v.KindName = std::string(DataKindName(rec.DataKbn, rec.CodeKbn));
    v.Shougou = rec.Shougou.empty() ? notSet : rec.Shougou;
    v.Kana = rec.Kana.empty() ? notSet : rec.Kana;
    v.ListName = in.ListName.empty() ? rec.Shougou : in.ListName;
    v.Nendo = rec.Nendo > 0 ? Printf("%d期", rec.Nendo) : notSet;
    v.Kikan = notSet;
    // The period is shown only when both dates are present and both parse.
    util::TDateTime kishu = 0, kimatu = 0;
    if (!rec.Kishu.empty() && !rec.Kimatu.empty() && util::TryParseDate(rec.Kishu, kishu) &&
        util::TryParseDate(rec.Kimatu, kimatu)) {
        v.Kikan = util::FormatPeriod(kishu, kimatu);
    }
    v.Tanto = rec.Tanto != 0 ? std::to_string(rec.Tanto) : notSet;
    v.Bumon = notSet;
    // Bumon 1 means departments on profit-and-loss accounts only, 2 means on all accounts; any
    // other value shows kNotSet.
    if (rec.Bumon == 1) {
        v.Bumon = Printf("損益のみに%d部門設定", rec.BumonCnt);
    } else if (rec.Bumon == 2) {
        v.Bumon = Printf("全科目に%d部門設定", rec.BumonCnt);
    }
    v.Siten = rec.Siten == 1 ? Printf("%d支店設定", rec.SitenCnt) : notSet;
    v.Siwake = Printf("%d件", rec.Siwake);
    // A locked dataset hides the kana, the department and branch settings and the entry count.
    if (rec.Status == kStatusLocked) {
        v.Kana = v.Bumon = v.Siten = "-";
        v.Siwake = "-件";
    }
}

// The switches and the name's hint, by whether the dataset may be edited, and
// the OK button, by the status.
void FillEditing(const TDataInformationRec& rec, TDataSyosaiView& v) {
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", rec.VerMajor, rec.VerMinor1, rec.VerMinor2);
    v.UpdateLockEnabled = true;
    // The read-only switch is enabled only when the dataset version is 12.0.0 or later.
    v.ReadOnlyEnabled = util::VersionIsAtLeast(version, "12.0.0");
    v.NameHint =
        "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更できます。|"
        "「データ選択」画面におけるﾃﾞｰﾀの表示名を変"
        "更できます。\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変"
        "更し"
        "ます。";
    // A dataset that cannot be edited gets both switches disabled and a hint without the words
    // about changing the name.
    if (!v.Editable) {
        v.UpdateLockEnabled = v.ReadOnlyEnabled = false;
        v.NameHint =
            "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名です。|"
            "「データ選択」画面におけるﾃﾞｰﾀの表示名です。\r\n"
            "決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞで変更します。";
    }

    // OK appears when there is something to save or a status to clear. An unknown status hides it,
    // and a broken status hides both OK and the clear switch.
    v.OkVisible = v.Editable || v.ClearOffered;
    if (rec.Status == kStatusUnknown) {
        v.OkVisible = false;
    }
    if (rec.Status == kStatusBroken) {
        v.OkVisible = false;
        v.ClearVisible = false;
    }
}

}  // namespace

TDataSyosaiView FillDataSyosai(const TDataSyosaiInput& in, TDataInformation& info) {
    const auto& app = platform::AppSettings();
    TDataSyosaiView v;
    TDataInformationRec& rec = v.Info;
    // Starts from an empty record, so a missing database file leaves every field at its default.
    // ReadIniFile fills the record only when the file exists.
    rec = TDataInformationRec{};
    v.DatabaseExists =
        !in.DataPath.empty() &&
        DM().Places().DataFileExists(TDataInformation::DbPath(in.DataPath), info.PlaceKind);
    if (v.DatabaseExists) {
        info.ReadIniFile(app.HostName, in.DataPath, rec);
    }
    const int status = rec.Status;
    // A dataset counts as named when its row has a trade name. Editing and rebuilding both need
    // this.
    const bool named = !in.Row.Shougou.empty();

    v.Editable = in.Editable && status != kStatusUnknown && status != kStatusLocked && named;
    v.RebuildAllowed = RebuildAllowed(in, rec, named);

    v.StatusText = std::string(DataStatusName(status));
    v.FolderText = FolderDisplay(in.DataPath);
    v.FolderHint = in.DataPath + "|データの場所です。\r\n\r\n" + ProductDataWord() + "は、\"" +
                   app.DataFolder + "\"です。";

    // Clearing is offered for a status that is not allowed, to an unrestricted operator or to the
    // operator recorded in the file. A dataset with a clear offer is not editable, so OK then only
    // clears.
    v.ClearOffered = !IsAllowedStatus(status, info.PlaceKind) &&
                     (DM().Dataset().IsUnrestrictedOperator() ||
                      SameOperator(rec.OpCode, app.OperatorCode, app.OperatorBase));
    if (v.ClearOffered) {
        v.Editable = false;
    }
    v.ClearVisible = v.ClearOffered;

    v.UpdateLockChecked = in.UpdateLock == 1;
    v.ReadOnlyChecked = in.ReadOnly == 1;
    v.RestrictionVisible = data::OperatorSettings().PlaceWideSwitch == 1;

    FillDatasetTexts(in, rec, v);
    FillEditing(rec, v);
    return v;
}

// F7 gets its caption only when a rebuild is allowed and the input method is off, which matches F7
// doing nothing while it is on.
std::array<std::string, 8> DataSyosaiFunctionKeys(bool rebuildAllowed, bool imeOn) {
    return {"ESC:ｷｬﾝｾﾙ", "F1:", "F2:", "F3:",
            "F4:",       "F5:", "F6:", rebuildAllowed && !imeOn ? "F7:再構築" : "F7:"};
}

bool ListNameIsBlank(std::string_view text) {
    return util::TrimWide(text).empty();
}

// --- applying the results

namespace {

// The list name and the two switches into the information file and the row
// (the numbered names of the row's siblings follow). False: not written.
bool WriteNameAndFlags(TDataSentakuListCtl& list, std::size_t parentIndex, TDataListRec& row,
                       TDataInformation& info, const TDataInformationRec& now,
                       const TDataSyosaiResult& result) {
    // The information file is updated first. The row and its siblings change only when that write
    // succeeds.
    const auto& app = platform::AppSettings();
    const std::string path = row.LocalPath;
    TDataInformationRec write = now;
    write.DataListName = result.ListName;
    write.UpdateLock = result.UpdateLock;
    write.ReadOnly = result.ReadOnly;
    if (!info.UpdateDataInfomation(app.HostName, path, write)) {
        return false;
    }
    row.EntText = row.DispName = result.ListName;
    row.UpdateLock = result.UpdateLock;
    row.ReadOnly = result.ReadOnly;
    TDataSentakuRec& parent = list.Parents().at(parentIndex);
    // Renumbers every child of the parent from its entry text; for example the first child becomes
    // "01 " followed by its name.
    for (std::size_t i = 0; i < parent.Children.size(); ++i) {
        TDataListRec& child = parent.Children[i];
        child.DispName = Printf("%.2d ", static_cast<int>(i + 1)) + child.EntText;
    }
    // In the local place kind the three values are also written into the ini sections.
    if (info.PlaceKind == platform::kPlaceLocal) {
        info.WriteIniValue(path, kSectionDataInfo, false, result.ListName, "DATALISTNAME");
        info.WriteIniValue(path, kSectionDataSts, false, std::to_string(result.UpdateLock),
                           "UPDATE_LOCK");
        info.WriteIniValue(path, kSectionDataSts, false, std::to_string(result.ReadOnly),
                           "READ_ONLY");
    }
    return true;
}

// Clears the in-use status the user asked to clear. Cleared only when nobody
// has changed the status since it was shown: a dataset opened again meanwhile
// keeps its new status (the user is told). False: not cleared.
bool ClearShownStatus(TDataListRec& row, TDataInformation& info, const TDataSyosaiView& shown) {
    const std::string path = row.LocalPath;
    // Re-reads the file so that a status set after the dialog opened is not cleared by mistake.
    TDataInformationRec again;
    info.ReadIniFile(platform::AppSettings().HostName, path, again);
    if (again.Status != shown.Info.Status || again.OpCode != shown.Info.OpCode) {
        Show(MsgKind::Warning, kStatusChangedMessage);
        return false;
    }
    // Only the local place kind writes the free status to the file; the row's lock is reset in
    // every place kind.
    if (info.PlaceKind == platform::kPlaceLocal) {
        info.SetDataStatus(path, kStatusFree);
    }
    row.DataLock = 0;
    return true;
}

// What OK in the dialog writes: the name and switches, the status cleared,
// then the row of the data list.
void ApplyOk(TDataSentakuListCtl& list, std::size_t parentIndex, TDataListRec& row,
             const TDataSyosaiView& shown, const TDataSyosaiResult& result,
             TDataSyosaiApplied& applied) {
    const auto& app = platform::AppSettings();
    const std::string path = row.LocalPath;
    TDataInformation info;
    info.PlaceKind = list.PlaceKind;
    TDataInformationRec now;
    const bool exists =
        DM().Places().DataFileExists(TDataInformation::DbPath(path), info.PlaceKind);
    // A missing database only warns. `right` is then false, so nothing is written.
    if (!exists) {
        Show(MsgKind::Warning, "このフォルダには財務データがありません。\r");
    } else {
        info.ReadIniFile(app.HostName, path, now);
    }
    // The right to use the dataset is asked once, before anything is written.
    const bool right = exists && info.IsDataSiyouKengen(path);
    // The name and switches are written only while the current status allows it. Clearing is asked
    // for on its own and does not depend on this.
    if (right && IsAllowedStatus(now.Status, info.PlaceKind)) {
        applied.NameAndFlagsWritten = WriteNameAndFlags(list, parentIndex, row, info, now, result);
    }
    if (right && result.ClearStatus == 1) {
        applied.StatusCleared = ClearShownStatus(row, info, shown);
    }
    // The data list row is saved only when something was written and its path is not blank.
    if (applied.NameAndFlagsWritten || applied.StatusCleared) {
        if (util::TrimWide(row.PasName).empty()) {
            Show(MsgKind::Error, "データフォルダパスが不正です。\r処理を中止します。");
        } else {
            applied.RowWritten = list.UpdateDataListRecord(row);
        }
    }
}

}  // namespace

TDataSyosaiApplied ApplyDataSyosaiResult(TDataSentakuListCtl& list, std::size_t parentIndex,
                                         int childIndex, const TDataSyosaiView& shown,
                                         const TDataSyosaiResult& result, bool ok) {
    TDataSyosaiApplied applied;
    TDataListRec& row = RowAt(list, parentIndex, childIndex);
    if (ok) {
        ApplyOk(list, parentIndex, row, shown, result, applied);
    }
    // A rebuild is applied whether the dialog closed with OK or not. The row's status is reset,
    // and the row is saved as it is when the refresh does not report Updated.
    if (result.Rebuilt == 1) {
        row.DataStatus = 0;
        TDataInformation refreshInfo;
        refreshInfo.PlaceKind = list.PlaceKind;
        const TRefreshResult r =
            list.RefreshRow(refreshInfo, list.Parents(), parentIndex, childIndex);
        applied.Refreshed = r == TRefreshResult::Updated;
        if (!applied.Refreshed) {
            list.UpdateDataListRecord(RowAt(list, parentIndex, childIndex));
        }
    }
    return applied;
}

// --- rebuild

bool RunBackupRestore(const TBackupRestoreParams& params, const std::function<void()>& pump) {
    data::TDMMaintenanceHost host(DM());
    data::TDbMaintenance maintenance(host);
    // Each progress report of the maintenance lets the caller pump events.
    if (pump) {
        maintenance.SetProgress([&pump](std::string_view) { pump(); });
    }
    const std::string server = data::TDM::ServerHost(params.Host);
    // No server host means a local connection; otherwise TCP to that server.
    const data::TProtocol protocol = server.empty() ? data::TProtocol::Local : data::TProtocol::Tcp;
    // The new backup is always written beside the backup file (keep in place):
    // beside the database it would have to cross file systems to reach it.
    if (!maintenance.BackupFDB(protocol, server, 1, params.BackupFile, params.DatabaseFile)) {
        return false;
    }
    // The restore reads the backup just written and writes over RestoreTarget, with the Indexes
    // setting passed through.
    return maintenance.RestoreFDB(protocol, server, params.Indexes, params.BackupFile,
                                  params.RestoreTarget);
}

TDataRebuild::TDataRebuild(const TDataSyosaiInput& in, const TDataInformationRec& shown)
    : in_(in), shown_(shown) {
    const int place = platform::AppSettings().PlaceKind;
    // The default hooks; RebuildSetup can replace them. The place kind is captured here, and
    // Delete counts an absent file as deleted.
    hooks_.RunWorker = [](const TBackupRestoreParams& p) { return RunBackupRestore(p); };
    hooks_.Copy = [place](const std::string& from, const std::string& to) {
        return DM().Places().DataFileCopy(from, to, place);
    };
    hooks_.Delete = [place](const std::string& path) {
        return !DM().Places().DataFileExists(path, place) ||
               DM().Places().DataFileDelete(path, place, false);
    };
}

// Checks in order: the right to use the dataset, the status re-read from the file, the server's
// connection list (not local), and then the dataset's own attachment count. No message is shown
// here for a missing right.
TRebuildRefusal TDataRebuild::Check(TDataInformation& info) {
    const auto& app = platform::AppSettings();
    if (!info.IsDataSiyouKengen(in_.DataPath)) {
        return TRebuildRefusal::NoRight;
    }
    TDataInformationRec now;
    info.ReadIniFile(app.HostName, in_.DataPath, now);
    if (!IsRebuildStatus(now.Status, app.PlaceKind)) {
        Show(MsgKind::Information, kRebuildStatusMessage);
        return TRebuildRefusal::Status;
    }
    // The server's list of attachments (client/server), and in every mode the
    // dataset's own monitoring view; an answer that cannot be had refuses.
    if (app.PlaceKind != platform::kPlaceLocal &&
        DM().AccDatInConnection(1, app.HostName, 0, in_.DataPath)) {
        Show(MsgKind::Information, kOtherUserMessage);
        return TRebuildRefusal::OtherUser;
    }
    const int others = OtherAttachments();
    // -1 means the count could not be had. It refuses without this message; a failed query has
    // already been reported.
    if (others != 0) {
        if (others > 0) {
            Show(MsgKind::Information, kOtherUserMessage);
        }
        return TRebuildRefusal::OtherUser;
    }
    return TRebuildRefusal::None;
}

int TDataRebuild::OtherAttachments() {
    data::TDM& dm = DM();
    // Returns -1 when no connection can be made. After a successful connect it always disconnects,
    // even when the query threw.
    if (!dm.fnAccDatConnected(platform::AppSettings().HostName, in_.DataPath, 0)) {
        return -1;
    }
    int count = -1;
    try {
        data::TOwnTransaction own(dm.IBTransactionDAT());
        count = data::CountOtherAttachments(dm.IBTransactionDAT());
        own.Commit();
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TDataSyosaiInfoBox.DataRebuild",
                                  "データベースの使用情報の取得に失敗しました。", true);
        count = -1;
    }
    dm.AccDatDisconnect(in_.DataPath, 0, 0);
    return count;
}

// Writes dataLock into the dataset's data list record in its own transaction; 0 unlocks. It
// reports and returns false on a database error.
bool TDataRebuild::LockRow(int dataLock) {
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::SetDataListLock(dm.IBTransactionDEF(), in_.Row.Rec, dataLock);
        own.Commit();
        return true;
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TDataSyosaiInfoBox.DataRebuild",
                                  "データリストの更新に失敗しました。", true);
    }
    return false;
}

// The rebuilt database counts as working when a connection to it can be opened; the connection is
// closed again at once.
bool TDataRebuild::DatabaseOpens() {
    data::TDM& dm = DM();
    if (!dm.fnAccDatConnected(platform::AppSettings().HostName, in_.DataPath, 0)) {
        return false;
    }
    dm.AccDatDisconnect(in_.DataPath, 0, 0);
    return true;
}

void TDataRebuild::StopAnimation() {
    if (hooks_.StopAnimation) {
        hooks_.StopAnimation();
    }
}

// backupFile_ and safetyCopy_ must already be set by Run. The database is backed up and then
// restored over itself.
bool TDataRebuild::RebuildOverSafetyCopy(TDataInformation& info, const std::string& db,
                                         bool standAlone, bool& keepFiles) {
    const auto& app = platform::AppSettings();
    TBackupRestoreParams params;
    params.Operation = 3;
    params.Tool = 0;
    params.Host = app.HostName;
    params.DatabaseFile = db;
    params.RestoreTarget = db;
    params.BackupFile = backupFile_;
    params.Indexes = 1;
    bool ok = hooks_.RunWorker(params);
    // Only a rebuilt database that opens counts; anything else puts the
    // safety copy back.
    ok = ok && DatabaseOpens();
    // In the local place kind a successful rebuild also sets the file's status to free.
    if (ok && standAlone) {
        info.SetDataStatus(in_.DataPath, kStatusFree);
    }
    if (ok) {
        return true;
    }
    StopAnimation();
    Show(MsgKind::Information, kRebuildFailedMessage);
    // When the safety copy cannot be put back, keepFiles tells Run to leave the files, and the
    // message names the safety copy.
    if (!hooks_.Copy(safetyCopy_, db)) {
        keepFiles = true;
        std::string text(kRebuildNotRestoredMessage);
        text.replace(text.find("%s"), 2, safetyCopy_);
        Show(MsgKind::Error, text);
    }
    return false;
}

// The order is: names and the private folder, the row lock, the safety copy, the rebuild, the
// removal of the copies, and the unlock.
bool TDataRebuild::Run(TDataInformation& info) {
    const auto& app = platform::AppSettings();
    const bool standAlone = app.PlaceKind == platform::kPlaceLocal;

    // The backup goes to a private folder of this run (stand-alone), or beside
    // the database under a name of this run (client/server: the server writes it).
    platform::PrivateTempFolder temp("rebuild");
    const std::string db = TDataInformation::DbPath(in_.DataPath);
    const std::string tag = UniqueTag();
    // For example "<DataPath>/<stem>-<pid-random>.fd_", next to the database.
    safetyCopy_ = in_.DataPath + "/" + FileStem() + "-" + tag + ".fd_";
    backupFile_ = standAlone ? temp.File(FileStem() + ".fbk")
                             : in_.DataPath + "/" + FileStem() + "-" + tag + ".fb_";
    // The private folder matters only in the local place kind, where the backup is written into
    // it.
    if (standAlone && !temp.Ok()) {
        StopAnimation();
        Show(MsgKind::Information, kRebuildFailedMessage);
        return false;
    }

    // Client/server only, and only when the row is not already locked. The lock value uses the
    // same modulo reduction as SameOperator; base 1 and code 12345 give 2345.
    const bool lock = !standAlone && in_.Row.DataLock < 1;
    const std::int64_t modulus = static_cast<std::int64_t>(app.OperatorBase) * 10000;
    const int dataLock =
        modulus > 0 ? static_cast<int>(app.OperatorCode % modulus) : app.OperatorCode;
    if (lock && !LockRow(dataLock)) {
        StopAnimation();
        Show(MsgKind::Information, kRebuildFailedMessage);
        return false;
    }

    bool ok = false;
    // A failed copy deletes whatever partial safety copy was left behind.
    if (!hooks_.Copy(db, safetyCopy_)) {
        StopAnimation();
        Show(MsgKind::Information, kRebuildCopyFailedMessage);
        hooks_.Delete(safetyCopy_);
    } else {
        bool keepFiles = false;
        ok = RebuildOverSafetyCopy(info, db, standAlone, keepFiles);
        // Without keepFiles the safety copy and the client/server backup are deleted; the local
        // backup is in the private folder. With it, the folder is kept so the safety copy can be
        // recovered.
        if (!keepFiles) {
            hooks_.Delete(safetyCopy_);
            if (!standAlone) {
                hooks_.Delete(backupFile_);
            }
        } else {
            temp.Keep();
        }
    }

    // A lock taken by this run is always released, whether the rebuild succeeded or not.
    if (lock) {
        LockRow(0);
    }
    return ok;
}

}  // namespace ruvato::datasel
