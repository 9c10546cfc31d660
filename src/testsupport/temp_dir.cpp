/*
 * TempDir creates a uniquely named folder per test with mkdtemp and removes it, with all its
 * contents, when destroyed.
 */
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ruvato::testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the name falls back to "test". '/' from parameterised test names
    // would otherwise add path levels.
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name()
                                       : std::string("test");
    std::replace(name.begin(), name.end(), '/', '_');
    std::string pattern = (fs::temp_directory_path() /
                           ("ruvato-" + std::to_string(::getpid()) + "-" + name + "-XXXXXX"))
                              .string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only
    // permissions.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed in " + fs::temp_directory_path().string());
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Every folder except links gets owner permissions added first, so remove_all can list and
    // empty folders a test left read-only. Errors go into ec and are ignored, since a destructor
    // cannot throw.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

}  // namespace ruvato::testsupport
