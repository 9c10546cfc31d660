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

int CountOtherAttachments(TIBTransaction& tra) {
    fb::Statement st = tra.Prepare(
        "SELECT COUNT(*) AS CNT FROM MON$ATTACHMENTS\n"
        "WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND MON$SYSTEM_FLAG=0");
    fb::ResultSet rs = st.openCursor(tra.Handle());
    const int count = rs.next() ? static_cast<int>(rs.getInt64("CNT")) : 0;
    rs.close();
    return count;
}

}  // namespace ruvato::data
