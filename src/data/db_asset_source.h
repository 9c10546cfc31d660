#pragma once
// TDbAssetSource: the export's IAssetSource on the open dataset database, read
// through the asset query.
#include <cstdint>

#include "data/fb/attachment.h"
#include "data/fb/transaction.h"
#include "link/asset_source.h"

namespace ruvato::data {

// The settings the schedules take from the dataset's basic settings: the fiscal
// year, its month count (EndMonthOffset - StartMonthOffset + 1) and the rounding
// mode of the lump-sum totals.
link::TDepreciationSettings MakeDepreciationSettings(util::TDateTime kishu, util::TDateTime kimatu,
                                                     std::int32_t startMonthOffset,
                                                     std::int32_t endMonthOffset,
                                                     std::int32_t sdaiHasuu1);

class TDbAssetSource final : public link::IAssetSource {
  public:
    // `attachment`: the connected dataset database; `transaction`: its default
    // transaction, started and committed through this object when the run finds it
    // inactive (an empty one is started on `attachment` with `options`). Neither is
    // owned; both must outlive the source.
    TDbAssetSource(fb::Attachment& attachment, fb::Transaction& transaction,
                   fb::TransactionOptions options, link::TDepreciationSettings settings);

    link::TDepreciationSettings Settings() const override { return settings_; }
    // Database errors (fb::Error) come out as link::EAssetSourceError with the client
    // library's message; so does a dataset that is not connected.
    void ReadAssets(int method,
                    const std::function<void(const link::TAssetRecord&)>& onAsset) override;

    bool TransactionActive() const override;
    // Both raise link::EAssetSourceError when Firebird refuses.
    void StartTransaction() override;
    void Commit() override;

  private:
    fb::Attachment& attachment_;
    fb::Transaction& transaction_;
    fb::TransactionOptions options_;
    link::TDepreciationSettings settings_;
};

}  // namespace ruvato::data
