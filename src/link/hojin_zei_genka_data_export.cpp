/*
 * Runs the depreciation data builder over the set asset source and turns its result codes into the
 * two export errors.
 */
#include "hojin_zei_genka_data_export.h"

#include <memory>

namespace ruvato::link {

void THojinZeiGenkaDataExport::WriteLinkData(TXmlSaveDoc& doc) {
    // Without a source the result stays kMakeFailed, so a missing SetAssetSource ends in the
    // read-failure error.
    int result = kMakeFailed;
    if (source_ != nullptr) {
        auto maker = std::make_unique<THojinZeiGenka19DataMake>(*source_, showError_);
        result = maker->MakeXmlData(doc);
    }
    if (result == kMakeNoAssets) {
        throw EDataExportError("対象の減価償却資産が登録されていません。", kExportNoAssets);
    }
    if (result != kMakeLinesWritten) {
        throw EDataExportError("減価償却資産の取得に失敗しました。", kExportReadFailed);
    }
}

}  // namespace ruvato::link
