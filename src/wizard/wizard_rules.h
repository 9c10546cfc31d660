#pragma once
// The wizard's rules that need no window: the checks on leaving the file page, the summary lines,
// the dataset's lines on the dataset page and the parameter lines of the data selection dialog.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/com_data_sentaku.h"
#include "data/company_info.h"
#include "export/dataset_export.h"
#include "link/com_data_export.h"
#include "wizard/edition.h"

namespace ruvato::wizard {

// Texts of the checks and boxes.
inline constexpr std::string_view kNoDatasetText =
    "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。";
inline constexpr std::string_view kNotIndividualText =
    "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r";
inline constexpr std::string_view kNoFileText =
    "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
inline constexpr std::string_view kCancelQuestion =
    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";
inline constexpr std::string_view kMidYearLeaveText =
    "期中開始のため、計算対象期間は通期に設定します。\r";
inline constexpr std::string_view kMidYearClickText =
    "期中開始のため、計算対象期間は「通期」を設定します。\r";
// Format("ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(%s)直下にﾌｧｲﾙは指定できません。", drive) + "\r" + ... + "\r".
std::string SystemDriveText(std::string_view systemDrive);

// The file as the wizard uses it: an absolute path as typed, any relative path
// (a bare name or one with a folder part) under the documents folder.
std::string ResolveFile(const std::string& text, const std::string& documentsFolder);

// The check on leaving the file page: the warning to show, or nothing when the
// text names a file outside the root of the system drive that may be written
// (exportrun::FilePageWarning: no folder, device or the like, none of the
// program's own files). A text that is empty or ends in a separator has no file
// name part.
std::optional<std::string> CheckFilePage(const std::string& text,
                                         const std::string& documentsFolder,
                                         const std::string& systemDrive, int windowsMajor = 6);

// The checks of the file page beyond CheckFilePage, on the resolved file: its
// folder exists, is a folder, and a file can be created in it (tried the way
// the creation run writes, nothing is left behind). The warning to show, or
// nothing. The creation run of a calling program's file does not ask these: a
// save that fails there is reported as the run's failure.
std::optional<std::string> CheckFileFolder(const std::string& resolvedFile);
// Format("指定されたﾌｫﾙﾀﾞ(%s)が見つかりません。", folder) + "\r" + kAskAnotherFolderText.
std::string NoFolderText(std::string_view folder);
// Format("ﾌｫﾙﾀﾞ(%s)にﾌｧｲﾙを作成できません。", folder) + "\r" + kAskAnotherFolderText.
std::string ReadOnlyFolderText(std::string_view folder);
inline constexpr std::string_view kAskAnotherFolderText =
    "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
// Format("中間ﾌｧｲﾙ(%s)は既に存在します。", file) + "\r" + "上書きしてもよろしいですか？\r".
std::string OverwriteQuestion(std::string_view file);

// The typed name with ".xml" added when its file name has no extension, as the
// save dialog adds it; a name that is an existing folder stays as it is (the
// checks refuse it).
std::string WithXmlExtension(const std::string& text, const std::string& documentsFolder);

// The chosen calculation conditions of the codes with the calculation-conditions
// page: the dates of the chosen period's first and last cell.
struct TSummaryConditions {
    util::TDateTime StartDate = 0;
    util::TDateTime EndDate = 0;
    bool OneCell = false;  // start cell and end cell are the same
};

using exportrun::IncomeKindOf;

// The dataset chosen on the dataset page into the export object: its folder,
// company, period, tax settings and kinds, and the rounding rule for the
// editions that take it.
void TakeDataset(link::TComDataExport& ex, const std::string& folder, const data::TACCINF& company,
                 const TEdition& edition);

// The summary of the last page, line by line, for an edition and the export
// object's settings. `called`: no file section. `conditions`: the editions with
// the calculation-conditions page.
std::vector<std::string> BuildSummaryLines(const TEdition& edition, const link::TComDataExport& ex,
                                           bool called, const std::string& documentsFolder,
                                           const TSummaryConditions* conditions = nullptr);

// The dataset's key data for the dataset page's list: name and value pairs
// ("データ区分", "会社名" or "データ名", "会計年度", "会計期間").
std::vector<std::pair<std::string, std::string>> DatasetInfoRows(const data::TACCINF& info);

// The parameter lines of the data selection dialog for a selection kind
// (catalogue/com_data_sentaku.h).
using datasel::SelectionParameters;

}  // namespace ruvato::wizard
