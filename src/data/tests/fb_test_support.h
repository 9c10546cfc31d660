#pragma once
// Throwaway databases and folders for the wrapper tests.
#include <filesystem>
#include <string>

#include "data/fb/fb.h"
#include "testsupport/temp_dir.h"

namespace ruvato::data::fb::test {

using testsupport::TempDir;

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
