#pragma once
// A new file that takes the place of a target file in one step.
//
// The contents go to a file without a name in the target's folder (O_TMPFILE)
// where the file system allows one: it gets a name only when it is complete, so
// a writer that dies at any moment (kill -9, a crash, a hang-up) leaves nothing
// in the folder and the old file as it was. Where the file system has no
// unnamed files, the contents go to a temporary file ".ruvato-XXXXXXXX.tmp" in
// that folder, locked (flock) for as long as its writer lives; the next writer
// in the folder removes such files whose writer is gone. The temporary names
// are short, so a target name of any length the file system allows works.
//
// Only a regular file is ever replaced: a target that is a folder, a device, a
// FIFO or a socket (also behind a symbolic link) is refused. A symbolic link
// at the target is itself replaced by the new file; what it points to stays.
// A target that does not exist is created without replacing a file that
// appeared meanwhile under its name by anything but a regular file.
//
// The new file gets the mode of the regular file it replaces, else the mode
// any program gets: 0666 less the umask (a default ACL of the folder applies
// as usual). Set-user-ID and similar bits are never carried over.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ruvato::platform {

// The file cannot be created, written, synced or put in place, or the target
// is not a regular file. The message names the path and the reason.
class EReplaceFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What stands at a path, symbolic links followed (a dangling link is Missing).
enum class TPathKind {
    Missing,  // nothing, or a folder on the way is missing
    Regular,  // a regular file
    Folder,
    Other,    // a device, a FIFO, a socket
    Unknown,  // cannot be told (no permission on a folder on the way, a link loop)
};
TPathKind PathKind(const std::filesystem::path& path);

// The temporary files of this kind that a writer left in `folder` when it died:
// regular files of this user named ".ruvato-XXXXXXXX.tmp" that no live writer
// holds. Removes them and returns how many. Never follows a symbolic link.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

class TReplacingFile final {
  public:
    enum class TTemp {
        Unnamed,  // O_TMPFILE: no name until Commit
        Named,    // ".ruvato-XXXXXXXX.tmp", locked while this object lives
    };

    // Opens the new file for `target` in the target's folder (the current
    // folder for a bare name) and removes stale temporary files there.
    // `allowUnnamed` false takes the named temporary file even where unnamed
    // files work (for file systems whose unnamed files cannot be linked, and to
    // exercise that form). Throws EReplaceFileError when the folder cannot be
    // opened or no file can be created in it.
    explicit TReplacingFile(const std::filesystem::path& target, bool allowUnnamed = true);
    // Discards the file unless it was committed.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // The file to write to (read and write, close-on-exec); -1 after Commit or Discard.
    int Fd() const { return fd_; }
    TTemp Temp() const { return temp_; }
    const std::filesystem::path& Target() const { return target_; }
    // True when `folder` is the folder this file is in (same device and inode).
    bool InFolder(const std::filesystem::path& folder) const;

    // Syncs the file, gives it its mode and puts it at the target, or at
    // `name` (a plain name) in the same folder, then syncs the folder. Throws
    // EReplaceFileError when the target is not a regular file or any step
    // fails; the target is then untouched and the temporary file is gone.
    void Commit();
    void CommitAs(const std::string& name);
    // Drops the file; nothing reaches the folder. Safe to call more than once.
    void Discard() noexcept;

  private:
    void OpenUnnamed();
    void OpenNamed();
    [[noreturn]] void Fail(const std::string& message);
    // The steps of CommitAs; `shown` is the target as messages name it.
    bool ExistingAt(const std::string& name, const std::string& shown, struct stat& st);
    bool PlaceUnnamed(const std::string& name, const std::string& shown, bool exists);
    void LinkUnderTempName(const std::string& link, const std::string& shown);
    bool PlaceNamed(const std::string& name, const std::string& shown, bool exists);

    std::filesystem::path target_;
    std::filesystem::path folder_;
    int dirFd_ = -1;
    int fd_ = -1;
    TTemp temp_ = TTemp::Named;
    std::string tempName_;   // the named form's name in the folder
    mode_t newMode_ = 0644;  // the mode of a file that replaces none
};

}  // namespace ruvato::platform
