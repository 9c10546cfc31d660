#pragma once
// Throwaway databases and folders for the wrapper tests.
#include <filesystem>
#include <string>

#include "data/fb/fb.h"

namespace ruvato::data::fb::test {

// A fresh folder named after the process and the running test; removed at the end.
class TempDir final {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Embedded SYSDBA options (the password is not checked by the embedded engine).
AttachOptions EmbeddedOptions();

// A new embedded database in its own temporary folder.
class TestDb final {
  public:
    TestDb();
    const TempDir& dir() const { return dir_; }
    const std::string& path() const { return path_; }
    Attachment& att() { return att_; }

  private:
    TempDir dir_;
    std::string path_;
    Attachment att_;
};

}  // namespace ruvato::data::fb::test
