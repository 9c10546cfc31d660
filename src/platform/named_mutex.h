#pragma once
// Named mutexes between the processes of one user: an exclusive flock on
// <RuntimeFolder()>/<NAME>.lock. The kernel drops the lock when its holder
// ends in any way, so a crashed holder leaves nothing stale; the (empty) lock
// file itself stays and means nothing by its existence.
//
// Names are kept as given (case matters) and may use letters, digits, '.', '_'
// and '-' (not starting with '.'); any other name is never held and never exists.
#include <optional>
#include <string>
#include <string_view>

namespace ruvato::platform {

// True only when another live process holds the mutex. Probing opens an
// existing lock file at most: it creates no file or folder.
bool NamedMutexExists(std::string_view name);

// The lock file of a name (under RuntimeFolderPath()); empty for a refused name.
std::string NamedMutexPath(std::string_view name);

class NamedMutex {
  public:
    // Takes the mutex; empty when the name is refused, the runtime folder
    // cannot be made, or any process (this one included) holds it already.
    static std::optional<NamedMutex> Create(std::string_view name);

    ~NamedMutex();
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    // Gives the mutex up before the object goes.
    void Release() noexcept;

  private:
    NamedMutex(std::string name, std::string path, int fd)
        : name_(std::move(name)), path_(std::move(path)), fd_(fd) {}

    std::string name_;
    std::string path_;
    int fd_ = -1;  // open lock file holding the exclusive flock; the descriptor is close-on-exec
};

}  // namespace ruvato::platform
