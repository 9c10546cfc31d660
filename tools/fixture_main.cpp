// ruvato-fixture: builds fixture databases for benchmarks and by hand.
//
//   ruvato-fixture --assets N [--seed S] [--variant V] [--kind K]
//                  [--period yyyy/mm/dd-yyyy/mm/dd] FOLDER
//       one dataset folder (mracc.fdb, mracc.ini) with N generated assets
//   ruvato-fixture --environment DESCRIPTION [--rebuild] DATAFOLDER
//       a whole system data folder from a description
//
// Prints what it built and the time taken. FOLDER must not exist or be empty;
// it is built beside and renamed into place.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "fixture/fixture.h"
#include "platform/folders.h"
#include "util/date.h"

using namespace ruvato;
namespace fs = std::filesystem;

namespace {

// Prints both command forms to standard error and returns 2, which main passes on, so a refused
// command line can be told apart from a failed build, which returns 1.
int Usage() {
    std::cerr << "usage: ruvato-fixture --assets N [--seed S] [--variant dataset|dataset_old|"
                 "dataset_v11]\n"
                 "                      [--kind 1|2|3] [--period yyyy/mm/dd-yyyy/mm/dd] FOLDER\n"
                 "       ruvato-fixture --environment DESCRIPTION [--rebuild] DATAFOLDER\n";
    return 2;
}

// True only when the whole text is a number. "12x" stops after two of three characters and is
// refused. An empty or out-of-range text makes stoll throw and is refused through the catch.
bool ToNumber(const std::string& text, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

int BuildOne(const fs::path& folderIn, const fixture::DatasetDesc& desc) {
    // Made absolute so that parent_path has a real folder to put the staging folder in, even for a
    // bare relative name such as "ds".
    const fs::path folder = fs::absolute(folderIn).lexically_normal();
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
        std::cerr << "ruvato-fixture: " << folder.string() << " is not empty\n";
        return 1;
    }
    // The staging folder sits hidden in the same parent, tagged with the process id. For /data/ds
    // in process 1234 it is /data/.ds.building-1234, so two runs at once do not share it.
    const fs::path staging = folder.parent_path() / ("." + folder.filename().string() +
                                                     ".building-" + std::to_string(::getpid()));
    // Clears a leftover of the same name. Errors go to ec and are ignored.
    fs::remove_all(staging, ec);
    try {
        const auto r = fixture::BuildDataset(staging, desc);
        // The check above lets only an empty or absent folder reach here. Clearing it lets the
        // rename put the staging folder in its place as the last step of the build.
        fs::remove(folder, ec);  // empty or absent
        fs::rename(staging, folder);
        std::cout << "built " << folder.string() << ": " << r.assets << " assets (";
        // Counts by method code 1 to 6, printed as e.g. "(1:50 2:50 3:50 4:50 5:50 6:50)". Index 0
        // of perMethod is not printed.
        for (int m = 1; m <= 6; ++m) {
            std::cout << (m > 1 ? " " : "") << m << ":" << r.perMethod[static_cast<std::size_t>(m)];
        }
        std::cout << ")\n  total " << r.seconds << " s, asset inserts " << r.insertSeconds << " s";
        // Skips the rate when the insert time is zero, so there is no division by zero. For
        // example, 10000 assets in 2.5 s prints 4000 assets/s, with any fraction cut off.
        if (r.insertSeconds > 0) {
            std::cout << " ("
                      << static_cast<long long>(static_cast<double>(r.assets) / r.insertSeconds)
                      << " assets/s)";
        }
        std::cout << "\n";
    } catch (const std::exception& e) {
        // Any failure, a failed rename included, removes the staging folder, so nothing half built
        // is left beside the target.
        fs::remove_all(staging, ec);
        std::cerr << "ruvato-fixture: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The command line: either a dataset (desc, with assetsGiven) or an environment
// description, and the target folder.
struct Arguments {
    // Starts with the defaults main sets and takes each option's override.
    fixture::DatasetDesc desc;
    // Path of the environment description. Empty means the dataset form.
    std::string description;
    // The first argument that does not start with '-'.
    std::string target;
    bool rebuild = false;
    // Kept apart from desc.generate because 0 assets is a valid count and cannot mark "not given".
    bool assetsGiven = false;
};

// "yyyy/mm/dd-yyyy/mm/dd" into the dataset's period; false: not such a text.
bool ParsePeriod(const std::string& p, fixture::DatasetDesc& desc) {
    // Splits at the first '-', so "2024/04/01-2025/03/31" gives kishu from "2024/04/01" and kimatu
    // from "2025/03/31". A text without '-' or with an unreadable date fails.
    const auto dash = p.find('-');
    return dash != std::string::npos && util::TryParseDate(p.substr(0, dash), desc.kishu) &&
           util::TryParseDate(p.substr(dash + 1), desc.kimatu);
}

// False: the command line is not one of the usage's forms.
bool ParseArguments(int argc, char** argv, Arguments& args) {
    fixture::DatasetDesc& desc = args.desc;
    // An option consumes its value with ++i only when that value is accepted. Otherwise the
    // argument falls to the last branch, and because it starts with '-' the whole line is refused,
    // as with "--assets -5" or "--seed x".
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long long n = 0;
        if (a == "--assets" && hasValue && ToNumber(argv[i + 1], n) && n >= 0) {
            desc.generate = static_cast<std::size_t>(n);
            args.assetsGiven = true;
            ++i;
        } else if (a == "--seed" && hasValue && ToNumber(argv[i + 1], n)) {
            desc.seed = static_cast<std::uint64_t>(n);
            ++i;
        } else if (a == "--variant" && hasValue) {
            desc.variant = argv[++i];
        } else if (a == "--kind" && hasValue && ToNumber(argv[i + 1], n)) {
            desc.dataType = static_cast<int>(n);
            ++i;
        } else if (a == "--period" && hasValue) {
            if (!ParsePeriod(argv[++i], desc)) {
                return false;
            }
        } else if (a == "--environment" && hasValue) {
            args.description = argv[++i];
        } else if (a == "--rebuild") {
            args.rebuild = true;
        } else if (!a.empty() && a[0] != '-' && args.target.empty()) {
            args.target = a;
        } else {
            return false;
        }
    }
    // True only for exactly one form: a description without --assets, or --assets without a
    // description. Both together, or neither, are refused.
    return !args.target.empty() && (args.description.empty() != !args.assetsGiven);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    fixture::DatasetDesc& desc = args.desc;
    // Defaults for the dataset form, set before parsing so that --period, --kind, --seed and
    // --variant can replace them.
    desc.slot = 1;
    desc.company = "株式会社ベンチマーク工業";
    desc.displayName = "ベンチマーク工業";
    desc.code = "9001";
    desc.nendo = 30;
    desc.kishu = util::EncodeDate(2024, 4, 1);
    desc.kimatu = util::EncodeDate(2025, 3, 31);
    desc.operatorCodes = {10};
    if (!ParseArguments(argc, argv, args)) {
        return Usage();
    }
    const std::string& description = args.description;
    const std::string& target = args.target;
    const bool rebuild = args.rebuild;

    // When the lock-folder variable is unset, it is pointed at a private temporary folder that
    // stays in scope until main returns. An existing setting is left alone.
    platform::PrivateTempFolder lockFolder("fblock");
    if (std::getenv("FIREBIRD_LOCK") == nullptr && lockFolder.Ok()) {
        ::setenv("FIREBIRD_LOCK", lockFolder.Path().c_str(), 1);
    }
    if (description.empty()) {
        return BuildOne(target, desc);
    }
    try {
        const auto env = fixture::LoadEnvironmentDesc(description);
        fixture::BuildOptions options;
        // Without --rebuild, an already built data folder is refused with an error, as the
        // environment test expects.
        options.replace = rebuild;
        const auto r = fixture::BuildEnvironment(target, env, options);
        std::cout << "built " << r.dataFolder.string() << ": " << r.datasets.size() << " datasets, "
                  << r.slots << " slots, " << r.operators << " operators in " << r.seconds
                  << " s\n";
        // One line per dataset. Slot 1's folder name is "0001", as the environment test reads it.
        for (const auto& d : r.datasets) {
            std::cout << "  " << fixture::SlotFolderName(d.slot) << "  " << d.name << "  "
                      << d.assets << " assets\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "ruvato-fixture: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
