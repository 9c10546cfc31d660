#pragma once
// Temporary folders for the fixture tests.
#include <filesystem>
#include <string>

namespace ruvato::fixture::test {

// A fresh folder named after the process and the running test; removed at the end.
class TempDir final {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Writes UTF-8 text to a file (descriptions are kept as UTF-8 text).
void WriteText(const std::filesystem::path& file, const std::string& text);

}  // namespace ruvato::fixture::test
