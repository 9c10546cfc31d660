#pragma once
// Folder and file operations with the guards that keep them away from the
// operating system's folders and outside the program's data.
//
// Deletions, renames and moves act only inside the data roots (the system data
// folder, the registered data places and the share root), which start-up
// declares with SetDataRoots; until then every such operation is refused.
// Copies never lose data: files are written under temporary names beside
// their targets and renamed over them only after everything was copied.
#include <string>
#include <vector>

#include "platform/message_sink.h"

namespace ruvato::platform {

enum FolderOperation : int {
    kFolderMove = 1,
    kFolderCopy = 2,
    kFolderDelete = 3,
    kFolderRename = 4,
};

// False for a blank path, "/", the system folders /bin /boot /dev /etc /lib
// /lib64 /proc /root /run /sbin /sys /usr /var and GetSystemFolder() (compared
// exactly, letter case included), and the home folder itself (HomeFolder() and
// the real one); true otherwise. A path is checked as written (made absolute,
// "." and ".." resolved) and with its symbolic links resolved.
bool IsSafeFolder(const std::string& path);

// Declares the data roots (process-wide; replaces the previous list). Each is
// kept canonical (weakly_canonical); blank entries are ignored.
void SetDataRoots(const std::vector<std::string>& roots);
std::vector<std::string> DataRoots();

// True when the path, with its symbolic links resolved, lies strictly below one
// of the data roots. A path with a ".." part is refused whatever it resolves to;
// a root itself is not inside.
bool IsInsideDataRoots(const std::string& path);

// Operation 3 deletes the file or folder (or every match of a '*'/'?' pattern in
// the last part); with `undo` it is moved to the user's trash instead. Operation
// 4 renames it to `newName` (a name in the same folder, or a full path); an
// existing target is never replaced. A path (or rename target) that is not safe
// or not inside the data roots shows "ルート・システムディレクトリは、削除できません。<%s> "
// (delete) or "ルート・システムディレクトリは、変更できません。<%s> " (rename) as an error
// and gives false. Other failures are shown only with `showErrors`. Messages go
// to `sink`, or to Messages() when it is null. True when the operation was done.
bool DeleteOrRenameFolder(const std::string& path, int operation, const std::string& newName,
                          bool undo, bool showErrors, IMessageSink* sink = nullptr);

// Operation 2 copies, 1 moves `from` (a file, a folder, or a '*'/'?' pattern in
// the last part, "*.*" meaning every name) to `to`, as the Windows shell does:
// into `to` when it is an existing folder (always for a pattern; the folder is
// created when missing), else as `to`; existing files are replaced, folders
// merged; missing parent folders are created. Both paths must be safe and a
// moved source inside the data roots, else "指定ディレクトリ[%s->%s]の複写・移動はできません。 "
// is shown as an error and the result is false. A copy that fails leaves every
// target as it was; a move renames within one file system and otherwise
// deletes its sources only after the copy succeeded. True when all was done.
bool CopyOrMoveFolder(const std::string& from, const std::string& to, int operation,
                      IMessageSink* sink = nullptr);

// Copies one regular file over `to` (replacing it) through a temporary file in
// the target's folder, flushed and renamed; keeps the permission bits and the
// modification time. The target's folder must exist. On failure the target is
// untouched and no temporary file is left.
bool CopyOneFile(const std::string& from, const std::string& to);

// The user's trash (freedesktop layout): GetAppDataFolder(false) + "/Trash".
std::string TrashFolder();

}  // namespace ruvato::platform
