/*
 * Runs the logon and operator-list statements on the system database. Each function prepares one
 * statement on the data module's default transaction, binds its parameters by name, copies the
 * cursor into plain rows and closes the cursor before finishing any transaction it started.
 * LogonUserTest alone chooses commit or rollback, by the answer IsLogonAccepted gives; the readers
 * always commit. ReadUserList first asks the catalogue whether the OPERATOR flag columns exist and
 * picks one of two statement texts, so old and new layouts give rows of the same shape.
 */
#include "data/logon_queries.h"

#include "data/data_module.h"

namespace ruvato::data {

namespace {

// Every statement here is prepared and run on this one transaction, so TOwnTransaction and the
// cursors all refer to the same object.
TIBTransaction& Def() {
    return DM().IBTransactionDEF();
}

// Whether the system database's OPERATOR table has both flag columns (layouts
// before the individual-number function have neither).
bool OperatorHasFlagColumns() {
    fb::Statement st = Def().Prepare(
        "SELECT COUNT(*) AS CNT FROM RDB$RELATION_FIELDS\n"
        "WHERE RDB$RELATION_NAME='OPERATOR'\n"
        "AND RDB$FIELD_NAME IN ('MYNUMBER_ADM','SHONIN')");
    fb::ResultSet rs = st.openCursor(Def().Handle());
    // No row, or a count of 1 (only one of the two columns present), gives false; the old
    // statement text is then used.
    const bool both = rs.next() && rs.getInt("CNT") == 2;
    rs.close();
    return both;
}

}  // namespace

// A missing Num compares unequal to 0, so a NULL NUM refuses. Example: Num 0 with LoginCode 12 and
// opCode 12 is accepted; the same row with opCode 13 is refused.
bool IsLogonAccepted(const std::optional<TLogonTestRow>& row, int opCode) {
    return row.has_value() && row->Num == 0 && row->LoginCode == opCode;
}

std::optional<TLogonTestRow> LogonUserTest(const std::string& pcName, int groupId, int opCode,
                                           int appVersion, const std::string& password) {
    // Starts the transaction only when none is active; it must stay alive until the Commit or
    // Rollback below.
    TOwnTransaction own(Def());
    fb::Statement st = Def().Prepare(
        "SELECT NUM,LOGINCODE,JOBLEVEL FROM "
        "LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
    st.setString("PCNAME", pcName);
    st.setInt("GROUPID", groupId);
    st.setInt("OPCODE", opCode);
    st.setInt("APPVERSION", appVersion);
    st.setString("PASWORD", password);
    // Stays empty when the procedure returns no row, which IsLogonAccepted treats as a refusal.
    std::optional<TLogonTestRow> row;
    {
        fb::ResultSet rs = st.openCursor(Def().Handle());
        if (rs.next()) {
            row.emplace();
            // NULL columns are left as empty optionals instead of being read as a number.
            if (!rs.isNull("NUM")) {
                row->Num = rs.getInt("NUM");
            }
            if (!rs.isNull("LOGINCODE")) {
                row->LoginCode = rs.getInt("LOGINCODE");
            }
            // JOBLEVEL has no NULL check, unlike the two columns above.
            row->JobLevel = rs.getInt("JOBLEVEL");
        }
        // The cursor is closed inside this block so that it is finished before the transaction is
        // committed or rolled back.
        rs.close();
    }
    if (IsLogonAccepted(row, opCode)) {
        own.Commit();
    } else {
        own.Rollback();
    }
    // The row is returned even after a rollback, so the caller can still see which NUM refused the
    // logon.
    return row;
}

// Only the first matching row is used; a JIMUSHO of 1 becomes true and any other value false.
std::optional<TLogonOperatorRow> ReadLogonOperator(int groupId, int opCode) {
    TOwnTransaction own(Def());
    fb::Statement st = Def().Prepare(
        "SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR\n"
        "WHERE GROUPID=:GROUPID\n"
        "AND OPCODE=:OPCODE");
    st.setInt("GROUPID", groupId);
    st.setInt("OPCODE", opCode);
    std::optional<TLogonOperatorRow> row;
    {
        fb::ResultSet rs = st.openCursor(Def().Handle());
        if (rs.next()) {
            row = TLogonOperatorRow{rs.getTrimmedString("OPNAME"), rs.getInt("JIMUSHO") == 1,
                                    rs.getInt("OKINIIRI")};
        }
        rs.close();
    }
    own.Commit();
    return row;
}

// With no matching row both flags keep their false defaults, and the transaction is still
// committed.
TOperatorFlags ReadOperatorFlags(int groupId, int opCode) {
    TOwnTransaction own(Def());
    fb::Statement st = Def().Prepare(
        "SELECT MYNUMBER_ADM,SHONIN FROM OPERATOR\n"
        "WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
    st.setInt("GROUPID", groupId);
    st.setInt("OPCODE", opCode);
    TOperatorFlags flags;
    {
        fb::ResultSet rs = st.openCursor(Def().Handle());
        if (rs.next()) {
            flags.MyNumberAdmin = rs.getInt("MYNUMBER_ADM") == 1;
            flags.Approver = rs.getInt("SHONIN") == 1;
        }
        rs.close();
    }
    own.Commit();
    return flags;
}

std::vector<TUserListRow> ReadUserList(int groupId) {
    TOwnTransaction own(Def());
    // Two fixed texts: the flag columns are read as 0 where they do not exist.
    // The password columns are never selected for a list.
    const bool flags = OperatorHasFlagColumns();
    fb::Statement st = Def().Prepare(
        flags ? "SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.JIMUSHO,O.OKINIIRI,"
                "O.KANSA,O.MYNUMBER_ADM,O.SHONIN\n"
                "FROM OPERATOR O\n"
                "INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)\n"
                "WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)\n"
                "ORDER BY O.OPCODE"
              : "SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.JIMUSHO,O.OKINIIRI,"
                "O.KANSA,0 AS MYNUMBER_ADM,0 AS SHONIN\n"
                "FROM OPERATOR O\n"
                "INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)\n"
                "WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)\n"
                "ORDER BY O.OPCODE");
    // Only GROUPID is bound; the code filter of 10 and above is fixed in both texts.
    st.setInt("GROUPID", groupId);
    std::vector<TUserListRow> rows;
    {
        fb::ResultSet rs = st.openCursor(Def().Handle());
        while (rs.next()) {
            // Both flag columns are compared with 1, so the 0 constants of the old text give
            // false.
            TUserListRow r;
            r.GroupId = rs.getInt("GROUPID");
            r.OpCode = rs.getInt("OPCODE");
            r.OpName = rs.getTrimmedString("OPNAME");
            r.JobLevel = rs.getInt("JOBLEVEL");
            r.LevelName = rs.getTrimmedString("NAME");
            r.Jimusho = rs.getInt("JIMUSHO") == 1;
            r.Okiniiri = rs.getInt("OKINIIRI");
            r.Kansa = rs.getInt("KANSA");
            r.MyNumberAdmin = rs.getInt("MYNUMBER_ADM") == 1;
            r.Approver = rs.getInt("SHONIN") == 1;
            rows.push_back(std::move(r));
        }
        rs.close();
    }
    own.Commit();
    return rows;
}

std::vector<TLoginUserRow> ReadLoginUserList(int groupId, int opCode) {
    TOwnTransaction own(Def());
    // Rows are filtered on L.OPCODE but return L.OPERATORCODE; the GROUP BY merges repeated
    // entries of the same operator on the same PC into one row.
    fb::Statement st = Def().Prepare(
        "SELECT L.OPERATORCODE,L.PCNAME,O.OPNAME FROM LOGONUSERLIST L\n"
        "INNER JOIN OPERATOR O ON(L.GROUPID=O.GROUPID AND L.OPERATORCODE=O.OPCODE)\n"
        "WHERE L.GROUPID=:GROUPID\n"
        "AND L.OPCODE<>:OPCODE\n"
        "GROUP BY L.OPERATORCODE,L.PCNAME,O.OPNAME\n"
        "ORDER BY L.OPERATORCODE");
    st.setInt("GROUPID", groupId);
    st.setInt("OPCODE", opCode);
    std::vector<TLoginUserRow> rows;
    {
        fb::ResultSet rs = st.openCursor(Def().Handle());
        while (rs.next()) {
            rows.push_back(TLoginUserRow{rs.getInt("OPERATORCODE"), rs.getTrimmedString("PCNAME"),
                                         rs.getTrimmedString("OPNAME")});
        }
        rs.close();
    }
    own.Commit();
    return rows;
}

}  // namespace ruvato::data
