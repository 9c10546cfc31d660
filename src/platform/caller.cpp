/*
 * Carries one-line messages between this program and a calling program over per-handle Unix stream
 * sockets. CallerEndpoint::Send checks the socket file, connects through ConnectTo, checks the
 * peer's uid with PeerIsThisUser and writes the line with SendAll. CallerListener binds the same
 * path, and NextLine accepts one connection at a time and reads one line from it with
 * ReadCallerLine. Both sides build the address with MakeAddress, so a path too long for sun_path
 * still works. UniqueFd closes each descriptor on every early return, and release hands it on only
 * once a step has succeeded.
 */
#include "platform/caller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/folders.h"

namespace ruvato::platform {

namespace {

// The send and receive timeout of every connected socket, so a stalled peer blocks one connect,
// send or recv for about this many seconds.
constexpr int kTimeoutSeconds = 2;
// Upper bound on a received line without its newline; ReadCallerLine checks it before each recv of
// up to 512 bytes.
constexpr std::size_t kMaxLine = 4096;

// Strips only spaces and tabs at both ends; any other whitespace, such as a newline, stays and
// then makes ParseNumber fail.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Parses the whole text as a decimal T or gives nothing. For signed T a leading '+' is dropped
// because from_chars accepts only '-'; for unsigned T any sign makes it fail. Out-of-range values
// fail with result_out_of_range, and trailing characters leave p short of the end. Example: " +42
// " as int64 gives 42, while "42x" gives nothing.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    text = TrimBlanks(text);
    if constexpr (std::is_signed_v<T>) {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
    }
    // Checked after trimming and after dropping the sign, so both "" and "+" fail.
    if (text.empty())
        return std::nullopt;
    T value{};
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || p != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Owns one descriptor (-1 for none) and closes it at destruction. reset closes the old descriptor
// before taking the new one, and release gives it up without closing. Copying is deleted so that
// only one object can close a given descriptor.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// A socket address for `path`. sun_path holds 107 bytes; a longer path is
// reached through its folder opened with O_PATH (/proc/self/fd/<n>/<name>),
// which `folder` keeps open while the address is used.
bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& len, UniqueFd& folder) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string target = path;
    // The test is >= because sun_path must also hold the terminating NUL.
    if (target.size() >= sizeof addr.sun_path) {
        std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        // For a path like "/x" the slash is at 0, so the folder is the root itself.
        std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        int dfd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0)
            return false;
        UniqueFd holder(dfd);
        // substr(slash) keeps the leading slash, giving /proc/self/fd/<n>/<name>; the kernel
        // resolves that link to the open folder when binding or connecting.
        target = "/proc/self/fd/" + std::to_string(dfd) + path.substr(slash);
        if (target.size() >= sizeof addr.sun_path)
            return false;
        // The folder descriptor moves to the caller's holder only on success; on the failure
        // above, holder closes it.
        folder.reset(holder.release());
    }
    std::memcpy(addr.sun_path, target.c_str(), target.size() + 1);
    // The length counts the NUL. For "/tmp/a" it is offsetof(sun_path) plus 7.
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + target.size() + 1);
    return true;
}

void SetTimeouts(int fd) {
    timeval tv{};
    tv.tv_sec = kTimeoutSeconds;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Asks the kernel for the credentials of the process at the other end. Credentials that can't be
// read count as another user.
bool PeerIsThisUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        return false;
    }
    return cred.uid == ::geteuid();
}

// Connects to a Unix socket; -1 when nobody listens there.
int ConnectTo(const std::string& path) {
    sockaddr_un addr{};
    socklen_t len = 0;
    UniqueFd folder;
    // folder stays open until this function returns, which covers the connect that uses its
    // /proc/self/fd path.
    if (!MakeAddress(path, addr, len, folder))
        return -1;
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return -1;
    SetTimeouts(sock.get());
    // SO_SNDTIMEO bounds a connect that waits on a full backlog.
    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0)
        return -1;
    // Ownership leaves only with a connected socket; every failure path closes the socket through
    // sock.
    return sock.release();
}

// MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE. A partial send leaves
// the rest for the next round, and a timeout from SO_SNDTIMEO ends the loop with false.
bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One line from a connected caller, up to its newline (not kept); nothing when the
// caller closes, stalls or goes past kMaxLine first.
std::optional<std::string> ReadCallerLine(int fd) {
    std::string line;
    char buf[512];
    while (line.size() < kMaxLine) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // EINTR retries. A return of 0 (peer closed) or any other error, including EAGAIN after
        // the receive timeout, ends with nothing.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Bytes after the newline in the same chunk are dropped, so one connection yields at most
        // one line.
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n')
                return line;
            line += buf[i];
        }
    }
    return std::nullopt;
}

}  // namespace

// Finds the three commas in order, and everything after the third goes to file unchanged. Example:
// "123, 1024 ,-5,a,b.txt" gives window 123, message 1024, param -5 and file "a,b.txt".
// "123,1024,5" has only two commas and gives nothing.
std::optional<CallerArgument> ParseCallerArgument(std::string_view argument) {
    std::size_t c1 = argument.find(',');
    if (c1 == std::string_view::npos)
        return std::nullopt;
    std::size_t c2 = argument.find(',', c1 + 1);
    if (c2 == std::string_view::npos)
        return std::nullopt;
    std::size_t c3 = argument.find(',', c2 + 1);
    if (c3 == std::string_view::npos)
        return std::nullopt;
    auto window = ParseNumber<std::uint64_t>(argument.substr(0, c1));
    auto message = ParseNumber<std::uint32_t>(argument.substr(c1 + 1, c2 - c1 - 1));
    auto param = ParseNumber<std::int64_t>(argument.substr(c2 + 1, c3 - c2 - 1));
    if (!window || !message || !param)
        return std::nullopt;
    CallerArgument result;
    result.window = *window;
    result.message = *message;
    result.param = *param;
    result.file = std::string(argument.substr(c3 + 1));
    return result;
}

std::string CallerSocketPath(std::uint64_t handle) {
    // Handle 0 gives an empty path. Send returns before using it, and the listener constructor
    // returns before asking for it.
    if (handle == 0)
        return {};
    return RuntimeFolderPath() + "/caller-" + std::to_string(handle) + ".sock";
}

CallerEndpoint::CallerEndpoint(std::uint64_t handle) : handle_(handle) {}

bool CallerEndpoint::Disable() {
    return Send("DISABLE\n");
}

bool CallerEndpoint::EnableAndRaise() {
    return Send("ENABLE\n");
}

bool CallerEndpoint::PostResult(std::uint32_t message, std::int64_t wparam, std::int64_t lparam) {
    // With no caller the message counts as delivered, and posted_ stays false.
    if (handle_ == 0)
        return true;
    if (posted_)
        return false;
    // posted_ is set before sending, so a failed send still uses up the one attempt.
    posted_ = true;
    return Send("POST " + std::to_string(message) + " " + std::to_string(wparam) + " " +
                std::to_string(lparam) + "\n");
}

bool CallerEndpoint::Send(std::string_view line) const {
    if (handle_ == 0)
        return true;
    std::string path = CallerSocketPath(handle_);
    // The socket file must be a socket of this user; the folder is this user's
    // own, so this refuses only what somebody with more rights put there.
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path is refused rather than followed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    UniqueFd sock(ConnectTo(path));
    if (sock.get() < 0)
        return false;
    if (!PeerIsThisUser(sock.get()))
        return false;  // closed without a byte sent
    if (!SendAll(sock.get(), line))
        return false;
    ::shutdown(sock.get(), SHUT_WR);
    return true;
}

CallerListener::CallerListener(std::uint64_t handle) {
    // On any failure in this constructor fd_ stays -1, so Ok() is false.
    if (handle == 0 || RuntimeFolder().empty())
        return;
    std::string path = CallerSocketPath(handle);
    struct stat st {};
    // An existing file is replaced only when it is a socket that nobody answers on. A live
    // listener or a file that is not a socket makes the constructor return without a socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return;
        int live = ConnectTo(path);
        if (live >= 0) {
            ::close(live);
            return;  // another listener holds this handle
        }
        ::unlink(path.c_str());  // left behind by a listener that ended
    }
    sockaddr_un addr{};
    socklen_t len = 0;
    UniqueFd folder;
    if (!MakeAddress(path, addr, len, folder))
        return;
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return;
    if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0)
        return;
    // chmod restricts the new file to this user, and the second lstat records its device and inode
    // for the destructor. If any step fails, the just-bound file is removed and sock closes the
    // descriptor.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 ||
        ::listen(sock.get(), 16) != 0) {
        ::unlink(path.c_str());
        return;
    }
    dev_ = static_cast<unsigned long long>(st.st_dev);
    ino_ = static_cast<unsigned long long>(st.st_ino);
    path_ = path;
    fd_ = sock.release();
}

CallerListener::~CallerListener() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    // The file is removed only while it is still the one this object bound. A socket that another
    // listener later put at the same path survives.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && static_cast<unsigned long long>(st.st_dev) == dev_ &&
        static_cast<unsigned long long>(st.st_ino) == ino_) {
        ::unlink(path_.c_str());
    }
}

std::optional<std::string> CallerListener::NextLine(std::chrono::milliseconds timeout) {
    if (fd_ < 0)
        return std::nullopt;
    // Each pass recomputes the time left, so interrupted polls and skipped connections do not
    // stretch the total wait. A 0 ms poll after the deadline still takes a connection that is
    // already waiting.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        // A failed accept, a peer of another user or a connection without a full line is skipped,
        // and the loop waits for the next connection.
        UniqueFd conn(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
        if (conn.get() < 0)
            continue;
        if (!PeerIsThisUser(conn.get()))
            continue;
        // With the receive timeout, one silent peer holds up a recv for at most about two seconds.
        SetTimeouts(conn.get());
        if (auto line = ReadCallerLine(conn.get()))
            return line;
    }
}

std::vector<std::string> CallerListener::Collect(std::chrono::milliseconds quiet) {
    std::vector<std::string> lines;
    // Each NextLine restarts the quiet window, so this ends only after `quiet` passes with no
    // line; a steady stream keeps it going.
    while (auto line = NextLine(quiet))
        lines.push_back(std::move(*line));
    return lines;
}

}  // namespace ruvato::platform
