#pragma once
// The creation run of the intermediate file without its window: the document,
// the export object's header and data, the save, and the outcome in the
// program's words. The wizard's finish button and ruvato-export both run it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "link/com_data_export.h"
#include "platform/message_sink.h"

namespace ruvato::exportrun {

// Results of CreateLinkFile.
inline constexpr int kRunCreated = 1;  // the file was written
inline constexpr int kRunStopped = 3;  // nothing to link (information shown)
inline constexpr int kRunFailed = 4;   // failed (error shown, or an error propagated)

// LinkResult values of a creation run (as a calling program receives them).
inline constexpr int kLinkCreated = 0;
inline constexpr int kLinkCancelled = 1;
inline constexpr int kLinkFailed = 2;

inline constexpr std::string_view kCreatedText = "中間ファイルが作成されました。\r";
inline constexpr std::string_view kFailedText = "中間ファイルの作成に失敗しました。\r";

// Where the run stands, for a progress window (or a progress line).
enum class TRunPhase {
    Started,   // before the document is created
    Saving,    // header and data are built, the file is being put in place
    Stopped,   // an export error is about to be shown: stop any animation
    Finished,  // the run is over (every way out, also when an error propagates)
};
using ProgressCallback = std::function<void(TRunPhase)>;

// The intermediate file's full path: an absolute path as it is, any other path
// (a bare file name or one with a folder part) under the documents folder.
std::filesystem::path ResolveExportFile(const std::string& exportFile,
                                        const std::string& documentsFolder);

// CreateLinkFile: a document "1.0" / "Shift_JIS", SetSystemNode, SetBasicNode and
// WriteLinkData of `ex`, then the save to `target`. An export error is shown on
// `messages` as Message + "\r" + Detail + "\r" (information and result 3 for the
// codes 16 and 6; error and result 4 otherwise). Any other error (a file that
// cannot be written, a failure of the data module) propagates with nothing shown.
// Until the save has succeeded nothing is at `target`: an existing file there is
// untouched by a failed run, and no temporary file is left. A target that is not a
// regular file or is one of the run's own databases and settings files is refused
// before anything is exported (ETargetRefused, propagated). `exportCode` receives
// the code of the export error that stopped the run, if one did.
int CreateLinkFile(link::TComDataExport& ex, const std::filesystem::path& target,
                   platform::IMessageSink& messages, const ProgressCallback& progress = {},
                   std::int32_t* exportCode = nullptr);

// The finish of the creation run: CreateLinkFile and its outcome.
//   1: "中間ファイルが作成されました。\r" (information) unless `calledMode`; LinkResult 0.
//   3: LinkResult 1.
//   4: "中間ファイルの作成に失敗しました。\r" (error); LinkResult 2.
//   an error CreateLinkFile let through: the failure text, then the error's own
//   text (error); LinkResult 2.
struct TCreationOutcome {
    int Result = kRunFailed;
    int LinkResult = kLinkFailed;
    std::int32_t ExportCode = 0;  // the export error that ended the run; 0 for none
};

// Result 3 for want of anything to export (export code 16). A stop for an amount
// out of range (code 6) is not: the register holds something it cannot export.
bool NothingToExport(const TCreationOutcome& outcome);
TCreationOutcome RunCreation(link::TComDataExport& ex, const std::filesystem::path& target,
                             bool calledMode, platform::IMessageSink& messages,
                             const ProgressCallback& progress = {});

}  // namespace ruvato::exportrun
