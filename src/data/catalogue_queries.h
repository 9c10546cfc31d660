#pragma once
// The statements of the dataset catalogue (DATALIST, DATALIST_EX, CHILD_DATALIST),
// of the operators' stored search conditions (KENSAKUJYOKEN) and of the dataset
// information read from one dataset database (ACCDEF1, ACCVERSION, counts).
//
// Every function runs in the transaction it is given (which must be active) and
// raises fb::Error on a database error; reporting is the caller's. Table names and
// sort orders are chosen from fixed lists: a name or an order text outside them
// raises std::invalid_argument before any statement is prepared. Every value goes
// in as a bound parameter.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_module.h"
#include "util/date.h"

namespace ruvato::data {

// --- tables and optional columns

enum class CatalogueTable { DataList, DataListEx };

// "DATALIST" or "DATALIST_EX".
std::string_view CatalogueTableName(CatalogueTable table);
// The table of a name, compared exactly; nothing for any other text.
std::optional<CatalogueTable> CatalogueTableFromName(std::string_view name);

// Which optional columns the catalogue tables have: CLOUD from system database
// version 11.0.1, READ_ONLY from 12.0.0. An absent column reads as 0 and is not written.
struct CatalogueColumns {
    bool Cloud = false;
    bool ReadOnly = false;
};
CatalogueColumns CatalogueColumnsFor(const TSystemDbVersion& version);

// Where rows are read and written: DATALIST (place 0), or the rows of one
// registered data place in DATALIST_EX.
struct CataloguePlace {
    CatalogueTable Table = CatalogueTable::DataList;
    int DataPlaceRec = 0;  // used only with DataListEx
    CatalogueColumns Columns;
};

// One catalogue row as stored (texts UTF-8; dates day counts, 1899-12-30 = 0).
struct CatalogueRow {
    int Rec = 0;
    int RowNo = 0;  // CHILD_DATALIST only
    int GroupId = 10000;
    std::string EntText, Shougou, PasName;
    int NetDrive = 0, DataType = 0, CodeType = 0, Nendo = 0;
    util::TDateTime Kishu = 0, Kimatu = 0;
    int DataLock = 0, KyoyuLock = 0, Tantou = 0;
    int VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    std::string VerText;
    int UpdateLock = 0, Gassan = 0;
    std::string DataCode;
    int DataStatus = 0;
    std::string Yobi1, Yobi2, Yobi3;
    int Cloud = 0, ReadOnly = 0;
};

// --- listing

enum class CatalogueRowFilter { All = 0, Named = 1, Free = 2 };

struct CatalogueListQuery {
    CataloguePlace Place;
    int GroupId = 10000;
    CatalogueRowFilter RowFilter = CatalogueRowFilter::All;
    std::optional<int> Nendo;            // AND (NENDO=:NENDO)
    std::optional<std::string> Shougou;  // AND (SHOUGOU=:SHOUGOU)
    // 0 = CustomOrder, 1 slot number, 2 name, 3 year, 4 period, 5 folder, 6 version, 7 code.
    int SortKind = 1;
    bool Descending = false;
    // Sort kind 0 only: must be one of the fixed orders of kinds 1 to 7.
    std::string CustomOrder;
    bool LeaveOutTakenFreeSlots = false;  // free slots with KYOYULOCK 1 are left out
};

// The ORDER BY text of the named rows; nothing for a sort kind outside 0..7 or a
// custom order that is not one of the fixed ones.
std::optional<std::string_view> CatalogueOrderClause(int sortKind, bool descending,
                                                     std::string_view customOrder);

// The parent rows of a group in the asked order. With the slot-number order (and
// the custom order) named and free slots come mixed; with the other orders the
// named rows come first and the free slots follow by slot number (by folder for
// the folder order). One statement per part, no statement per row.
std::vector<CatalogueRow> ReadCatalogueRows(TIBTransaction& tra, const CatalogueListQuery& query);

// Every CHILD_DATALIST row of the group, by REC and PASNAME.
std::vector<CatalogueRow> ReadChildCatalogueRows(TIBTransaction& tra, int groupId,
                                                 CatalogueColumns columns);

// --- single rows

std::optional<CatalogueRow> ReadCatalogueRowByRec(TIBTransaction& tra, const CataloguePlace& place,
                                                  int groupId, int rec);
// By folder, compared in upper case (ASCII letters).
std::optional<CatalogueRow> ReadCatalogueRowByPath(TIBTransaction& tra, const CataloguePlace& place,
                                                   int groupId, const std::string& path);
std::optional<CatalogueRow> ReadChildCatalogueRow(TIBTransaction& tra, int groupId, int rec,
                                                  int rowNo, CatalogueColumns columns);
std::optional<CatalogueRow> ReadChildCatalogueRowByPath(TIBTransaction& tra, int groupId,
                                                        const std::string& path,
                                                        CatalogueColumns columns);

void InsertCatalogueRow(TIBTransaction& tra, const CataloguePlace& place, const CatalogueRow& row);
// Writes every column but REC (and DATAPLACEREC) of the row with the row's REC.
void UpdateCatalogueRow(TIBTransaction& tra, const CataloguePlace& place, const CatalogueRow& row);
void DeleteChildCatalogueRows(TIBTransaction& tra, int rec, int groupId);
void UpdateChildCatalogueRow(TIBTransaction& tra, const CatalogueRow& row,
                             CatalogueColumns columns);
void InsertChildCatalogueRow(TIBTransaction& tra, const CatalogueRow& row,
                             CatalogueColumns columns);
void DeleteChildCatalogueRow(TIBTransaction& tra, int rec, int rowNo, int groupId);

// Removes the rows of a folder whose REC is above `maxRec` (the slots added
// beyond the standard slot count).
void DeleteCatalogueSlotsAbove(TIBTransaction& tra, const CataloguePlace& place,
                               const std::string& pasName, int maxRec);
// The RECs above `rec`, ascending, and the move of one row to another REC (the
// children follow through the cascading foreign key).
std::vector<int> ReadCatalogueRecsAbove(TIBTransaction& tra, const CataloguePlace& place, int rec);
void RenumberCatalogueRow(TIBTransaction& tra, const CataloguePlace& place, int oldRec, int newRec);

// Highest REC of the group (0 when none).
int MaxCatalogueRec(TIBTransaction& tra, const CataloguePlace& place, int groupId);
// Whether a row of the group has this folder (upper-case comparison).
bool IsCataloguePathRegistered(TIBTransaction& tra, const CataloguePlace& place, int groupId,
                               const std::string& path);
// True when no row has both a display name and a trade name.
bool IsCatalogueEmpty(TIBTransaction& tra, const CataloguePlace& place);
// Rows of the group with this folder in DATALIST and CHILD_DATALIST together.
int CountRegisteredPath(TIBTransaction& tra, int groupId, const std::string& path);

struct SlotShareInfo {
    int Rec = 0;
    std::string PasName;
    int NetDrive = 0;
    int KyoyuLock = 0;
};
std::optional<SlotShareInfo> ReadSlotShareInfo(TIBTransaction& tra, int rec);
// PASNAME of DATALIST row `rec`, and of the CHILD_DATALIST rows of parent `rec`.
std::optional<std::string> ReadSlotPath(TIBTransaction& tra, int rec);
std::vector<std::string> ReadChildSlotPaths(TIBTransaction& tra, int rec);

// The lock of a folder's row (DATALOCK not 0) with the locking operator's code
// and name, for the client/server information look-up. The folder alone finds the
// row: the data place of the row is not asked.
struct CatalogueLockRow {
    CatalogueRow Row;
    int OpCode = 0;  // the operator code within the group
    std::string OpName;
};
std::optional<CatalogueLockRow> ReadCatalogueLock(TIBTransaction& tra, const CataloguePlace& place,
                                                  int groupId, const std::string& path);

// --- stored search conditions (KENSAKUJYOKEN)

struct SearchConditionRow {
    int OpCode = 0;
    int ListType = 0;
    int JyokenUse = 0;
    int DataType = 0;
    int CodeType = 0;
    std::string DataCode;
    std::string DataName;
    int Tanto = 0;
    std::string DataVer;
    std::string SeihinName;
    int SortCol = 0;
    int SortType = 0;
};
std::optional<SearchConditionRow> SelectSearchConditions(TIBTransaction& tra, int opCode,
                                                         int listType);
void InsertSearchConditions(TIBTransaction& tra, const SearchConditionRow& row);
void UpdateSearchConditions(TIBTransaction& tra, const SearchConditionRow& row);
void UpdateSearchSort(TIBTransaction& tra, int opCode, int listType, int sortCol, int sortType);

// --- the information of one dataset database

struct DatasetInfoRow {
    int DataLock = 0;
    int ReadOnly = 0;  // only from version 12.0.0 and when the column exists
    std::string EntText, Code, Shougou, Kana;
    int DataType = 0, CodeType = 0, Nendo = 0, Tantou = 0;
    util::TDateTime Kishu = 0, Kimatu = 0;
    int Siten = 0, SitenCnt = 0, Bumon = 0, BumonCnt = 0;
    int Siwake = 0, TotalSiwake = 0;  // valid journal entries; including changed and deleted
    std::array<int, 3> Version{0, 0, 0};
    int CloudLine = 0;  // ACCDEF1.CLOUD_LINE when the column exists
};
// ACCDEF1 (REC=1), the branch and department counts, the journal counts and the
// version, from the dataset connection. Columns a dataset lacks read as 0.
DatasetInfoRow ReadDatasetInfo(TIBTransaction& tra);
// The first ACCVERSION row (REC=1); zeros when none.
std::array<int, 3> ReadDatasetVersion(TIBTransaction& tra);
std::string ReadDatasetEntText(TIBTransaction& tra);
// ACCDEF1 ENTTEXT and DATALOCK, and READ_ONLY when withReadOnly and the column exists.
void UpdateDatasetEntText(TIBTransaction& tra, const std::string& entText, int dataLock,
                          int readOnly, bool withReadOnly);

namespace detail {
// The sum of the RECCNT column over the rows of a counting statement.
int CountOf(fb::Statement& st, TIBTransaction& tra);
}  // namespace detail

}  // namespace ruvato::data
