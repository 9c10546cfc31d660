#pragma once
// Temporary folders of the tests.
#include <filesystem>
#include <string>

namespace ruvato::testsupport {

// A fresh folder named after the process and the running test, removed with
// everything in it at the end (read-only subfolders are opened up first).
class TempDir final {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The path of `name` in the folder, as text.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace ruvato::testsupport
