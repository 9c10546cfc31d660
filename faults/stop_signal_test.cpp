// SIGINT, SIGTERM and SIGHUP sent to a real ruvato-export process in the middle
// of a real export (a dataset large enough to take a while): the export stops,
// the dataset is let go with its state file as it was, no file and no
// temporary file are left, and the exit status is 2. A process blocked on a
// file that never answers still ends on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "export/tests/export_test_support.h"
#include "fault_support.h"
#include "util/ini_file.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;
using exportrun::test::DemoMachine;
using exportrun::test::SystemSection;

constexpr const char* kCreated = "中間ファイルが作成されました。";
// A guard against a hang of the program, not a time the test measures.
constexpr auto kHangGuard = std::chrono::seconds(120);

std::string Dataset(int slot, int assets) {
    return "[dataset:" + std::to_string(slot) +
           "]\n"
           "company = 株式会社中断試験\n"
           "code = 400" +
           std::to_string(slot) +
           "\n"
           "kind = 法人\n"
           "nendo = 7\n"
           "period = 2024/04/01 - 2025/03/31\n"
           "assets = " +
           std::to_string(assets) + "\n";
}

// Sends `sig` and waits for the end; a program still running after the hang
// guard is killed, so that the test reports it instead of waiting for ever.
bool StopChild(pid_t pid, int sig) {
    if (::kill(pid, sig) != 0) {
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (!ChildEnded(pid)) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int IniStatus(const fs::path& folder) {
    return util::IniFile(folder / "mracc.ini").ReadInteger("DATASTS", "STATUS", -1);
}

class StopSignal : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(lock_);
        options_.env = {"RUVATO_ROOT=" + machine_.Root().string(),
                        "FIREBIRD_LOCK=" + lock_.string()};
        options_.scratch = dir_ / "scratch";
    }

    TempDir dir_;
    DemoMachine machine_{dir_.path(), SystemSection() + Dataset(1, 60000)};
    fs::path lock_ = dir_ / "fb-lock";
    ChildOptions options_;
    std::string program_ = BuildProgram("ruvato-export");
};

TEST_F(StopSignal, MidExportTheDatasetIsLetGoAndNothingIsWritten) {
    const fs::path dataset = machine_.Dataset(1);
    // A whole export first: the file to compare with at the end, and the state
    // file as a release leaves it.
    const fs::path reference = dir_ / "reference.xml";
    const ChildRun whole =
        RunChild(program_, {"--out", reference.string(), dataset.string()}, options_);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string ini = ReadBytes(dataset / "mracc.ini");
    const std::vector<std::string> datasetFiles = Entries(dataset);

    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
        SCOPED_TRACE(name);
        const fs::path outDir = dir_ / ("out-" + name);
        fs::create_directories(outDir);
        bool sent = false;
        ChildOptions options = options_;
        options.whileRunning = [&](pid_t pid) {
            // Marked in use: the dataset is open and its register is being read.
            const auto until = std::chrono::steady_clock::now() + kHangGuard;
            while (std::chrono::steady_clock::now() < until && !ChildEnded(pid)) {
                if (IniStatus(dataset) == 2) {
                    sent = StopChild(pid, sig);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        };
        const ChildRun run =
            RunChild(program_, {"--out-dir", outDir.string(), dataset.string()}, options);
        ASSERT_TRUE(sent) << run.err;
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.find(kCreated), std::string::npos) << "finished before the signal";
        EXPECT_NE(run.err.find("ruvato-export: stopped by " + name), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(dataset / "mracc.ini"), ini);
        EXPECT_EQ(Entries(outDir), std::vector<std::string>{});
        EXPECT_EQ(Entries(dataset), datasetFiles);
    }

    // Nothing stands in the way of the next export, and it writes the same file.
    const fs::path again = dir_ / "again.xml";
    const ChildRun next = RunChild(program_, {"--out", again.string(), dataset.string()}, options_);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(ReadBytes(again) == ReadBytes(reference)) << "the files differ";
}

// The dataset's state file is a FIFO that nobody opens for writing: the program
// blocks opening it. SIGTERM still ends it, with status 2 and not by the signal.
TEST_F(StopSignal, AProcessBlockedOnAFileEndsOnSigterm) {
    const fs::path dataset = machine_.Dataset(1);
    const fs::path ini = dataset / "mracc.ini";
    fs::rename(ini, dir_ / "mracc.ini.saved");
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    const fs::path out = dir_ / "out.xml";
    bool sent = false;
    ChildOptions options = options_;
    options.whileRunning = [&](pid_t pid) {
        // The kernel names where the main thread waits: for the FIFO's other end.
        const fs::path wchan = fs::path("/proc") / std::to_string(pid) / "wchan";
        const auto until = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < until && !ChildEnded(pid)) {
            if (ReadBytes(wchan) == "wait_for_partner") {
                sent = StopChild(pid, SIGTERM);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Neither blocked where expected nor ended: end it, so the test fails
        // instead of waiting for ever.
        if (!ChildEnded(pid)) {
            ::kill(pid, SIGKILL);
        }
    };
    const ChildRun run = RunChild(program_, {"--out", out.string(), dataset.string()}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_FALSE(fs::exists(out));
    if (sent) {
        EXPECT_NE(run.err.find("ruvato-export: stopped at once"), std::string::npos) << run.err;
    }
    // Otherwise the program refused the FIFO before it blocked: as good.
}

}  // namespace
}  // namespace ruvato::faults
