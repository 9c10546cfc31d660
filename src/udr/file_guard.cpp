/*
 * Confines paths sent as CP932 text to configured data roots, and carries out existence tests,
 * copies, deletes, and folder creation and removal on them. ReadDataRoots yields canonical roots
 * from a configuration file. FileOperation and DirectoryTest pick an operation by mode and pass
 * each path through CheckPath, which decodes, splits and resolves it, refuses it outside the
 * roots, then opens its folders from "/" down without following links. The operations then work
 * through fstatat, openat, unlinkat and the like relative to the deepest folder opened. A link
 * that appears after the check therefore raises "the path changed" instead of being followed.
 */
#include "udr/file_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

namespace ruvato::udr {

namespace fs = std::filesystem;

namespace {

// Every refusal and I/O failure leaves the module as a FileGuardError whose message starts with
// "ruvato_fileops: ".
[[noreturn]] void Refuse(const std::string& what) {
    throw FileGuardError("ruvato_fileops: " + what);
}

[[noreturn]] void IoFailure(const std::string& what, const fs::path& path, int err) {
    Refuse(what + " " + path.string() + ": " + std::strerror(err));
}

// Whitespace-only or empty input gives an empty string. Otherwise the result is the span from the
// first to the last non-blank character, e.g. " a b\r" gives "a b".
std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// True when `inner` is `outer` or lies below it (both canonical).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    // Components are compared, not characters, so "/srv/database" is not inside "/srv/data"
    // although it starts with the same text.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) {
            continue;  // a trailing separator of the root
        }
        if (i == inner.end() || *i != *o) {
            return false;
        }
    }
    return true;
}

// Closes a file descriptor on every path out.
class Fd {
  public:
    // -1 stands for no descriptor, and the destructor and reset then close nothing.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller, which becomes responsible for closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held and holds `fd` instead.
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

[[noreturn]] void Changed(const fs::path& path) {
    Refuse("the path changed while it was in use: " + path.string());
}

// fstatat of `name` in `folder` without following a link; false when it does
// not exist.
bool StatAt(int folder, const std::string& name, const fs::path& forMessage, struct stat& info) {
    // ENOTDIR counts as missing too: a file on the way means nothing can exist below it.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    IoFailure("cannot examine", forMessage, errno);
}

// The last part of a Read or Write path, which ConfinePath resolved: a link
// there now means the path was changed after the check.
bool StatResolved(const CheckedPath& path, struct stat& info) {
    // False both when a folder on the way was missing when CheckPath opened the path and when the
    // last name is absent now.
    if (!path.FolderExists() || !StatAt(path.Folder(), path.Name(), path.Path(), info)) {
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        Changed(path.Path());
    }
    return true;
}

// A sub-folder opened for the walk (O_PATH: search permission is enough);
// -1 with errno when it cannot be.
int OpenFolderAt(int folder, const std::string& name) {
    // With O_NOFOLLOW a link in the walk fails the open instead of being entered; CheckPath and
    // MakeFolder then stat the name to tell a link from a missing part.
    return ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A name for the temporary file of a copy that is free in `folder`, created
// there (O_EXCL) with mode 0600.
int CreateTemporary(int folder, const std::string& name, std::string& temp,
                    const fs::path& forMessage) {
    // The temporary name is "." + name + "." plus six of the 62 letters and digits. It lives in
    // the target's own folder, so the final renameat replaces the target within one file system. A
    // taken name (EEXIST) just draws again, up to 100 times; any other error fails at once.
    std::random_device device;
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = "." + name + ".";
        for (int i = 0; i < 6; ++i) {
            temp += kLetters[device() % (sizeof kLetters - 1)];
        }
        const int fd = ::openat(folder, temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            IoFailure("cannot create a file in", forMessage, errno);
        }
    }
    IoFailure("cannot create a file in", forMessage, EEXIST);
}

// Removes the folder `name` in `parent` with everything in it. Each folder is
// opened without following a link and emptied through its descriptor; an
// entry that is not a folder (a link included) is unlinked itself.
void RemoveTree(int parent, const std::string& name, const fs::path& forMessage) {
    // The folder is opened with O_NOFOLLOW, so a link in its place is never entered. ELOOP or
    // ENOTDIR leads to removing the name alone, and a name already gone is no failure.
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return;
        }
        if (errno == ELOOP || errno == ENOTDIR) {
            // No longer a folder: the name itself goes, nothing it leads to.
            if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
                IoFailure("cannot delete", forMessage, errno);
            }
            return;
        }
        IoFailure("cannot open", forMessage, errno);
    }
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        IoFailure("cannot read", forMessage, err);
    }
    // All names are collected before anything is deleted, so the directory stream is not read
    // while its folder changes.
    std::vector<std::string> names;
    // readdir returns null both at the end and on error; errno cleared before each call tells the
    // two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") {
            names.push_back(entryName);
        }
        errno = 0;
    }
    if (errno != 0) {
        const int err = errno;
        ::closedir(stream);
        IoFailure("cannot read", forMessage, err);
    }
    const int folder = ::dirfd(stream);
    try {
        for (const std::string& entryName : names) {
            // An entry deleted by someone else meanwhile (ENOENT) is skipped. On a folder,
            // unlinkat without AT_REMOVEDIR fails with EISDIR, which sends that entry into the
            // recursion; any other error ends the removal.
            if (::unlinkat(folder, entryName.c_str(), 0) == 0 || errno == ENOENT) {
                continue;
            }
            if (errno != EISDIR) {
                IoFailure("cannot delete", forMessage / entryName, errno);
            }
            RemoveTree(folder, entryName, forMessage / entryName);
        }
    } catch (...) {
        ::closedir(stream);
        throw;
    }
    ::closedir(stream);
    // Once emptied, the folder itself is removed from its parent; a folder already gone counts as
    // removed.
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        IoFailure("cannot delete", forMessage, errno);
    }
}

}  // namespace

// Reads "DataRoot = <folder>" lines, skipping blank lines, '#' comments and other keys; e.g. "
// DataRoot = /srv/rv/ " gives "/srv/rv". Each root must be absolute and is made canonical so
// IsWithin can compare it with canonical paths. "/" is refused because it would admit every path,
// and a file without any root is refused as well.
std::vector<fs::path> ReadDataRoots(const fs::path& configFile) {
    std::ifstream in(configFile);
    if (!in) {
        Refuse("cannot read the configuration " + configFile.string());
    }
    std::vector<fs::path> roots;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        const auto eq = text.find('=');
        if (eq == std::string::npos || Trim(text.substr(0, eq)) != "DataRoot") {
            continue;
        }
        const fs::path root = Trim(text.substr(eq + 1));
        if (!root.is_absolute()) {
            Refuse("a data root must be an absolute folder: " + root.string());
        }
        std::error_code ec;
        // weakly_canonical resolves links in the existing leading part and keeps a missing tail as
        // written, so a root need not exist yet.
        fs::path canonical = fs::weakly_canonical(root, ec);
        if (ec) {
            IoFailure("cannot resolve the data root", root, ec.value());
        }
        if (canonical == canonical.root_path()) {
            Refuse("the file system root cannot be a data root");
        }
        roots.push_back(std::move(canonical));
    }
    if (roots.empty()) {
        Refuse("no data root configured in " + configFile.string());
    }
    return roots;
}

// Each CP932 byte becomes at most three UTF-8 bytes, so bytes.size() * 3 is enough output room and
// 4 more bytes are spare. A failed conversion, or input left over such as a cut two-byte
// character, refuses the path.
std::string DecodeCp932(std::string_view bytes) {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        Refuse("no CP932 converter on this server");
    }
    std::string out(bytes.size() * 3 + 4, '\0');
    char* inPtr = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) {
        Refuse("the path is not CP932 text");
    }
    // outLeft is the room iconv did not use; cutting it off leaves exactly the converted text.
    out.resize(out.size() - outLeft);
    return out;
}

namespace {

// The path as UTF-8 with '/' separators; refused when blank, holding a NUL or not
// absolute.
std::string ServerPathText(std::string_view cp932Path) {
    // Decoding comes first: a second byte of a two-byte CP932 character can equal '\\', and
    // replacing backslashes in the raw bytes would split such a character.
    std::string text = DecodeCp932(cp932Path);
    if (Trim(text).empty()) {
        Refuse("blank path");
    }
    // A NUL would cut the name short in the C calls that later receive it.
    if (text.find('\0') != std::string::npos) {
        Refuse("path with a NUL character");
    }
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    // text is not empty here because the trimmed text was not. Leading blanks make the path
    // non-absolute; e.g. "\\srv\\x" becomes "/srv/x" and passes.
    if (text[0] != '/') {
        Refuse("not an absolute server path: " + text);
    }
    return text;
}

// The names of the path without empty and "." parts; a ".." part is refused.
std::vector<std::string> PathParts(const std::string& text) {
    // "/a//./b/" gives ["a", "b"]. Any ".." part is refused outright rather than collapsed, so no
    // path can climb above a folder it names.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto slash = text.find('/', start);
        const auto end = slash == std::string::npos ? text.size() : slash;
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            Refuse("path with a '..' part: " + text);
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return parts;
}

struct ResolvedPath {
    fs::path path;
    fs::path linkTarget;  // where a kept last link leads; empty when there is none
};

// Resolve part by part: every existing link is followed to its canonical
// target (a dangling or looping link is refused); the missing tail is kept.
// A name to replace or remove is the name itself, never what it leads to:
// a link there must still lead somewhere inside the roots, but it is only
// checked, and the path stays the link's own.
ResolvedPath ResolveParts(const std::vector<std::string>& parts, bool keepLast) {
    // Starts at "/" and appends part by part. Once a part is missing, nothing below it can exist
    // or be a link, so the remaining parts are appended as text.
    ResolvedPath r;
    r.path = "/";
    bool missing = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        fs::path next = r.path / parts[i];
        if (missing) {
            r.path = std::move(next);
            continue;
        }
        std::error_code ec;
        // A missing entry comes with an error code as well, so not_found is tested before ec.
        const fs::file_status st = fs::symlink_status(next, ec);
        if (st.type() == fs::file_type::not_found) {
            missing = true;
            r.path = std::move(next);
            continue;
        }
        if (ec) {
            IoFailure("cannot examine", next, ec.value());
        }
        if (!fs::is_symlink(st)) {
            r.path = std::move(next);
            continue;
        }
        // canonical follows the whole chain of links. A link that leads to a missing entry or
        // loops sets ec and is refused.
        fs::path target = fs::canonical(next, ec);
        if (ec) {
            Refuse("a link that leads nowhere: " + next.string());
        }
        // Only a last part under Replace or Remove stays a link: its own name becomes the path and
        // its target is kept for the root check.
        if (keepLast && i + 1 == parts.size()) {
            r.linkTarget = std::move(target);
            r.path = std::move(next);
        } else {
            r.path = std::move(target);
        }
    }
    return r;
}

// The path must lie inside some root, and a kept link's target inside some root too, not
// necessarily the same one. For Remove, a root at or below the path is refused; e.g. deleting
// "/srv" when "/srv/rv" is a root.
void RefuseOutsideRoots(const ResolvedPath& r, const std::vector<fs::path>& roots, PathUse use,
                        const std::string& text) {
    bool inside = false;
    bool targetInside = r.linkTarget.empty();
    for (const fs::path& root : roots) {
        if (IsWithin(r.path, root)) {
            inside = true;
        }
        if (!r.linkTarget.empty() && IsWithin(r.linkTarget, root)) {
            targetInside = true;
        }
        if (use == PathUse::Remove && IsWithin(root, r.path)) {
            Refuse("a data root cannot be deleted: " + r.path.string());
        }
    }
    if (!inside || !targetInside) {
        Refuse("outside the data roots: " + text);
    }
}

}  // namespace

// Read and Write follow every link to its target. Replace and Remove keep a last link as itself,
// so the copy target or deleted name is the link, not what it leads to.
fs::path ConfinePath(std::string_view cp932Path, const std::vector<fs::path>& roots, PathUse use) {
    const std::string text = ServerPathText(cp932Path);
    const std::vector<std::string> parts = PathParts(text);
    const bool keepLast = use == PathUse::Replace || use == PathUse::Remove;
    ResolvedPath resolved = ResolveParts(parts, keepLast);
    RefuseOutsideRoots(resolved, roots, use, text);
    return std::move(resolved.path);
}

CheckedPath::CheckedPath(fs::path path, int folder, std::vector<std::string> rest)
    : path_(std::move(path)), folder_(folder), rest_(std::move(rest)) {}

// CheckedPath owns the folder descriptor it was given.
CheckedPath::~CheckedPath() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

// The moved-from object gets -1, so only one of the two closes the descriptor.
CheckedPath::CheckedPath(CheckedPath&& other) noexcept
    : path_(std::move(other.path_)),
      folder_(std::exchange(other.folder_, -1)),
      rest_(std::move(other.rest_)) {}

// The confined path is opened from "/" one folder at a time, without following links. The result
// holds the deepest folder that could be opened and the parts not opened from there on, the last
// name included. E.g. for "/srv/rv/a/b.txt" with "a" missing, the folder is "/srv/rv" and the rest
// is ["a", "b.txt"].
CheckedPath CheckPath(std::string_view cp932Path, const std::vector<fs::path>& roots, PathUse use) {
    fs::path path = ConfinePath(cp932Path, roots, use);
    std::vector<std::string> parts;
    for (const fs::path& part : path.relative_path()) {
        if (!part.empty()) {
            parts.push_back(part.string());
        }
    }
    if (parts.empty()) {
        Refuse("no name in the path: " + path.string());  // "/" is never inside a root
    }
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        IoFailure("cannot open", "/", errno);
    }
    std::size_t depth = 0;
    // Only the folders are opened; the last part stays a name for the operations to act on, which
    // lets a kept link survive to them.
    for (; depth + 1 < parts.size(); ++depth) {
        const int next = OpenFolderAt(folder.get(), parts[depth]);
        if (next >= 0) {
            folder.reset(next);
            continue;
        }
        const int err = errno;
        struct stat info {};
        // If the open failed, the part is examined. If it is missing, the walk stops and the rest
        // stays unopened. A link there contradicts the canonical path, and a non-folder means
        // nothing below exists. Only an existing folder that cannot be opened, e.g. without search
        // permission, is a failure.
        if (err == ENOENT || !StatAt(folder.get(), parts[depth], path, info)) {
            break;  // missing from here on
        }
        if (S_ISLNK(info.st_mode)) {
            Changed(path);  // the canonical form has no links
        }
        if (!S_ISDIR(info.st_mode)) {
            break;  // a file on the way: nothing below it exists
        }
        IoFailure("cannot open", path, err);
    }
    // release hands the descriptor over, so the local Fd does not close it.
    return CheckedPath(
        std::move(path), folder.release(),
        std::vector<std::string>(parts.begin() + static_cast<long>(depth), parts.end()));
}

// Through StatResolved, a link at the last name raises "the path changed" rather than giving
// false.
bool IsFile(const CheckedPath& path) {
    struct stat info {};
    return StatResolved(path, info) && S_ISREG(info.st_mode);
}

bool IsFolder(const CheckedPath& path) {
    struct stat info {};
    return StatResolved(path, info) && S_ISDIR(info.st_mode);
}

namespace {

// The temporary file a copy writes: removed before a failure is reported.
struct CopyTemp {
    // name refers to the temporary name owned by CopyFile, which outlives this object.
    int folder;
    const std::string& name;

    // The temporary file is unlinked first, ignoring any error from that, so a failed copy leaves
    // nothing behind before the failure is thrown.
    [[noreturn]] void Fail(const char* what, const fs::path& p, int err) const {
        ::unlinkat(folder, name.c_str(), 0);
        IoFailure(what, p, err);
    }
};

// False (errno set) on a write error.
bool WriteAll(int fd, const char* data, std::size_t size) {
    // write may take fewer bytes than asked, so the loop continues from where it stopped. EINTR is
    // retried; any other error returns false with errno still set.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

void CopyBytes(int in, int out, const CheckedPath& from, const CheckedPath& to,
               const CopyTemp& temp) {
    // Copies in 1 MiB pieces until read reports the end (0). An interrupted read is retried, and a
    // failed read or write removes the temporary file before throwing.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            temp.Fail("cannot read", from.Path(), errno);
        }
        if (n == 0) {
            return;
        }
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) {
            temp.Fail("cannot write", to.Path(), errno);
        }
    }
}

}  // namespace

// Returns false when the source is not an existing regular file, the target's folder is missing,
// or the target is a folder. The source is opened without following links: a link found there now
// (ELOOP) means the path changed. fstat on the opened descriptor checks again that it is a regular
// file. The copy goes to a temporary file that gets the source's permission bits, is synced and
// closed, then renamed over the target. The target thus holds either its old contents or the
// complete new ones.
bool CopyFile(const CheckedPath& from, const CheckedPath& to) {
    struct stat info {};
    if (!StatResolved(from, info) || !S_ISREG(info.st_mode) || !to.FolderExists()) {
        return false;
    }
    struct stat target {};
    // lstat semantics: a target that is a link to a folder is not a folder here, and the rename
    // replaces the link itself.
    if (StatAt(to.Folder(), to.Name(), to.Path(), target) && S_ISDIR(target.st_mode)) {
        return false;
    }
    // O_NONBLOCK: a file swapped for a pipe after the check must not hang the call.
    Fd in(::openat(from.Folder(), from.Name().c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        if (errno == ELOOP) {
            Changed(from.Path());
        }
        IoFailure("cannot open", from.Path(), errno);
    }
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0) {
        IoFailure("cannot read", from.Path(), errno);
    }
    if (!S_ISREG(opened.st_mode)) {
        return false;
    }
    std::string temp;
    Fd out(CreateTemporary(to.Folder(), to.Name(), temp, to.Path().parent_path()));
    const CopyTemp copy{to.Folder(), temp};
    CopyBytes(in.get(), out.get(), from, to, copy);
    if (::fchmod(out.get(), opened.st_mode & 0777) != 0) {
        copy.Fail("cannot write", to.Path(), errno);
    }
    if (::fsync(out.get()) != 0) {
        copy.Fail("cannot write", to.Path(), errno);
    }
    // close is checked because a write error can first surface there.
    if (::close(out.release()) != 0) {
        copy.Fail("cannot write", to.Path(), errno);
    }
    if (::renameat(to.Folder(), temp.c_str(), to.Folder(), to.Name().c_str()) != 0) {
        copy.Fail("cannot replace", to.Path(), errno);
    }
    return true;
}

// Works on the name itself: a folder or missing name gives false, and a link is deleted rather
// than its target. A folder that appeared after the check gives EISDIR, which also gives false.
bool DeleteFile(const CheckedPath& path) {
    struct stat info {};
    if (!path.FolderExists() || !StatAt(path.Folder(), path.Name(), path.Path(), info) ||
        S_ISDIR(info.st_mode)) {
        return false;
    }
    if (::unlinkat(path.Folder(), path.Name().c_str(), 0) != 0) {
        if (errno == ENOENT || errno == EISDIR) {
            return false;
        }
        IoFailure("cannot delete", path.Path(), errno);
    }
    return true;
}

// Works on a duplicate of the descriptor, so the CheckedPath's own stays open and unchanged. Each
// missing part is created (an existing one is accepted) and then opened without following links. A
// link that appears there meanwhile raises "the path changed". An already existing folder gives
// true.
bool MakeFolder(const CheckedPath& path) {
    Fd folder(::fcntl(path.Folder(), F_DUPFD_CLOEXEC, 0));
    if (folder.get() < 0) {
        IoFailure("cannot create", path.Path(), errno);
    }
    for (const std::string& part : path.Rest()) {
        if (::mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            IoFailure("cannot create", path.Path(), errno);
        }
        const int next = OpenFolderAt(folder.get(), part);
        if (next < 0) {
            const int err = errno;
            struct stat info {};
            if (StatAt(folder.get(), part, path.Path(), info) && S_ISLNK(info.st_mode)) {
                Changed(path.Path());
            }
            IoFailure("cannot create", path.Path(), err);
        }
        folder.reset(next);
    }
    return true;
}

// A missing name gives true because there is nothing to remove. A regular file or other non-folder
// gives false. A link goes through RemoveTree, which unlinks the link itself. The result reports
// whether the name is gone afterwards.
bool RemoveFolder(const CheckedPath& path) {
    struct stat info {};
    if (!path.FolderExists() || !StatAt(path.Folder(), path.Name(), path.Path(), info)) {
        return true;
    }
    if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
        return false;
    }
    RemoveTree(path.Folder(), path.Name(), path.Path());
    return !StatAt(path.Folder(), path.Name(), path.Path(), info);
}

// Every path is checked before anything is done. FCOPY's target uses Replace, so a link there is
// replaced rather than written through, and FDEL uses Remove. An unknown mode is refused.
bool FileOperation(std::string_view mode, std::string_view path1, std::string_view path2,
                   const std::vector<fs::path>& roots) {
    if (mode == "FEXIST") {
        return IsFile(CheckPath(path1, roots, PathUse::Read));
    }
    if (mode == "FCOPY") {
        // An empty or blank target gets its own message instead of the generic blank-path refusal
        // from CheckPath.
        if (Trim(path2).empty()) {
            Refuse("FCOPY without a target");
        }
        const CheckedPath from = CheckPath(path1, roots, PathUse::Read);
        const CheckedPath to = CheckPath(path2, roots, PathUse::Replace);
        return CopyFile(from, to);
    }
    if (mode == "FDEL") {
        return DeleteFile(CheckPath(path1, roots, PathUse::Remove));
    }
    Refuse("unknown file operation mode: " + std::string(mode));
}

// DEXIST reads through links; MKDIR follows them to create below their targets; RMDIR removes a
// last link itself, never its target.
bool DirectoryTest(std::string_view mode, std::string_view path1,
                   const std::vector<fs::path>& roots) {
    if (mode == "DEXIST") {
        return IsFolder(CheckPath(path1, roots, PathUse::Read));
    }
    if (mode == "MKDIR") {
        return MakeFolder(CheckPath(path1, roots, PathUse::Write));
    }
    if (mode == "RMDIR") {
        return RemoveFolder(CheckPath(path1, roots, PathUse::Remove));
    }
    Refuse("unknown folder operation mode: " + std::string(mode));
}

// Only the confinement check is done. The path's own bytes come back unchanged, and a path outside
// the roots is refused.
std::string LongToShortFileName(std::string_view path, const std::vector<fs::path>& roots) {
    ConfinePath(path, roots, PathUse::Read);
    return std::string(path);
}

}  // namespace ruvato::udr
