#include "fb_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ruvato::data::fb::test {
namespace {

// The embedded engine keeps its lock files in FIREBIRD_LOCK; never use the
// machine's shared /tmp/firebird. CTest sets it; this covers direct runs.
const bool kLockFolderSet = [] {
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
        const auto dir =
            std::filesystem::temp_directory_path() / ("ruvato-fb-lock-" + std::to_string(getuid()));
        setenv("FIREBIRD_LOCK", dir.string().c_str(), 1);
    }
    return true;
}();

}  // namespace

TempDir::TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "fbtest";
    if (info != nullptr) {
        name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
    }
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("ruvato-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

AttachOptions EmbeddedOptions() {
    return AttachOptions().user("SYSDBA").embedded(true);
}

TestDb::TestDb() : path_(dir_.file("test.fdb")) {
    att_ = Create(path_, AttachOptions(EmbeddedOptions()).pageSize(8192));
}

}  // namespace ruvato::data::fb::test
