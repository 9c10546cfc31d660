#include "udr/file_guard.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace ruvato::udr {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& what) {
    throw FileGuardError("ruvato_fileops: " + what);
}

[[noreturn]] void IoFailure(const std::string& what, const fs::path& path, int err) {
    Refuse(what + " " + path.string() + ": " + std::strerror(err));
}

bool IsNotFound(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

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
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Copies `from` over `to` through a temporary file in the target's folder, so
// that a failed copy leaves an existing target untouched.
void CopyFileAtomically(const fs::path& from, const fs::path& to) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        IoFailure("cannot open", from, errno);
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) {
        IoFailure("cannot read", from, errno);
    }
    std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) {
        IoFailure("cannot create a file in", to.parent_path(), errno);
    }
    auto fail = [&](const char* what, const fs::path& p, int err) {
        ::unlink(temp.c_str());
        IoFailure(what, p, err);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", from, errno);
        }
        if (n == 0) {
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w =
                ::write(out.get(), buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write", to, errno);
            }
            done += w;
        }
    }
    ::fchmod(out.get(), info.st_mode & 07777);
    if (::fsync(out.get()) != 0) {
        fail("cannot write", to, errno);
    }
    if (::close(out.release()) != 0) {
        fail("cannot write", to, errno);
    }
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        fail("cannot replace", to, errno);
    }
}

}  // namespace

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
    out.resize(out.size() - outLeft);
    return out;
}

fs::path ConfinePath(std::string_view cp932Path, const std::vector<fs::path>& roots, PathUse use) {
    std::string text = DecodeCp932(cp932Path);
    if (Trim(text).empty()) {
        Refuse("blank path");
    }
    if (text.find('\0') != std::string::npos) {
        Refuse("path with a NUL character");
    }
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (text[0] != '/') {
        Refuse("not an absolute server path: " + text);
    }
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

    // Resolve part by part: every existing link is followed to its canonical
    // target (a dangling or looping link is refused); the missing tail is kept.
    fs::path resolved = "/";
    bool missing = false;
    for (const std::string& part : parts) {
        fs::path next = resolved / part;
        if (missing) {
            resolved = std::move(next);
            continue;
        }
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(next, ec);
        if (st.type() == fs::file_type::not_found) {
            missing = true;
            resolved = std::move(next);
            continue;
        }
        if (ec) {
            IoFailure("cannot examine", next, ec.value());
        }
        if (fs::is_symlink(st)) {
            fs::path target = fs::canonical(next, ec);
            if (ec) {
                Refuse("a link that leads nowhere: " + next.string());
            }
            resolved = std::move(target);
        } else {
            resolved = std::move(next);
        }
    }

    bool inside = false;
    for (const fs::path& root : roots) {
        if (IsWithin(resolved, root)) {
            inside = true;
        }
        if (use == PathUse::Remove && IsWithin(root, resolved)) {
            Refuse("a data root cannot be deleted: " + resolved.string());
        }
    }
    if (!inside) {
        Refuse("outside the data roots: " + text);
    }
    return resolved;
}

bool FileOperation(std::string_view mode, std::string_view path1, std::string_view path2,
                   const std::vector<fs::path>& roots) {
    std::error_code ec;
    if (mode == "FEXIST") {
        const fs::path p = ConfinePath(path1, roots, PathUse::Read);
        const fs::file_status st = fs::status(p, ec);
        if (st.type() == fs::file_type::not_found || (ec && IsNotFound(ec))) {
            return false;
        }
        if (ec) {
            IoFailure("cannot examine", p, ec.value());
        }
        return fs::is_regular_file(st);
    }
    if (mode == "FCOPY") {
        if (Trim(path2).empty()) {
            Refuse("FCOPY without a target");
        }
        const fs::path from = ConfinePath(path1, roots, PathUse::Read);
        const fs::path to = ConfinePath(path2, roots, PathUse::Write);
        const fs::file_status src = fs::status(from, ec);
        if (src.type() == fs::file_type::not_found) {
            return false;
        }
        if (ec) {
            IoFailure("cannot examine", from, ec.value());
        }
        if (!fs::is_regular_file(src)) {
            return false;
        }
        const fs::file_status folder = fs::status(to.parent_path(), ec);
        if (folder.type() == fs::file_type::not_found) {
            return false;
        }
        if (ec) {
            IoFailure("cannot examine", to.parent_path(), ec.value());
        }
        if (!fs::is_directory(folder) || fs::is_directory(fs::status(to, ec))) {
            return false;
        }
        CopyFileAtomically(from, to);
        return true;
    }
    if (mode == "FDEL") {
        const fs::path p = ConfinePath(path1, roots, PathUse::Remove);
        const fs::file_status st = fs::symlink_status(p, ec);
        if (st.type() == fs::file_type::not_found) {
            return false;
        }
        if (ec) {
            IoFailure("cannot examine", p, ec.value());
        }
        if (fs::is_directory(st)) {
            return false;
        }
        if (!fs::remove(p, ec) || ec) {
            IoFailure("cannot delete", p, ec ? ec.value() : ENOENT);
        }
        return true;
    }
    Refuse("unknown file operation mode: " + std::string(mode));
}

bool DirectoryTest(std::string_view mode, std::string_view path1,
                   const std::vector<fs::path>& roots) {
    std::error_code ec;
    if (mode == "DEXIST") {
        const fs::path p = ConfinePath(path1, roots, PathUse::Read);
        const fs::file_status st = fs::status(p, ec);
        if (st.type() == fs::file_type::not_found || (ec && IsNotFound(ec))) {
            return false;
        }
        if (ec) {
            IoFailure("cannot examine", p, ec.value());
        }
        return fs::is_directory(st);
    }
    if (mode == "MKDIR") {
        const fs::path p = ConfinePath(path1, roots, PathUse::Write);
        fs::create_directories(p, ec);
        if (ec) {
            IoFailure("cannot create", p, ec.value());
        }
        return fs::is_directory(p, ec);
    }
    if (mode == "RMDIR") {
        const fs::path p = ConfinePath(path1, roots, PathUse::Remove);
        const fs::file_status st = fs::symlink_status(p, ec);
        if (st.type() == fs::file_type::not_found) {
            return true;
        }
        if (ec) {
            IoFailure("cannot examine", p, ec.value());
        }
        if (!fs::is_directory(st)) {
            return false;
        }
        fs::remove_all(p, ec);
        if (ec) {
            IoFailure("cannot delete", p, ec.value());
        }
        return !fs::exists(fs::symlink_status(p, ec));
    }
    Refuse("unknown folder operation mode: " + std::string(mode));
}

std::string LongToShortFileName(std::string_view path, const std::vector<fs::path>& roots) {
    ConfinePath(path, roots, PathUse::Read);
    return std::string(path);
}

}  // namespace ruvato::udr
