// ruvato-export-bench: the export of a dataset of N fixed assets against the
// physical floor, the bare fetch of the same rows through the same client library.
//
//   ruvato-export-bench [--assets N] [--runs R] [--seed S] [--keep DIR]
//   ruvato-export-bench --scale N,N,... [--runs R] [--seed S] [--keep DIR]
//
// Builds a dataset with the fixture builder (N generated assets over the six
// methods, double-byte names), then runs R times: (b) the six asset queries
// fetched to the end without reading a field, and (a) the export of the dataset
// to a file through the data module, as ruvato-export runs it. Prints the median
// of each, their ratio and the process's peak resident memory.
//
// --scale builds one dataset per size and runs each export and each bare fetch R
// times in a process of its own (this program started again), so that every peak
// is that run's alone: one table of peak memory by size shows whether it stays flat.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/asset_query.h"
#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/engine_root.h"
#include "data/fb/fb.h"
#include "export/dataset_export.h"
#include "fixture/fixture.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/registry.h"
#include "util/date.h"

extern char** environ;

using namespace ruvato;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU seconds of the whole process (all threads, the embedded engine's included):
// steadier than wall time on a machine that others load. User and system time apart:
// the kernel's share (page cache copies of the file, page faults) is not the code's.
struct Cpu {
    double user = 0;
    double sys = 0;
    double faults = 0;  // minor page faults: fresh memory touched
    double total() const { return user + sys; }
};

Cpu CpuNow() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return Cpu{sec(ru.ru_utime), sec(ru.ru_stime), static_cast<double>(ru.ru_minflt)};
}

Cpu CpuSince(const Cpu& from) {
    const Cpu now = CpuNow();
    return Cpu{now.user - from.user, now.sys - from.sys, now.faults - from.faults};
}

double PeakMegabytes() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

bool ToCount(const char* text, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return text[used] == '\0' && out >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Every row of the six asset queries, no field read: what any reader pays.
std::size_t BareFetch(const std::string& database, util::TDateTime kishu, util::TDateTime kimatu) {
    data::fb::Attachment att = data::fb::Attach(
        database, data::fb::AttachOptions().user(fixture::DatabaseOwner()).embedded(true));
    data::fb::Transaction tra = att.startTransaction();
    std::size_t rows = 0;
    for (int method = 1; method <= 6; ++method) {
        data::fb::Statement st = att.prepare(tra, data::AssetQuerySql(method));
        if (method == 5) {
            st.setDate("KIKAN1", kishu);
            st.setDate("KIKAN2", kimatu);
        }
        data::fb::ResultSet rs = st.openCursor(tra);
        while (rs.next()) {
            ++rows;
        }
    }
    tra.commit();
    return rows;
}

// The fiscal year of every generated dataset.
util::TDateTime Kishu() {
    return util::EncodeDate(2024, 4, 1);
}
util::TDateTime Kimatu() {
    return util::EncodeDate(2025, 3, 31);
}

// Builds the dataset of `assets` generated assets in work/0001; false (reported)
// on failure.
bool BuildDataset(const fs::path& work, long long assets, long long seed) {
    fixture::DatasetDesc desc;
    desc.company = "株式会社ベンチマーク工業";
    desc.code = "9001";
    desc.nendo = 30;
    desc.kishu = Kishu();
    desc.kimatu = Kimatu();
    desc.generate = static_cast<std::size_t>(assets);
    desc.seed = static_cast<std::uint64_t>(seed);
    desc.operatorCodes = {10};
    try {
        const auto built = fixture::BuildDataset(work / "0001", desc);
        std::cout << "dataset: " << built.assets << " assets (";
        for (int m = 1; m <= 6; ++m) {
            std::cout << (m > 1 ? " " : "") << m << ":"
                      << built.perMethod[static_cast<std::size_t>(m)];
        }
        std::cout << "), built in " << built.seconds << " s\n" << std::flush;
        return true;
    } catch (const std::exception& e) {
        std::cerr << "ruvato-export-bench: building the dataset failed: " << e.what() << "\n";
        return false;
    }
}

// The data module as ruvato-export starts it (a local place, the database account
// the fixture gave the files) and the export object with an empty registry and
// settings under the work folder.
struct ExportSetup {
    explicit ExportSetup(const fs::path& work) {
        auto& app = platform::AppSettings();
        app.PlaceKind = platform::kPlaceLocal;
        app.DatabaseUser = fixture::DatabaseOwner();
        dataRun.CreateDataModule();
        platformRun.Sink = &messages;
        fs::create_directories(work / "etc");
        if (!fs::exists(work / "etc" / "registry.ini"))
            std::ofstream(work / "etc" / "registry.ini");
        registry = std::make_unique<platform::Registry>(work / "etc" / "registry.ini");
        link::TExportEnvironment env;
        env.ExePath = (work / "bin" / "ruvato-export").string();
        env.CommonDataFolder = (work / "common").string();
        env.HomeDir = "MarloZaimu";
        env.Registry = registry.get();
        ex = std::make_unique<link::THojinZeiGenkaDataExport>(0, true, "", env);
    }
    ~ExportSetup() {
        ex.reset();
        dataRun.DestroyDataModule();
        platformRun.Sink = nullptr;
    }
    ExportSetup(const ExportSetup&) = delete;
    ExportSetup& operator=(const ExportSetup&) = delete;

    // One export of the dataset in `folder` to `target`; false (reported) when it failed.
    bool Export(const fs::path& folder, const fs::path& target) {
        const auto outcome = exportrun::ExportDataset(*ex, folder.string(), target, true, messages);
        if (!outcome.Opened || outcome.Run.Result != exportrun::kRunCreated) {
            std::cerr << "ruvato-export-bench: the export failed:\n";
            for (const auto& m : messages.Entries())
                std::cerr << "  " << m.text << "\n";
            return false;
        }
        return true;
    }

    // The run of the bench, as ruvato-export's context holds it.
    platform::TPlatformRun platformRun;
    data::TDataRun dataRun;
    platform::RecordingMessageSink messages;
    std::unique_ptr<platform::Registry> registry;
    std::unique_ptr<link::THojinZeiGenkaDataExport> ex;
};

// What one run in a process of its own cost, from wait4.
struct ChildRun {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    double peakMb = 0;
};

ChildRun RunSelf(const std::string& self, const std::vector<std::string>& args) {
    std::vector<std::string> all{self};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun run;
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid)
        return run;
    run.wall = Seconds(t0);
    auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpu = sec(ru.ru_utime) + sec(ru.ru_stime);
    run.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

bool ParseSizes(const std::string& text, std::vector<long long>& sizes) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        long long n = 0;
        if (!ToCount(item.c_str(), n) || n == 0)
            return false;
        sizes.push_back(n);
    }
    return !sizes.empty();
}

// --scale: per size, the export and the bare fetch each R times in processes of
// their own, alternated; medians of CPU and wall, the highest peak of each.
int Scale(const fs::path& work, const std::vector<long long>& sizes, long long runs,
          long long seed) {
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    struct Row {
        long long assets;
        double fileMb, exportPeak, fetchPeak, exportCpu, fetchCpu, exportWall, fetchWall;
    };
    std::vector<Row> table;
    for (const long long n : sizes) {
        fs::remove_all(work / "0001", ec);
        // Built in a process of its own too: a spawned program starts with the
        // resident size of its parent as its peak, so this one must stay small.
        if (!RunSelf(self,
                     {"--build-child", work.string(), std::to_string(n), std::to_string(seed)})
                 .ok)
            return 1;
        const fs::path folder = work / "0001";
        const fs::path target = work / "out.xml";
        const std::string database = (folder / fixture::kDatasetDbFile).string();
        RunSelf(self, {"--fetch-child", database});  // page cache warm for both
        std::vector<double> eCpu, fCpu, eWall, fWall;
        double ePeak = 0;
        double fPeak = 0;
        for (long long r = 0; r < runs; ++r) {
            const ChildRun f = RunSelf(self, {"--fetch-child", database});
            const ChildRun e =
                RunSelf(self, {"--export-child", work.string(), folder.string(), target.string()});
            if (!f.ok || !e.ok) {
                std::cerr << "ruvato-export-bench: a run at " << n << " assets failed\n";
                return 1;
            }
            fCpu.push_back(f.cpu);
            fWall.push_back(f.wall);
            fPeak = std::max(fPeak, f.peakMb);
            eCpu.push_back(e.cpu);
            eWall.push_back(e.wall);
            ePeak = std::max(ePeak, e.peakMb);
        }
        table.push_back(Row{n, static_cast<double>(fs::file_size(target)) / 1e6, ePeak, fPeak,
                            Median(eCpu), Median(fCpu), Median(eWall), Median(fWall)});
        std::printf("%lld assets: export peak %.1f MB, fetch peak %.1f MB\n", n, ePeak, fPeak);
        std::fflush(stdout);
    }
    std::printf(
        "\n%lld runs each, every run a process of its own (start-up included; "
        "peak: ru_maxrss, highest of the runs; cpu, wall: medians)\n",
        runs);
    std::printf("%10s %9s %12s %12s %10s %10s %7s %7s\n", "assets", "file MB", "export peak",
                "fetch peak", "export cpu", "fetch cpu", "cpu x", "wall x");
    for (const Row& r : table) {
        std::printf("%10lld %9.1f %9.1f MB %9.1f MB %8.3f s %8.3f s %7.2f %7.2f\n", r.assets,
                    r.fileMb, r.exportPeak, r.fetchPeak, r.exportCpu, r.fetchCpu,
                    r.fetchCpu > 0 ? r.exportCpu / r.fetchCpu : 0.0,
                    r.fetchWall > 0 ? r.exportWall / r.fetchWall : 0.0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The embedded engine's settings of ruvato-export (firebird/ beside the
    // programs) for the export and the bare fetch alike.
    data::fb::UseEngineRoot(platform::ExecutableFolder() + "/firebird");
    if (argc == 3 && std::string(argv[1]) == "--fetch-child") {
        try {
            BareFetch(argv[2], Kishu(), Kimatu());
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "ruvato-export-bench: " << e.what() << "\n";
            return 1;
        }
    }
    if (argc == 5 && std::string(argv[1]) == "--build-child") {
        long long n = 0;
        long long seed = 0;
        return ToCount(argv[3], n) && ToCount(argv[4], seed) && BuildDataset(argv[2], n, seed) ? 0
                                                                                               : 1;
    }
    if (argc == 5 && std::string(argv[1]) == "--export-child") {
        try {
            ExportSetup setup{fs::path(argv[2])};
            return setup.Export(argv[3], argv[4]) ? 0 : 1;
        } catch (const std::exception& e) {
            std::cerr << "ruvato-export-bench: " << e.what() << "\n";
            return 1;
        }
    }
    long long assets = 100000;
    long long runs = 3;
    long long seed = 1;
    std::string keep;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--assets" && value && ToCount(argv[i + 1], assets)) {
            ++i;
        } else if (a == "--runs" && value && ToCount(argv[i + 1], runs) && runs > 0) {
            ++i;
        } else if (a == "--seed" && value && ToCount(argv[i + 1], seed)) {
            ++i;
        } else if (a == "--keep" && value) {
            keep = argv[++i];
        } else if (a == "--scale" && value && ParseSizes(argv[i + 1], sizes)) {
            ++i;
        } else {
            std::cerr << "usage: ruvato-export-bench [--assets N] [--runs R] [--seed S] "
                         "[--keep DIR]\n"
                         "       ruvato-export-bench --scale N,N,... [--runs R] [--seed S] "
                         "[--keep DIR]\n";
            return a == "--help" ? 0 : 2;
        }
    }
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
        const std::string lock = "/tmp/ruvato-bench-lock-" + std::to_string(::getuid());
        ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    }

    const fs::path work =
        keep.empty() ? fs::temp_directory_path() / ("ruvato-bench-" + std::to_string(::getpid()))
                     : fs::absolute(keep);
    struct Cleanup {
        fs::path path;
        bool remove;
        ~Cleanup() {
            std::error_code ec;
            if (remove)
                fs::remove_all(path, ec);
        }
    } cleanup{work, keep.empty()};
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "etc");

    if (!sizes.empty())
        return Scale(work, sizes, runs, seed);
    if (!BuildDataset(work, assets, seed))
        return 1;
    const fs::path folder = work / "0001";
    const std::string database = (folder / fixture::kDatasetDbFile).string();
    auto setup = std::make_unique<ExportSetup>(work);

    std::vector<double> fetchTimes;
    std::vector<double> exportTimes;
    std::vector<double> fetchCpu, fetchUser, fetchSys, fetchFaults;
    std::vector<double> exportCpu, exportUser, exportSys, exportFaults;
    std::size_t rows = 0;
    std::uintmax_t fileSize = 0;
    try {
        BareFetch(database, Kishu(), Kimatu());  // page cache warm for both
        for (long long r = 0; r < runs; ++r) {
            auto t0 = Clock::now();
            Cpu c0 = CpuNow();
            rows = BareFetch(database, Kishu(), Kimatu());
            fetchTimes.push_back(Seconds(t0));
            Cpu used = CpuSince(c0);
            fetchCpu.push_back(used.total());
            fetchUser.push_back(used.user);
            fetchSys.push_back(used.sys);
            fetchFaults.push_back(used.faults);

            const fs::path target = work / "out.xml";
            t0 = Clock::now();
            c0 = CpuNow();
            const bool exported = setup->Export(folder, target);
            exportTimes.push_back(Seconds(t0));
            used = CpuSince(c0);
            exportCpu.push_back(used.total());
            exportUser.push_back(used.user);
            exportSys.push_back(used.sys);
            exportFaults.push_back(used.faults);
            if (!exported)
                return 1;
            fileSize = fs::file_size(target);
        }
    } catch (const std::exception& e) {
        std::cerr << "ruvato-export-bench: " << e.what() << "\n";
        return 1;
    }
    setup.reset();

    const double fetch = Median(fetchTimes);
    const double exported = Median(exportTimes);
    const double fetchC = Median(fetchCpu);
    const double exportedC = Median(exportCpu);
    std::printf("rows fetched:   %zu\n", rows);
    std::printf("file:           %.1f MB\n", static_cast<double>(fileSize) / 1e6);
    const double fetchU = Median(fetchUser);
    const double exportedU = Median(exportUser);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf(
        "                 wall      cpu       user      sys    faults  (medians of %lld runs)\n",
        runs);
    std::printf("bare fetch:     %6.3f s %6.3f s  %6.3f s %6.3f s %7.0f\n", fetch, fetchC, fetchU,
                Median(fetchSys), Median(fetchFaults));
    std::printf("export to file: %6.3f s %6.3f s  %6.3f s %6.3f s %7.0f\n", exported, exportedC,
                exportedU, Median(exportSys), Median(exportFaults));
    std::printf("ratio:          %6.2f   %6.2f    %6.2f\n", ratio(exported, fetch),
                ratio(exportedC, fetchC), ratio(exportedU, fetchU));
    // Each run's own ratio, so that a slow moment of the machine shows as one outlier.
    std::vector<double> runRatios;
    for (std::size_t i = 0; i < exportCpu.size(); ++i)
        runRatios.push_back(ratio(exportCpu[i], fetchCpu[i]));
    std::printf("cpu ratio by run:");
    for (const double r : runRatios)
        std::printf(" %.2f", r);
    std::printf("  (median %.2f)\n", Median(runRatios));
    std::printf("peak memory:    %.1f MB (ru_maxrss)\n", PeakMegabytes());
    return 0;
}
