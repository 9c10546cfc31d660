// ruvato-export-bench: the export of a dataset of N fixed assets against the
// physical floor, the bare fetch of the same rows through the same client library.
//
//   ruvato-export-bench [--assets N] [--runs R] [--seed S] [--keep DIR]
//
// Builds a dataset with the fixture builder (N generated assets over the six
// methods, double-byte names), then runs R times: (b) the six asset queries
// fetched to the end without reading a field, and (a) the export of the dataset
// to a file through the data module, as ruvato-export runs it. Prints the median
// of each, their ratio and the process's peak resident memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "data/asset_query.h"
#include "data/data_module.h"
#include "data/fb/fb.h"
#include "export/dataset_export.h"
#include "fixture/fixture.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "platform/registry.h"
#include "util/date.h"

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

}  // namespace

int main(int argc, char** argv) {
    long long assets = 100000;
    long long runs = 3;
    long long seed = 1;
    std::string keep;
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
        } else {
            std::cerr << "usage: ruvato-export-bench [--assets N] [--runs R] [--seed S] "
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

    fixture::DatasetSpec desc;
    desc.company = "株式会社ベンチマーク工業";
    desc.code = "9001";
    desc.nendo = 30;
    desc.kishu = util::EncodeDate(2024, 4, 1);
    desc.kimatu = util::EncodeDate(2025, 3, 31);
    desc.generate = static_cast<std::size_t>(assets);
    desc.seed = static_cast<std::uint64_t>(seed);
    desc.operatorCodes = {10};
    const fs::path folder = work / "0001";
    try {
        const auto built = fixture::BuildDataset(folder, desc);
        std::cout << "dataset: " << built.assets << " assets (";
        for (int m = 1; m <= 6; ++m) {
            std::cout << (m > 1 ? " " : "") << m << ":"
                      << built.perMethod[static_cast<std::size_t>(m)];
        }
        std::cout << "), built in " << built.seconds << " s\n";
    } catch (const std::exception& e) {
        std::cerr << "ruvato-export-bench: building the dataset failed: " << e.what() << "\n";
        return 1;
    }
    const std::string database = (folder / fixture::kDatasetDbFile).string();

    // The data module as ruvato-export starts it: a local place, the database
    // account the fixture gave the files.
    auto& app = platform::AppSettings();
    app.PlaceKind = platform::kPlaceLocal;
    app.DatabaseUser = fixture::DatabaseOwner();
    data::CreateDataModule();
    platform::RecordingMessageSink messages;
    platform::SetMessages(&messages);

    // The export object with an empty registry and settings under the work folder.
    { std::ofstream(work / "etc" / "registry.ini"); }
    platform::Registry registry(work / "etc" / "registry.ini");
    link::TExportEnvironment env;
    env.ExePath = (work / "bin" / "ruvato-export").string();
    env.CommonDataFolder = (work / "common").string();
    env.HomeDir = "MarloZaimu";
    env.Registry = &registry;
    link::THojinZeiGenkaDataExport ex(0, true, "", env);

    std::vector<double> fetchTimes;
    std::vector<double> exportTimes;
    std::vector<double> fetchCpu, fetchUser, fetchSys, fetchFaults;
    std::vector<double> exportCpu, exportUser, exportSys, exportFaults;
    std::size_t rows = 0;
    std::uintmax_t fileSize = 0;
    try {
        BareFetch(database, desc.kishu, desc.kimatu);  // page cache warm for both
        for (long long r = 0; r < runs; ++r) {
            auto t0 = Clock::now();
            Cpu c0 = CpuNow();
            rows = BareFetch(database, desc.kishu, desc.kimatu);
            fetchTimes.push_back(Seconds(t0));
            Cpu used = CpuSince(c0);
            fetchCpu.push_back(used.total());
            fetchUser.push_back(used.user);
            fetchSys.push_back(used.sys);
            fetchFaults.push_back(used.faults);

            const fs::path target = work / "out.xml";
            t0 = Clock::now();
            c0 = CpuNow();
            const auto outcome =
                exportrun::ExportDataset(ex, folder.string(), target, true, messages);
            exportTimes.push_back(Seconds(t0));
            used = CpuSince(c0);
            exportCpu.push_back(used.total());
            exportUser.push_back(used.user);
            exportSys.push_back(used.sys);
            exportFaults.push_back(used.faults);
            if (!outcome.Opened || outcome.Run.Result != exportrun::kRunCreated) {
                std::cerr << "ruvato-export-bench: the export failed:\n";
                for (const auto& m : messages.Entries())
                    std::cerr << "  " << m.text << "\n";
                return 1;
            }
            fileSize = fs::file_size(target);
        }
    } catch (const std::exception& e) {
        std::cerr << "ruvato-export-bench: " << e.what() << "\n";
        return 1;
    }
    data::DestroyDataModule();
    platform::SetMessages(nullptr);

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
