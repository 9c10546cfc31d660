// ruvato-demo [--rebuild] ROOT [DESCRIPTION]: prepares a demo machine under ROOT
// (used as RUVATO_ROOT): the registry store with an installed accounting product
// of version 16, the program's folders and the product ini, and the system data
// folder with the system database and the datasets of the description (by
// default demo.ini beside the program, else tools/demo.ini of the source tree).
// An existing root is brought up to date; a data folder that already holds
// databases is kept unless --rebuild is given, which replaces it as a whole.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fixture/fixture.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "startup/app_info.h"
#include "startup/product_ini.h"
#include "startup/startup_settings.h"
#include "util/date.h"
#include "util/ini_file.h"

using namespace ruvato;
namespace fs = std::filesystem;

namespace {

// Prints the message with the program name on standard error and yields exit status 1, so callers
// can return its result directly.
int Fail(const std::string& what) {
    std::cerr << "ruvato-demo: " << what << "\n";
    return 1;
}

// A demo.ini beside the executable wins. Without it, the source tree's tools/demo.ini is used when
// RUVATO_SOURCE_DIR was defined at build time; otherwise the missing beside path is returned.
fs::path DefaultDescription() {
    // The error_code form keeps a failing status query from throwing; such a path then counts as
    // no regular file.
    std::error_code ec;
    fs::path beside = fs::path(platform::ExecutableFolder()) / "demo.ini";
    if (fs::is_regular_file(beside, ec)) {
        return beside;
    }
#ifdef RUVATO_SOURCE_DIR
    return fs::path(RUVATO_SOURCE_DIR) / "tools" / "demo.ini";
#else
    return beside;
#endif
}

const char* KindName(int kind) {
    switch (kind) {
        case fixture::kCorporation:
            return "法人";
        case fixture::kIndividual:
            return "個人";
        case fixture::kMedical:
            return "医療法人";
        default:
            return "?";
    }
}

// Job level 9 shows as 管理者, 5 as 責任者, and any other level as 一般.
const char* LevelName(int level) {
    return level == 9 ? "管理者" : level == 5 ? "責任者" : "一般";
}

void PrintEnvironment(const fixture::EnvironmentDesc& desc, const fixture::EnvironmentReport& r) {
    std::cout << "  system database: " << r.systemDb.string() << " (" << desc.system.variant
              << ")\n";
    for (const auto& op : desc.system.operators) {
        std::cout << "  operator " << op.code << "  " << op.name << "  " << LevelName(op.jobLevel)
                  << "\n";
    }
    // Every slot from 1 to r.slots is listed. A slot that lacks either a built dataset report or a
    // description prints as free.
    for (int slot = 1; slot <= r.slots; ++slot) {
        const fixture::DatasetReport* d = nullptr;
        // No break: when several entries carry the same slot, the last one is used.
        for (const auto& x : r.datasets) {
            if (x.slot == slot) {
                d = &x;
            }
        }
        const fixture::DatasetDesc* ds = nullptr;
        for (const auto& x : desc.datasets) {
            if (x.slot == slot) {
                ds = &x;
            }
        }
        if (d == nullptr || ds == nullptr) {
            std::cout << "  slot " << fixture::SlotFolderName(slot) << "  (free)\n";
            continue;
        }
        const auto v = fixture::DatasetVersion(*ds);
        std::cout << "  slot " << fixture::SlotFolderName(slot) << "  " << d->name << "  "
                  << KindName(ds->dataType) << "  第" << ds->nendo << "期 "
                  << util::FormatDate("yyyy/mm/dd", ds->kishu) << "～"
                  << util::FormatDate("yyyy/mm/dd", ds->kimatu) << "  " << ds->variant << " "
                  << v[0] << "." << v[1] << "." << v[2] << "  assets " << d->assets << " (";
        // perMethod is read at indexes 1 to 6, so entry 0 is never printed; the output looks like
        // "(1:3 2:0 ...)".
        for (int m = 1; m <= 6; ++m) {
            std::cout << (m > 1 ? " " : "") << m << ":"
                      << d->perMethod[static_cast<std::size_t>(m)];
        }
        std::cout << ")\n";
    }
    std::cout << "  built in " << r.seconds << " s\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The settings the start-up reads, for the report below.
    platform::TPlatformRun run;
    bool rebuild = false;
    std::vector<std::string> args;
    // --rebuild may appear anywhere. --help or -h discards what was collected and stops parsing,
    // so it wins over any other argument.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rebuild") {
            rebuild = true;
        } else if (a == "--help" || a == "-h") {
            args.clear();
            args.push_back("--help");
            break;
        } else {
            args.push_back(a);
        }
    }
    // Help exits with 0. A wrong count, meaning no ROOT or more than ROOT and DESCRIPTION, exits
    // with 2.
    if (args.empty() || args.size() > 2 || args[0] == "--help") {
        std::cerr << "usage: ruvato-demo [--rebuild] ROOT [DESCRIPTION]\n"
                     "Prepares a demo machine under ROOT (then run the programs with "
                     "RUVATO_ROOT=ROOT).\n"
                     "DESCRIPTION: the environment to build (default demo.ini beside the "
                     "program).\n"
                     "--rebuild: replace the databases of an earlier run.\n";
        return !args.empty() && args[0] == "--help" ? 0 : 2;
    }
    std::error_code ec;
    // ROOT must exist before RUVATO_ROOT is set. The variable is set before any platform or
    // start-up call below runs, and setenv's last argument replaces a value already present.
    fs::path root = fs::absolute(args[0], ec);
    if (ec || !platform::ForceFolder(root.string()))
        return Fail("cannot create " + args[0]);
    ::setenv("RUVATO_ROOT", root.c_str(), 1);
    // A given description is made absolute against the current folder.
    const fs::path description = args.size() > 1 ? fs::absolute(args[1]) : DefaultDescription();

    fixture::EnvironmentDesc desc;
    try {
        // A description that fails to load ends the run before anything is written to the machine
        // config folder.
        desc = fixture::LoadEnvironmentDesc(description);
    } catch (const fixture::FixtureError& e) {
        return Fail(description.string() + ": " + e.what());
    }

    const std::string exeFolder = platform::ExecutableFolder();
    auto& info = platform::AppInfo();
    // ReadAppInfo fills the info whose registry key names and title build the installation record
    // below; any code but kAppInfoOk stops the run.
    int code = startup::ReadAppInfo(exeFolder, info);
    if (code != startup::kAppInfoOk)
        return Fail("AppInfo.ini beside the program: " + startup::AppInfoFailureMessage(code));
    startup::LoadDefaultDatabaseAccount(exeFolder);

    // The accounting product's installation record, as its installer leaves it.
    const std::string configFolder = platform::MachineConfigFolder();
    if (!platform::ForceFolder(configFolder))
        return Fail("cannot create " + configFolder);
    util::IniFile registry(fs::path(configFolder) / "registry.ini");
    // The key is the application key, a backslash, then the accounting product key with the suffix
    // "16".
    const std::string key = info.ApplicationRegKey() + "\\" + info.ZaimuRegKey() + "16";
    registry.WriteString(key, "Product", info.AppTitle());
    registry.WriteString(key, "Version", "16.0.0");
    registry.WriteString(key, "InstallDir", exeFolder);
    // Save reports failure by its return value, and LastError supplies the message.
    if (!registry.Save())
        return Fail(registry.LastError());

    try {
        // Read only after the installation record is saved; a StartupFailure ends the run with its
        // text.
        startup::LoadStartupSettings();
    } catch (const startup::StartupFailure& e) {
        return Fail(e.what());
    }
    const auto& s = platform::AppSettings();
    std::cout << "demo root ready: " << root.string() << "\n"
              << "  registry store: " << registry.Path().string() << "\n"
              << "  product ini:    " << s.ProductIniPath << "\n"
              << "  data folder:    " << s.DataFolder << "\n";

    const fs::path dataFolder = s.SystemDataFolder;
    // Without --rebuild, a data folder already holding databases is left alone, and the run still
    // ends with status 0.
    if (fixture::HoldsDatabases(dataFolder) && !rebuild) {
        std::cout << "databases kept: " << dataFolder.string()
                  << " already holds them (--rebuild replaces them)\n";
        return 0;
    }

    // The embedded engine's lock files go to a private folder unless the caller
    // chose one: another engine on this machine must not share them.
    platform::PrivateTempFolder lockFolder("fblock");
    // The lock folder object is made either way, but its Ok is checked only when it is used. It
    // lives until main returns, past the build below.
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
        if (!lockFolder.Ok())
            return Fail("no private folder for the database lock files");
        ::setenv("FIREBIRD_LOCK", lockFolder.Path().c_str(), 1);
    }
    try {
        fixture::BuildOptions options;
        // replace follows --rebuild. Reaching here without the flag means the data folder held no
        // databases.
        options.replace = rebuild;
        const auto report = fixture::BuildEnvironment(dataFolder, desc, options);
        std::cout << "demo environment from " << description.string() << ":\n";
        PrintEnvironment(desc, report);
        std::cout << "log on with an operator code and its password from the description.\n";
    } catch (const fixture::FixtureError& e) {
        return Fail(e.what());
    }
    return 0;
}
