/*
 * Starts build programs as child processes for the export tests and collects their exit status and
 * output. RunProgram builds the argument list and a copy of the environment with RUVATO_ROOT
 * replaced, sends the three standard streams to files in the scratch folder, waits for the child
 * and reads the captured files back. DemoMachine runs ruvato-demo once in its constructor to fill
 * root/root. Dataset then searches that tree for a slot folder holding mracc.fdb, and Export runs
 * ruvato-export on the same root and scratch. Each run truncates scratch/stdout and
 * scratch/stderr, so only the latest run's output is kept.
 */
#include "export_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace ruvato::exportrun::test {

namespace fs = std::filesystem;

ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args,
                      const fs::path& root, const fs::path& scratch, const fs::path& input) {
    const std::string program = std::string(RUVATO_BINARY_DIR) + "/bin/" + name;
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) {
        // The char pointers point into argvText's strings, so argvText is filled completely first
        // and must not change until the spawn is done.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        // rfind at position 0 is a prefix test; it drops any inherited RUVATO_ROOT so the child
        // sees exactly one, the given root.
        if (std::string(*e).rfind("RUVATO_ROOT=", 0) != 0) {
            envText.emplace_back(*e);
        }
    }
    envText.push_back("RUVATO_ROOT=" + root.string());
    std::vector<char*> envp;
    for (auto& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    fs::create_directories(scratch);
    const fs::path outFile = scratch / "stdout";
    const fs::path errFile = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is opened from `input` (default /dev/null); a missing file makes the child
    // fail before the program runs.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ProgramRun run;
    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // On a spawn failure the status stays -1 and out stays empty.
        run.err = "cannot start " + program;
        return run;
    }
    int status = 0;
    // A child ended by a signal leaves status at -1, but its captured output is still read.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = ReadBytes(outFile);
    run.err = ReadBytes(errFile);
    return run;
}

DemoMachine::DemoMachine(const fs::path& root, const std::string& description)
    : root_(root / "root"), scratch_(root / "scratch") {
    fs::create_directories(scratch_);
    const fs::path desc = scratch_ / "description.ini";
    WriteBytes(desc, description);
    const ProgramRun built =
        RunProgram("ruvato-demo", {root_.string(), desc.string()}, root_, scratch_);
    if (built.status != 0) {
        // Both streams go into the message because the demo program may report on either.
        throw std::runtime_error("ruvato-demo failed: " + built.out + built.err);
    }
}

fs::path DemoMachine::Dataset(int slot) const {
    char name[16];
    // "%.4d" zero-pads to four digits, so slot 7 gives "0007".
    std::snprintf(name, sizeof name, "%.4d", slot);
    std::error_code ec;
    // A directory error ends the walk through `ec` without throwing, and the search then ends in
    // the runtime_error below.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory() && it->path().filename() == name &&
            fs::exists(it->path() / "mracc.fdb")) {
            return it->path();
        }
    }
    throw std::runtime_error(std::string("no dataset folder ") + name);
}

ProgramRun DemoMachine::Export(const std::vector<std::string>& args, const fs::path& input) const {
    return RunProgram("ruvato-export", args, root_, scratch_, input);
}

std::string SystemSection() {
    return "[system]\n"
           "group = 標準\n"
           "office = 試験会計事務所\n"
           "\n"
           "[operator:10]\n"
           "name = 試験 太郎\n"
           "level = 9\n"
           "password = test10\n"
           "\n";
}

}  // namespace ruvato::exportrun::test
