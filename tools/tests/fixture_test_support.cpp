#include "fixture_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace ruvato::fixture::test {
namespace fs = std::filesystem;
namespace {

// The embedded engine's lock files go to a folder of this test process alone
// (set before the first attachment), removed when the process ends.
struct LockFolder {
    fs::path path;
    LockFolder() {
        path = fs::temp_directory_path() / ("ruvato-fixture-fblock-" + std::to_string(getpid()));
        std::error_code ec;
        fs::create_directories(path, ec);
        setenv("FIREBIRD_LOCK", path.c_str(), 1);
    }
    ~LockFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
const LockFolder kLockFolder;

}  // namespace

TempDir::TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "fixture";
    if (info != nullptr) {
        name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
    }
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("ruvato-fixture-" + std::to_string(getpid()) + "-" +
                                         std::to_string(++counter) + "-" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace ruvato::fixture::test
