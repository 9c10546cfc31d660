#pragma once
// The statements of the dataset detail dialog on the system database.
#include "data/data_module.h"

namespace ruvato::data {

// Sets DATALOCK of the catalogue row REC in DATALIST (0 frees it). Raises fb::Error.
void SetDataListLock(TIBTransaction& tra, int rec, int dataLock);

// The user attachments to the transaction's database other than its own (as the
// monitoring tables show them to the database owner). Raises fb::Error.
int CountOtherAttachments(TIBTransaction& tra);

}  // namespace ruvato::data
