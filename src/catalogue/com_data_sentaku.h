#pragma once
// The dataset list: the catalogue rows of the operator's group read into memory
// in a chosen order, with the dispersed datasets under their aggregated parent;
// the filters the data selection applies to it; the operator's stored search
// conditions; the conversions between a shared-server dataset's catalogue path
// and its local working copy; and the refresh of one row from its data folder.
//
// A plain model: the dialog shows TDataSentakuListCtl::Parents() and keeps its
// own display index (FilterRows). Database errors are reported (place
// "TDataSentakuListCtl.<operation>") and end the operation with false.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/acc_classes.h"
#include "data/catalogue_queries.h"
#include "platform/message_sink.h"

namespace ruvato::datasel {

// --- search conditions

// One operator's conditions for one list kind (0 = the data selection list).
struct TDataKensakuRec {
    std::int32_t OpCode = 0;
    std::int32_t ListType = 0;
    std::int32_t JyokenUse = 0;  // 1 = apply every time the list opens
    std::int32_t DataType = 0;   // 0 none; > 0 that kind; -13 kinds 1 and 3
    std::int32_t CodeType = 0;   // with a positive DataType; 0 none
    std::string DataCode;        // prefix of the data code
    std::string DataName;        // part of the display name
    std::int32_t Tanto = 0;      // person in charge; 0 none
    std::string DataVer;         // "major.minor" or "major"
    std::string Spare1;
    std::int32_t VerRule = 0;   // 0 exact major.minor, 1 same major, 2 this or later
    std::string SeihinName;     // edition label chosen in the search dialog
    std::int32_t SortCol = 0;   // stored sort column code (SortColumn)
    std::int32_t SortType = 0;  // 1 = descending
    std::string Spare2, Spare3;
};

// Stored sort column codes (SORTCOL): the grid columns "No", "データ名  ",
// "会計年度", "会計期間", "データフォルダ", "バージョン", "コード".
enum TSortColumn : int {
    kSortColNo = 0,
    kSortColName = 1,
    kSortColYear = 2,
    kSortColPeriod = 3,
    kSortColFolder = 4,
    kSortColVersion = 5,
    kSortColCode = 6,
};
// The list's sort kind (1..7) of a stored sort column; any other code means "No".
int SortKindOfColumn(int sortCol);

// The data kind choices of the search dialog: item text, data kind, code kind.
struct TDataKindChoice {
    std::string_view Text;
    int DataType;
    int CodeType;
};
inline constexpr TDataKindChoice kDataKindChoices[] = {
    {"選択なし", 0, 0},     {"法人", 1, 1},     {"個人(一般)", 2, 1},
    {"個人(不動産)", 2, 2}, {"医療法人", 3, 1}, {"個人(クリニック)", 2, 3},
    {"個人(農業)", 2, 4},
};

// Whether a row passes every active condition.
bool MatchesConditions(const TDataListRec& row, const TDataKensakuRec& cond);
// Indexes of the parent rows that pass.
TDataSentakuRecDispArray FilterRows(const TDataSentakuRecArray& rows, const TDataKensakuRec& cond);
// The datasets of a list that the conditions leave out, by the first condition
// each one fails. Free slots (no period) hold no dataset and are not counted.
struct THiddenDatasets {
    int OtherKind = 0;     // another data kind than the conditions ask for
    int NeedsUpdate = 0;   // an older data version, which the accounting product updates first
    int OtherVersion = 0;  // a newer or other data version
    int Search = 0;        // left out by the search conditions (name, person in charge, code)
    int Total() const { return OtherKind + NeedsUpdate + OtherVersion + Search; }
};
THiddenDatasets CountHidden(const TDataSentakuRecArray& rows, const TDataKensakuRec& cond);

// The lines of a parameter text separated by CR or LF; empty lines dropped.
std::vector<std::string> SplitParameterLines(std::string_view text);
// The parameter lines of the data selection dialog for a selection kind, joined
// with "\r" (the process starter adds its "FormStyle" line). Line breaks inside
// the version text are dropped so that it cannot add lines of its own.
std::string SelectionParameters(int selectionKind, std::string_view dataVersionMajor);
// The key and value of a "key=value" parameter line; false for a line without "=".
bool SplitParameterLine(const std::string& line, std::string& key, std::string& value);
// The conditions a caller's parameter lines set ("DataType", "CodeType",
// "DataVer", "DataVerMajor", "DataVerMore"; other lines are not conditions).
TDataKensakuRec CallerConditions(const std::vector<std::string>& lines);
// The conditions under which the data selection offers the datasets of an
// edition: its selection kind and data version, as the wizard's parameters set
// them (always applied).
TDataKensakuRec EditionConditions(int selectionKind, std::string_view dataVersionMajor);

// Half-width letters, digits, signs, spaces and katakana as full-width characters,
// and Latin letters in upper case: the form in which names are compared.
std::string ToFullWidthUpper(std::string_view utf8);

// The stored conditions of an operator and list kind; a missing record is
// created with empty conditions. Source "TDataListKensakuBox.SelectRecord".
bool SelectKensakuRecord(std::int32_t opCode, std::int32_t listType, TDataKensakuRec& out);
// Every stored column ("TDataListKensakuBox.UpdateRecord").
bool UpdateKensakuRecord(const TDataKensakuRec& rec);
// Only the sort ("TDataListKensakuBox.UpdateRecordSortField").
bool UpdateKensakuSortField(const TDataKensakuRec& rec);

// --- the list

// What a refresh of one row found and did.
enum class TRefreshResult {
    Updated,    // information read and written back
    Freed,      // the database is gone: the row is a free slot now
    Removed,    // a dispersed row whose database is gone left its parent
    Damaged,    // marked damaged (or already marked): nothing else changed
    Unchanged,  // nothing to do (free slot, shared row not taken, failed read)
    Unknown,    // the existence of the database could not be told: left alone
};

class TDataSentakuListCtl {
  public:
    // Made after the data module has read the system database version (the
    // optional catalogue columns follow it); takes PlaceKind from AppSettings.
    TDataSentakuListCtl();

    // Copy of PlaceKind, set by the owner after creation.
    std::uint8_t PlaceKind = 0;
    // When set, every operation returns at once (with false).
    bool Busy = false;

    // 0 all slots, 1 only named slots, 2 only free slots.
    int RowFilter = 0;
    std::optional<int> NendoFilter;
    std::optional<std::string> ShougouFilter;

    // The data place (ignored in stand-alone mode): 0 = DATALIST, another
    // registered place's REC = its rows in DATALIST_EX.
    void SetDataPlace(int place);
    int DataPlace() const { return place_.Table == data::CatalogueTable::DataList ? 0 : placeRec_; }
    std::string_view TableName() const { return data::CatalogueTableName(place_.Table); }
    bool CloudColumn() const { return place_.Columns.Cloud; }
    bool ReadOnlyColumn() const { return place_.Columns.ReadOnly; }

    // Reads parents and children. shareFilter 1 leaves out free slots whose
    // working copy has been taken (stand-alone only). sortKind 0..7; kind 0 takes
    // customOrder, which must be one of the fixed orders. On error the arrays
    // keep what was read.
    bool Execute(int shareFilter, int sortKind, const std::string& customOrder, bool descending);

    const TDataSentakuRecArray& Parents() const { return parents_; }
    TDataSentakuRecArray& Parents() { return parents_; }
    const TDataListArray& Children() const { return children_; }
    int ParentCount() const { return static_cast<int>(parents_.size()); }
    int ChildCount() const { return static_cast<int>(children_.size()); }

    // by 0: by rec.Rec (and rec.RowNo for a child row); by 1: by `path`, first
    // turned into its catalogue form (GetLocalPathToData).
    bool GetDataListRecord(int by, const std::string& path, TDataListRec& rec);
    bool InsertDataListRecord(const TDataListRec& rec);
    // A child row (RowNo above 0) is written to CHILD_DATALIST; a row that
    // became a free slot loses its children.
    bool UpdateDataListRecord(const TDataListRec& rec);
    bool GetDataListChildRecord(int rec, int rowNo, TDataListRec& out);
    bool UpdateDataListChildRecord(const TDataListRec& rec);
    bool DeleteDataListChildRecord(int rec, int rowNo);
    // Removes the slots of a folder above the standard slot count (DataListCnt).
    bool DeleteDataListRecord(const std::string& pasName);
    // Client/server mode: the slots above the standard slot count get
    // consecutive numbers from DataListCnt + 1 (children follow). Raises the
    // database error after rolling back what it started; the caller reports it.
    void RenumberAddedSlots();
    // Highest REC of the group; -1 on error.
    int GetDataFolderName();
    bool IsDataPathToroku(const std::string& path);
    bool IsCatalogueEmpty();

    // Stand-alone: a local working path that the catalogue does not know is
    // turned into its catalogue path (slot PASNAME + the rest of the path), with
    // that slot's NETDRIVE and KYOYULOCK. Client/server: the path unchanged.
    bool ConvLocalPathToSharePath(const std::string& path, std::string& sharePath, int& netDrive,
                                  int& kyoyuLock);
    // Stand-alone: the catalogue path of a folder (rec.PasName) and its working
    // path (rec.LocalPath), for aggregation kind `gassan`.
    bool GetLocalPathToData(const std::string& path, int gassan, TDataListRec& rec);

    // Refreshes one row (childIndex -1 = the parent itself) of `rows` from its
    // data folder and writes it back to the catalogue. A database whose
    // existence cannot be told leaves the row, the catalogue and the files alone.
    TRefreshResult RefreshRow(TDataInformation& info, TDataSentakuRecArray& rows,
                              std::size_t parentIndex, int childIndex = -1);

    // --- shared-server datasets (stand-alone mode)

    // The catalogue row of a working path with its children; false (and a
    // reset row) when no slot was found.
    bool ReadShareRecord(const std::string& localPath, TDataSentakuRec& row);
    // Takes the row's dataset from the shared server to its working copy: the
    // result of TDataInformation::CopyFromShare (1, 0 or -1). The row is first
    // refreshed from the share's information and its children rebuilt from the
    // share's sub-folders; a damaged share copy is refused (-1, state box, also
    // when quiet). Taken: KYOYULOCK 1 on the row and its children. The working
    // copies of the children are replaced only after every child was copied.
    // TShareError from the copy passes to the caller. A row taken here already
    // (KYOYULOCK 1) is left alone with the result 1; a failed take leaves the
    // share's marks as they were.
    int ReceiveFromShare(TDataSentakuRec& row, bool quiet);
    // Stores the working copy back (1 stored, 0 not); only a row taken here
    // (KYOYULOCK 1) is stored. The children are copied first and the parent
    // last; only after all of it succeeded are the share's marks set free,
    // KYOYULOCK 0 written, and (aggregated rows) the share's child folders that
    // no longer exist in the working copy deleted. A failed store leaves the
    // dataset taken and the share marked as taken; dispersed datasets copied
    // before the failure stay replaced on the share.
    int SendToShare(TDataSentakuRec& row, bool quiet);

  private:
    bool Report(const std::exception& e, std::string_view operation, std::string_view message);
    TRefreshResult RefreshOne(TDataInformation& info, TDataListRec& row);
    // The steps of ReceiveFromShare: the row takes the share's information and
    // loses its children; an aggregated row's children are rebuilt from the
    // share's sub-folders (true when one of them is damaged); after the parent
    // was taken (r), the children's copies.
    TDataInformationRec TakeShareInformation(TDataSentakuRec& row, const std::string& share,
                                             TDataInformation& info);
    bool RebuildChildrenFromShare(TDataSentakuRec& row, const std::string& share,
                                  const std::string& local, TDataInformation& info);
    int TakeChildrenFromShare(TDataSentakuRec& row, const std::string& share,
                              const std::string& local, TDataInformation& info, int r);

    data::CataloguePlace place_;
    int placeRec_ = 0;
    TDataSentakuRecArray parents_;
    TDataListArray children_;
};

// Records the opening and the release of a dataset in its information file
// (stand-alone mode) and in its catalogue row; a program puts one in its run's
// hooks (data::TDataHooks::UsageRecorder). The data module calls it while the
// dataset database is still connected.
// The refusal of a dataset whose information file is no regular file: head,
// the file's name, tail, then "\r" and its path.
inline constexpr std::string_view kIniNotAFileHead = "データ情報ファイル(";
inline constexpr std::string_view kIniNotAFileTail =
    ")が通常のファイルではないため、このデータは使用できません。";

class TDatasetUsageRecorder final : public data::IDatasetUsageRecorder {
  public:
    // The data place whose rows the release refreshes (client/server mode).
    int DataPlace = 0;

    // Status 2 with the logged-on operator, and the information read from the
    // database, written as the whole mracc.ini (stand-alone mode only). A
    // mracc.ini that exists but is no regular file (a FIFO, a device, a folder)
    // refuses the dataset: data::EDatasetRefused with kIniNotAFileHead/Tail.
    void DatasetOpened(const std::string& folder) override;
    // record: the whole mracc.ini with status 1 and the information read now;
    // list: the folder's catalogue row takes that information.
    void DatasetReleasing(const std::string& folder, bool record, bool list) override;
};

// The words a refreshed row's display name is replaced by its trade name for.
inline constexpr std::string_view kFreeAreaName = "空き領域";
inline constexpr std::string_view kNewAreaName = "新しい領域";

}  // namespace ruvato::datasel
