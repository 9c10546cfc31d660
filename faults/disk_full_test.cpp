// The target disk runs out of room while the file is saved: ruvato-export runs
// in a child process whose file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) lets
// the database and the engine's files be used but not the whole intermediate file
// be written. The failure is reported, the exit status says so, no partial or
// temporary file is left and the file of an earlier run is untouched.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "export/tests/export_test_support.h"
#include "fault_support.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;
using exportrun::test::DemoMachine;
using exportrun::test::SystemSection;

constexpr const char* kFailed = "[エラー] 中間ファイルの作成に失敗しました。\n";

std::string Dataset(int slot, int assets) {
    return "[dataset:" + std::to_string(slot) +
           "]\n"
           "company = 株式会社容量試験\n"
           "code = 300" +
           std::to_string(slot) +
           "\n"
           "kind = 法人\n"
           "nendo = 5\n"
           "period = 2024/04/01 - 2025/03/31\n"
           "assets = " +
           std::to_string(assets) + "\n";
}

TEST(DiskFull, TheSaveFailsAndLeavesTheOldFile) {
    TempDir dir;
    DemoMachine machine(dir.path(), SystemSection() + Dataset(1, 8000));
    const fs::path dataset = machine.Dataset(1);
    const fs::path lock = dir / "fb-lock";
    fs::create_directories(lock);
    ChildOptions options;
    options.env = {"RUVATO_ROOT=" + machine.Root().string(), "FIREBIRD_LOCK=" + lock.string()};
    options.scratch = dir / "scratch";
    const std::string program = BuildProgram("ruvato-export");

    // Without a limit: the size the file needs.
    const fs::path full = dir / "full.xml";
    const ChildRun reference =
        RunChild(program, {"--out", full.string(), dataset.string()}, options);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto needed = static_cast<long long>(fs::file_size(full));

    // Room for the database (read and its header written) and the engine's lock
    // files, not for the intermediate file.
    long long limit = static_cast<long long>(fs::file_size(dataset / "mracc.fdb"));
    for (const auto& e : fs::directory_iterator(lock)) {
        limit = std::max(limit, static_cast<long long>(fs::file_size(e.path())));
    }
    limit = std::max(limit, 4LL << 20) + (1LL << 20);
    ASSERT_GT(needed, limit + (1LL << 20)) << "the dataset is too small for the test";

    const fs::path outDir = dir / "out";
    fs::create_directories(outDir);
    const fs::path target = outDir / "0001.xml";
    WriteBytes(target, "the file of an earlier run\r\n");
    options.fileSizeLimit = limit;
    const ChildRun run = RunChild(program, {"--out", target.string(), dataset.string()}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(kFailed), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ファイルが大きすぎます。"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(target), "the file of an earlier run\r\n");
    EXPECT_EQ(Entries(outDir), std::vector<std::string>{"0001.xml"});

    // The same run without the limit still works: nothing was left behind that
    // stands in its way.
    options.fileSizeLimit = -1;
    const ChildRun again = RunChild(program, {"--out", target.string(), dataset.string()}, options);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(target), ReadBytes(full));
}

}  // namespace
}  // namespace ruvato::faults
