// ruvato-export: the wizard's creation run without the wizard, on one or many
// dataset folders. Wiring only: start-up settings as the wizard reads them, the
// data module, and one export per dataset folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "datasel/com_data_sentaku.h"
#include "export/dataset_export.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/stop_signals.h"
#include "startup/application.h"

using namespace ruvato;
namespace fs = std::filesystem;

namespace {

// Exit statuses.
constexpr int kExitCreated = 0;  // every file was created
constexpr int kExitNothing = 1;  // a dataset had nothing to export, nothing failed
constexpr int kExitFailed = 2;   // anything failed (also a bad command line)

constexpr const char* kUsage =
    "usage: ruvato-export --out FILE DATASET_FOLDER\n"
    "       ruvato-export --out-dir DIR DATASET_FOLDER...\n"
    "       ruvato-export --help\n";

constexpr const char* kHelp =
    "\n"
    "Writes the intermediate XML file (Shift_JIS) of the depreciation schedules of\n"
    "company datasets, exactly as the link wizard's finish button does, without a\n"
    "window.\n"
    "\n"
    "  --out FILE DATASET_FOLDER\n"
    "      exports the dataset in DATASET_FOLDER (the folder holding mracc.fdb) into\n"
    "      FILE.\n"
    "  --out-dir DIR DATASET_FOLDER...\n"
    "      exports every dataset folder into DIR, one file per dataset named after\n"
    "      its folder (DIR/0001.xml for .../0001), one after the other, with one\n"
    "      progress line per dataset. DIR must exist. Two folders of the same name\n"
    "      are refused before anything is exported.\n"
    "\n"
    "A dataset is opened as the wizard opens it: connected through the data module\n"
    "(recorded as in use while it is exported), its basic settings loaded, its data\n"
    "version checked against the version this program needs; a dataset protected by\n"
    "a data password is refused (there is nobody to type it). The file is written to\n"
    "a temporary name beside FILE and renamed over it at the end: a failed export\n"
    "leaves no file and an existing FILE untouched. Relative paths are taken from\n"
    "the current folder.\n"
    "\n"
    "A dataset is refused, before it is opened, in any state the data selection\n"
    "refuses, with the selection's own text (\"このデータは使用中のため処理が行えません。\"\n"
    "and the like): in use, locked, being saved, restored, copied, pasted, deleted\n"
    "or created, damaged (\"破損\"), or unknown. Its state is never changed: the\n"
    "in-use mark the export sets is taken back, any other mark stays. Nothing is\n"
    "exported while the accounting product or its tools run.\n"
    "\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP stop the export: the dataset in progress is\n"
    "let go with its state as before and no file (nor temporary file) is left for\n"
    "it; files already reported as created stay; no further dataset is started.\n"
    "A second signal, or 10 seconds without the stop having ended, end the process\n"
    "at once (for a process blocked on a file). A refused dataset, the product\n"
    "running and a stop give exit status 2.\n"
    "\n"
    "Start-up settings are the wizard's: AppInfo.ini beside the program, the\n"
    "accounting product's registry store, the product ini (database account, data\n"
    "server) and RUVATO_ROOT, which moves every machine-wide place under one folder.\n"
    "\n"
    "Messages (UTF-8, on standard error) are the program's own: the export error's\n"
    "message and detail, \"中間ファイルが作成されました。\" when a file was written,\n"
    "\"中間ファイルの作成に失敗しました。\" and the reason when it was not.\n"
    "\n"
    "Exit status:\n"
    "  0  every file was created\n"
    "  1  a dataset had nothing to export (no depreciable asset, or an amount out of\n"
    "     range: export codes 16 and 6) and nothing failed\n"
    "  2  anything failed: a dataset that does not open, an export error, a file that\n"
    "     cannot be written, a bad command line or start-up settings\n";

struct TCommand {
    std::string out;     // --out FILE
    std::string outDir;  // --out-dir DIR
    std::vector<std::string> folders;
    bool help = false;
};

// Parses the arguments; an empty optional message means success.
bool ParseCommand(int argc, char** argv, TCommand& cmd, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            cmd.help = true;
            return true;
        }
        if (a == "--out" || a == "--out-dir") {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            std::string& slot = a == "--out" ? cmd.out : cmd.outDir;
            if (!slot.empty()) {
                error = a + " given twice";
                return false;
            }
            slot = argv[++i];
            if (slot.empty()) {
                error = a + " needs a value";
                return false;
            }
        } else if (a == "--") {
            for (++i; i < argc; ++i) {
                cmd.folders.emplace_back(argv[i]);
            }
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            cmd.folders.push_back(a);
        }
    }
    if (cmd.out.empty() == cmd.outDir.empty()) {
        error = "give either --out FILE or --out-dir DIR";
        return false;
    }
    if (cmd.folders.empty()) {
        error = "no dataset folder given";
        return false;
    }
    if (!cmd.out.empty() && cmd.folders.size() != 1) {
        error = "--out takes exactly one dataset folder (use --out-dir for several)";
        return false;
    }
    return true;
}

// How long a stopped export may take to let its dataset go before a signal
// ends the process at once: ample for a rollback and the release, and still
// an end for a process blocked on a file that never answers.
constexpr std::chrono::seconds kStopGrace{10};

// SIGINT, SIGTERM and SIGHUP stop the export in progress (its database
// operation cancelled), and no further dataset is started.
std::unique_ptr<platform::TStopSignals> CatchStopSignals() {
    return std::make_unique<platform::TStopSignals>(
        [](int) { exportrun::CancelRunningExport(); }, kStopGrace, kExitFailed,
        "ruvato-export: stopped at once (a second signal, or the stop took too long); the "
        "dataset may still be marked in use");
}

// The last line of a run that a signal stopped.
void ReportStop() {
    std::cerr << "ruvato-export: stopped by " << platform::StopSignalName(platform::StopSignal())
              << "; datasets not reported as created were let go without a file\n";
}

// An absolute, normalised path without a trailing separator.
fs::path Absolute(const std::string& path) {
    fs::path p = fs::absolute(fs::path(path)).lexically_normal();
    if (p.has_parent_path() && p.filename().empty()) {
        p = p.parent_path();
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    TCommand cmd;
    std::string error;
    if (!ParseCommand(argc, argv, cmd, error)) {
        std::cerr << "ruvato-export: " << error << "\n" << kUsage;
        return kExitFailed;
    }
    if (cmd.help) {
        std::cout << kUsage << kHelp;
        return kExitCreated;
    }

    // Every dataset's target, decided before anything is opened.
    struct TJob {
        fs::path folder;
        fs::path target;
    };
    std::vector<TJob> jobs;
    std::map<std::string, std::string> names;  // file name -> folder that claimed it
    for (const std::string& f : cmd.folders) {
        TJob job{Absolute(f), {}};
        if (!cmd.out.empty()) {
            job.target = Absolute(cmd.out);
        } else {
            const std::string name = job.folder.filename().string() + ".xml";
            auto [it, fresh] = names.emplace(name, job.folder.string());
            if (!fresh) {
                std::cerr << "ruvato-export: " << job.folder.string() << " and " << it->second
                          << " would both be written to " << name << "; nothing exported\n";
                return kExitFailed;
            }
            job.target = Absolute(cmd.outDir) / name;
        }
        jobs.push_back(std::move(job));
    }

    const std::unique_ptr<platform::TStopSignals> stopSignals = CatchStopSignals();
    platform::ConsoleMessageSink console;
    platform::SetMessages(&console);

    // The caller's file and EXPORTFILE of Ruvato.ini belong to the wizard: this
    // command names its files itself, as a called program would.
    startup::TApplicationRun run(console, [](std::int32_t mode, bool, std::string file) {
        return std::make_unique<link::THojinZeiGenkaDataExport>(mode, true, std::move(file));
    });
    // The accounting product and its tools work on the datasets without
    // looking at their marks: never beside them.
    if (!run.GuardProduct()) {
        return kExitFailed;
    }
    if (!run.CreateMainForm({}, platform::ExecutableFolder())) {
        return kExitFailed;
    }
    if (!run.InitializeApplication([] { data::CreateDataModule(); })) {
        return kExitFailed;
    }
    // Each dataset is recorded as in use in its mracc.ini and catalogue row while
    // it is exported, as the wizard does, so that other programs leave it alone.
    datasel::TDatasetUsageRecorder usage;
    data::SetDatasetUsageRecorder(&usage);
    auto* ex = static_cast<link::THojinZeiGenkaDataExport*>(run.Export());
    // The wizard remembers the company it last worked on; leave that as it was.
    const std::string rememberedCompany = ex->CompanyName;

    bool failed = false;
    bool nothing = false;
    for (std::size_t i = 0; i < jobs.size() && !platform::StopRequested(); ++i) {
        const TJob& job = jobs[i];
        if (!cmd.outDir.empty()) {
            std::cerr << "[" << (i + 1) << "/" << jobs.size() << "] " << job.folder.string()
                      << " -> " << job.target.string() << "\n";
        }
        const exportrun::TDatasetOutcome outcome =
            exportrun::ExportDataset(*ex, job.folder.string(), job.target, false, console);
        if (!outcome.Opened || outcome.Run.Result == exportrun::kRunFailed) {
            failed = true;
        } else if (outcome.Run.Result == exportrun::kRunStopped) {
            nothing = true;
        }
    }

    ex->CompanyName = rememberedCompany;
    ex->DatabasePath.clear();
    run.LinkResult = failed    ? startup::kLinkFailed
                     : nothing ? startup::kLinkCancelled
                               : startup::kLinkCreated;
    run.Finish();
    data::SetDatasetUsageRecorder(nullptr);
    data::DestroyDataModule();
    platform::SetMessages(nullptr);
    if (platform::StopRequested()) {
        ReportStop();
        return kExitFailed;
    }
    return failed ? kExitFailed : nothing ? kExitNothing : kExitCreated;
}
