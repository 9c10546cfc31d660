// The shared-server copies of a dataset: the share root, the checks of a
// share and working folder pair, and the copies between them.
#include "catalogue/acc_classes.h"

#include <cstdio>
#include <filesystem>

#include "catalogue_internal.h"
#include "data/data_module.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "platform/message_sink.h"

namespace ruvato::datasel {

namespace fs = std::filesystem;
using catalogue_detail::Warn;
using catalogue_detail::WithoutTrailingSlash;

namespace {

// Answers every message with its default button and shows nothing.
class SilentSink final : public platform::IMessageSink {
  public:
    platform::MsgResult Show(platform::MsgKind, std::string_view,
                             platform::MsgButtons buttons) override {
        return platform::DefaultAnswer(buttons);
    }
};

// A folder as seen over the network: there, known to be missing, or not
// answering (any other error of the look-up).
enum class FolderState { Exists, Missing, Unknown };

FolderState StateOfFolder(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) {
        return FolderState::Missing;
    }
    if (ec) {
        return FolderState::Unknown;
    }
    return fs::is_directory(st) ? FolderState::Exists : FolderState::Missing;
}

// The group of a dataset's files in a folder: "<folder>/mracc.*".
std::string DatasetFileGroup(const std::string& folder) {
    const std::string stem = fs::path(data::DatasetDbFileName()).stem().string();
    return WithoutTrailingSlash(folder) + "/" + stem + ".*";
}

// A catalogue path outside the program's data is never copied or cleaned up.
void RefuseSharePair(const std::string& sharePath, const std::string& localPath, bool quiet) {
    if (quiet) {
        return;
    }
    const std::string text =
        "指定ディレクトリ[" + sharePath + "->" + localPath + "]の複写・移動はできません。 ";
    platform::Messages().Show(platform::MsgKind::Error, text, platform::MsgButtons::Ok);
}

}  // namespace

std::string ShareRootFolder() {
    const std::string& dir = platform::Published().ShareDir;
    if (dir.empty()) {
        return {};
    }
    if (dir.front() == '/') {
        return WithoutTrailingSlash(dir);
    }
    const std::string& base = platform::AppSettings().DataFolder;
    return base.empty() ? std::string() : WithoutTrailingSlash(base) + "/" + dir;
}

void RegisterShareRoot() {
    const std::string root = ShareRootFolder();
    if (root.empty()) {
        return;
    }
    std::vector<std::string> roots = platform::DataRoots();
    std::error_code ec;
    const std::string canonical = fs::weakly_canonical(root, ec).string();
    for (const std::string& r : roots) {
        if (r == root || (!ec && r == canonical)) {
            return;
        }
    }
    roots.push_back(root);
    platform::SetDataRoots(roots);
}

bool CheckSharePair(const std::string& sharePath, const std::string& localPath, bool quiet) {
    RegisterShareRoot();
    if (platform::IsInsideDataRoots(sharePath) && platform::IsInsideDataRoots(localPath)) {
        return true;
    }
    RefuseSharePair(sharePath, localPath, quiet);
    return false;
}

namespace {
// Both folders set and inside the data roots (else refused as CheckSharePair does).
bool UsableSharePair(const std::string& sharePath, const std::string& localPath, bool quiet) {
    return !sharePath.empty() && !localPath.empty() && CheckSharePair(sharePath, localPath, quiet);
}
}  // namespace

bool TDataInformation::ChangeShareStatus(const std::string& path, int status) {
    TDataInformationRec now;
    ReadIniFile(path, now);
    if (now.ShareStatus == status) {
        return false;
    }
    return SetStatusKeys(path, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", status);
}

int TDataInformation::CopyFromShare(const std::string& sharePath, const std::string& localPath,
                                    bool quiet) {
    if (!UsableSharePair(sharePath, localPath, quiet)) {
        return 0;
    }
    SilentSink silent;
    platform::IMessageSink* sink = quiet ? &silent : nullptr;
    if (!platform::ForceFolder(localPath)) {
        if (!quiet) {
            char text[1024];
            std::snprintf(text, sizeof text, "\"%s\"の作成に失敗しました。", localPath.c_str());
            Warn(text);
        }
        return 0;
    }
    const FolderState state = StateOfFolder(sharePath);
    TDataInformationRec share;
    if (state == FolderState::Exists) {
        ReadIniFile(sharePath, share);
    }
    if (share.Status == kStatusBroken) {
        if (quiet) {
            return -1;
        }
        throw TShareError(std::string(kShareDamagedText));
    }
    // Another computer is storing into the share copy (or taking it right now):
    // a copy taken now could mix old and new files.
    if (share.Status == kStatusPasting) {
        return -1;
    }
    if (state != FolderState::Exists) {
        if (!quiet) {
            throw TShareError(std::string(kShareUnreachableText));
        }
        return 0;
    }
    if (share.ShareStatus == kStatusInUse) {
        // Taken by another computer: the working copy is refreshed for reading,
        // the share keeps its marks.
        platform::CopyOrMoveFolder(DatasetFileGroup(sharePath), localPath, platform::kFolderCopy,
                                   sink);
        return -1;
    }
    SetDataStatus(sharePath, kStatusPasting);
    const bool copied = platform::CopyOrMoveFolder(DatasetFileGroup(sharePath), localPath,
                                                   platform::kFolderCopy, sink);
    SetDataStatus(localPath, kStatusFree);
    SetDataStatus(sharePath, kStatusFree);
    if (!copied) {
        // Nothing was taken: neither side is marked.
        return 0;
    }
    SetShareStatus(localPath, kStatusInUse);
    ChangeShareStatus(sharePath, kStatusInUse);
    return 1;
}

int TDataInformation::CopyToShare(const std::string& sharePath, const std::string& localPath,
                                  bool quiet) {
    if (!UsableSharePair(sharePath, localPath, quiet)) {
        return 0;
    }
    SilentSink silent;
    platform::IMessageSink* sink = quiet ? &silent : nullptr;
    // While the share copy is written it reads "being pasted": takes elsewhere
    // refuse it. It stays marked taken until every file is in place.
    if (!SetStatusKeys(sharePath, "STATUS", "OPCODE", "OPERATOR", kStatusPasting) && !quiet) {
        platform::Messages().Show(platform::MsgKind::Information, kShareRecreateText,
                                  platform::MsgButtons::Ok);
    }
    const bool copied = platform::CopyOrMoveFolder(DatasetFileGroup(localPath), sharePath,
                                                   platform::kFolderCopy, sink);
    SetDataStatus(localPath, kStatusFree);
    SetDataStatus(sharePath, kStatusFree);
    if (!copied) {
        return 0;
    }
    SetShareStatus(localPath, kStatusFree);
    ChangeShareStatus(sharePath, kStatusFree);
    return 1;
}

}  // namespace ruvato::datasel
