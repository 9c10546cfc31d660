// ruvato-export killed with SIGKILL while it writes the file of a large dataset:
// whenever the kill comes, the file of an earlier run is byte for byte as it was
// (or, killed after the file was placed, the whole new file is there) and nothing
// else is left in the target's folder. The moments are found by watching the
// child's open files in /proc: the file it writes into the target's folder and
// how far it has got.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "export/tests/export_test_support.h"
#include "fault_support.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;
using exportrun::test::DemoMachine;
using exportrun::test::SystemSection;

constexpr const char* kEarlier = "the file of an earlier run\r\n";

std::string Dataset(int assets) {
    return "[dataset:1]\n"
           "company = 株式会社中断試験\n"
           "code = 4001\n"
           "kind = 法人\n"
           "nendo = 5\n"
           "period = 2024/04/01 - 2025/03/31\n"
           "assets = " +
           std::to_string(assets) + "\n";
}

// How far the child has written the file it holds open in `folder`: -1 while it
// holds none there (the file has no name, so its link reads "folder/#N (deleted)";
// a named temporary file reads "folder/.ruvato-....tmp").
long long WrittenInto(pid_t pid, const fs::path& folder) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        const fs::path target = fs::read_symlink(e.path(), ec);
        if (ec || target.parent_path() != folder || target.filename() == "0001.xml") {
            continue;
        }
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           e.path().filename().string());
        std::string key;
        long long pos = -1;
        while (info >> key) {
            if (key == "pos:") {
                info >> pos;
                return pos;
            }
        }
    }
    return -1;
}

// False once the process has ended (a zombie not yet waited for included).
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

TEST(KilledExport, LeavesTheEarlierFileAndNothingElse) {
    TempDir dir;
    DemoMachine machine(dir.path(), SystemSection() + Dataset(20000));
    const fs::path dataset = machine.Dataset(1);
    const fs::path lock = dir / "fb-lock";
    fs::create_directories(lock);
    ChildOptions options;
    options.env = {"RUVATO_ROOT=" + machine.Root().string(), "FIREBIRD_LOCK=" + lock.string()};
    options.scratch = dir / "scratch";
    const std::string program = BuildProgram("ruvato-export");

    const fs::path full = dir / "full.xml";
    const ChildRun reference =
        RunChild(program, {"--out", full.string(), dataset.string()}, options);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string fullBytes = ReadBytes(full);
    const auto size = static_cast<long long>(fullBytes.size());
    ASSERT_GT(size, 16LL << 20) << "the dataset is too small for the test";

    // Every run starts from the machine as it was: a killed run may leave the
    // dataset recorded as in use.
    const fs::path pristine = dir / "pristine";
    fs::copy(machine.Root(), pristine, fs::copy_options::recursive);

    const fs::path outDir = dir / "out";
    fs::create_directories(outDir);
    const fs::path target = outDir / "0001.xml";
    struct Moment {
        const char* what;
        double written;  // the share of the file written when the kill comes; <0: at once
    };
    for (const Moment& m :
         {Moment{"at once", -1}, Moment{"file just opened", 0}, Moment{"a third written", 0.33},
          Moment{"almost all written", 0.97}, Moment{"all written", 1.0}}) {
        SCOPED_TRACE(m.what);
        fs::remove_all(machine.Root());
        fs::copy(pristine, machine.Root(), fs::copy_options::recursive);
        WriteBytes(target, kEarlier);
        bool seen = false;
        options.whileRunning = [&](pid_t pid) {
            if (m.written >= 0) {
                // Polled, not timed: the kill waits for the moment, however slow the machine.
                for (;;) {
                    const long long pos = WrittenInto(pid, outDir);
                    if (pos >= static_cast<long long>(m.written * static_cast<double>(size))) {
                        seen = true;
                        break;
                    }
                    if (!Running(pid))
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            ::kill(pid, SIGKILL);
        };
        const ChildRun run =
            RunChild(program, {"--out", target.string(), dataset.string()}, options);
        options.whileRunning = nullptr;
        const std::string now = ReadBytes(target);
        EXPECT_TRUE(now == kEarlier || now == fullBytes) << now.size() << " bytes";
        EXPECT_EQ(Entries(outDir), std::vector<std::string>{"0001.xml"});
        if (m.written >= 0 && m.written < 1) {
            EXPECT_TRUE(seen) << "the file was never seen being written";
            EXPECT_EQ(run.signal, SIGKILL) << run.err;
            EXPECT_EQ(now, kEarlier);
        }
    }

    // After all that, a run that is left alone writes the whole file.
    fs::remove_all(machine.Root());
    fs::copy(pristine, machine.Root(), fs::copy_options::recursive);
    const ChildRun again = RunChild(program, {"--out", target.string(), dataset.string()}, options);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(target), fullBytes);
    EXPECT_EQ(Entries(outDir), std::vector<std::string>{"0001.xml"});
}

}  // namespace
}  // namespace ruvato::faults
