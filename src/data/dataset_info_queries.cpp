// The statements on the dataset information of a dataset database (ACCDEF1,
// ACCVERSION and the counts shown with it).
#include "data/catalogue_queries.h"

#include <stdexcept>
#include <tuple>

namespace ruvato::data {

// Takes the first REC=1 row of ACCVERSION in the caller's transaction, which it neither starts nor
// commits. With no row the result is {0,0,0}. Errors are not caught here and reach the caller.
std::array<int, 3> ReadDatasetVersion(TIBTransaction& tra) {
    fb::Statement st = tra.Prepare(
        "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION\n"
        "WHERE REC=1\n"
        "ORDER BY MAJOR,MINOR1,MINOR2");
    fb::ResultSet rs = st.openCursor(tra.Handle());
    std::array<int, 3> v{0, 0, 0};
    if (rs.next()) {
        v = {rs.getInt("MAJOR"), rs.getInt("MINOR1"), rs.getInt("MINOR2")};
        rs.close();
    }
    return v;
}

namespace {
// A column missing from this schema reads as 0 instead of failing the whole row.
int OptionalInt(const fb::ResultSet& rs, std::string_view name) {
    return rs.hasField(name) ? rs.getInt(name) : 0;
}

int CountQuery(TIBTransaction& tra, std::string_view sql) {
    fb::Statement st = tra.Prepare(sql);
    return detail::CountOf(st, tra);
}

// Looks the name up in the Firebird catalogue, which stores unquoted names in upper case, so
// callers pass names such as "ACCDEF1" and "READ_ONLY" in that form.
bool ColumnExists(TIBTransaction& tra, std::string_view table, std::string_view column) {
    fb::Statement st = tra.Prepare(
        "SELECT COUNT(*) AS RECCNT FROM RDB$RELATION_FIELDS\n"
        "WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND (RDB$FIELD_NAME=:FIELD_NAME)");
    st.setString("TABLE_NAME", table);
    st.setString("FIELD_NAME", column);
    return detail::CountOf(st, tra) > 0;
}
}  // namespace

// The version is read before ACCDEF1 because it decides whether READ_ONLY is read at all. The
// counts then run in the same caller's transaction.
DatasetInfoRow ReadDatasetInfo(TIBTransaction& tra) {
    DatasetInfoRow info;
    info.Version = ReadDatasetVersion(tra);
    // Tuples compare element by element: 11.9.9 is below 12.0.0, so READ_ONLY is skipped, while
    // 12.0.1 reaches it.
    const auto version = std::make_tuple(info.Version[0], info.Version[1], info.Version[2]);
    {
        // Every column: the optional ones exist only in some dataset schemas.
        fb::Statement st = tra.Prepare(
            "SELECT * FROM ACCDEF1\n"
            "WHERE REC=1");
        fb::ResultSet rs = st.openCursor(tra.Handle());
        if (rs.next()) {
            info.DataLock = rs.getInt("DATALOCK");
            if (version >= std::make_tuple(12, 0, 0)) {
                info.ReadOnly = OptionalInt(rs, "READ_ONLY");
            }
            info.EntText = rs.getString("ENTTEXT");
            info.Code = rs.getTrimmedString("SCODE1");
            info.DataType = rs.getInt("DATATYPE");
            info.CodeType = rs.getInt("CODETYPE");
            info.Shougou = rs.getString("SHOUGOU");
            info.Kana = rs.getString("SKANA");
            info.Nendo = rs.getInt("NENDO");
            info.Kishu = rs.getTimestamp("KISHU");
            info.Kimatu = rs.getTimestamp("KIMATU");
            info.Tantou = rs.getInt("TANTOU");
            info.Siten = rs.getInt("SITEN");
            info.Bumon = rs.getInt("BUMON");
            info.CloudLine = OptionalInt(rs, "CLOUD_LINE");
            rs.close();
        }
    }
    // Branch and department counts run only when the dataset uses them; otherwise they keep the
    // values DatasetInfoRow gives them.
    if (info.Siten > 0) {
        info.SitenCnt = CountQuery(tra,
                                   "SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST\n"
                                   "WHERE SCODE <> ''");
    }
    if (info.Bumon > 0) {
        info.BumonCnt = CountQuery(tra,
                                   "SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST\n"
                                   "WHERE BCODE <> ''");
    }
    // DELFLG: 0 valid, 1 replaced by a change, 2 deleted.
    info.Siwake = CountQuery(tra, "SELECT COUNT(*) AS RECCNT FROM SIWAKE WHERE DELFLG=0");
    // TotalSiwake counts every row whatever its DELFLG. For example, 10 rows with two DELFLG 1 and
    // one DELFLG 2 give Siwake 7 and TotalSiwake 10.
    info.TotalSiwake = CountQuery(tra, "SELECT COUNT(*) AS RECCNT FROM SIWAKE");
    return info;
}

// With no REC=1 row the text is empty.
std::string ReadDatasetEntText(TIBTransaction& tra) {
    fb::Statement st = tra.Prepare(
        "SELECT ENTTEXT FROM ACCDEF1\n"
        "WHERE REC=1");
    fb::ResultSet rs = st.openCursor(tra.Handle());
    std::string text;
    if (rs.next()) {
        text = rs.getString("ENTTEXT");
        rs.close();
    }
    return text;
}

// READ_ONLY is written only when the caller asks for it and the column exists, so an older schema
// updates just ENTTEXT and DATALOCK. Committing is left to the caller's transaction.
void UpdateDatasetEntText(TIBTransaction& tra, const std::string& entText, int dataLock,
                          int readOnly, bool withReadOnly) {
    const bool readOnlyColumn = withReadOnly && ColumnExists(tra, "ACCDEF1", "READ_ONLY");
    std::string sql = "UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK";
    if (readOnlyColumn) {
        sql += ",READ_ONLY=:READ_ONLY";
    }
    sql += "\nWHERE REC=1";
    fb::Statement st = tra.Prepare(sql);
    st.setString("ENTTEXT", entText);
    st.setInt("DATALOCK", dataLock);
    if (readOnlyColumn) {
        st.setInt("READ_ONLY", readOnly);
    }
    st.execute(tra.Handle());
}

}  // namespace ruvato::data
