/*
 * Builds gbak's argument vectors and environment and runs the tool as a child process with
 * posix_spawn. The argument builders check each path before use. GbakEnvironment passes the
 * password only through the environment. RunGbak starts the child with standard input from
 * /dev/null and both output streams in one file, polls for its exit while calling the caller's
 * pump, then reads the log and output files into a GbakRun. ChildGuard kills and reaps the child
 * if the wait is left by an exception.
 */
#include "data/gbak_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "data/maintenance.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"

extern char** environ;

namespace ruvato::data {

namespace {

void CheckPathArgument(const std::string& path) {
    // An empty path also has no non-space character, so it fails here before path[0] is read;
    // "-x.fdb" fails because gbak would read it as a switch.
    if (path.find_first_not_of(' ') == std::string::npos || path[0] == '-') {
        throw EMaintenanceError("バックアップツールに渡せないパスです。<" + path + ">");
    }
}

// A missing file or a failed read both give an empty string.
std::string ReadIfPresent(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return {};
    }
    return util::ReadWholeFile(path).value_or(std::string());
}

// Kills and reaps the child when the wait is left by an exception.
class ChildGuard {
  public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    // Armed only while pid_ is positive. It sends SIGKILL, then waits, retrying on EINTR, so no
    // zombie is left behind.
    ~ChildGuard() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    void Reaped() { pid_ = -1; }

  private:
    pid_t pid_;
};

}  // namespace

std::string GbakToolPath() {
    // The empty-folder check keeps "/gbak" at the filesystem root from being picked.
    std::string beside = platform::AppSettings().ExeFolder + "/gbak";
    if (!platform::AppSettings().ExeFolder.empty() && ::access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    return "/usr/bin/gbak";
}

std::vector<std::string> BuildGbakBackupArgs(const std::string& tool, const std::string& user,
                                             const std::string& logFile,
                                             const std::string& database,
                                             const std::string& backupFile) {
    CheckPathArgument(logFile);
    CheckPathArgument(database);
    CheckPathArgument(backupFile);
    return {tool, "-b", "-g", "-user", user, "-y", logFile, database, backupFile};
}

std::vector<std::string> BuildGbakRestoreArgs(const std::string& tool, const std::string& user,
                                              const std::string& logFile,
                                              const std::string& backupFile,
                                              const std::string& database) {
    CheckPathArgument(logFile);
    CheckPathArgument(backupFile);
    CheckPathArgument(database);
    return {tool,    "-rep", "-bu", "4096",  "-p",       "16384",
            "-user", user,   "-y",  logFile, backupFile, database};
}

std::vector<std::string> GbakEnvironment(const std::string& password) {
    std::vector<std::string> env;
    // Inherited ISC_USER and ISC_PASSWORD values are dropped so that only the user on the command
    // line and the given password reach the tool.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("ISC_USER=") || entry.starts_with("ISC_PASSWORD=")) {
            continue;
        }
        env.emplace_back(entry);
    }
    // With an empty password no ISC_PASSWORD entry is added at all.
    if (!password.empty()) {
        env.push_back("ISC_PASSWORD=" + password);
    }
    return env;
}

bool GbakRun::Succeeded() const {
    // The search is case-sensitive and matches "ERROR" anywhere in the log.
    return started && exitStatus == 0 && logText.find("ERROR") == std::string::npos;
}

GbakRun RunGbak(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& logFile, const std::string& outputFile,
                const std::function<void()>& pump) {
    GbakRun run;
    if (args.empty()) {
        return run;
    }
    // The pointers point into `args` and `env`, which outlive the spawn call; both arrays end with
    // nullptr as exec requires.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The file is created or truncated with mode 0600, and descriptor 2 is then made a copy of 1,
    // so standard output and standard error interleave in one file.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty signal mask,
    // whatever this process has set up.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // A spawn failure leaves started false and exitStatus -1.
    if (rc != 0) {
        return run;
    }
    run.started = true;

    // Armed right after the spawn, so an exception thrown by pump kills and reaps the child.
    ChildGuard guard(pid);
    int status = 0;
    auto lastPump = std::chrono::steady_clock::now();
    for (;;) {
        // Polls without blocking every 20 ms so that pump can run between checks.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        // Any error other than EINTR means there is no child left to wait for; status -1 then
        // keeps exitStatus at -1.
        if (done < 0 && errno != EINTR) {
            guard.Reaped();  // no child to wait for any more
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = std::chrono::steady_clock::now();
        // Pump runs at most once per 100 ms, however often the loop polls.
        if (pump && now - lastPump >= std::chrono::milliseconds(100)) {
            lastPump = now;
            pump();
        }
    }
    guard.Reaped();
    if (status >= 0 && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (status >= 0 && WIFSIGNALED(status)) {
        // A child killed by SIGKILL (signal 9) reports 128 + 9 = 137.
        run.exitStatus = 128 + WTERMSIG(status);
    }
    run.logText = ReadIfPresent(logFile);
    run.outputText = ReadIfPresent(outputFile);
    // A tool that exec could not load reports it as exit status 127 with no log.
    if (run.exitStatus == 127 && run.logText.empty() && run.outputText.empty()) {
        run.started = false;
    }
    return run;
}

}  // namespace ruvato::data
