/*
 * Starts a private Firebird server through scripts/fbserver.sh and runs build programs as child
 * processes. OwnServer takes a free port, runs the script's start action and reads the pid the
 * script leaves in server.pid; the destructor runs stop, and Kill uses SIGKILL and polls. RunChild
 * merges the environment, forks, sends output to scratch files, applies the file size limit,
 * execs, then collects status, signal, peak memory and wall time.
 */
#include "fault_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ruvato::faults {

namespace fs = std::filesystem;

// The loop ends once pid_ is nonzero; if no attempt yields a pid, Running() stays false and
// failure_ holds the last failing script log.
OwnServer::OwnServer(fs::path dir) : dir_(std::move(dir)) {
    // A free port can be taken by someone else before the server binds it: try a few.
    for (int attempt = 0; attempt < 3 && pid_ == 0; ++attempt) {
        port_ = FreePort();
        if (Script("start") != 0) {
            continue;
        }
        std::ifstream in(dir_ / "server.pid");
        in >> pid_;
    }
}

OwnServer::~OwnServer() {
    if (pid_ > 0) {
        Script("stop");
    }
}

std::string OwnServer::Host() const {
    return "127.0.0.1/" + std::to_string(port_);
}

int OwnServer::Script(const std::string& action) {
    // The log sits beside dir_: for dir "/t/server" and action "start" it is
    // "/t/server-start.log".
    const fs::path log = dir_.parent_path() / (dir_.filename().string() + "-" + action + ".log");
    const std::string command = "RUVATO_FB_PORT=" + std::to_string(port_) + " '" +
                                std::string(RUVATO_SOURCE_DIR) + "/scripts/fbserver.sh' " + action +
                                " '" + dir_.string() + "' >'" + log.string() + "' 2>&1";
    // std::system returns a wait status, so any nonzero value counts as failure.
    const int rc = std::system(command.c_str());
    if (rc != 0) {
        failure_ = ReadBytes(log);
    }
    return rc;
}

void OwnServer::Kill() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    // The server is not our child (fbserver.sh starts it in its own session):
    // wait until the process is gone.
    for (int i = 0; i < 500 && ::kill(pid_, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Polling stops after 500 rounds of 10 ms, about five seconds; pid_ is cleared either way, so
    // the destructor never runs stop afterwards.
    pid_ = 0;
    std::error_code ec;
    fs::remove(dir_ / "server.pid", ec);
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options) {
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<std::string> envText;
    // A parent entry whose name matches one in options.env is dropped before the options are
    // appended: parent PATH=a with option PATH=b leaves only PATH=b.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced =
            std::any_of(options.env.begin(), options.env.end(),
                        [&name](const std::string& o) { return o.substr(0, o.find('=')) == name; });
        if (!replaced) {
            envText.push_back(entry);
        }
    }
    envText.insert(envText.end(), options.env.begin(), options.env.end());
    // These pointers point into argvText and envText, which stay alive until execve.
    std::vector<char*> argv;
    for (auto& a : argvText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    fs::create_directories(options.scratch);
    const fs::path outFile = options.scratch / "stdout";
    const fs::path errFile = options.scratch / "stderr";
    ChildRun run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // In the child, 126 marks failed redirection or limit setup, and 127 a failed execve.
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process; the ignored disposition survives execve.
        if (options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            limit.rlim_cur = static_cast<rlim_t>(options.fileSizeLimit);
            limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(126);
            }
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        run.err = "fork failed";
        return run;
    }
    // The callback runs in the parent while the child runs, and its time counts in seconds.
    if (options.whileRunning) {
        options.whileRunning(pid);
    }
    int status = 0;
    rusage usage{};
    // If wait4 fails, status stays -1 and signal 0.
    if (::wait4(pid, &status, 0, &usage) == pid) {
        if (WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            run.signal = WTERMSIG(status);
        }
        run.maxRssKb = usage.ru_maxrss;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.out = ReadBytes(outFile);
    run.err = ReadBytes(errFile);
    return run;
}

bool ChildEnded(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the child to be waited for, so RunChild's wait4 still gets its status; with
    // WNOHANG si_pid stays 0 while it runs.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

std::string BuildProgram(const std::string& name) {
    return std::string(RUVATO_BINARY_DIR) + "/bin/" + name;
}

}  // namespace ruvato::faults
