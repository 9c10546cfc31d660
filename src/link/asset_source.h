#pragma once
// IAssetSource: the open dataset as the depreciation export reads it.
//
// The data layer implements it on the dataset database: for each depreciation
// method one query
//   SELECT KS.*,K.KNAME FROM KS_SISAN KS
//   INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)
//   WHERE KS.GSHOUHOU=<method>          (method 5: WHERE (KS.GSHOUHOU=5)
//                                         AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)
//                                         with KIKAN1 = KISHU, KIKAN2 = KIMATU)
//   ORDER BY KS.KANRI,KS.REC
// run inside the dataset's default transaction.
#include <functional>
#include <stdexcept>
#include <string>

#include "link/asset_record.h"

namespace ruvato::link {

// A database error while the assets are read. The data layer turns the client
// library's error into this; what() is the client library's message.
class EAssetSourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class IAssetSource {
  public:
    virtual ~IAssetSource() = default;

    // The dataset's basic settings the schedules use (loaded with the dataset).
    virtual TDepreciationSettings Settings() const = 0;

    // Calls `onAsset` once per asset of the method (1 to 6) that has an account in
    // KAMOKUMST, in ascending KANRI (database collation), then REC order; method 5
    // only for assets acquired from KISHU to KIMATU, both included. Throws
    // EAssetSourceError on a database failure. An exception thrown by `onAsset`
    // ends the reading and propagates; the query is closed on every way out.
    virtual void ReadAssets(int method,
                            const std::function<void(const TAssetRecord&)>& onAsset) = 0;

    // The dataset database's default transaction.
    virtual bool TransactionActive() const = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
};

}  // namespace ruvato::link
