#pragma once
// The export of one dataset folder: the dataset opened through the data module
// as the wizard opens it, its company settings handed to the export object, the
// creation run, and the dataset let go again. The only place where the export
// meets the data module.
#include <filesystem>
#include <string>

#include "data/company_info.h"
#include "data/dataset_state.h"
#include "export/creation_run.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/message_sink.h"

namespace ruvato::exportrun {

// Texts of a dataset that is refused before the run.
inline constexpr std::string_view kConnectFailedText = "データの接続に失敗しました。\r";
// The data version text is "this program needs data of %s or later".
inline constexpr std::string_view kVersionTooOldHead =
    "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:";
inline constexpr std::string_view kVersionTooOldTail = "以降のデータを選択して下さい。\r";
inline constexpr std::string_view kPasswordRefusedText =
    "このデータに設定されている「パスワード」と一致しませんでした。\r";

// The refusal of a dataset whose recorded state is not free (stand-alone: the
// STATUS of its mracc.ini): the data selection's state box as lines, the
// folder and operator first, the refusal text last.
std::string StateRefusalText(const std::string& folder, const data::TDatasetState& state);

// Stops the export running now, from any thread (a signal's watcher): the
// database operation in progress on the dataset is cancelled so that a fetch
// returns at once. The run then fails as on a database error; the dataset is
// let go as on every way out. Does nothing when no export runs.
void CancelRunningExport() noexcept;

// The income kind of a dataset: 0, or for individuals 1 business, 3 real
// estate, 4 agriculture.
int IncomeKindOf(const data::TACCINF& company);

// The whole fiscal year: the company's start cell, and its end cell as end and
// last cell.
void CopyWholeYear(const data::TACCINF& company, link::TComDataExport& ex);

// The company values the dataset page copies into the export object once a
// dataset is open; for an edition without the period page the cells are the
// company's (start cell, and the end cell as end and last cell).
void CopyCompanyToExport(const data::TACCINF& company, const std::string& datasetFolder,
                         link::TComDataExport& ex);

struct TDatasetOutcome {
    bool Opened = false;  // false: refused before the run (the reason was shown)
    TCreationOutcome Run;
};

// Refuses, before anything is connected or written, a dataset whose recorded
// state the data selection would refuse (stand-alone mode; the refusal shown as
// an error). Then opens the dataset in `folder` (fnAccDatConnected with the opening recorded,
// fnGetAccInfo, the data version and the data password as the wizard checks
// them; a password-protected dataset passes only with a password prompt
// installed in the data module), runs the creation run into `target` and closes
// the dataset (AccDatDisconnect, release recorded) on every way out. A stop
// requested (platform::StopRequested) before the run leaves it unstarted. The data
// module must exist. Messages go to `messages`, the data module's own reports
// to the platform's sink.
TDatasetOutcome ExportDataset(link::THojinZeiGenkaDataExport& ex, const std::string& folder,
                              const std::filesystem::path& target, bool calledMode,
                              platform::IMessageSink& messages,
                              const ProgressCallback& progress = {});

}  // namespace ruvato::exportrun
