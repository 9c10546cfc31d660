#pragma once
// What the catalogue's source files share; internal to the catalogue library.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/acc_classes.h"
#include "catalogue/com_data_sentaku.h"

namespace ruvato::datasel::catalogue_detail {

// The path without trailing separators (a lone "/" stays).
std::string WithoutTrailingSlash(std::string path);
// A warning box with an OK button.
void Warn(std::string_view text);

// A row without a dataset: no trade name and no period.
bool IsFreeSlotRow(const TDataListRec& r);
// The dataset's own values (code, names, period, kinds, version, sharing) copied
// into its row; the row's list name, locks and shown name stay.
void CopyDatasetValues(const TDataInformationRec& info, TDataListRec& r);
// The information of a dataset copied into its row, the list name, locks and
// shown name included.
void CopyInformation(const TDataInformationRec& info, TDataListRec& r);
// The slot number and the rest of a path under the data root ("<root>/0007/02"
// gives 7 and "02"); nothing for a path outside the root.
std::optional<std::pair<int, std::string>> SplitSlotPath(const std::string& path);
// The non-empty components of a path.
std::vector<std::string> Components(const std::string& path);

}  // namespace ruvato::datasel::catalogue_detail
