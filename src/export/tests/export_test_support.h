#pragma once
// Helpers of the export tests: a fresh folder per test, a demo machine built by
// ruvato-demo from a description, and ruvato-export run as a separate program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

namespace ruvato::exportrun::test {

using testsupport::Entries;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program of the build (bin/<name>) with `args`, RUVATO_ROOT set to `root`
// and the rest of the environment inherited; standard input is `input`.
ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args,
                      const std::filesystem::path& root, const std::filesystem::path& scratch,
                      const std::filesystem::path& input = "/dev/null");

// A demo machine under `root`: ruvato-demo with the description `description`
// (UTF-8 ini text). The datasets are in DataFolder()/"%.4d".
class DemoMachine final {
  public:
    DemoMachine(const std::filesystem::path& root, const std::string& description);
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Dataset(int slot) const;
    // ruvato-export with these arguments on this machine, standard input `input`.
    ProgramRun Export(const std::vector<std::string>& args,
                      const std::filesystem::path& input = "/dev/null") const;
    // Where Export's standard error goes while it runs.
    std::filesystem::path ErrorFile() const { return scratch_ / "stderr"; }

  private:
    std::filesystem::path root_;
    std::filesystem::path scratch_;
};

// A [system] section with one operator, to put before the dataset sections.
std::string SystemSection();

}  // namespace ruvato::exportrun::test
