/*
 * Deletes, renames, copies and moves files and folders. It refuses any path that names a protected
 * system or home folder, and for deletes, renames and moved sources, any path not below the data
 * roots set by SetDataRoots. Paths are compared both as lexically normal text and as weakly
 * canonical text, so a folder reached through a link or with "." parts is caught either way.
 * Copies go through StagedCopy, which builds every copy in hidden staging folders beside the
 * targets before renaming any into place; moves try rename first and copy-then-remove only what
 * rename can't move. Refusals go to an IMessageSink, and g_roots is the only shared state, guarded
 * by g_rootsMutex.
 */
#include "platform/folder_ops.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/folders.h"
#include "util/errno_text.h"

namespace ruvato::platform {
namespace fs = std::filesystem;

namespace {

// Refusal texts with %s placeholders that Fill replaces with the refused path, or with both paths
// for copies.
constexpr std::string_view kDeleteRefused = "ルート・システムディレクトリは、削除できません。<%s> ";
constexpr std::string_view kRenameRefused = "ルート・システムディレクトリは、変更できません。<%s> ";
constexpr std::string_view kCopyRefused = "指定ディレクトリ[%s->%s]の複写・移動はできません。 ";

// Fills the "%s" placeholders of `format` in order.
std::string Fill(std::string_view format, std::initializer_list<std::string_view> args) {
    // A '%' not followed by 's', or a %s after the arguments run out, is copied as written, and
    // extra arguments are ignored. Example: Fill("%s <%s> ", {"x"}) gives "x <%s> ".
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
            arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

bool IsBlank(const std::string& s) {
    // Also true for the empty string, since find_first_not_of then finds nothing.
    return s.find_first_not_of(" \t") == std::string::npos;
}

std::string Normal(const fs::path& p) {
    // The lexically normal text passed through WithoutTrailingSeparator; every protected-folder
    // comparison uses this form.
    return WithoutTrailingSeparator(p.lexically_normal().string());
}

// A relative path is taken against the current directory, and nothing on disk is resolved.
std::optional<fs::path> AbsolutePath(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec)
        return std::nullopt;
    return abs.lexically_normal();
}

std::optional<std::string> CanonicalText(const std::string& path) {
    auto abs = AbsolutePath(path);
    if (!abs)
        return std::nullopt;
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest
    // lexically, so a path not yet made still gets a canonical text.
    fs::path canonical = fs::weakly_canonical(*abs, ec);
    if (ec)
        return std::nullopt;
    return Normal(canonical);
}

std::string RealHome() {
    // A non-empty HOME wins; otherwise the home comes from the password entry of the effective
    // user. When sysconf gives -1, a 16384-byte buffer is used. The result is empty when neither
    // source gives a folder.
    const char* env = std::getenv("HOME");
    if (env != nullptr && *env != '\0')
        return env;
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

// The folders no operation may take as a whole, each as written and resolved.
std::vector<std::string> ProtectedFolders() {
    // Membership is by exact text, so only these folders themselves are refused, not what lies
    // below them.
    std::vector<std::string> list = {"/",     "/bin",  "/boot", "/dev",  "/etc", "/lib", "/lib64",
                                     "/proc", "/root", "/run",  "/sbin", "/sys", "/usr", "/var"};
    // Each extra folder adds both its written and its resolved form, so a home reached through a
    // link is caught either way. Blank ones are skipped.
    for (const std::string& extra : {GetSystemFolder(), HomeFolder(), RealHome()}) {
        if (IsBlank(extra))
            continue;
        list.push_back(Normal(extra));
        if (auto canonical = CanonicalText(extra))
            list.push_back(*canonical);
    }
    return list;
}

bool IsProtected(const std::string& normal, const std::vector<std::string>& list) {
    for (const std::string& p : list) {
        if (normal == p)
            return true;
    }
    return false;
}

// Data roots as canonical texts. SetDataRoots writes them and DataRoots copies them out, both
// under the mutex.
std::mutex g_rootsMutex;
std::vector<std::string> g_roots;

bool HasWildcard(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    return name.find_first_of("*?") != std::string::npos;
}

// The entries of the pattern's folder that match its last part, sorted.
std::vector<fs::path> ExpandPattern(const std::string& pattern) {
    std::vector<fs::path> matches;
    fs::path p(pattern);
    std::string mask = p.filename().string();
    // "*.*" is widened to "*" so that names without a dot also match.
    if (mask == "*.*")
        mask = "*";
    fs::path folder = p.parent_path();
    std::error_code ec;
    // A folder that can't be read, or an error partway through, ends the listing with what was
    // found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // FNM_CASEFOLD ignores case, so "*.TXT" finds a.txt.
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            matches.push_back(it->path());
        }
    }
    // Sorting gives deletes and copies the same order on every run.
    std::sort(matches.begin(), matches.end());
    return matches;
}

// symlink_status does not follow links, so a dangling link counts as existing.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A link to a folder is not a real folder here.
bool IsRealDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// Writes all of `in` (described by `st`) to `out`, then gives `out` the
// permission bits and modification time of the source and flushes it.
bool CopyData(int in, const struct stat& st, int out) {
    // A 1 MiB buffer. Each short write is continued until the whole chunk is out.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        const char* p = buffer.data();
        auto left = static_cast<std::size_t>(n);
        while (left > 0) {
            ssize_t w = ::write(out, p, left);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // Only the rwx bits are copied; set-id and sticky bits are dropped.
    if (::fchmod(out, st.st_mode & 0777) != 0)
        return false;
    // The access time is set as well as the modification time.
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0)
        return false;
    // fsync makes the data durable before the caller renames the file or reports success.
    return ::fsync(out) == 0;
}

// Copies a regular file to a new file `to` (which must not exist).
bool CopyFileNew(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    // O_EXCL makes the open fail if `to` exists, so nothing is overwritten. The file starts as
    // 0600 until CopyData gives it the source's bits.
    int out = ok ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    ok = CopyData(in, st, out);
    // A failed close also counts as a failed copy.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    // A partial copy is removed.
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

// Copies `from` (a file, or a folder with everything in it; symbolic links
// inside are copied as links) to the new path `to`.
bool CopyTree(const fs::path& from, const fs::path& to, bool top) {
    std::error_code ec;
    // At the top, links are followed, so the named item is copied as its target; below it, links
    // are copied as links.
    fs::file_status st = top ? fs::status(from, ec) : fs::symlink_status(from, ec);
    if (ec)
        return false;
    if (fs::is_symlink(st)) {
        fs::copy_symlink(from, to, ec);
        return !ec;
    }
    if (fs::is_regular_file(st))
        return CopyFileNew(from, to);
    if (!fs::is_directory(st))
        return true;  // sockets, pipes and devices are not data
    struct stat dirSt {};
    // The folder is made 0700 while it is filled and gets the source's bits only at the end, so a
    // read-only source folder still receives its entries.
    if (::stat(from.c_str(), &dirSt) != 0 || ::mkdir(to.c_str(), 0700) != 0)
        return false;
    // Any listing error or failed entry stops the copy at once and leaves a partial tree for the
    // caller to remove.
    for (fs::directory_iterator it(from, ec), end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        if (!CopyTree(it->path(), to / it->path().filename(), false))
            return false;
    }
    if (ec)
        return false;
    return ::chmod(to.c_str(), dirSt.st_mode & 0777) == 0;
}

// True when putting the staged tree over `target` would put a folder where a
// non-folder is, or the other way round.
bool Clashes(const fs::path& staged, const fs::path& target) {
    if (!Exists(target))
        return false;
    // Example: a staged folder x holding a file f, put over a target x that holds a folder f,
    // clashes. Over an x that holds a file f it does not clash, since files replace files.
    if (IsRealDir(staged) != IsRealDir(target))
        return true;
    if (!IsRealDir(staged))
        return false;
    std::error_code ec;
    for (fs::directory_iterator it(staged, ec), end; !ec && it != end; it.increment(ec)) {
        if (Clashes(it->path(), target / it->path().filename()))
            return true;
    }
    return false;
}

// Puts the staged tree in place: renames where nothing is, renames files over
// files, merges folders.
bool Commit(const fs::path& staged, const fs::path& target) {
    if (!Exists(target) || !IsRealDir(staged)) {
        // A file over a file is replaced in one step by rename, and a folder where nothing is
        // moves whole.
        return ::rename(staged.c_str(), target.c_str()) == 0;
    }
    std::error_code ec;
    std::vector<fs::path> entries;
    // The entries are listed before any is moved, because moving them changes the folder being
    // listed.
    for (fs::directory_iterator it(staged, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec)
        return false;
    bool ok = true;
    for (const fs::path& entry : entries) {
        // Each entry is tried even after a failure, so as much as possible is put in place; the
        // result is false if any entry failed.
        ok = Commit(entry, target / entry.filename()) && ok;
    }
    return ok;
}

// Copies every (source, target) pair. Everything is first copied into hidden
// staging folders beside the targets; only when all of it is there are the
// copies renamed into place. A failure before that leaves every target as it was.
bool StagedCopy(const std::vector<std::pair<fs::path, fs::path>>& plan) {
    // One staging folder per target folder keeps every final rename within one folder, and so
    // within one file system.
    std::map<fs::path, fs::path> staging;  // target folder -> its staging folder
    auto cleanup = [&staging]() {
        for (const auto& [folder, stage] : staging) {
            std::error_code ec;
            fs::remove_all(stage, ec);
        }
    };
    std::vector<std::pair<fs::path, fs::path>> staged;
    std::size_t index = 0;
    for (const auto& [source, target] : plan) {
        fs::path folder = target.parent_path();
        auto it = staging.find(folder);
        if (it == staging.end()) {
            // mkdtemp replaces the six X's with a unique name and creates the folder with mode
            // 0700.
            std::string templ = (folder / ".ruvato-copy-XXXXXX").string();
            if (::mkdtemp(templ.data()) == nullptr) {
                cleanup();
                return false;
            }
            it = staging.emplace(folder, fs::path(templ)).first;
        }
        // Items are numbered across the whole plan, so two targets in one folder get i0 and i1 and
        // never collide.
        fs::path item = it->second / ("i" + std::to_string(index++));
        // The clash check runs on the staged copy, before any target is touched.
        if (!CopyTree(source, item, true) || Clashes(item, target)) {
            cleanup();
            return false;
        }
        staged.emplace_back(item, target);
    }
    bool ok = true;
    for (const auto& [item, target] : staged)
        ok = Commit(item, target) && ok;
    // Cleanup also runs after the commit. It removes the emptied staging folders and whatever a
    // failed commit left in them.
    cleanup();
    return ok;
}

// `inner` is `outer` or lies below it (both canonical texts).
bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    if (inner == outer)
        return true;
    // The trailing slash stops "/data2" from counting as below "/data"; the root already ends in
    // one.
    std::string prefix = outer == "/" ? outer : outer + "/";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

bool ShowError(IMessageSink& sink, std::string_view text) {
    // The return is always false, so a refusal can be shown and returned in one statement.
    sink.Show(MsgKind::Error, text, MsgButtons::Ok);
    return false;
}

std::string PercentEncode(const std::string& path) {
    // Every byte outside letters, digits, '/' and "-_.~" becomes %XX in uppercase hex, and a UTF-8
    // name is encoded byte by byte. Example: "a b" becomes "a%20b".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool MoveItem(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Only a cross-device failure falls back to copying; any other error is returned as it is.
    if (errno != EXDEV)
        return false;
    // The source is removed only after the staged copy fully succeeded.
    if (!StagedCopy({{from, to}}))
        return false;
    std::error_code ec;
    fs::remove_all(from, ec);
    return !ec;
}

// Moves an item to the user's trash with its .trashinfo record, so that a
// desktop's trash can put it back.
bool MoveToTrash(const fs::path& item, std::string& error) {
    fs::path trash = TrashFolder();
    fs::path files = trash / "files";
    fs::path info = trash / "info";
    if (!ForceFolder(files.string()) || !ForceFolder(info.string())) {
        error = "trash folder cannot be made";
        return false;
    }
    std::string base = item.filename().string();
    // The record file is claimed first with O_EXCL, and its name also reserves the matching name
    // in files. A name that is taken steps on: "a.txt", then "a.txt.2", "a.txt.3", and so on.
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        fs::path record = info / (name + ".trashinfo");
        int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = util::ErrnoText(errno);
            return false;
        }
        char date[32] = {};
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
        auto abs = AbsolutePath(item.string());
        // The recorded path is made absolute when possible; otherwise it is written as given.
        std::string text =
            "[Trash Info]\nPath=" + PercentEncode(abs ? abs->string() : item.string()) +
            "\nDeletionDate=" + date + "\n";
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        written = ::close(fd) == 0 && written;
        // On failure the record is removed, so it never describes an item that did not reach the
        // trash.
        if (written && MoveItem(item, files / name))
            return true;
        error = util::ErrnoText(errno);
        ::unlink(record.c_str());
        return false;
    }
    error = "no free name in the trash";
    return false;
}

}  // namespace

bool IsSafeFolder(const std::string& path) {
    // A path is refused when either its written form or its resolved form is protected. When the
    // canonical form can't be computed, the path passes on its written form alone.
    if (IsBlank(path))
        return false;
    auto abs = AbsolutePath(path);
    if (!abs)
        return false;
    std::vector<std::string> list = ProtectedFolders();
    if (IsProtected(Normal(*abs), list))
        return false;
    auto canonical = CanonicalText(path);
    return !(canonical && IsProtected(*canonical, list));
}

void SetDataRoots(const std::vector<std::string>& roots) {
    // Blank or unsafe roots are dropped, and the rest are stored resolved so that
    // IsInsideDataRoots compares canonical with canonical. Each call replaces the whole list.
    std::vector<std::string> kept;
    for (const std::string& root : roots) {
        if (IsBlank(root) || !IsSafeFolder(root))
            continue;
        if (auto canonical = CanonicalText(root))
            kept.push_back(*canonical);
    }
    std::lock_guard lock(g_rootsMutex);
    g_roots = std::move(kept);
}

std::vector<std::string> DataRoots() {
    std::lock_guard lock(g_rootsMutex);
    return g_roots;
}

bool IsInsideDataRoots(const std::string& path) {
    if (IsBlank(path))
        return false;
    // Any ".." part is refused outright, even one that would resolve back inside a root.
    for (const fs::path& part : fs::path(path)) {
        if (part == "..")
            return false;
    }
    auto canonical = CanonicalText(path);
    if (!canonical)
        return false;
    for (const std::string& root : DataRoots()) {
        // A root itself is not inside; only what lies below it counts.
        if (*canonical != root && IsSameOrBelow(*canonical, root))
            return true;
    }
    return false;
}

std::string TrashFolder() {
    return GetAppDataFolder(false) + "/Trash";
}

namespace {

// What a delete names: the matches of a pattern, or the one path when it exists.
std::vector<fs::path> DeleteTargets(const std::string& path) {
    std::vector<fs::path> items;
    // A pattern with no matches, or a missing path, gives an empty list.
    if (HasWildcard(path)) {
        items = ExpandPattern(path);
    } else if (Exists(path)) {
        items.emplace_back(path);
    }
    return items;
}

// Removes one item, into the trash when it may be undone; error says why not.
bool RemoveItem(const fs::path& item, bool undo, std::string& error) {
    // With undo the item goes to the trash; otherwise remove_all removes it with everything in it.
    if (undo)
        return MoveToTrash(item, error);
    std::error_code ec;
    fs::remove_all(item, ec);
    if (ec)
        error = util::ErrnoText(ec.value());
    return !ec;
}

bool DeleteFolders(const std::string& path, bool undo, bool showErrors, IMessageSink& out) {
    // The path is first checked as given; for a pattern, that is the pattern text itself.
    if (!IsSafeFolder(path) || !IsInsideDataRoots(path)) {
        return ShowError(out, Fill(kDeleteRefused, {path}));
    }
    const std::vector<fs::path> items = DeleteTargets(path);
    // Every match is checked before anything is removed, so one refused match leaves all of them
    // in place.
    for (const fs::path& item : items) {
        if (!IsSafeFolder(item.string()) || !IsInsideDataRoots(item.string())) {
            return ShowError(out, Fill(kDeleteRefused, {item.string()}));
        }
    }
    // Nothing to delete is a failure, shown only when showErrors is set.
    if (items.empty()) {
        if (showErrors)
            ShowError(out, Fill("%s <%s> ", {"No such file or directory", path}));
        return false;
    }
    // Removal stops at the first failure, and items before it are already gone.
    for (const fs::path& item : items) {
        std::string error;
        if (!RemoveItem(item, undo, error)) {
            if (showErrors)
                ShowError(out, Fill("%s <%s> ", {error, item.string()}));
            return false;
        }
    }
    return true;
}

bool RenameFolder(const std::string& path, const std::string& newName, bool showErrors,
                  IMessageSink& out) {
    if (!IsSafeFolder(path) || !IsInsideDataRoots(path)) {
        return ShowError(out, Fill(kRenameRefused, {path}));
    }
    fs::path source = fs::path(path).lexically_normal();
    // A trailing slash leaves an empty filename, so the path steps back to the named folder
    // itself.
    if (source.filename().empty())
        source = source.parent_path();
    // A new name with a slash is a whole target path, while a plain name stays in the same folder.
    // Example: "/d/a" renamed to "b" becomes "/d/b".
    fs::path target =
        newName.find('/') != std::string::npos ? fs::path(newName) : source.parent_path() / newName;
    if (IsBlank(newName) || newName == "." || newName == ".." || !IsSafeFolder(target.string()) ||
        !IsInsideDataRoots(target.string())) {
        return ShowError(out, Fill(kRenameRefused, {target.string()}));
    }
    // RENAME_NOREPLACE makes the rename fail rather than replace an existing target.
    int rc = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // When the kernel or file system lacks that flag, plain rename is used, but only after
    // checking that the target is absent.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS) && !Exists(target)) {
        rc = ::rename(source.c_str(), target.c_str());
    }
    if (rc != 0) {
        std::string error = util::ErrnoText(errno);
        if (showErrors)
            ShowError(out, Fill("%s <%s> ", {error, path}));
        return false;
    }
    return true;
}

using CopyPlan = std::vector<std::pair<fs::path, fs::path>>;

// The (source, target) pairs of a copy or move and the folder that receives them;
// false when there is nothing to copy.
bool PlanCopy(const std::string& from, const std::string& to, CopyPlan& plan,
              fs::path& targetFolder) {
    // With a pattern, `to` is the receiving folder, and each match keeps its own name there.
    if (HasWildcard(from)) {
        targetFolder = fs::path(to).lexically_normal();
        for (const fs::path& source : ExpandPattern(from)) {
            plan.emplace_back(source, targetFolder / source.filename());
        }
        return !plan.empty();
    }
    fs::path source = fs::path(from).lexically_normal();
    if (source.filename().empty())
        source = source.parent_path();
    if (!Exists(source))
        return false;
    std::error_code ec;
    fs::path target = fs::path(to).lexically_normal();
    if (target.filename().empty())
        target = target.parent_path();
    // A target that is an existing folder receives the source under its own name: "/s/a" to "/t"
    // gives "/t/a". Otherwise `to` is the new name.
    if (fs::is_directory(target, ec))
        target /= source.filename();
    targetFolder = target.parent_path();
    plan.emplace_back(source, target);
    return true;
}

// False when a moved source is outside the data roots (shown) or a folder would be
// copied into itself, which would never end.
bool PlanIsSound(const CopyPlan& plan, bool move, const std::string& from, const std::string& to,
                 IMessageSink& out) {
    for (const auto& [source, target] : plan) {
        if (move && (!IsSafeFolder(source.string()) || !IsInsideDataRoots(source.string()))) {
            return ShowError(out, Fill(kCopyRefused, {from, to}));
        }
        auto s = CanonicalText(source.string());
        auto t = CanonicalText(target.string());
        // Example: copying "/d/a" to "/d/a/b" puts the target below its source and is refused.
        // This case, like a path that can't be resolved, returns false without showing a message.
        if (!s || !t || IsSameOrBelow(*t, *s))
            return false;
    }
    return true;
}

// Moves what a rename can move; the rest (another file system, a folder merged into
// an existing one) is left in toCopy. False when a rename fails otherwise.
bool RenameWhatMoves(const CopyPlan& plan, CopyPlan& toCopy) {
    for (const auto& [source, target] : plan) {
        // A folder whose target exists must be merged, which rename can't do, so it always goes to
        // the copy path.
        bool mergeFolder = IsRealDir(source) && Exists(target);
        if (!mergeFolder && ::rename(source.c_str(), target.c_str()) == 0)
            continue;
        // Any rename error other than EXDEV ends the move, and pairs already renamed stay moved.
        if (!mergeFolder && errno != EXDEV)
            return false;
        toCopy.emplace_back(source, target);
    }
    return true;
}

// Copies the pairs; a move then removes the sources.
bool CopyAndRemoveSources(const CopyPlan& toCopy, bool move) {
    bool ok = StagedCopy(toCopy);
    if (ok && move) {
        std::error_code ec;
        // Sources are removed only when the staged copy succeeded. After a failed removal ok stays
        // false, but the later removals are still attempted.
        for (const auto& [source, target] : toCopy) {
            fs::remove_all(source, ec);
            ok = ok && !ec;
        }
    }
    return ok;
}

}  // namespace

bool DeleteOrRenameFolder(const std::string& path, int operation, const std::string& newName,
                          bool undo, bool showErrors, IMessageSink* sink) {
    // Without a sink, the texts go to the shared Messages() sink.
    IMessageSink& out = sink != nullptr ? *sink : Messages();
    if (operation == kFolderDelete)
        return DeleteFolders(path, undo, showErrors, out);
    if (operation == kFolderRename)
        return RenameFolder(path, newName, showErrors, out);
    // Any other operation code does nothing and fails.
    return false;
}

bool CopyOrMoveFolder(const std::string& from, const std::string& to, int operation,
                      IMessageSink* sink) {
    IMessageSink& out = sink != nullptr ? *sink : Messages();
    if (operation != kFolderCopy && operation != kFolderMove)
        return false;
    bool move = operation == kFolderMove;
    // A copy needs only both ends to be safe; a move also needs its source inside the data roots.
    if (!IsSafeFolder(from) || !IsSafeFolder(to) || (move && !IsInsideDataRoots(from))) {
        return ShowError(out, Fill(kCopyRefused, {from, to}));
    }
    CopyPlan plan;
    fs::path targetFolder;
    if (!PlanCopy(from, to, plan, targetFolder))
        return false;
    if (!PlanIsSound(plan, move, from, to, out))
        return false;

    std::error_code ec;
    // The target folder is made only when it is missing, and madeFolder lets a later failure
    // remove it again.
    bool madeFolder = !fs::is_directory(targetFolder, ec);
    if (madeFolder && !ForceFolder(targetFolder.string()))
        return false;

    CopyPlan toCopy;
    bool ok = true;
    if (move) {
        ok = RenameWhatMoves(plan, toCopy);
    } else {
        // A copy stages every pair, while a move stages only what rename couldn't move.
        toCopy = plan;
    }
    if (ok && !toCopy.empty())
        ok = CopyAndRemoveSources(toCopy, move);
    if (!ok && madeFolder)
        fs::remove(targetFolder, ec);  // only when still empty
    return ok;
}

bool CopyOneFile(const std::string& from, const std::string& to) {
    if (IsBlank(from) || IsBlank(to))
        return false;
    fs::path target(to);
    std::error_code ec;
    // `to` must name a file, not a folder, and its folder must already exist; a bare name means
    // the current folder.
    if (fs::is_directory(target, ec))
        return false;
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, ec))
        return false;

    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // The hidden temporary file sits in the target's folder, so the final rename stays on one file
    // system and replaces the target in one step. Readers see either the old file or the whole new
    // one.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = CopyData(in, st, out);
    ok = (::close(out) == 0) && ok;
    ::close(in);
    // The temporary file is written, synced and closed before the rename, so the target is never a
    // partial file.
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // the rename itself reaches the disk
        ::close(dir);
    }
    return true;
}

}  // namespace ruvato::platform
