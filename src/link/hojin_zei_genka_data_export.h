#pragma once
// THojinZeiGenkaDataExport: the export object of the depreciation edition. Its
// WriteLinkData runs the depreciation data builder on the open dataset.
#include <string>

#include "link/asset_source.h"
#include "link/com_data_export.h"
#include "link/hojin_zei_genka19_data_make.h"

namespace ruvato::link {

class THojinZeiGenkaDataExport : public TComDataExport {
  public:
    using TComDataExport::TComDataExport;

    // The open dataset the next runs read. Not owned; must outlive the runs.
    void SetAssetSource(IAssetSource* source) { source_ = source; }
    // Where the run's error boxes go ("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ" / "例外エラー" texts).
    void SetErrorBox(THojinZeiGenka19DataMake::TErrorBox showError) {
        showError_ = std::move(showError);
    }

    // Adds DATA and the schedule blocks. Raises EDataExportError 16 ("対象の減価償却資産
    // が登録されていません。") when no method has an asset, 7 ("減価償却資産の取得に失敗
    // しました。") when reading failed (the error box has been shown then).
    void WriteLinkData(TXmlSaveDoc& doc) override;

  private:
    IAssetSource* source_ = nullptr;
    THojinZeiGenka19DataMake::TErrorBox showError_;
};

}  // namespace ruvato::link
