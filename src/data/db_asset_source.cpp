/*
 * Reads the export's fixed assets through an already open Firebird attachment and transaction,
 * both held by reference. ReadAssets first checks that both are live. It then streams rows from
 * ReadAssetRows through a wrapper that stops on a stop request. StartTransaction and Commit do
 * nothing when the transaction is already in the state they would produce. Every fb::Error is
 * turned into link::EAssetSourceError by Fail, which first runs the lost-connection handling when
 * the code says the connection broke.
 */
#include "data/db_asset_source.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "data/asset_query.h"
#include "data/db_error.h"
#include "data/fb/error.h"
#include "platform/stop_signals.h"

namespace ruvato::data {

link::TDepreciationSettings MakeDepreciationSettings(util::TDateTime kishu, util::TDateTime kimatu,
                                                     std::int32_t startMonthOffset,
                                                     std::int32_t endMonthOffset,
                                                     std::int32_t sdaiHasuu1) {
    link::TDepreciationSettings s;
    s.KISHU = kishu;
    s.KIMATU = kimatu;
    // The count is inclusive: offsets 0 and 11 give 12 months.
    s.PeriodMonths = endMonthOffset - startMonthOffset + 1;
    s.SDAI_HASUU1 = sdaiHasuu1;
    return s;
}

namespace {

// A failed statement of the read. A connection that broke goes through the
// lost-connection handling first (reattached, or the program told to end):
// left alone, the next dataset of a run would meet the same dead connection.
[[noreturn]] void Fail(const fb::Error& e, std::string_view place) {
    if (fb::gds::IsConnectionLost(e.gdsCode())) {
        ReportDatabaseError(e, place, {}, true);
    }
    throw link::EAssetSourceError(e.message());
}

}  // namespace

TDbAssetSource::TDbAssetSource(fb::Attachment& attachment, fb::Transaction& transaction,
                               fb::TransactionOptions options, link::TDepreciationSettings settings)
    : attachment_(attachment), transaction_(transaction), options_(options), settings_(settings) {}

void TDbAssetSource::ReadAssets(int method,
                                const std::function<void(const link::TAssetRecord&)>& onAsset) {
    if (!attachment_.isConnected() || !transaction_.isActive()) {
        throw link::EAssetSourceError("the dataset database is not connected");
    }
    // The stop check runs before each row reaches `onAsset`, so a stop ends the read by exception
    // at the next row.
    auto pass = [&](const link::TAssetRecord& a) {
        if (platform::StopRequested()) {
            // Noticed at the next row even when the engine's cancel found nothing running.
            throw link::EAssetSourceError("stopped by " +
                                          platform::StopSignalName(platform::StopSignal()));
        }
        onAsset(a);
    };
    try {
        // The fiscal-year start and end come from the settings given at construction.
        ReadAssetRows(attachment_, transaction_, method, settings_.KISHU, settings_.KIMATU, pass);
    } catch (const fb::Error& e) {
        Fail(e, "TDbAssetSource.ReadAssets");
    }
}

bool TDbAssetSource::TransactionActive() const {
    return transaction_.isActive();
}

void TDbAssetSource::StartTransaction() {
    // An active transaction is kept, so calling this before every run does no harm.
    if (transaction_.isActive()) {
        return;
    }
    if (!attachment_.isConnected()) {
        throw link::EAssetSourceError("the dataset database is not connected");
    }
    try {
        // This assigns into the referenced object, so the caller's own transaction variable
        // becomes the started transaction.
        transaction_ = attachment_.startTransaction(options_);
    } catch (const fb::Error& e) {
        Fail(e, "TDbAssetSource.StartTransaction");
    }
}

void TDbAssetSource::Commit() {
    // Committing an inactive transaction is silently nothing, which pairs with StartTransaction
    // skipping an active one.
    if (!transaction_.isActive()) {
        return;
    }
    try {
        transaction_.commit();
    } catch (const fb::Error& e) {
        Fail(e, "TDbAssetSource.Commit");
    }
}

}  // namespace ruvato::data
