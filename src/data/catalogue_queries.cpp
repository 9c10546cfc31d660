/*
 * Builds and runs the SQL for the catalogue tables DATALIST, DATALIST_EX and CHILD_DATALIST and
 * for the KENSAKUJYOKEN search conditions, all inside a caller's TIBTransaction. Statement text is
 * assembled from fixed fragments: kRowColumns, the CLOUD and READ_ONLY columns that
 * CatalogueColumnsFor enables by system database version, the table name from CatalogueTableName,
 * and a DATAPLACEREC condition for DATALIST_EX only. Each text builder has a binder (BindPlace,
 * BindOptionalFilters, BindRowValues, BindSearch) that sets the parameters the text names, so the
 * two must change together. Results come back through ReadRow, either all rows appended by ReadAll
 * or the first row by ReadFirst.
 */
#include "data/catalogue_queries.h"

#include <stdexcept>
#include <tuple>

#include "util/ascii.h"

namespace ruvato::data {

namespace {

// The catalogue columns every listing reads, in the order of the catalogue record.
constexpr std::string_view kRowColumns =
    "REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,"
    "KYOYULOCK,TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,"
    "YOBI2,YOBI3";

// A column missing from an older schema is selected as the constant 0 under the same name, so
// ReadRow can read CLOUD and READ_ONLY unconditionally. For example, Cloud true and ReadOnly false
// give ",CLOUD,0 AS READ_ONLY".
std::string OptionalColumns(CatalogueColumns columns) {
    std::string text = columns.Cloud ? ",CLOUD" : ",0 AS CLOUD";
    text += columns.ReadOnly ? ",READ_ONLY" : ",0 AS READ_ONLY";
    return text;
}

// The text ends with a line feed so a WHERE clause can be appended directly.
std::string SelectRowsFrom(const CataloguePlace& place) {
    return "SELECT " + std::string(kRowColumns) + OptionalColumns(place.Columns) + "\nFROM " +
           std::string(CatalogueTableName(place.Table)) + "\n";
}

// Only DATALIST_EX carries the DATAPLACEREC column, so it alone gets the place condition, binding
// and insert column.
bool IsPlaceTable(const CataloguePlace& place) {
    return place.Table == CatalogueTable::DataListEx;
}

// " AND (DATAPLACEREC=:DATAPLACEREC)" for a registered place.
std::string PlaceCondition(const CataloguePlace& place) {
    // The fragment starts with AND and ends with a line feed, so it must follow a WHERE clause and
    // may be followed by an ORDER BY.
    return IsPlaceTable(place) ? "AND (DATAPLACEREC=:DATAPLACEREC)\n" : "";
}

// This tests the same IsPlaceTable as PlaceCondition, so the parameter is set exactly when the
// condition was added to the text.
void BindPlace(fb::Statement& st, const CataloguePlace& place) {
    if (IsPlaceTable(place)) {
        st.setInt("DATAPLACEREC", place.DataPlaceRec);
    }
}

// ROWNO is present only in the CHILD_DATALIST selects, which put it first, and otherwise RowNo
// keeps its default. GroupId comes from the caller because GROUPID is not in the selected columns.
// Of the text fields, only DATACODE is trimmed.
CatalogueRow ReadRow(const fb::ResultSet& rs, int groupId) {
    CatalogueRow r;
    r.Rec = rs.getInt("REC");
    if (rs.hasField("ROWNO")) {
        r.RowNo = rs.getInt("ROWNO");
    }
    r.GroupId = groupId;
    r.EntText = rs.getString("ENTTEXT");
    r.Shougou = rs.getString("SHOUGOU");
    r.PasName = rs.getString("PASNAME");
    r.NetDrive = rs.getInt("NETDRIVE");
    r.DataType = rs.getInt("DATATYPE");
    r.CodeType = rs.getInt("CODETYPE");
    r.Nendo = rs.getInt("NENDO");
    r.Kishu = rs.getTimestamp("KISHU");
    r.Kimatu = rs.getTimestamp("KIMATU");
    r.DataLock = rs.getInt("DATALOCK");
    r.KyoyuLock = rs.getInt("KYOYULOCK");
    r.Tantou = rs.getInt("TANTOU");
    r.VerMajor = rs.getInt("VER_MAJOR");
    r.VerMinor1 = rs.getInt("VER_MINOR1");
    r.VerMinor2 = rs.getInt("VER_MINOR2");
    r.VerText = rs.getString("VER_TEXT");
    r.UpdateLock = rs.getInt("UPDATE_LOCK");
    r.Gassan = rs.getInt("GASSAN");
    r.DataCode = rs.getTrimmedString("DATACODE");
    r.DataStatus = rs.getInt("DATA_STATUS");
    r.Yobi1 = rs.getString("YOBI1");
    r.Yobi2 = rs.getString("YOBI2");
    r.Yobi3 = rs.getString("YOBI3");
    r.Cloud = rs.getInt("CLOUD");
    r.ReadOnly = rs.getInt("READ_ONLY");
    return r;
}

// Appends without clearing out. ReadCatalogueRows relies on this to place free slots after the
// named rows read by a first statement.
void ReadAll(fb::Statement& st, TIBTransaction& tra, int groupId, std::vector<CatalogueRow>& out) {
    fb::ResultSet rs = st.openCursor(tra.Handle());
    while (rs.next()) {
        out.push_back(ReadRow(rs, groupId));
    }
}

// Only the first row is read, and the cursor is closed explicitly once it is copied. Callers that
// add ORDER BY REC make that first row the lowest REC.
std::optional<CatalogueRow> ReadFirst(fb::Statement& st, TIBTransaction& tra, int groupId) {
    fb::ResultSet rs = st.openCursor(tra.Handle());
    if (!rs.next()) {
        return std::nullopt;
    }
    CatalogueRow row = ReadRow(rs, groupId);
    rs.close();
    return row;
}

// The columns written by insert and update, without the keys.
void BindRowValues(fb::Statement& st, const CatalogueRow& r, CatalogueColumns columns) {
    st.setString("PASNAME", r.PasName);
    st.setString("ENTTEXT", r.EntText);
    st.setString("SHOUGOU", r.Shougou);
    st.setInt("NETDRIVE", r.NetDrive);
    st.setInt("DATATYPE", r.DataType);
    st.setInt("CODETYPE", r.CodeType);
    st.setInt("NENDO", r.Nendo);
    st.setTimestamp("KISHU", r.Kishu);
    st.setTimestamp("KIMATU", r.Kimatu);
    st.setInt("DATALOCK", r.DataLock);
    st.setInt("KYOYULOCK", r.KyoyuLock);
    st.setInt("TANTOU", r.Tantou);
    st.setInt("VER_MAJOR", r.VerMajor);
    st.setInt("VER_MINOR1", r.VerMinor1);
    st.setInt("VER_MINOR2", r.VerMinor2);
    st.setString("VER_TEXT", r.VerText);
    st.setInt("GASSAN", r.Gassan);
    st.setString("DATACODE", r.DataCode);
    st.setInt("DATA_STATUS", r.DataStatus);
    st.setString("YOBI1", r.Yobi1);
    st.setString("YOBI2", r.Yobi2);
    st.setString("YOBI3", r.Yobi3);
    st.setInt("UPDATE_LOCK", r.UpdateLock);
    // These two are bound only when the flags put them into the text, the same flags OptionalSet
    // and the insert builders test.
    if (columns.Cloud) {
        st.setInt("CLOUD", r.Cloud);
    }
    if (columns.ReadOnly) {
        st.setInt("READ_ONLY", r.ReadOnly);
    }
}

// UPDATE_LOCK comes last with no trailing comma, so OptionalSet's leading comma continues the
// list. Every parameter name here matches one set by BindRowValues.
constexpr std::string_view kSetColumns =
    "SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,"
    "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,"
    "DATALOCK=:DATALOCK,KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,VER_MAJOR=:VER_MAJOR,"
    "VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,GASSAN=:GASSAN,"
    "DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:YOBI2,YOBI3=:YOBI3,"
    "UPDATE_LOCK=:UPDATE_LOCK";

// With both flags the result is ",CLOUD=:CLOUD,READ_ONLY=:READ_ONLY", and with neither it is
// empty.
std::string OptionalSet(CatalogueColumns columns) {
    std::string text;
    if (columns.Cloud) {
        text += ",CLOUD=:CLOUD";
    }
    if (columns.ReadOnly) {
        text += ",READ_ONLY=:READ_ONLY";
    }
    return text;
}

struct OrderPair {
    std::string_view ascending;
    std::string_view descending;
};

// Named rows, by sort kind 1..7.
constexpr OrderPair kNamedOrders[] = {
    {"ORDER BY REC", "ORDER BY REC DESC"},
    {"ORDER BY ENTTEXT,NENDO DESC,REC", "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC"},
    {"ORDER BY NENDO,REC", "ORDER BY NENDO DESC,REC DESC"},
    {"ORDER BY KISHU,REC", "ORDER BY KISHU DESC,REC DESC"},
    {"ORDER BY UPPER(PASNAME),REC", "ORDER BY UPPER(PASNAME) DESC,REC DESC"},
    {"ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC",
     "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"},
    {"ORDER BY DATACODE,NENDO DESC,REC", "ORDER BY DATACODE DESC,NENDO DESC,REC DESC"},
};

// Free slots get their own order here. Sort kind 5 orders by PASNAME as stored, without UPPER, and
// every other kind falls back to REC; for example, kind 3 descending gives "ORDER BY REC DESC".
std::string_view FreeSlotOrder(int sortKind, bool descending) {
    if (sortKind == 5) {
        return descending ? "ORDER BY PASNAME DESC,REC DESC" : "ORDER BY PASNAME,REC";
    }
    return descending ? "ORDER BY REC DESC" : "ORDER BY REC";
}

// Each fragment starts with AND and is appended after the WHERE clause. An unset Nendo or Shougou
// adds nothing, and BindOptionalFilters tests the same optionals.
void AddOptionalFilters(std::string& sql, const CatalogueListQuery& q) {
    if (q.Nendo) {
        sql += "AND (NENDO=:NENDO)\n";
    }
    if (q.Shougou) {
        sql += "AND (SHOUGOU=:SHOUGOU)\n";
    }
    sql += PlaceCondition(q.Place);
}

void BindOptionalFilters(fb::Statement& st, const CatalogueListQuery& q) {
    // GROUPID is set unconditionally because both statements of ReadCatalogueRows filter on it.
    st.setInt("GROUPID", q.GroupId);
    if (q.Nendo) {
        st.setInt("NENDO", *q.Nendo);
    }
    if (q.Shougou) {
        st.setString("SHOUGOU", *q.Shougou);
    }
    BindPlace(st, q.Place);
}

}  // namespace

namespace detail {

// RECCNT is summed over every returned row, so a single COUNT gives its value and a UNION ALL of
// counts gives their total. An empty result gives 0.
int CountOf(fb::Statement& st, TIBTransaction& tra) {
    fb::ResultSet rs = st.openCursor(tra.Handle());
    int total = 0;
    while (rs.next()) {
        total += rs.getInt("RECCNT");
    }
    return total;
}

}  // namespace detail

// Any value other than DataListEx names DATALIST.
std::string_view CatalogueTableName(CatalogueTable table) {
    return table == CatalogueTable::DataListEx ? "DATALIST_EX" : "DATALIST";
}

// The match is exact and case-sensitive, so "datalist" yields nullopt.
std::optional<CatalogueTable> CatalogueTableFromName(std::string_view name) {
    if (name == "DATALIST") {
        return CatalogueTable::DataList;
    }
    if (name == "DATALIST_EX") {
        return CatalogueTable::DataListEx;
    }
    return std::nullopt;
}

CatalogueColumns CatalogueColumnsFor(const TSystemDbVersion& v) {
    const auto t = std::make_tuple(v.Major, v.Minor1, v.Minor2);
    CatalogueColumns c;
    c.Cloud = t >= std::make_tuple(11, 0, 1);
    c.ReadOnly = t >= std::make_tuple(12, 0, 0);
    return c;
}

// The clause returned is always one of the constants in kNamedOrders, so text from the caller is
// never placed into SQL. Sort kind 8, or kind 0 with "ORDER BY nendo", yields nullopt.
std::optional<std::string_view> CatalogueOrderClause(int sortKind, bool descending,
                                                     std::string_view customOrder) {
    if (sortKind >= 1 && sortKind <= 7) {
        // Sort kind 1 maps to index 0 and kind 7 to index 6.
        const OrderPair& p = kNamedOrders[sortKind - 1];
        return descending ? p.descending : p.ascending;
    }
    if (sortKind == 0) {
        // A caller's order is taken only when it is one of the fixed orders.
        for (const OrderPair& p : kNamedOrders) {
            // The comparison is exact, so differing case or spacing finds no match.
            if (customOrder == p.ascending) {
                return p.ascending;
            }
            if (customOrder == p.descending) {
                return p.descending;
            }
        }
    }
    return std::nullopt;
}

std::vector<CatalogueRow> ReadCatalogueRows(TIBTransaction& tra, const CatalogueListQuery& q) {
    const std::optional<std::string_view> order =
        CatalogueOrderClause(q.SortKind, q.Descending, q.CustomOrder);
    // The order is validated before any statement is prepared, so an invalid order runs no SQL.
    if (!order) {
        throw std::invalid_argument("catalogue sort order outside the fixed orders");
    }
    // Kinds 2 to 7 split named rows and free slots into two statements. Kind 1 and a matched
    // custom order (kind 0) leave them in one statement.
    const bool namedFirst = q.SortKind >= 2 && q.SortKind <= 7;
    std::vector<CatalogueRow> rows;
    if (q.RowFilter != CatalogueRowFilter::Free) {
        std::string sql = SelectRowsFrom(q.Place) + "WHERE (GROUPID=:GROUPID)\n";
        // For All with kind 1 this line is skipped, so named rows and free slots come back mixed
        // in REC order.
        if (q.RowFilter == CatalogueRowFilter::Named || namedFirst) {
            sql += "AND (ENTTEXT<>'')\n";
        }
        AddOptionalFilters(sql, q);
        sql += *order;
        fb::Statement st = tra.Prepare(sql);
        BindOptionalFilters(st, q);
        ReadAll(st, tra, q.GroupId, rows);
    }
    // Free slots follow the named rows, except in the slot-number order where
    // the statement above has read them already. A list of free slots alone is
    // read here whatever the order.
    const bool freeSlots = (q.RowFilter == CatalogueRowFilter::All && namedFirst) ||
                           q.RowFilter == CatalogueRowFilter::Free;
    // For example, All with kind 3 reads the named rows by NENDO, then the free slots by REC,
    // appended to the same vector.
    if (freeSlots) {
        std::string sql = SelectRowsFrom(q.Place) + "WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')\n";
        // The KYOYULOCK filter applies only to free slots, never to named rows.
        if (q.LeaveOutTakenFreeSlots) {
            sql += "AND (KYOYULOCK<>1)\n";
        }
        AddOptionalFilters(sql, q);
        sql += FreeSlotOrder(q.SortKind, q.Descending);
        fb::Statement st = tra.Prepare(sql);
        BindOptionalFilters(st, q);
        ReadAll(st, tra, q.GroupId, rows);
    }
    return rows;
}

// CHILD_DATALIST has no place column. ROWNO is selected so ReadRow fills RowNo, and rows come
// ordered by REC then PASNAME.
std::vector<CatalogueRow> ReadChildCatalogueRows(TIBTransaction& tra, int groupId,
                                                 CatalogueColumns columns) {
    fb::Statement st =
        tra.Prepare("SELECT ROWNO," + std::string(kRowColumns) + OptionalColumns(columns) +
                    "\nFROM CHILD_DATALIST\n"
                    "WHERE (GROUPID=:GROUPID)\n"
                    "ORDER BY REC,PASNAME");
    st.setInt("GROUPID", groupId);
    std::vector<CatalogueRow> rows;
    ReadAll(st, tra, groupId, rows);
    return rows;
}

// REC and GROUPID, plus the place on DATALIST_EX, select the row. It returns nullopt when none
// matches.
std::optional<CatalogueRow> ReadCatalogueRowByRec(TIBTransaction& tra, const CataloguePlace& place,
                                                  int groupId, int rec) {
    fb::Statement st =
        tra.Prepare(SelectRowsFrom(place) + "WHERE (REC=:REC) AND (GROUPID=:GROUPID)\n" +
                    PlaceCondition(place));
    st.setInt("REC", rec);
    st.setInt("GROUPID", groupId);
    BindPlace(st, place);
    return ReadFirst(st, tra, groupId);
}

// The path is upper-cased with util::AsciiUpper to compare against UPPER(PASNAME). ORDER BY REC
// makes a path registered more than once return its lowest REC.
std::optional<CatalogueRow> ReadCatalogueRowByPath(TIBTransaction& tra, const CataloguePlace& place,
                                                   int groupId, const std::string& path) {
    fb::Statement st = tra.Prepare(SelectRowsFrom(place) +
                                   "WHERE (UPPER(PASNAME)=:PASNAME) AND (GROUPID=:GROUPID)\n" +
                                   PlaceCondition(place) + "ORDER BY REC");
    st.setString("PASNAME", util::AsciiUpper(path));
    st.setInt("GROUPID", groupId);
    BindPlace(st, place);
    return ReadFirst(st, tra, groupId);
}

// The full child key REC, ROWNO and GROUPID selects at most the one row that ReadFirst returns.
std::optional<CatalogueRow> ReadChildCatalogueRow(TIBTransaction& tra, int groupId, int rec,
                                                  int rowNo, CatalogueColumns columns) {
    fb::Statement st =
        tra.Prepare("SELECT ROWNO," + std::string(kRowColumns) + OptionalColumns(columns) +
                    "\nFROM CHILD_DATALIST\n"
                    "WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)");
    st.setInt("REC", rec);
    st.setInt("ROWNO", rowNo);
    st.setInt("GROUPID", groupId);
    return ReadFirst(st, tra, groupId);
}

// When the path appears under several parents, the first by REC then ROWNO is returned.
std::optional<CatalogueRow> ReadChildCatalogueRowByPath(TIBTransaction& tra, int groupId,
                                                        const std::string& path,
                                                        CatalogueColumns columns) {
    fb::Statement st =
        tra.Prepare("SELECT ROWNO," + std::string(kRowColumns) + OptionalColumns(columns) +
                    "\nFROM CHILD_DATALIST\n"
                    "WHERE (UPPER(PASNAME)=:PASNAME) AND (GROUPID=:GROUPID)\n"
                    "ORDER BY REC,ROWNO");
    st.setString("PASNAME", util::AsciiUpper(path));
    st.setInt("GROUPID", groupId);
    return ReadFirst(st, tra, groupId);
}

// The column and value lists grow in step, so the n-th name always pairs with the n-th parameter.
void InsertCatalogueRow(TIBTransaction& tra, const CataloguePlace& place, const CatalogueRow& row) {
    std::string columns =
        "REC,GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
        "DATALOCK,KYOYULOCK,TANTOU,"
        "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3,"
        "UPDATE_LOCK";
    std::string values =
        ":REC,:GROUPID,:PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,:KISHU,"
        ":KIMATU,:DATALOCK,:KYOYULOCK,:TANTOU,"
        ":VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,"
        ":YOBI2,:YOBI3,:UPDATE_LOCK";
    if (place.Columns.Cloud) {
        columns += ",CLOUD";
        values += ",:CLOUD";
    }
    if (place.Columns.ReadOnly) {
        columns += ",READ_ONLY";
        values += ",:READ_ONLY";
    }
    // The place key is prepended to both lists, only for DATALIST_EX.
    if (IsPlaceTable(place)) {
        columns = "DATAPLACEREC," + columns;
        values = ":DATAPLACEREC," + values;
    }
    fb::Statement st = tra.Prepare("INSERT INTO " + std::string(CatalogueTableName(place.Table)) +
                                   "(" + columns + ")\nVALUES(" + values + ")");
    st.setInt("REC", row.Rec);
    st.setInt("GROUPID", row.GroupId);
    BindRowValues(st, row, place.Columns);
    BindPlace(st, place);
    st.execute(tra.Handle());
}

// The SET list holds no key column, so an update never changes REC, GROUPID or the place of the
// row it matches. RenumberCatalogueRow is the one that changes REC.
void UpdateCatalogueRow(TIBTransaction& tra, const CataloguePlace& place, const CatalogueRow& row) {
    fb::Statement st = tra.Prepare("UPDATE " + std::string(CatalogueTableName(place.Table)) + "\n" +
                                   std::string(kSetColumns) + OptionalSet(place.Columns) +
                                   "\nWHERE (REC=:REC)\n" + PlaceCondition(place));
    st.setInt("REC", row.Rec);
    BindRowValues(st, row, place.Columns);
    BindPlace(st, place);
    st.execute(tra.Handle());
}

// Every child row of parent REC in the group is removed in one statement.
void DeleteChildCatalogueRows(TIBTransaction& tra, int rec, int groupId) {
    fb::Statement st = tra.Prepare(
        "DELETE FROM CHILD_DATALIST\n"
        "WHERE REC=:REC AND GROUPID=:GROUPID");
    st.setInt("REC", rec);
    st.setInt("GROUPID", groupId);
    st.execute(tra.Handle());
}

void UpdateChildCatalogueRow(TIBTransaction& tra, const CatalogueRow& row,
                             CatalogueColumns columns) {
    fb::Statement st =
        tra.Prepare("UPDATE CHILD_DATALIST\n" + std::string(kSetColumns) + OptionalSet(columns) +
                    "\nWHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)");
    st.setInt("REC", row.Rec);
    st.setInt("ROWNO", row.RowNo);
    st.setInt("GROUPID", row.GroupId);
    BindRowValues(st, row, columns);
    st.execute(tra.Handle());
}

// Child rows take the same value columns as the parent table plus ROWNO, with no place column.
void InsertChildCatalogueRow(TIBTransaction& tra, const CatalogueRow& row,
                             CatalogueColumns columns) {
    std::string names =
        "REC,ROWNO,GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
        "DATALOCK,KYOYULOCK,TANTOU,"
        "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3,"
        "UPDATE_LOCK";
    std::string values =
        ":REC,:ROWNO,:GROUPID,:PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,"
        ":KISHU,:KIMATU,:DATALOCK,:KYOYULOCK,:TANTOU,"
        ":VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,"
        ":YOBI2,:YOBI3,:UPDATE_LOCK";
    if (columns.Cloud) {
        names += ",CLOUD";
        values += ",:CLOUD";
    }
    if (columns.ReadOnly) {
        names += ",READ_ONLY";
        values += ",:READ_ONLY";
    }
    fb::Statement st =
        tra.Prepare("INSERT INTO CHILD_DATALIST(" + names + ")\nVALUES(" + values + ")");
    st.setInt("REC", row.Rec);
    st.setInt("ROWNO", row.RowNo);
    st.setInt("GROUPID", row.GroupId);
    BindRowValues(st, row, columns);
    st.execute(tra.Handle());
}

void DeleteChildCatalogueRow(TIBTransaction& tra, int rec, int rowNo, int groupId) {
    fb::Statement st = tra.Prepare(
        "DELETE FROM CHILD_DATALIST\n"
        "WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)");
    st.setInt("REC", rec);
    st.setInt("ROWNO", rowNo);
    st.setInt("GROUPID", groupId);
    st.execute(tra.Handle());
}

// PASNAME is compared exactly here, without UPPER. For example, maxRec 10 removes REC 11 and 12
// registered under that path and keeps REC 10.
void DeleteCatalogueSlotsAbove(TIBTransaction& tra, const CataloguePlace& place,
                               const std::string& pasName, int maxRec) {
    fb::Statement st =
        tra.Prepare("DELETE FROM " + std::string(CatalogueTableName(place.Table)) +
                    "\nWHERE (PASNAME=:PASNAME) AND (REC>:REC)\n" + PlaceCondition(place));
    st.setString("PASNAME", pasName);
    st.setInt("REC", maxRec);
    BindPlace(st, place);
    st.execute(tra.Handle());
}

// It returns the REC values greater than rec in ascending order, or an empty vector when there are
// none.
std::vector<int> ReadCatalogueRecsAbove(TIBTransaction& tra, const CataloguePlace& place, int rec) {
    fb::Statement st =
        tra.Prepare("SELECT REC FROM " + std::string(CatalogueTableName(place.Table)) +
                    "\nWHERE (REC>:REC)\n" + PlaceCondition(place) + "ORDER BY REC");
    st.setInt("REC", rec);
    BindPlace(st, place);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    std::vector<int> recs;
    while (rs.next()) {
        recs.push_back(rs.getInt("REC"));
    }
    return recs;
}

void RenumberCatalogueRow(TIBTransaction& tra, const CataloguePlace& place, int oldRec,
                          int newRec) {
    fb::Statement st =
        tra.Prepare("UPDATE " + std::string(CatalogueTableName(place.Table)) +
                    " SET REC=:NEWREC\nWHERE (REC=:OLDREC)\n" + PlaceCondition(place));
    st.setInt("NEWREC", newRec);
    st.setInt("OLDREC", oldRec);
    BindPlace(st, place);
    st.execute(tra.Handle());
}

// When the cursor yields no row the result is 0.
int MaxCatalogueRec(TIBTransaction& tra, const CataloguePlace& place, int groupId) {
    fb::Statement st = tra.Prepare("SELECT MAX(REC) AS RECMAX FROM " +
                                   std::string(CatalogueTableName(place.Table)) +
                                   "\nWHERE (GROUPID=:GROUPID)\n" + PlaceCondition(place));
    st.setInt("GROUPID", groupId);
    BindPlace(st, place);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    return rs.next() ? rs.getInt("RECMAX") : 0;
}

bool IsCataloguePathRegistered(TIBTransaction& tra, const CataloguePlace& place, int groupId,
                               const std::string& path) {
    fb::Statement st = tra.Prepare(
        "SELECT COUNT(REC) AS RECCNT FROM " + std::string(CatalogueTableName(place.Table)) +
        "\nWHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)\n" + PlaceCondition(place));
    st.setInt("GROUPID", groupId);
    st.setString("PASNAME", util::AsciiUpper(path));
    BindPlace(st, place);
    return detail::CountOf(st, tra) > 0;
}

// A catalogue counts as empty when no row has both ENTTEXT and SHOUGOU non-empty. For example,
// rows with only an ENTTEXT still give true.
bool IsCatalogueEmpty(TIBTransaction& tra, const CataloguePlace& place) {
    fb::Statement st = tra.Prepare(
        "SELECT COUNT(REC) AS RECCNT FROM " + std::string(CatalogueTableName(place.Table)) +
        "\nWHERE (ENTTEXT<>'') AND (SHOUGOU<>'')\n" + PlaceCondition(place));
    BindPlace(st, place);
    return detail::CountOf(st, tra) == 0;
}

int CountRegisteredPath(TIBTransaction& tra, int groupId, const std::string& path) {
    // UNION ALL: two equal counts must both be added.
    fb::Statement st = tra.Prepare(
        "SELECT COUNT(REC) AS RECCNT FROM DATALIST\n"
        "WHERE (GROUPID=:GROUPID1) AND (UPPER(PASNAME)=:PASNAME1)\n"
        "UNION ALL\n"
        "SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST\n"
        "WHERE (GROUPID=:GROUPID2) AND (UPPER(PASNAME)=:PASNAME2)");
    // Each branch of the UNION ALL has its own parameter names, so the same group and upper-cased
    // path are bound twice. For example, 2 matches in DATALIST and 1 in CHILD_DATALIST give 3.
    const std::string upper = util::AsciiUpper(path);
    st.setInt("GROUPID1", groupId);
    st.setString("PASNAME1", upper);
    st.setInt("GROUPID2", groupId);
    st.setString("PASNAME2", upper);
    return detail::CountOf(st, tra);
}

// This reads DATALIST only, keyed by REC alone, and returns nullopt when no row has that REC.
std::optional<SlotShareInfo> ReadSlotShareInfo(TIBTransaction& tra, int rec) {
    fb::Statement st = tra.Prepare(
        "SELECT REC,PASNAME,NETDRIVE,KYOYULOCK FROM DATALIST\n"
        "WHERE REC=:REC");
    st.setInt("REC", rec);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    if (!rs.next()) {
        return std::nullopt;
    }
    SlotShareInfo info;
    info.Rec = rs.getInt("REC");
    info.PasName = rs.getString("PASNAME");
    info.NetDrive = rs.getInt("NETDRIVE");
    info.KyoyuLock = rs.getInt("KYOYULOCK");
    rs.close();
    return info;
}

std::optional<std::string> ReadSlotPath(TIBTransaction& tra, int rec) {
    fb::Statement st = tra.Prepare(
        "SELECT PASNAME FROM DATALIST\n"
        "WHERE (REC=:REC)");
    st.setInt("REC", rec);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    if (!rs.next()) {
        return std::nullopt;
    }
    std::string path = rs.getString("PASNAME");
    rs.close();
    return path;
}

// Paths come in ROWNO order, and the vector is empty when the parent has no child rows.
std::vector<std::string> ReadChildSlotPaths(TIBTransaction& tra, int rec) {
    fb::Statement st = tra.Prepare(
        "SELECT PASNAME FROM CHILD_DATALIST\n"
        "WHERE (REC=:REC)\n"
        "ORDER BY ROWNO");
    st.setInt("REC", rec);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    std::vector<std::string> paths;
    while (rs.next()) {
        paths.push_back(rs.getString("PASNAME"));
    }
    return paths;
}

// Only rows whose DATALOCK is not 0 qualify. The LEFT JOIN keeps such a row even when no OPERATOR
// row matches its lock code.
std::optional<CatalogueLockRow> ReadCatalogueLock(TIBTransaction& tra, const CataloguePlace& place,
                                                  int groupId, const std::string& path) {
    std::string sql =
        "SELECT D.DATALOCK,O.OPCODE,O.OPNAME,"
        "D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,"
        "D.UPDATE_LOCK,D.VER_TEXT"
        ",D.VER_MAJOR,D.VER_MINOR1,D.VER_MINOR2";
    // As in OptionalColumns, absent columns are selected as 0 so the reads below need no flag.
    sql += place.Columns.Cloud ? ",D.CLOUD" : ",0 AS CLOUD";
    sql += place.Columns.ReadOnly ? ",D.READ_ONLY" : ",0 AS READ_ONLY";
    sql += "\nFROM " + std::string(CatalogueTableName(place.Table)) +
           " D\n"
           "LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)\n"
           "WHERE (D.DATALOCK<>0)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)";
    fb::Statement st = tra.Prepare(sql);
    st.setString("PASNAME", util::AsciiUpper(path));
    st.setInt("GROUPID", groupId);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    if (!rs.next()) {
        return std::nullopt;
    }
    CatalogueLockRow lock;
    CatalogueRow& r = lock.Row;
    // Only the selected columns are filled, so Rec and the other unselected fields of the row keep
    // their defaults.
    r.GroupId = groupId;
    r.DataLock = rs.getInt("DATALOCK");
    lock.OpCode = rs.getInt("OPCODE");
    lock.OpName = rs.getString("OPNAME");
    r.EntText = rs.getString("ENTTEXT");
    r.DataCode = rs.getTrimmedString("DATACODE");
    r.DataType = rs.getInt("DATATYPE");
    r.CodeType = rs.getInt("CODETYPE");
    r.Shougou = rs.getString("SHOUGOU");
    r.Nendo = rs.getInt("NENDO");
    r.Kishu = rs.getTimestamp("KISHU");
    r.Kimatu = rs.getTimestamp("KIMATU");
    r.Tantou = rs.getInt("TANTOU");
    r.UpdateLock = rs.getInt("UPDATE_LOCK");
    r.VerText = rs.getString("VER_TEXT");
    r.VerMajor = rs.getInt("VER_MAJOR");
    r.VerMinor1 = rs.getInt("VER_MINOR1");
    r.VerMinor2 = rs.getInt("VER_MINOR2");
    r.Cloud = rs.getInt("CLOUD");
    r.ReadOnly = rs.getInt("READ_ONLY");
    rs.close();
    return lock;
}

// --- KENSAKUJYOKEN

std::optional<SearchConditionRow> SelectSearchConditions(TIBTransaction& tra, int opCode,
                                                         int listType) {
    // The OPCODE and LISTTYPE pair selects the row, and the returned keys are copied from the
    // arguments. It returns nullopt when that pair has no row.
    fb::Statement st = tra.Prepare(
        "SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,"
        "SORTTYPE FROM KENSAKUJYOKEN\n"
        "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
    st.setInt("OPCODE", opCode);
    st.setInt("LISTTYPE", listType);
    fb::ResultSet rs = st.openCursor(tra.Handle());
    if (!rs.next()) {
        return std::nullopt;
    }
    SearchConditionRow row;
    row.OpCode = opCode;
    row.ListType = listType;
    row.JyokenUse = rs.getInt("JYOKENUSE");
    row.DataType = rs.getInt("DATATYPE");
    row.CodeType = rs.getInt("CODETYPE");
    row.DataCode = rs.getString("DATACODE");
    row.DataName = rs.getString("DATANAME");
    row.Tanto = rs.getInt("TANTO");
    row.DataVer = rs.getString("DATAVER");
    row.SeihinName = rs.getString("SEIHINNAME");
    row.SortCol = rs.getInt("SORTCOL");
    row.SortType = rs.getInt("SORTTYPE");
    rs.close();
    return row;
}

namespace {
// All twelve parameters are set, keys included. The insert uses every one of them as a value, and
// the update uses the keys in its WHERE clause and the rest in SET.
void BindSearch(fb::Statement& st, const SearchConditionRow& row) {
    st.setInt("OPCODE", row.OpCode);
    st.setInt("LISTTYPE", row.ListType);
    st.setInt("JYOKENUSE", row.JyokenUse);
    st.setInt("DATATYPE", row.DataType);
    st.setInt("CODETYPE", row.CodeType);
    st.setString("DATACODE", row.DataCode);
    st.setString("DATANAME", row.DataName);
    st.setInt("TANTO", row.Tanto);
    st.setString("DATAVER", row.DataVer);
    st.setString("SEIHINNAME", row.SeihinName);
    st.setInt("SORTCOL", row.SortCol);
    st.setInt("SORTTYPE", row.SortType);
}
}  // namespace

void InsertSearchConditions(TIBTransaction& tra, const SearchConditionRow& row) {
    fb::Statement st = tra.Prepare(
        "INSERT INTO "
        "KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,"
        "DATAVER,SEIHINNAME,SORTCOL,SORTTYPE)\n"
        "VALUES(:OPCODE,:LISTTYPE,:JYOKENUSE,:DATATYPE,:CODETYPE,:DATACODE,:DATANAME,:TANTO,"
        ":DATAVER,:SEIHINNAME,:SORTCOL,:SORTTYPE)");
    BindSearch(st, row);
    st.execute(tra.Handle());
}

void UpdateSearchConditions(TIBTransaction& tra, const SearchConditionRow& row) {
    fb::Statement st = tra.Prepare(
        "UPDATE KENSAKUJYOKEN\n"
        "SET JYOKENUSE=:JYOKENUSE,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,DATACODE=:DATACODE,"
        "DATANAME=:DATANAME,TANTO=:TANTO,\n"
        "DATAVER=:DATAVER,SEIHINNAME=:SEIHINNAME,SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE\n"
        "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
    BindSearch(st, row);
    st.execute(tra.Handle());
}

// Only the two sort columns change, and the other search conditions of the row stay as stored.
void UpdateSearchSort(TIBTransaction& tra, int opCode, int listType, int sortCol, int sortType) {
    fb::Statement st = tra.Prepare(
        "UPDATE KENSAKUJYOKEN\n"
        "SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE\n"
        "WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
    st.setInt("SORTCOL", sortCol);
    st.setInt("SORTTYPE", sortType);
    st.setInt("OPCODE", opCode);
    st.setInt("LISTTYPE", listType);
    st.execute(tra.Handle());
}

}  // namespace ruvato::data
