#pragma once
// The assets that would stop an export, all of them: the export stops at the first
// (an asset without acquisition date, a useful life outside the rate tables, an
// amount out of range, a name that XML cannot carry), so the user learns of one at
// a time. This reads the whole register once with the schedules' own line
// builders and gathers every refusal, for the wizard's preview.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/asset_source.h"

namespace ruvato::link {

// One refused asset: the export error's message, code and detail (the asset's
// name and management number as the export shows them).
struct TStoppingAsset {
    std::string Message;
    std::int32_t Code = 0;
    std::string Detail;
};

// Every asset of the six methods whose line the export would refuse, in the
// export's order, at most `limit` of them. Reads in the source's transaction
// (started and committed here when none is active). A database failure
// propagates as EAssetSourceError.
std::vector<TStoppingAsset> FindStoppingAssets(IAssetSource& source, std::size_t limit = 100);

}  // namespace ruvato::link
