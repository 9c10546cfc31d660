/*
 * Works out where the program's folders live on Linux, reading the environment afresh on every
 * call. Most lookups ask RuvatoRoot first and, when it is set, build the place under it with
 * UnderRoot, creating some through RootFolderMade. Otherwise they use XDG variables, $HOME or the
 * password database, with the program's own folder as the last resort. The runtime folder and the
 * private temporary folders are made with mode 0700. A PrivateTempFolder owns one folder from
 * MakePrivateTempFolder and deletes it with remove_all when destroyed or move-assigned, unless
 * Keep was called.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "util/ascii.h"
#include "util/ini_file.h"

namespace ruvato::platform {
namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one both give an empty string, so callers cannot tell them apart.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// is_directory follows symbolic links. Errors such as a denied permission come back through the
// error_code and count as "not a folder" instead of throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// sysconf gives -1 when the system sets no limit, and 16384 bytes is used then. A failed lookup, a
// missing entry or a null pw_dir all give an empty string.
std::string PasswdHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr) {
        return {};
    }
    return result->pw_dir;
}

// Joins with one '/' and normalises nothing, so `root` must already lack a trailing separator, as
// RuvatoRoot guarantees.
std::string UnderRoot(const std::string& root, std::string_view sub) {
    std::string path = root;
    path += '/';
    path += sub;
    return path;
}

// A folder of the user's own (XDG user-dirs), read from user-dirs.dirs; empty
// when not configured. "$HOME/" alone means the home folder.
std::string XdgUserDir(std::string_view key, const std::string& home) {
    // XDG_CONFIG_HOME wins; without it and without a home folder there is no file to read, so the
    // result is empty.
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    // Read only as a regular file: a FIFO in its place must not hold the program.
    std::istringstream in(util::ReadWholeFile(config + "/user-dirs.dirs").value_or(std::string()));
    std::string line;
    // Only a line starting exactly with "KEY=" and having a value after it matches, so comment
    // lines and indented lines are skipped. The first match decides, even when its value is
    // rejected below.
    while (std::getline(in, line)) {
        if (line.size() <= key.size() + 1 || line.compare(0, key.size(), key) != 0 ||
            line[key.size()] != '=') {
            continue;
        }
        std::string value = line.substr(key.size() + 1);
        // Tolerates files saved with CRLF line ends.
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // With home "/home/u", the line XDG_DOCUMENTS_DIR="$HOME/Docs" loses its quotes and
        // becomes "/home/u/Docs". The value "$HOME/" becomes "/home/u/", which is trimmed to
        // "/home/u".
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty())
                return {};
            value.replace(0, 5, home);
        }
        // A relative value is not usable, so it gives an empty result.
        if (value.empty() || value.front() != '/')
            return {};
        return WithoutTrailingSeparator(value);
    }
    return {};
}

// A user folder outside a root: the XDG setting, ~/<name> when it exists, the
// home folder, and the program's folder when nothing is known.
std::string UserFolder(std::string_view xdgKey, std::string_view name) {
    std::string home = HomeFolder();
    std::string dir = XdgUserDir(xdgKey, home);
    if (!dir.empty())
        return dir;
    if (!home.empty()) {
        std::string candidate = home + "/" + std::string(name);
        if (IsFolder(candidate))
            return candidate;
        return home;
    }
    return ExecutableFolder();
}

// A stand-in folder under the root that exists on any real machine.
std::string RootFolderMade(const std::string& root, std::string_view sub) {
    // The path is returned whether or not ForceFolder managed to create it.
    std::string path = UnderRoot(root, sub);
    ForceFolder(path);
    return path;
}

// Makes `path` a folder of mode 0700 owned by this user, creating it (and,
// when `parents`, its parents) when missing. A symbolic link, a non-folder or
// another user's folder is refused.
bool MakePrivateFolder(const std::string& path, bool parents) {
    // Errors from create_directories are ignored here; the mkdir below reports whether the folder
    // could be made.
    if (parents) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
    }
    // The 0700 mode is still narrowed by the umask. EEXIST is accepted so that an existing folder
    // goes through the same checks below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the S_ISDIR test even when it points
    // at a folder.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Removes group and other bits that an existing folder may carry.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

}  // namespace

// For example "/a/b//" becomes "/a/b", and "///" becomes "/".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string RuvatoRoot() {
    std::string root = Env("RUVATO_ROOT");
    if (root.empty())
        return {};
    std::error_code ec;
    // fs::absolute resolves against the current working directory, and lexically_normal folds "."
    // and ".." without touching symbolic links. On error the value is kept as written.
    fs::path absolute = fs::absolute(root, ec);
    if (!ec)
        root = absolute.lexically_normal().string();
    return WithoutTrailingSeparator(root);
}

std::string ExecutablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string ExecutableFolder() {
    std::string exe = ExecutablePath();
    if (exe.empty())
        return {};
    return WithoutTrailingSeparator(fs::path(exe).parent_path().string());
}

std::string HomeFolder() {
    std::string root = RuvatoRoot();
    if (!root.empty())
        return UnderRoot(root, "home");
    std::string home = Env("HOME");
    if (home.empty())
        home = PasswdHome();
    return home.empty() ? std::string() : WithoutTrailingSeparator(home);
}

std::string GetAppDataFolder(bool common) {
    std::string root = RuvatoRoot();
    if (!root.empty())
        return UnderRoot(root, common ? "common" : "home/.local/share");
    if (common)
        return "/var/lib/ruvato";
    std::string data = Env("XDG_DATA_HOME");
    if (!data.empty() && data.front() == '/')
        return WithoutTrailingSeparator(data);
    std::string home = HomeFolder();
    // Without a home folder the result is the program's folder, which is itself empty when
    // /proc/self/exe cannot be read.
    return home.empty() ? ExecutableFolder() : home + "/.local/share";
}

std::string GetDocumentsFolder() {
    std::string root = RuvatoRoot();
    if (!root.empty())
        return RootFolderMade(root, "home/Documents");
    return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
}

std::string GetSystemFolder() {
    return "/usr/bin";
}

std::string GetSystemDrive() {
    return "/";
}

std::string GetSpecialFolder(std::string_view name) {
    // Names are compared after ASCII lower-casing, so "Desktop" and "DESKTOP" both match.
    const std::string lower = util::AsciiLower(name);
    std::string root = RuvatoRoot();
    if (lower == "desktop") {
        if (!root.empty())
            return RootFolderMade(root, "home/Desktop");
        return UserFolder("XDG_DESKTOP_DIR", "Desktop");
    }
    if (lower == "mydocument")
        return GetDocumentsFolder();
    // Unlike the desktop and documents folders, <root>/programs is not created.
    if (lower == "programfiles")
        return root.empty() ? "/opt" : UnderRoot(root, "programs");
    return {};
}

std::string SystemTempFolder() {
    std::string root = RuvatoRoot();
    if (!root.empty())
        return RootFolderMade(root, "tmp");
    std::string tmpdir = Env("TMPDIR");
    if (!tmpdir.empty() && tmpdir.front() == '/' && IsFolder(tmpdir)) {
        return WithoutTrailingSeparator(tmpdir);
    }
    return "/tmp";
}

std::string GetTempFolder(std::string_view fallback) {
    // $TEMP is taken as written, even when relative. When it is not a folder the caller's fallback
    // is returned, and SystemTempFolder is not tried in its place.
    std::string temp = Env("TEMP");
    if (temp.empty())
        temp = SystemTempFolder();
    if (IsFolder(temp))
        return WithoutTrailingSeparator(temp);
    return std::string(fallback);
}

bool ForceFolder(const std::string& path) {
    std::string folder = WithoutTrailingSeparator(path);
    // Only spaces and tabs count as blank here.
    if (folder.find_first_not_of(" \t") == std::string::npos)
        return false;
    if (IsFolder(folder))
        return true;
    if (folder == "/")
        return false;
    std::error_code ec;
    // Errors are ignored, and the final IsFolder decides the result. A regular file already at the
    // path therefore gives false.
    fs::create_directories(folder, ec);
    return IsFolder(folder);
}

std::vector<std::string> ListSubfolders(const std::string& folder, bool namesOnly) {
    std::vector<std::string> names;
    std::string base = WithoutTrailingSeparator(folder);
    if (base.find_first_not_of(" \t") == std::string::npos || !IsFolder(base))
        return names;
    std::error_code ec;
    // An error ends the listing quietly, keeping the names read so far. An entry whose type cannot
    // be read is skipped.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc))
            names.push_back(it->path().filename().string());
    }
    // For "b", "a", "A" the upper-cased keys tie for "a" and "A", and the byte order breaks the
    // tie, giving "A", "a", "b".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string ua = util::AsciiUpper(a), ub = util::AsciiUpper(b);
        return ua != ub ? ua < ub : a < b;
    });
    if (!namesOnly) {
        // Avoids a doubled slash such as "//etc" when listing "/".
        std::string prefix = base == "/" ? base : base + "/";
        for (std::string& name : names)
            name.insert(0, prefix);
    }
    return names;
}

std::string RuntimeFolderPath() {
    std::string root = RuvatoRoot();
    if (!root.empty())
        return UnderRoot(root, "run");
    std::string xdg = Env("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg.front() == '/' && IsFolder(xdg)) {
        return WithoutTrailingSeparator(xdg) + "/ruvato";
    }
    // The uid suffix keeps users who share /tmp apart. MakePrivateFolder refuses the folder when
    // another user already owns it.
    return "/tmp/ruvato-" + std::to_string(::geteuid());
}

std::string RuntimeFolder() {
    std::string path = RuntimeFolderPath();
    // Parent folders are created only under a root, where <root> itself may still be missing.
    bool underRoot = !RuvatoRoot().empty();
    return MakePrivateFolder(path, underRoot) ? path : std::string();
}

std::string MachineConfigFolder() {
    std::string root = RuvatoRoot();
    return root.empty() ? std::string("/etc/ruvato") : UnderRoot(root, "etc");
}

std::string MakePrivateTempFolder(std::string_view purpose) {
    std::string clean;
    // Only safe characters are kept, and at most 40 of them: "my job/2" becomes "myjob2".
    for (char c : purpose) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (ok && clean.size() < 40)
            clean += c;
    }
    // An empty result becomes "x", and ".cache" becomes "x.cache".
    if (clean.empty() || clean.front() == '.')
        clean.insert(0, "x");
    std::string base = GetTempFolder(SystemTempFolder());
    // mkdtemp replaces the six trailing X's in `templ` in place and creates the folder with mode
    // 0700.
    std::string templ = (base == "/" ? "" : base) + "/ruvato-" + clean + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr)
        return {};
    return templ;
}

PrivateTempFolder::PrivateTempFolder(std::string_view purpose)
    : path_(MakePrivateTempFolder(purpose)) {}

PrivateTempFolder::~PrivateTempFolder() {
    Remove();
}

// The moved-from object's path is cleared, so its destructor removes nothing.
PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept
    : path_(std::move(other.path_)), keep_(other.keep_) {
    other.path_.clear();
}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
    if (this != &other) {
        // This object's own folder is removed first, unless it was kept, before it takes over the
        // other one.
        Remove();
        path_ = std::move(other.path_);
        keep_ = other.keep_;
        other.path_.clear();
    }
    return *this;
}

std::string PrivateTempFolder::File(std::string_view name) const {
    std::string path = path_;
    path += '/';
    path += name;
    return path;
}

void PrivateTempFolder::Remove() noexcept {
    // remove_all errors are ignored. Clearing the path makes a second call do nothing.
    if (path_.empty() || keep_)
        return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
}

}  // namespace ruvato::platform
