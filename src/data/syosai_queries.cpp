/*
 * Runs statements of the dataset detail dialog on the system database. One sets the lock column of
 * a DATALIST row; two overloads count other user attachments from the monitoring tables. Both
 * overloads go through CountOthers and differ only in how a statement is prepared. CountOthers
 * first checks that the account can see every attachment, so it never returns a count taken from a
 * view limited to the caller's own connection.
 */
#include "data/syosai_queries.h"

namespace ruvato::data {

void SetDataListLock(TIBTransaction& tra, int rec, int dataLock) {
    fb::Statement st = tra.Prepare(
        "UPDATE DATALIST SET DATALOCK=:DATALOCK\n"
        "WHERE REC=:REC");
    st.setInt("DATALOCK", dataLock);
    st.setInt("REC", rec);
    st.execute(tra.Handle());
}

namespace {

constexpr std::string_view kSeesAllSql =
    "SELECT IIF(CURRENT_USER='SYSDBA' OR CURRENT_ROLE='RDB$ADMIN'\n"
    "           OR CURRENT_USER=TRIM(MON$OWNER), 1, 0) AS SEES\n"
    "FROM MON$DATABASE";
constexpr std::string_view kCountSql =
    "SELECT COUNT(*) AS CNT FROM MON$ATTACHMENTS\n"
    "WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND MON$SYSTEM_FLAG=0";

// Firebird shows other users' attachments only to the owner, SYSDBA and the
// RDB$ADMIN role; anyone else would read a count of 0 that means nothing.
template <class PrepareFn>
int CountOthers(PrepareFn prepare, fb::Transaction& tra) {
    {
        fb::Statement st = prepare(kSeesAllSql);
        fb::ResultSet rs = st.openCursor(tra);
        // No row, or any value other than 1, counts as not seeing; the cursor is closed and the
        // statement released before the count is prepared.
        const bool sees = rs.next() && rs.getInt("SEES") == 1;
        rs.close();
        if (!sees) {
            throw fb::Error("the account may not see the other attachments of the database",
                            {kInsufficientPrivileges}, -901);
        }
    }
    fb::Statement st = prepare(kCountSql);
    fb::ResultSet rs = st.openCursor(tra);
    // Leaves out the caller's own connection and system attachments; the 64-bit COUNT is narrowed
    // to int.
    const int count = rs.next() ? static_cast<int>(rs.getInt64("CNT")) : 0;
    rs.close();
    return count;
}

}  // namespace

int CountOtherAttachments(TIBTransaction& tra) {
    // Prepares both statements through the wrapper's transaction.
    return CountOthers([&](std::string_view sql) { return tra.Prepare(sql); }, tra.Handle());
}

int CountOtherAttachments(fb::Attachment& att, fb::Transaction& tra) {
    // Prepares both statements on the given attachment within tra.
    return CountOthers([&](std::string_view sql) { return att.prepare(tra, sql); }, tra);
}

}  // namespace ruvato::data
