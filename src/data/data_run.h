#pragma once
// What one run of a program shares in the data layer: the data module, the
// company settings read from the dataset, the logged-on operator and the hooks
// through which the data layer reaches the program above it.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "data/company_info.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/operator_settings.h"
#include "util/bound_run.h"

namespace ruvato::data {

// The hooks a program fills before its run uses the data layer. Every program
// fills each one; MissingHooks names those left empty.
struct TDataHooks {
    // Checks a dataset file before it is used (host, folder, silent flag).
    DatasetVerifyHook VerifyDataset;
    // Records the opening and release of a dataset in its information file and
    // the catalogue. The program keeps the recorder alive for the run.
    IDatasetUsageRecorder* UsageRecorder = nullptr;
    // Asks for the data password of a dataset that has one.
    DataPasswordPrompt PasswordPrompt;
    // Ends the program in order once the connection to the server is lost.
    TerminateHook Terminate;
};

// A program's context creates one run, bound for its lifetime
// (util::TBoundRun; a test does the same); the accessors DM(), CompanyInfo(),
// OperatorSettings(), LogonOperator() and ConnectionLost() read the bound run.
class TDataRun : public util::TBoundRun<TDataRun> {
  public:
    TDataRun() = default;
    ~TDataRun();

    TDataHooks Hooks;
    TACCINF Company;
    TOperatorSettings Operator;
    TOperatorLogon Logon;

    // The data module lives from start-up (after the settings are read) to the
    // end of the run.
    void CreateDataModule();
    void DestroyDataModule() noexcept;
    bool HasDataModule() const noexcept { return dm_ != nullptr; }
    TDM& DataModule();

    // Set once the connection to the server counts as lost.
    std::atomic<bool> ConnectionLost{false};

    // The names of the hooks left empty ("VerifyDataset", ...).
    std::vector<std::string> MissingHooks() const;

  private:
    std::unique_ptr<TDM> dm_;
};

// The bound run; std::logic_error when none is bound.
TDataRun& CurrentDataRun();

}  // namespace ruvato::data
