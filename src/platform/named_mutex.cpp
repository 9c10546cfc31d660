#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/folders.h"

namespace ruvato::platform {

namespace {

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Lock files this process holds through a NamedMutex: probing them from here
// would see our own lock, which is not "another process".
std::mutex g_heldMutex;
std::set<std::string> g_held;

bool HeldHere(const std::string& path) {
    std::lock_guard lock(g_heldMutex);
    return g_held.count(path) != 0;
}

}  // namespace

std::string NamedMutexPath(std::string_view name) {
    if (!ValidName(name))
        return {};
    return RuntimeFolderPath() + "/" + std::string(name) + ".lock";
}

bool NamedMutexExists(std::string_view name) {
    std::string path = NamedMutexPath(name);
    if (path.empty() || HeldHere(path))
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;  // no lock file: nobody ever held it since the folder was made
    // A shared probe never blocks another prober; it fails only against a holder.
    bool held = false;
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        held = errno == EWOULDBLOCK;
        break;
    }
    ::close(fd);  // also drops the probe's shared lock
    return held;
}

std::optional<NamedMutex> NamedMutex::Create(std::string_view name) {
    if (!ValidName(name) || RuntimeFolder().empty())
        return std::nullopt;
    std::string path = NamedMutexPath(name);
    if (HeldHere(path))
        return std::nullopt;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    // A prober holds its shared lock only for an instant: a few short retries
    // keep a probe from passing for a holder.
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || attempt >= 5) {
            ::close(fd);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        std::lock_guard lock(g_heldMutex);
        g_held.insert(path);
    }
    return NamedMutex(std::string(name), std::move(path), fd);
}

NamedMutex::~NamedMutex() {
    Release();
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : name_(std::move(other.name_)), path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        Release();
        name_ = std::move(other.name_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void NamedMutex::Release() noexcept {
    if (fd_ < 0)
        return;
    {
        std::lock_guard lock(g_heldMutex);
        g_held.erase(path_);
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace ruvato::platform
