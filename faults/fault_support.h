#pragma once
// Helpers of the fault tests: a private Firebird server of the test's own
// (scripts/fbserver.sh on a free loopback port), programs of the build run as
// child processes with resource limits and their peak memory, and a test folder.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/ports.h"
#include "testsupport/temp_dir.h"

namespace ruvato::faults {

using testsupport::Entries;
using testsupport::FreePort;
using testsupport::PortAnswers;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A Firebird server of this test alone, in `dir` on a free port. Never the
// suite's shared server: other tests use that one in parallel.
class OwnServer final {
  public:
    explicit OwnServer(std::filesystem::path dir);
    // Stops the server when it still runs.
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool Running() const { return pid_ > 0; }
    // Why the server did not come up (the script's output).
    const std::string& Failure() const { return failure_; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // "127.0.0.1/<port>", the host form of the product's settings.
    std::string Host() const;
    // Kills the server process at once (SIGKILL) and waits until it is gone.
    void Kill();

  private:
    int Script(const std::string& action);
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = 0;
    std::string failure_;
};

struct ChildRun {
    int status = -1;       // exit status; -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if any
    long maxRssKb = 0;     // peak resident memory (ru_maxrss)
    double seconds = 0;    // wall time
    std::string out, err;  // standard output and error
};

struct ChildOptions {
    std::vector<std::string> env;   // NAME=value added to (or replacing in) the environment
    long long fileSizeLimit = -1;   // RLIMIT_FSIZE in bytes; SIGXFSZ ignored when set
    std::filesystem::path scratch;  // where stdout and stderr are kept
    // Called with the child's pid once it runs, before it is waited for (to
    // watch it or to send it a signal).
    std::function<void(pid_t)> whileRunning;
};

// True once the child has ended (it stays to be waited for).
bool ChildEnded(pid_t pid);

// Runs `program` with `args` (argv[0] is the program) and waits for it.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options);

// A program of this build: <binary dir>/bin/<name>.
std::string BuildProgram(const std::string& name);

}  // namespace ruvato::faults
