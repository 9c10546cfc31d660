#pragma once
// The dataset catalogue as the data selection holds it: one catalogue row
// (TDataListRec, TDataSentakuRec), the information of one dataset
// (TDataInformationRec) and its status codes, the information file mracc.ini
// beside each dataset database (TDataInformation), edition labels
// (TSeihinVersionList), and the selected-dataset values shared with the wizard.
//
// Paths are native paths without a trailing separator; the catalogue's PASNAME
// holds them as they are. Text is UTF-8; mracc.ini is CP932 on disk.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/catalogue_queries.h"
#include "data/dataset_state.h"
#include "util/date.h"

namespace ruvato::platform {
class Registry;
}

namespace ruvato::datasel {

// --- status codes of mracc.ini (STATUS, SHARE_STATUS)

// The codes and their names are the data layer's (shared with ruvato-export).
using data::DataStatusName;
using data::kStatusBroken;
using data::kStatusCopying;
using data::kStatusCreating;
using data::kStatusDeleting;
using data::kStatusFree;
using data::kStatusInUse;
using data::kStatusLocked;
using data::kStatusPasting;
using data::kStatusRestoring;
using data::kStatusSaving;
using data::kStatusUnknown;
using data::TDataStatus;

// Section and key names of mracc.ini.
inline constexpr std::string_view kSectionDataSts = "DATASTS";
inline constexpr std::string_view kSectionDataInfo = "DATAINFO";

// Aggregation kinds (GASSAN).
inline constexpr int kGassanOrdinary = 0;
inline constexpr int kGassanAggregated = 1;
inline constexpr int kGassanAggregatedBranches = 2;
inline constexpr int kGassanDispersed = 10;
// Kinds 0, 1 and 2 are parent rows; any other kind is a dispersed (child) row.
constexpr bool IsParentGassan(int gassan) {
    return gassan == kGassanOrdinary || gassan == kGassanAggregated ||
           gassan == kGassanAggregatedBranches;
}

// --- the information of one dataset

struct TDataInformationRec {
    std::uint8_t Status = kStatusFree;
    std::int32_t OpCode = 0;
    std::string OpName;
    std::uint8_t ShareStatus = kStatusFree;
    std::int32_t ShareOpCode = 0;
    std::string ShareOpName;
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnly = 0;
    std::string DataListName;
    std::string Code;
    std::int32_t DataKbn = 0;
    std::int32_t CodeKbn = 0;
    std::string Shougou;
    std::string Kana;
    std::int32_t Nendo = 0;
    std::string Kishu;  // "yyyy/mm/dd"
    std::string Kimatu;
    std::int32_t Tanto = 0;
    std::int32_t Siten = 0;
    std::int32_t SitenCnt = 0;
    std::int32_t Bumon = 0;
    std::int32_t BumonCnt = 0;
    std::int32_t Siwake = 0;
    std::int32_t TotalSiwake = 0;
    std::int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    std::string VerText;
    std::uint8_t GassanKbn = 0;
    std::int32_t UseMyNumber = 0;
    std::uint8_t CloudShare = 0;
};

// --- one catalogue row

struct TDataListRec {
    std::int32_t Rec = 0;
    std::int32_t RowNo = 0;  // 0 for DATALIST rows
    std::int32_t GroupId = 10000;
    std::string DataCode;
    std::string EntText;
    std::string Shougou;
    std::int32_t Nendo = 0;
    std::string KikanText;  // "%s ～ %s" of Kishu and Kimatu
    util::TDateTime Kishu = 0, Kimatu = 0;
    std::int32_t NetDrive = 0;  // 0 when LocalPath equals PasName
    std::string PasName;
    std::string LocalPath;  // the working path: what selection returns
    std::int32_t DataType = 0, CodeType = 0;
    std::int32_t DataLock = 0;
    std::int32_t KyoyuLock = 0;
    std::int32_t Tantou = 0;
    std::int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    std::string VerText;
    std::int32_t UpdateLock = 0;
    std::uint8_t Gassan = 0;
    std::string DispName;  // copy of EntText
    std::uint8_t DataStatus = 0;
    std::string Yobi1, Yobi2, Yobi3;
    std::uint8_t Marked = 0;  // for the dialog
    std::string Note;         // for the dialog
    std::uint8_t Cloud = 0;
    std::int32_t ReadOnly = 0;
};
using TDataListArray = std::vector<TDataListRec>;

struct TDataSentakuRec : TDataListRec {
    std::int32_t ChildCount = 0;
    TDataListArray Children;  // the CHILD_DATALIST rows of this Rec
};
using TDataSentakuRecArray = std::vector<TDataSentakuRec>;
// Indexes into a TDataSentakuRecArray of the rows shown.
using TDataSentakuRecDispArray = std::vector<int>;

// The working folder of a row: for a shared-server row (netDrive 1) the local
// copy under SystemDataFolder ("%.4d" of the slot for kinds 0 to 2, plus the
// last component of PASNAME for other kinds); else PASNAME itself.
std::string WorkingPath(const std::string& pasName, int rec, int gassan, int netDrive);
// A catalogue row as the list holds it: working path (NetDrive 0 when it equals
// PASNAME), period text, DispName = EntText, trailing separator dropped.
TDataListRec MakeDataListRec(const data::CatalogueRow& row);
// The catalogue columns of a record (for writing it back).
data::CatalogueRow ToCatalogueRow(const TDataListRec& rec);
// The period text of two dates: "%s ～ %s" as the date formatter writes it.
std::string KikanText(util::TDateTime kishu, util::TDateTime kimatu);

// --- edition labels

class TSeihinVersionList {
  public:
    // Fixed entries 1.0 "09版", 2.0 "10版", 3.0 "11版", majors 4..programMajor
    // (any minor) as "%d版" of major+8, then the registry key "\SOFTWARE\QORVEX": every
    // subkey whose name contains `productWord` with a three-part "Version" and
    // its "Type" label.
    TSeihinVersionList(std::string_view productWord, int programMajor,
                       const platform::Registry& registry);
    // As above with the machine's registry store.
    TSeihinVersionList(std::string_view productWord, int programMajor);

    // "評価版" for major 0 with minor above 0; the entry's label; else "%d.%d".
    std::string Label(int major, int minor) const;

    struct Entry {
        int Major = 0;
        int Minor = 0;
        std::string Label;
        bool AnyMinor = false;  // the entries of the majors 4 and up: every minor
    };
    const std::vector<Entry>& Entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// The major version of this program, for the edition labels.
inline constexpr int kProgramMajorVersion = 16;
// The product word that selects the registry entries of edition labels.
inline constexpr std::string_view kSeihinProductWord = "Zaimu";

// --- selected-dataset values

// The values of the selection that are not in AppSettings (DatasetFolder,
// HostName, PlaceKind, OperatorBase, OperatorCode), nor in the logon record
// (data::LogonOperator(): OperatorName, OperatorJobLevel), nor in the operator
// settings (data::OperatorSettings().AutoShareData(): bit 1 of Reserve4).
struct TSelectedDataset {
    std::string SelectedSharePath;    // PASNAME of the chosen row; '' = re-confirmed only
    std::int32_t DataBrokenFlag = 0;  // 1 after a verification found damage
};
// The values of the bound run (catalogue_run.h).
TSelectedDataset& SelectedDataset();

// --- the information of one dataset: mracc.ini and the database

class TDataInformation {
  public:
    TDataInformation();

    // Copied from PlaceKind by the owner right after creation.
    std::uint8_t PlaceKind = 0;
    // Whether the cloud-share function is available in this installation.
    bool CloudShareAvailable = false;

    TDataInformationRec& Record() { return rec_; }
    const TSeihinVersionList& VersionList() const { return versions_; }

    // The information file of a data folder ("mracc.ini" named after the database file).
    static std::string IniPath(const std::string& folder);
    static std::string DbPath(const std::string& folder);

    bool ReadIniFile(const std::string& server, const std::string& path, TDataInformationRec& out);
    bool ReadIniFile(const std::string& path, TDataInformationRec& out);
    // From the connected dataset (connects it with its present settings when closed).
    bool GetDataInfoRec(TDataInformationRec& out);
    bool GetDataInfoFromPath(const std::string& path, TDataInformationRec& out);

    // Stand-alone only. section empty = both sections.
    void WriteIniFile(const std::string& path, std::string_view section,
                      const TDataInformationRec& rec);
    void SetDataStatus(const std::string& path, int status);
    void SetShareStatus(const std::string& path, int status);
    void WriteIniValue(const std::string& path, std::string_view section, bool remove,
                       const std::string& value, std::string_view key);
    void RefreshIniFile(const std::string& path, std::string_view section);

    bool UpdateDataInfomation(const std::string& server, const std::string& path,
                              const TDataInformationRec& rec);

    // --- shared-server copies (stand-alone mode). sharePath is the folder on the
    // shared server, localPath its working copy; both must lie inside the data
    // roots (the share root included, RegisterShareRoot). The dataset's files
    // ("mracc.*") move as one group; a failed copy leaves every target file as
    // it was. Quiet: no message of their own and nothing raised.

    // 1 taken (both sides share status 2, status 1), 0 failed, -1 refused: damaged
    // on the share (raises the damaged text unless quiet), taken elsewhere (the
    // working copy is refreshed from the share anyway), or the share copy is
    // being written (status 7). Raises TShareError with the unreachable text
    // (unless quiet) when the share folder is missing or cannot be read.
    int CopyFromShare(const std::string& sharePath, const std::string& localPath, bool quiet);
    // 1 stored (both sides share status 1, status 1), 0 failed: the share copy is
    // untouched and both sides stay marked taken (share status 2).
    int CopyToShare(const std::string& sharePath, const std::string& localPath, bool quiet);
    // Writes SHARE_STATUS (with SetShareStatus) only when the folder's
    // information holds another value; true when it wrote.
    bool ChangeShareStatus(const std::string& path, int status);
    bool IsDataPasswordAuth(const std::string& path);
    bool IsDataSiyouKengen(const std::string& path);

  private:
    bool StandAlone() const { return PlaceKind == 0; }
    void ReadIniInto(const std::string& path, TDataInformationRec& out) const;
    void FillFromLock(const data::CatalogueLockRow& lock, TDataInformationRec& out) const;
    // ReadIniFile of a stand-alone place: the file as it is, written first from
    // the database when only the database is there.
    void ReadLocalIniFile(const std::string& server, const std::string& path,
                          TDataInformationRec& out);
    // The catalogue's lock row of `path`; nothing when there is none or it
    // could not be read (reported).
    std::optional<data::CatalogueLockRow> ReadLockOf(const std::string& path);
    // False when the file could not be read or written.
    bool SetStatusKeys(const std::string& path, std::string_view statusKey, std::string_view opKey,
                       std::string_view nameKey, int status);

    TDataInformationRec rec_;
    TSeihinVersionList versions_;
};

// --- shared-server datasets

// Raised by the shared-server copies with the text to show the user.
class TShareError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kShareDamagedText =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\rデータのバックアップ"
    "を行っ"
    "ている場合は、適正な方法で破損前の状態へ戻して下さい。";
inline constexpr std::string_view kShareUnreachableText =
    "共有サーバーが起動していない、接続が切断されている \rまたは "
    "共有サーバー上のデータ領域が削除された可能性があります。\r処理を中止します。";
// The same in one line, for the boxes.
inline constexpr std::string_view kShareUnreachableLine =
    "共有サーバーが起動していない、接続が切断されている または "
    "共有サーバー上のデータ領域が削除された可能性があります。";
inline constexpr std::string_view kShareInUseText = "共有データは現在使用されています。";
inline constexpr std::string_view kShareRecreateText =
    "共有サーバー上のデータ領域が削除された可能性があります。\r現在の領域設定情報でデータ領域を作成"
    "します。";

// The folder of the shared server's datasets: ShareDir of AppInfo.ini, taken
// as it is when absolute, else under DataFolder; empty when neither is set.
std::string ShareRootFolder();
// Adds ShareRootFolder() to the data roots (once); deletions on the share are
// refused outside it.
void RegisterShareRoot();
// Whether a shared-server path and its working copy may be copied and cleaned:
// both lie inside the data roots after RegisterShareRoot. A refused pair shows
// "指定ディレクトリ[%s->%s]の複写・移動はできません。 " as an error unless quiet.
bool CheckSharePair(const std::string& sharePath, const std::string& localPath, bool quiet);

// The "\DATA\" test of the client/server look-up: a folder outside the standard
// data folders ("/DATA/" nowhere in the upper-cased path) is looked up in DATALIST_EX.
data::CatalogueTable CatalogueTableForPath(const std::string& path);

// The name cut to 40 CP932 bytes (never splitting a character) and trimmed of
// half-width and full-width spaces at both ends.
std::string CutDisplayName(const std::string& name);

}  // namespace ruvato::datasel
