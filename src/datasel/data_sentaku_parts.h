#pragma once
// What the source files of the data selection dialog share; nothing outside
// the dialog uses it.
#include <string>

#include "catalogue/com_data_sentaku.h"
#include "util/text.h"

namespace ruvato::datasel::sentaku {

// Trims half-width and full-width spaces at both ends.
inline std::string TrimPath(const std::string& path) {
    return util::TrimWide(path);
}

// A slot of the list that holds no dataset yet: it has no period.
inline bool IsFreeSlot(const TDataListRec& r) {
    return r.Kishu == 0 && r.Kimatu == 0;
}

}  // namespace ruvato::datasel::sentaku
