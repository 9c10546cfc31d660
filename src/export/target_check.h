#pragma once
// What may stand where the intermediate file is written. The file takes the
// place of a regular file only, and never of a database or settings file that
// the run reads or writes (the company's database would become XML): checked by
// the wizard's file page, the creation run, and ruvato-export before it exports
// anything.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::exportrun {

enum class TTargetRefusal {
    None,
    NotRegular,  // a folder, a device, a FIFO or a socket (also behind a symbolic link)
    OwnFile,     // one of the files the run reads or writes
    NoFolder,    // the folder the file would be written to is missing or is no folder
};

struct TTargetCheck {
    TTargetRefusal Refusal = TTargetRefusal::None;
    bool Folder = false;             // NotRegular: the target is a folder
    std::filesystem::path OwnFile;   // OwnFile: the file the target is
    std::filesystem::path Location;  // NoFolder: the folder that is missing
};

// The databases and settings files a run reads or writes, as the start-up
// settings name them: the system databases, each dataset's database and
// information file, the product ini, the registry store, AppInfo.ini and
// DbAccount.ini beside the program, the link settings (Ruvato.ini) and the
// error log. Paths as named, links not resolved.
std::vector<std::filesystem::path> OwnFiles(const std::vector<std::string>& datasetFolders);

// The first refusal that applies to `target`, in the order of the enumeration.
// A target is one of `ownFiles` when both exist and are the same file (device
// and inode, symbolic and hard links included), or when the target does not
// exist yet and its path, links resolved, is that file's path.
TTargetCheck CheckTarget(const std::filesystem::path& target,
                         const std::vector<std::filesystem::path>& ownFiles);

// Texts of the refusals in the wizard's words: the first line names the file,
// the file page adds the line that asks for another.
inline constexpr std::string_view kOwnFileHead = "中間ﾌｧｲﾙにﾃﾞｰﾀﾍﾞｰｽや設定のﾌｧｲﾙ(";
inline constexpr std::string_view kNotRegularHead = "中間ﾌｧｲﾙにﾌｫﾙﾀﾞや特殊なﾌｧｲﾙ(";
inline constexpr std::string_view kRefusalTail = ")は指定できません。\r";
inline constexpr std::string_view kAskAnotherFileText =
    "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
// Format("中間ﾌｧｲﾙにﾃﾞｰﾀﾍﾞｰｽや設定のﾌｧｲﾙ(%s)は指定できません。", own file) + "\r" or
// Format("中間ﾌｧｲﾙにﾌｫﾙﾀﾞや特殊なﾌｧｲﾙ(%s)は指定できません。", target) + "\r"; empty for
// the other refusals.
std::string RefusalText(const TTargetCheck& check, const std::filesystem::path& target);

// The file page's check of the chosen file against the files of the dataset in
// AppSettings().DatasetFolder and the start-up settings: the warning to show
// (the refusal text and kAskAnotherFileText), or nothing. A missing folder is
// left to the creation run.
std::optional<std::string> FilePageWarning(const std::filesystem::path& target);

// The creation run's check before anything is exported, with the files of the
// dataset in `datasetFolder`: throws ETargetRefused with the refusal text.
class ETargetRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
void RefuseUnsafeTarget(const std::filesystem::path& target, const std::string& datasetFolder);

}  // namespace ruvato::exportrun
