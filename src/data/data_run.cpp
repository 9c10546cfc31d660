/*
 * Implements the bound run's ownership of the data module and the free accessors over it. The
 * module is held in a unique_ptr that is created on request and released before the run's other
 * members go. DM, CompanyInfo, OperatorSettings and LogonOperator look up the bound run on every
 * call and throw std::logic_error when none is bound. DataModuleExists and ConnectionLost answer
 * false instead of throwing.
 */
#include "data/data_run.h"

#include <stdexcept>

namespace ruvato::data {

TDataRun::~TDataRun() {
    // The module's connections close while the run's records still stand.
    DestroyDataModule();
}

// A second call keeps the module that already exists, so the connections it holds are not
// replaced.
void TDataRun::CreateDataModule() {
    if (dm_ == nullptr)
        dm_ = std::make_unique<TDM>();
}

void TDataRun::DestroyDataModule() noexcept {
    dm_.reset();
}

// Throws before CreateDataModule has run and after DestroyDataModule, so callers that may run
// outside those bounds check HasDataModule first.
TDM& TDataRun::DataModule() {
    if (dm_ == nullptr)
        throw std::logic_error("data module not created");
    return *dm_;
}

// Names come out in a fixed order (VerifyDataset, UsageRecorder, PasswordPrompt, Terminate), and
// the vector is empty when every hook is filled.
std::vector<std::string> TDataRun::MissingHooks() const {
    std::vector<std::string> missing;
    if (!Hooks.VerifyDataset)
        missing.emplace_back("VerifyDataset");
    if (Hooks.UsageRecorder == nullptr)
        missing.emplace_back("UsageRecorder");
    if (!Hooks.PasswordPrompt)
        missing.emplace_back("PasswordPrompt");
    if (!Hooks.Terminate)
        missing.emplace_back("Terminate");
    return missing;
}

TDataRun& CurrentDataRun() {
    TDataRun* run = TDataRun::Bound();
    if (run == nullptr)
        throw std::logic_error("no run: the data layer is used outside a program's run");
    return *run;
}

// The accessors of the bound run.

TDM& DM() {
    return CurrentDataRun().DataModule();
}

// Reads Bound() directly rather than through CurrentDataRun, so the noexcept promise holds when no
// run is bound.
bool DataModuleExists() noexcept {
    const TDataRun* run = TDataRun::Bound();
    return run != nullptr && run->HasDataModule();
}

TACCINF& CompanyInfo() {
    return CurrentDataRun().Company;
}

TOperatorSettings& OperatorSettings() {
    return CurrentDataRun().Operator;
}

TOperatorLogon& LogonOperator() {
    return CurrentDataRun().Logon;
}

// With no bound run this answers false rather than throwing, so it can be asked at any time.
bool ConnectionLost() {
    const TDataRun* run = TDataRun::Bound();
    return run != nullptr && run->ConnectionLost.load();
}

}  // namespace ruvato::data
