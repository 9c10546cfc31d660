/*
 * Serves test assets to the export one method at a time, records each method requested, and
 * optionally throws for one of them. Each matching asset gets its account name filled in and is
 * passed to the callback in management-number order.
 */
#include "link/tests/memory_asset_source.h"

#include <algorithm>
#include <cmath>

namespace ruvato::link::testing {

void TMemoryAssetSource::ReadAssets(int method,
                                    const std::function<void(const TAssetRecord&)>& onAsset) {
    methodsRead.push_back(method);
    if (failOnMethod && *failOnMethod == method) {
        throw EAssetSourceError("connection lost");
    }
    std::vector<TAssetRecord> selected;
    for (const TAssetRecord& a : assets) {
        if (a.GSHOUHOU != method)
            continue;
        auto account = accounts.find(a.KCODE);
        if (account == accounts.end())
            continue;
        // Method-5 assets are kept only when their acquisition day lies within KISHU to KIMATU,
        // both ends included; floor drops any time of day.
        if (method == 5 && (std::floor(a.SYUTODATE) < settings.KISHU ||
                            std::floor(a.SYUTODATE) > settings.KIMATU)) {
            continue;
        }
        TAssetRecord copy = a;
        copy.KNAME = account->second;
        selected.push_back(std::move(copy));
    }
    // KANRI compares as text, so "10" sorts before "9"; REC breaks ties, and stable_sort keeps the
    // source order among equal records.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const TAssetRecord& x, const TAssetRecord& y) {
                         if (x.KANRI != y.KANRI)
                             return x.KANRI < y.KANRI;
                         return x.REC < y.REC;
                     });
    for (const TAssetRecord& a : selected)
        onAsset(a);
}

}  // namespace ruvato::link::testing
