#pragma once
// The statements of the dataset detail dialog on the system database.
#include "data/data_module.h"

namespace ruvato::data {

// Sets DATALOCK of the catalogue row REC in DATALIST (0 frees it). Raises fb::Error.
void SetDataListLock(TIBTransaction& tra, int rec, int dataLock);

// GDS code raised when the account may not see every attachment (Firebird's
// "requires SYSDBA permissions" of the services manager).
inline constexpr std::int64_t kInsufficientPrivileges = 335544790;

// The user attachments to the transaction's database other than its own, from
// the monitoring tables. Raises fb::Error, with kInsufficientPrivileges when the
// account is neither SYSDBA, the database owner nor in the RDB$ADMIN role (the
// tables would show it only its own attachments).
int CountOtherAttachments(TIBTransaction& tra);
int CountOtherAttachments(fb::Attachment& att, fb::Transaction& tra);

}  // namespace ruvato::data
