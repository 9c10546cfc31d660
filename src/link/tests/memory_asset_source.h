#pragma once
// An asset register in memory with the selection rules of the real query: only
// methods 1 to 6, only assets whose account exists, method 5 only inside the fiscal
// year, ordered by management number (as bytes) and record number.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/asset_source.h"

namespace ruvato::link::testing {

class TMemoryAssetSource : public IAssetSource {
  public:
    TDepreciationSettings settings;
    std::map<std::string, std::string> accounts;  // KAMOKUMST: KCODE -> KNAME
    std::vector<TAssetRecord> assets;             // KNAME is taken from `accounts`
    std::optional<int> failOnMethod;              // a database error when this method is read
    bool transactionActive = false;
    int starts = 0;
    int commits = 0;
    std::vector<int> methodsRead;

    TDepreciationSettings Settings() const override { return settings; }
    void ReadAssets(int method, const std::function<void(const TAssetRecord&)>& onAsset) override;
    bool TransactionActive() const override { return transactionActive; }
    void StartTransaction() override {
        ++starts;
        transactionActive = true;
    }
    void Commit() override {
        ++commits;
        transactionActive = false;
    }
};

}  // namespace ruvato::link::testing
