// The embedded engine reads its lock folder (FIREBIRD_LOCK) once per process,
// before the first attachment, and must never use the machine's shared one.
// Every test program links this object whole (cmake/RuvatoTest.cmake), so each
// test process (CTest runs one test per process) gets a folder of its own
// before any test runs, removed when the process ends; the programs and
// scripts a test starts inherit it. A FIREBIRD_LOCK given from outside is kept.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ruvato::testsupport {
namespace {

namespace fs = std::filesystem;

struct LockFolder {
    fs::path path;
    pid_t owner = ::getpid();
    LockFolder() {
        if (std::getenv("FIREBIRD_LOCK") != nullptr) {
            return;
        }
        path = fs::temp_directory_path() / ("ruvato-fblock-" + std::to_string(owner));
        std::error_code ec;
        fs::create_directories(path, ec);
        ::setenv("FIREBIRD_LOCK", path.c_str(), 1);
    }
    ~LockFolder() {
        // A forked child that exits normally must not take the parent's folder.
        if (!path.empty() && ::getpid() == owner) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
    LockFolder(const LockFolder&) = delete;
    LockFolder& operator=(const LockFolder&) = delete;
};

const LockFolder kLockFolder;

}  // namespace
}  // namespace ruvato::testsupport
