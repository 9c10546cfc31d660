#pragma once
// TDbAssetSource: the asset register of the open dataset database, read through
// the data layer's asset query.
#include <cstdint>

#include "data/fb/attachment.h"
#include "data/fb/transaction.h"
#include "link/asset_source.h"

namespace ruvato::link {

// The settings the schedules take from the dataset's basic settings: the fiscal
// year, its month count (EndMonthOffset - StartMonthOffset + 1) and the rounding
// mode of the lump-sum totals.
TDepreciationSettings MakeDepreciationSettings(util::TDateTime kishu, util::TDateTime kimatu,
                                               std::int32_t startMonthOffset,
                                               std::int32_t endMonthOffset,
                                               std::int32_t sdaiHasuu1);

class TDbAssetSource final : public IAssetSource {
  public:
    // `attachment`: the connected dataset database; `transaction`: its default
    // transaction, started and committed through this object when the run finds it
    // inactive (an empty one is started on `attachment` with `options`). Neither is
    // owned; both must outlive the source.
    TDbAssetSource(data::fb::Attachment& attachment, data::fb::Transaction& transaction,
                   data::fb::TransactionOptions options, TDepreciationSettings settings);

    TDepreciationSettings Settings() const override { return settings_; }
    // Database errors (fb::Error) come out as EAssetSourceError with the client
    // library's message; so does a dataset that is not connected.
    void ReadAssets(int method, const std::function<void(const TAssetRecord&)>& onAsset) override;

    bool TransactionActive() const override;
    // Both raise EAssetSourceError when Firebird refuses.
    void StartTransaction() override;
    void Commit() override;

  private:
    data::fb::Attachment& attachment_;
    data::fb::Transaction& transaction_;
    data::fb::TransactionOptions options_;
    TDepreciationSettings settings_;
};

}  // namespace ruvato::link
