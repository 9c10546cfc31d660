// A batch export of many datasets in one run of ruvato-export --out-dir: every
// file equals the single-dataset export of the same dataset byte for byte, and
// the peak memory of a run over all of them stays that of a run over a tenth of
// them (no growth per dataset beyond a small margin).
//
// RUVATO_LOAD_DATASETS sets the number of datasets (default 200, 50 in a
// sanitizer build); the figures
// are recorded as test properties and printed, never asserted as times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/tests/export_test_support.h"
#include "fault_support.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;
using exportrun::test::DemoMachine;
using exportrun::test::SystemSection;

int DatasetCount() {
    const char* n = std::getenv("RUVATO_LOAD_DATASETS");
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers every run is several times slower and the peak means
    // nothing (below): fewer datasets still check every file.
    constexpr int kDefault = 50;
#else
    constexpr int kDefault = 200;
#endif
    const int count = n != nullptr ? std::atoi(n) : kDefault;
    return std::max(count, 10);
}

// Small datasets that differ from each other (company, code, year, closing day,
// rounding, generated assets).
std::string Description(int count) {
    std::string text = SystemSection();
    const char* kinds[] = {"法人", "個人", "医療法人"};
    for (int slot = 1; slot <= count; ++slot) {
        char code[16];
        std::snprintf(code, sizeof code, "%04d", slot);
        const int year = 2020 + slot % 5;
        text += "[dataset:" + std::to_string(slot) + "]\n";
        text += "company = 株式会社負荷試験" + std::to_string(slot) + "号\n";
        text += std::string("code = ") + code + "\n";
        text += std::string("kind = ") + kinds[slot % 3] + "\n";
        text += "nendo = " + std::to_string(slot % 40 + 1) + "\n";
        text += "period = " + std::to_string(year) + "/04/01 - " + std::to_string(year + 1) +
                "/03/31\n";
        text += "rounding = " + std::to_string(slot % 3) + "\n";
        text += "assets = " + std::to_string(4 + slot % 7) + "\n\n";
    }
    return text;
}

TEST(BatchLoad, ManyDatasetsInOneRunAreExactAndMemoryStaysFlat) {
    const int count = DatasetCount();
    const int small = count / 10;
    TempDir dir;
    DemoMachine machine(dir.path(), Description(count));
    std::vector<std::string> folders;
    const fs::path dataFolder = machine.Dataset(1).parent_path();
    for (int slot = 1; slot <= count; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", slot);
        ASSERT_TRUE(fs::exists(dataFolder / name / "mracc.fdb")) << name;
        folders.push_back((dataFolder / name).string());
    }
    const std::string program = BuildProgram("ruvato-export");
    ChildOptions options;
    options.env = {"RUVATO_ROOT=" + machine.Root().string()};
    options.scratch = dir / "scratch";

    const auto batch = [&](int n, const fs::path& out) {
        fs::create_directories(out);
        std::vector<std::string> args{"--out-dir", out.string()};
        args.insert(args.end(), folders.begin(), folders.begin() + n);
        return RunChild(program, args, options);
    };
    const ChildRun few = batch(small, dir / "few");
    ASSERT_EQ(few.status, 0) << few.err.substr(0, 2000);
    const ChildRun all = batch(count, dir / "all");
    ASSERT_EQ(all.status, 0) << all.err.substr(0, 2000);
    ASSERT_EQ(static_cast<int>(Entries(dir / "all").size()), count);

    RecordProperty("datasets", count);
    RecordProperty("peak_kb_small_run", static_cast<int>(few.maxRssKb));
    RecordProperty("peak_kb_full_run", static_cast<int>(all.maxRssKb));
    RecordProperty("full_run_ms", static_cast<int>(all.seconds * 1000));
    std::printf("%d datasets: peak %ld kB in %.2f s; %d datasets: peak %ld kB in %.2f s\n", small,
                few.maxRssKb, few.seconds, count, all.maxRssKb, all.seconds);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed memory in quarantine: its peak says nothing.)
    // 4 MB over the 180 more datasets catches a leak of about 25 kB per dataset
    // and leaves room for the allocator's and the engine's own slack.
    const long margin = std::max(4096L, few.maxRssKb / 10);
    EXPECT_LE(all.maxRssKb, few.maxRssKb + margin)
        << "peak memory grows with the number of datasets";
#endif

    // Every file against the single-dataset export of its dataset.
    double singleSeconds = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = fs::path(folders[static_cast<std::size_t>(i)]).filename().string();
        const fs::path one = dir / "one.xml";
        const ChildRun single = RunChild(
            program, {"--out", one.string(), folders[static_cast<std::size_t>(i)]}, options);
        singleSeconds += single.seconds;
        ASSERT_EQ(single.status, 0) << name << ": " << single.err;
        const std::string expected = ReadBytes(one);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ReadBytes(dir / "all" / (name + ".xml")), expected) << name;
        if (i < small) {
            EXPECT_EQ(ReadBytes(dir / "few" / (name + ".xml")), expected) << name;
        }
    }
    RecordProperty("single_runs_ms", static_cast<int>(singleSeconds * 1000));
    std::printf("%d single exports: %.2f s\n", count, singleSeconds);
}

}  // namespace
}  // namespace ruvato::faults
