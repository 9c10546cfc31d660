#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string_view>
#include <system_error>

#include "util/errno_text.h"

namespace ruvato::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempPrefix = ".ruvato-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 8;

using util::ErrnoText;

// The report of a file that could not be saved: the file, then the reason.
std::string NotSaved(const std::string& shown, const std::string& why) {
    return "ﾌｧｲﾙ(" + shown + ")を保存できません。\r" + why;
}

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsTempName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size() ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return false;
    for (char c : name.substr(kTempPrefix.size(), kTempRandom)) {
        if (!IsAlnum(c))
            return false;
    }
    return true;
}

std::string RandomTempName() {
    static constexpr char kAlphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[kTempRandom] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {
        // No kernel randomness: the name only has to be unlikely to be taken,
        // and every taker retries on a clash.
        std::uint64_t mix = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
                            static_cast<std::uint64_t>(::clock());
        for (unsigned char& b : bytes) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string name(kTempPrefix);
    for (unsigned char b : bytes)
        name += kAlphabet[b % (sizeof kAlphabet - 1)];
    name += kTempSuffix;
    return name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The umask without changing it: the kernel reports it in /proc/self/status;
// where it does not, umask() is set and put back under a lock.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
            } catch (...) {
                break;
            }
        }
    }
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & 0777;
}

int RemoveStaleIn(int dirFd) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return 0;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return 0;
    }
    int removed = 0;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!IsTempName(name))
            continue;
        const int fd =
            ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat now {};
        // A live writer holds its lock until its file is placed or dropped; only
        // a file nobody holds, still under the name it was found by, is removed.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now) &&
            ::unlinkat(dirFd, name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

TPathKind PathKind(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            return TPathKind::Regular;
        return S_ISDIR(st.st_mode) ? TPathKind::Folder : TPathKind::Other;
    }
    return errno == ENOENT || errno == ENOTDIR ? TPathKind::Missing : TPathKind::Unknown;
}

int RemoveStaleTemporaryFiles(const fs::path& folder) {
    const int dirFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    const int removed = RemoveStaleIn(dirFd);
    ::close(dirFd);
    return removed;
}

TReplacingFile::TReplacingFile(const fs::path& target, bool allowUnnamed) : target_(target) {
    folder_ = target.parent_path();
    if (folder_.empty())
        folder_ = ".";
    dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        throw EReplaceFileError("ﾌｫﾙﾀﾞ(" + folder_.string() + ")を開けません。\r" +
                                ErrnoText(errno));
    }
    RemoveStaleIn(dirFd_);
    if (allowUnnamed)
        OpenUnnamed();
    if (fd_ < 0) {
        try {
            OpenNamed();
        } catch (...) {
            ::close(dirFd_);
            dirFd_ = -1;
            throw;
        }
    }
}

TReplacingFile::~TReplacingFile() {
    Discard();
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

void TReplacingFile::OpenUnnamed() {
    const int fd = ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return;  // the file system has none: the named form
    // The file gets its name through /proc (linkat with AT_EMPTY_PATH needs a
    // capability that ordinary users lack); without /proc it could never be placed.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    struct stat own {};
    struct stat seen {};
    if (::fstat(fd, &own) != 0 || ::stat(link.c_str(), &seen) != 0 || !SameFile(own, seen)) {
        ::close(fd);
        return;
    }
    // Held until the file is placed: a name linked for the rename is never taken
    // for a stale one by another writer.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    fd_ = fd;
    temp_ = TTemp::Unnamed;
    newMode_ = own.st_mode & 0777;  // 0666 as the umask and the folder's ACL leave it
}

void TReplacingFile::OpenNamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomTempName();
        // Private while it is written; the mode is set when it is placed.
        const int fd = ::openat(dirFd_, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw EReplaceFileError("ﾌｫﾙﾀﾞ(" + folder_.string() + ")にﾌｧｲﾙを作成できません。\r" +
                                    ErrnoText(errno));
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another writer may have taken the file for a stale one before the lock
        // was held and removed it: then start again under a new name.
        struct stat own {};
        struct stat now {};
        if (::fstat(fd, &own) == 0 &&
            ::fstatat(dirFd_, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(own, now)) {
            fd_ = fd;
            temp_ = TTemp::Named;
            tempName_ = std::move(name);
            newMode_ = 0666 & ~CurrentUmask();
            return;
        }
        ::close(fd);
    }
    throw EReplaceFileError("ﾌｫﾙﾀﾞ(" + folder_.string() + ")にﾌｧｲﾙを作成できません。\r" +
                            "一時ファイルの名前を決められません。");
}

bool TReplacingFile::InFolder(const fs::path& folder) const {
    struct stat mine {};
    struct stat other {};
    return dirFd_ >= 0 && ::fstat(dirFd_, &mine) == 0 &&
           ::stat(folder.empty() ? "." : folder.c_str(), &other) == 0 && SameFile(mine, other);
}

void TReplacingFile::Fail(const std::string& message) {
    Discard();
    throw EReplaceFileError(message);
}

void TReplacingFile::Commit() {
    CommitAs(target_.filename().string());
}

// What stands at the name now: nothing, or a regular file (replaced); anything
// else is refused. Asked again right before each step that puts the file there.
bool TReplacingFile::ExistingAt(const std::string& name, const std::string& shown,
                                struct stat& st) {
    if (::fstatat(dirFd_, name.c_str(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode))
            Fail(NotSaved(shown, ErrnoText(EISDIR)));
        if (!S_ISREG(st.st_mode))
            Fail(
                NotSaved(shown, "通常のファイルではありません（デバイス、FIFO またはソケット）。"));
        return true;
    }
    if (errno == ENOENT)
        return false;  // nothing there, or a dangling symbolic link
    Fail(NotSaved(shown, ErrnoText(errno)));
}

// The unnamed form gets the name by a link when nothing stands there; otherwise it
// gets a temporary name to be renamed over the file that does. True when placed.
bool TReplacingFile::PlaceUnnamed(const std::string& name, const std::string& shown, bool exists) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    if (!exists) {
        // linkat never replaces: a file that appeared meanwhile stays.
        if (::linkat(AT_FDCWD, link.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            Fail(NotSaved(shown, ErrnoText(errno)));
        struct stat st {};
        ExistingAt(name, shown, st);
    }
    LinkUnderTempName(link, shown);
    return false;
}

void TReplacingFile::LinkUnderTempName(const std::string& link, const std::string& shown) {
    for (int attempt = 0; attempt < 100 && tempName_.empty(); ++attempt) {
        std::string temp = RandomTempName();
        if (::linkat(AT_FDCWD, link.c_str(), dirFd_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            tempName_ = std::move(temp);
        else if (errno != EEXIST)
            Fail(NotSaved(shown, ErrnoText(errno)));
    }
    if (tempName_.empty())
        Fail(NotSaved(shown, "一時ファイルの名前を決められません。"));
}

// The named form takes the name without replacing when nothing stands there. True
// when placed; false leaves the replacing rename to the caller.
bool TReplacingFile::PlaceNamed(const std::string& name, const std::string& shown, bool exists) {
    if (exists)
        return false;
    if (::renameat2(dirFd_, tempName_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        struct stat st {};
        ExistingAt(name, shown, st);
    } else if (errno != EINVAL && errno != ENOSYS) {
        Fail(NotSaved(shown, ErrnoText(errno)));
    }
    return false;
}

void TReplacingFile::CommitAs(const std::string& name) {
    const std::string shown = (folder_ / name).string();
    if (fd_ < 0)
        throw EReplaceFileError(NotSaved(shown, "ファイルは既に保存または破棄されています。"));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        Fail(NotSaved(shown, "ファイル名がありません。"));
    if (::fsync(fd_) != 0)
        Fail(NotSaved(shown, ErrnoText(errno)));

    struct stat st {};
    bool exists = ExistingAt(name, shown, st);
    const mode_t mode = exists ? (st.st_mode & 0777) : newMode_;
    if (::fchmod(fd_, mode) != 0)
        Fail(NotSaved(shown, ErrnoText(errno)));

    const bool placed = temp_ == TTemp::Unnamed ? PlaceUnnamed(name, shown, exists)
                                                : PlaceNamed(name, shown, exists);
    if (!placed) {
        ExistingAt(name, shown, st);
        if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name.c_str()) != 0)
            Fail(NotSaved(shown, ErrnoText(errno)));
    }
    tempName_.clear();
    ::close(fd_);
    fd_ = -1;
    ::fsync(dirFd_);  // the new name reaches the disk; a failure here loses nothing
}

void TReplacingFile::Discard() noexcept {
    if (fd_ < 0)
        return;
    if (!tempName_.empty()) {
        struct stat own {};
        struct stat now {};
        if (::fstat(fd_, &own) == 0 &&
            ::fstatat(dirFd_, tempName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(own, now))
            ::unlinkat(dirFd_, tempName_.c_str(), 0);
        tempName_.clear();
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace ruvato::platform
