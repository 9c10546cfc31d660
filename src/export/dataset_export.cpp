#include "export/dataset_export.h"

#include <cstdio>
#include <mutex>

#include "data/data_module.h"
#include "data/db_asset_source.h"
#include "platform/app_settings.h"
#include "platform/stop_signals.h"
#include "util/version.h"

namespace ruvato::exportrun {

using platform::MsgButtons;
using platform::MsgKind;

namespace {

// Lets the dataset go on every way out of the run; a dataset whose opening was
// recorded gets its release recorded too.
class TOpenDataset final {
  public:
    explicit TOpenDataset(std::string folder) : folder_(std::move(folder)) {}
    ~TOpenDataset() {
        try {
            data::DM().AccDatDisconnect(folder_, marked ? 1 : 0, 0);
        } catch (...) {
            // The connection is closed in any case; nothing else is held.
        }
    }
    TOpenDataset(const TOpenDataset&) = delete;
    TOpenDataset& operator=(const TOpenDataset&) = delete;

    bool marked = false;

  private:
    std::string folder_;
};

// The attachment of the export running now, for CancelRunningExport.
std::mutex g_runningMutex;
data::fb::Attachment* g_running = nullptr;
bool g_cancelSent = false;

// Offers the dataset's attachment to CancelRunningExport for the run's
// lifetime. A cancel no operation has met yet is withdrawn at the end, so
// that the release that follows (which reads the dataset) is not cancelled.
class TCancellableRun final {
  public:
    explicit TCancellableRun(data::fb::Attachment& attachment) : attachment_(attachment) {
        std::lock_guard lock(g_runningMutex);
        g_running = &attachment_;
        g_cancelSent = false;
        // A stop that came before the run was offered has sent no cancel yet.
        if (platform::StopRequested()) {
            attachment_.cancelOperation();
            g_cancelSent = true;
        }
    }
    ~TCancellableRun() {
        std::lock_guard lock(g_runningMutex);
        if (g_cancelSent) {
            attachment_.clearCancel();
        }
        g_running = nullptr;
        g_cancelSent = false;
    }
    TCancellableRun(const TCancellableRun&) = delete;
    TCancellableRun& operator=(const TCancellableRun&) = delete;

  private:
    data::fb::Attachment& attachment_;
};

std::string VersionText(const std::string& required) {
    return std::string(kVersionTooOldHead) + required + std::string(kVersionTooOldTail);
}

}  // namespace

std::string StateRefusalText(const std::string& folder, const data::TDatasetState& state) {
    std::string text = "【データフォルダ】\r　" + folder + "\r【オペレータ】\r　";
    if (state.OpCode != 0) {
        text += std::to_string(state.OpCode - platform::AppSettings().OperatorBase * 10000);
    }
    text += "\r【オペレータ名】\r　" + state.OpName + "\r" + data::StatusRefusalText(state.Status) +
            "\r";
    return text;
}

void CancelRunningExport() noexcept {
    std::lock_guard lock(g_runningMutex);
    if (g_running != nullptr) {
        g_running->cancelOperation();
        g_cancelSent = true;
    }
}

int IncomeKindOf(const data::TACCINF& company) {
    if (company.DATATYPE != 2) {
        return 0;
    }
    if (company.CODETYPE == 2) {
        return 3;
    }
    if (company.CODETYPE == 4) {
        return 4;
    }
    return 1;
}

void CopyWholeYear(const data::TACCINF& company, link::TComDataExport& ex) {
    ex.StartCell = company.StartCell;
    ex.EndCell = company.EndCell;
    ex.LastCell = company.EndCell;
}

void CopyCompanyToExport(const data::TACCINF& c, const std::string& datasetFolder,
                         link::TComDataExport& ex) {
    ex.DatabasePath = datasetFolder;
    ex.CompanyName = c.SHOUGOU;
    ex.FiscalYear = c.NENDO;
    ex.PeriodStart = c.KISHU;
    ex.PeriodEnd = c.KIMATU;
    ex.ClosingDay = c.SIME;
    CopyWholeYear(c, ex);
    ex.TaxMode = c.TAXDEFUH;
    ex.SimplifiedTax = c.TAXKANNI;
    ex.TaxBusinessKind = c.TAXJIGYOU;
    ex.PileUpMethod = 0;
    ex.TwentyPercentSpecial = false;
    ex.DataKind = c.DATATYPE;
    ex.CodeKind = c.CODETYPE;
    ex.IncomeKind = IncomeKindOf(c);
}

TDatasetOutcome ExportDataset(link::THojinZeiGenkaDataExport& ex, const std::string& folder,
                              const std::filesystem::path& target, bool calledMode,
                              platform::IMessageSink& messages, const ProgressCallback& progress) {
    TDatasetOutcome out;
    data::TDM& dm = data::DM();
    if (platform::AppSettings().PlaceKind == platform::kPlaceLocal) {
        // Read before the connection marks the dataset: a state this run did not
        // set is never changed.
        const data::TDatasetState state = data::ReadDatasetState(folder);
        if (!data::IsOpenableStatus(state.Status, platform::kPlaceLocal)) {
            messages.Show(MsgKind::Error, StateRefusalText(folder, state), MsgButtons::Ok);
            return out;
        }
    }
    platform::AppSettings().DatasetFolder = folder;

    // A connection attempt may leave a half-open database behind: release it
    // whatever happens from here on.
    TOpenDataset open(folder);
    open.marked = dm.fnAccDatConnected("", folder, 1);
    if (!open.marked || !dm.Company().fnGetAccInfo()) {
        messages.Show(MsgKind::Error, kConnectFailedText, MsgButtons::Ok);
        return out;
    }
    std::string version;
    dm.Dataset().fnGetDataBaseVer(version);
    if (!util::IsVersionAtLeast(version, ex.RequiredVersion)) {
        messages.Show(MsgKind::Error, VersionText(ex.RequiredVersion), MsgButtons::Ok);
        return out;
    }
    if (!dm.Company().fnCheckDataPassword()) {
        messages.Show(MsgKind::Error, kPasswordRefusedText, MsgButtons::Ok);
        return out;
    }
    out.Opened = true;
    if (platform::StopRequested()) {
        return out;
    }

    const data::TACCINF& company = data::CompanyInfo();
    CopyCompanyToExport(company, folder, ex);
    data::TDbAssetSource source(
        dm.IBDatabaseDAT().Attachment(), dm.IBTransactionDAT().Handle(),
        data::fb::TransactionOptions::ReadCommitted(),
        data::MakeDepreciationSettings(company.KISHU, company.KIMATU, company.StartMonthOffset,
                                       company.EndMonthOffset, company.SDAI_HASUU1));
    ex.SetAssetSource(&source);
    ex.SetErrorBox([&messages](const std::string& text) {
        messages.Show(MsgKind::Error, text, MsgButtons::Ok);
    });
    struct Detach {
        link::THojinZeiGenkaDataExport& ex;
        ~Detach() {
            ex.SetAssetSource(nullptr);
            ex.SetErrorBox({});
        }
    } detach{ex};
    const TCancellableRun cancellable(dm.IBDatabaseDAT().Attachment());
    out.Run = RunCreation(ex, target, calledMode, messages, progress);
    return out;
}

}  // namespace ruvato::exportrun
