#pragma once
// The statements of the data selection and of the dataset verification that
// are not part of the catalogue list: the damage mark of a catalogue row.
//
// Every function runs in the transaction it is given (which must be active) and
// raises fb::Error on a database error; reporting is the caller's.
#include "data/data_module.h"

namespace ruvato::data {

// DATA_STATUS := 1 of the catalogue row `rec` (DATALIST), or of the dispersed
// row (rec, rowNo) in CHILD_DATALIST when rowNo is above 0.
void MarkCatalogueRowDamaged(TIBTransaction& tra, int rec, int rowNo);

}  // namespace ruvato::data
