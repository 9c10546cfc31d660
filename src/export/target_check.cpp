/*
 * Builds the list of databases and settings files a run reads or writes and decides whether a
 * chosen target path may be replaced by the intermediate file. OwnFiles turns the start-up
 * settings and the dataset folders into paths; CheckTarget compares the target against them and
 * looks at the folder it would land in; RefusalText turns the outcome into the message.
 * FilePageWarning and RefuseUnsafeTarget combine the three for the file page and for the creation
 * run. Nothing here writes or changes a file.
 */
#include "export/target_check.h"

#include <sys/stat.h>

#include <system_error>

#include "data/data_module.h"
#include "data/db_error.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/replace_file.h"

namespace ruvato::exportrun {

namespace fs = std::filesystem;

namespace {

// A path with its symbolic links resolved as far as it exists; the path as it
// is when even that fails.
fs::path Resolved(const fs::path& path) {
    // If an error is reported, the lexically normalised path is used instead, so a path that
    // cannot be resolved can still be compared by its plain spelling.
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.lexically_normal() : r;
}

// A bare name such as "link.xml" has an empty parent, so "." is returned and the current folder is
// the one that gets checked.
fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

std::vector<fs::path> OwnFiles(const std::vector<std::string>& datasetFolders) {
    const platform::TSystemDef& app = platform::AppSettings();
    const platform::TPublishedInfo& published = platform::Published();
    std::vector<fs::path> files;
    // An empty folder or name adds nothing, so an unset setting cannot add a relative path like a
    // bare database name that would match a file in the current folder.
    auto add = [&files](const std::string& folder, std::string_view name) {
        if (!folder.empty() && !name.empty()) {
            files.push_back(fs::path(folder) / name);
        }
    };
    add(app.SystemDataFolder, data::SystemDbFileName());
    add(app.SystemDataFolder, data::kFileManDbFileName);
    const std::string datasetDb = data::DatasetDbFileName();
    for (const std::string& folder : datasetFolders) {
        add(folder, datasetDb);
        add(folder, published.DataIniFile);
        // The information file is also found by the database's name.
        add(folder, fs::path(datasetDb).replace_extension(".ini").string());
    }
    if (!app.ProductIniPath.empty()) {
        files.emplace_back(app.ProductIniPath);
    }
    files.push_back(platform::Registry::LocalMachine().StoreFile());
    // The configured program folder and the running executable's folder may be the same; a
    // duplicate entry only costs one extra comparison.
    for (const std::string& exe : {app.ExeFolder, platform::ExecutableFolder()}) {
        add(exe, "AppInfo.ini");
        add(exe, "DbAccount.ini");
    }
    add(app.IniFolder, "Ruvato.ini");
    add(app.LogFolder, std::string(data::kErrorLogName) + ".log");
    add(app.LogFolder, std::string(data::kErrorLogName) + ".txt");
    return files;
}

TTargetCheck CheckTarget(const fs::path& target, const std::vector<fs::path>& ownFiles) {
    TTargetCheck check;
    const platform::TPathKind kind = platform::PathKind(target);
    // Folders, devices, FIFOs and sockets are refused before the own-file check, which keeps the
    // enumeration's order. Folder records which of these kinds the target was.
    if (kind == platform::TPathKind::Folder || kind == platform::TPathKind::Other) {
        check.Refusal = TTargetRefusal::NotRegular;
        check.Folder = kind == platform::TPathKind::Folder;
        return check;
    }
    struct stat t {};
    // stat follows symbolic links, so a link to the database compares by the database's own device
    // and inode.
    const bool exists = ::stat(target.c_str(), &t) == 0;
    const fs::path resolved = exists ? fs::path() : Resolved(target);
    for (const fs::path& own : ownFiles) {
        struct stat o {};
        const bool same =
            exists ? ::stat(own.c_str(), &o) == 0 && o.st_dev == t.st_dev && o.st_ino == t.st_ino
                   : Resolved(own) == resolved;
        if (same) {
            check.Refusal = TTargetRefusal::OwnFile;
            check.OwnFile = own;
            return check;
        }
    }
    // Only a target that does not exist yet is checked for its folder. A target that exists
    // already stands in a folder.
    if (!exists) {
        const fs::path folder = FolderOf(target);
        const platform::TPathKind folderKind = platform::PathKind(folder);
        // For "a/b.xml" where "a" is a regular file, the result is NoFolder with Location "a". An
        // existing folder leaves Refusal as None.
        if (folderKind == platform::TPathKind::Missing ||
            folderKind == platform::TPathKind::Regular ||
            folderKind == platform::TPathKind::Other) {
            check.Refusal = TTargetRefusal::NoFolder;
            check.Location = folder;
        }
    }
    return check;
}

// NoFolder and None both give an empty text, so neither FilePageWarning nor RefuseUnsafeTarget
// refuses a target whose folder is missing.
std::string RefusalText(const TTargetCheck& check, const fs::path& target) {
    switch (check.Refusal) {
        case TTargetRefusal::OwnFile:
            return std::string(kOwnFileHead) + check.OwnFile.string() + std::string(kRefusalTail);
        case TTargetRefusal::NotRegular:
            return std::string(kNotRegularHead) + target.string() + std::string(kRefusalTail);
        default:
            return {};
    }
}

std::optional<std::string> FilePageWarning(const fs::path& target) {
    const TTargetCheck check =
        CheckTarget(target, OwnFiles({platform::AppSettings().DatasetFolder}));
    const std::string text = RefusalText(check, target);
    if (text.empty()) {
        return std::nullopt;
    }
    return text + std::string(kAskAnotherFileText);
}

// The configured dataset folder is added when it differs from the run's folder, so the files of
// both datasets count as own files.
void RefuseUnsafeTarget(const fs::path& target, const std::string& datasetFolder) {
    std::vector<std::string> folders{datasetFolder};
    if (platform::AppSettings().DatasetFolder != datasetFolder) {
        folders.push_back(platform::AppSettings().DatasetFolder);
    }
    const TTargetCheck check = CheckTarget(target, OwnFiles(folders));
    const std::string text = RefusalText(check, target);
    if (!text.empty()) {
        throw ETargetRefused(text);
    }
}

}  // namespace ruvato::exportrun
