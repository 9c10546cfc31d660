/*
 * Normalises a folder chosen for saving so that it ends in "/". Only when UAC is reported on and
 * that folder is the system drive's root does it ask through the sink whether to save in the
 * documents folder instead. CheckSaveFileWith runs the same check on the folder part of a file
 * path. The plain forms pass IsUacOn() and the program's message sink.
 */
#include "platform/save_location.h"

#include "platform/folders.h"

namespace ruvato::platform {

namespace {

constexpr std::string_view kNoAccess =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。"
    "\r\r代わりに［ドキュメント］フォルダに保存しますか？\r";

std::string WithTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

bool IsUacOn() {
    return false;
}

bool CheckSaveFolderWith(std::string& folder, bool uacOn, IMessageSink& sink) {
    folder = WithTrailingSeparator(folder);
    // The protected place: the system drive's root. Paths are case-sensitive here.
    std::string protectedPlace = WithTrailingSeparator(GetSystemDrive());
    if (uacOn && folder == protectedPlace) {
        if (sink.Show(MsgKind::Warning, kNoAccess, MsgButtons::YesNo) != MsgResult::Yes) {
            return false;
        }
        folder = WithTrailingSeparator(GetDocumentsFolder());
    }
    return true;
}

bool CheckSaveFileWith(std::string& path, bool uacOn, IMessageSink& sink) {
    // Splits after the last "/": "/a/b.txt" gives folder "/a/" and name "b.txt"; a bare name such
    // as "b.txt" returns true unchanged.
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    std::string folder = path.substr(0, slash + 1);
    std::string name = path.substr(slash + 1);
    if (!CheckSaveFolderWith(folder, uacOn, sink))
        return false;
    path = folder + name;
    return true;
}

bool CheckSaveFolder(std::string& folder) {
    return CheckSaveFolderWith(folder, IsUacOn(), Messages());
}

bool CheckSaveFile(std::string& path) {
    return CheckSaveFileWith(path, IsUacOn(), Messages());
}

}  // namespace ruvato::platform
