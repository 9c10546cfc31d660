#include "stopping_assets.h"

#include <array>

#include "data_export_error.h"
#include "row_list.h"
#include "schedules.h"

namespace ruvato::link {

namespace {

// The line of one asset of `method` as the export builds it; throws the export
// error that would stop the run.
void BuildLine(int method, const TAssetRecord& a, const TDepreciationSettings& s, TRowBuffer& row) {
    switch (method) {
        case 1:
            BuildTeigakuRow(a, s, row);
            break;
        case 2:
            BuildTeirituRow(a, s, row);
            break;
        case 3:
            BuildKintouRow(a, row);
            break;
        case 4:
            BuildIkkatuRow(a, row);
            break;
        case 5:
            BuildShougakuRow(a, row);
            break;
        default:
            BuildLeaseRow(a, row);
            break;
    }
    CheckLineTexts(a, row);
}

}  // namespace

std::vector<TStoppingAsset> FindStoppingAssets(IAssetSource& source, std::size_t limit) {
    std::vector<TStoppingAsset> out;
    const TDepreciationSettings settings = source.Settings();
    const bool started = !source.TransactionActive();
    if (started)
        source.StartTransaction();
    // The order in which the export names its errors: straight-line,
    // declining-balance, equal amortisation, small-amount, lump-sum, lease.
    static constexpr std::array<int, 6> kMethods{1, 2, 3, 5, 4, 6};
    TRowBuffer row;
    for (const int method : kMethods) {
        util::Amount lumpSum = 0;
        source.ReadAssets(method, [&](const TAssetRecord& a) {
            if (out.size() >= limit)
                return;
            try {
                BuildLine(method, a, settings, row);
                if (method == 4)
                    lumpSum = AddToIkkatuTotal(lumpSum, a);
            } catch (const EDataExportError& e) {
                out.push_back({e.what(), e.Code, e.Detail});
            }
        });
    }
    if (started)
        source.Commit();
    return out;
}

}  // namespace ruvato::link
