/*
 * Sets the damage mark of a catalogue row: CHILD_DATALIST for a positive row number (rec 5, rowNo
 * 3 marks row (5, 3)), DATALIST otherwise (rowNo 0 marks DATALIST row 5).
 */
#include "data/selection_queries.h"

namespace ruvato::data {

void MarkCatalogueRowDamaged(TIBTransaction& tra, int rec, int rowNo) {
    if (rowNo > 0) {
        fb::Statement st = tra.Prepare(
            "UPDATE CHILD_DATALIST SET DATA_STATUS=1\n"
            "WHERE REC=:REC AND ROWNO=:ROWNO");
        st.setInt("REC", rec);
        st.setInt("ROWNO", rowNo);
        st.execute(tra.Handle());
        return;
    }
    fb::Statement st = tra.Prepare(
        "UPDATE DATALIST SET DATA_STATUS=1\n"
        "WHERE REC=:REC");
    st.setInt("REC", rec);
    st.execute(tra.Handle());
}

}  // namespace ruvato::data
