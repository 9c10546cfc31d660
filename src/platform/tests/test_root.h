/*
 * Gives each test its own empty RUVATO_ROOT folder under the system temp directory and removes it
 * afterwards. SetUp must run before Root, At or root_ are used; the static helpers write, read and
 * inspect files under that folder.
 */
#pragma once
// A fresh RUVATO_ROOT per test: a folder named after the process and the test,
// so that tests run in parallel (one process each) never share a place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ruvato::platform::testing {

namespace fs = std::filesystem;

class RootedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Example: pid 4321, suite Paths and test Reads give ruvato_pt_4321_Paths_Reads under the
        // temp directory.
        root_ = fs::temp_directory_path() / ("ruvato_pt_" + std::to_string(::getpid()) + "_" +
                                             info->test_suite_name() + "_" + info->name());
        // Clears leftovers of an earlier process that had the same pid before the folder is made
        // anew.
        fs::remove_all(root_);
        fs::create_directories(root_);
        ::setenv("RUVATO_ROOT", root_.c_str(), 1);
        ::unsetenv("TEMP");
    }
    void TearDown() override {
        ::unsetenv("RUVATO_ROOT");
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when removal fails.
        fs::remove_all(root_, ec);
    }

    std::string Root() const { return root_.string(); }
    std::string At(const std::string& sub) const { return (root_ / sub).string(); }

    static void Write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        // 0xFFFF marks an lstat failure; lstat gives a symlink's own mode, not its target's.
        return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
    }

    fs::path root_;
};

}  // namespace ruvato::platform::testing
