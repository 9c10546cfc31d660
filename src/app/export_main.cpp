// ruvato-export: the wizard's creation run without the wizard, on one or many
// dataset folders. Wiring only: start-up settings as the wizard reads them, the
// data module, and one export per dataset folder.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export_catalogue.h"
#include "export_password.h"
#include "export_text.h"

#include "application/application.h"
#include "application/run_context.h"
#include "catalogue/com_data_sentaku.h"
#include "catalogue/operator_logon.h"
#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/engine_root.h"
#include "export/dataset_export.h"
#include "export/target_check.h"
#include "link/file_check.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/stop_signals.h"
#include "startup/product_ini.h"

using namespace ruvato;
namespace fs = std::filesystem;

namespace {

using exportcmd::Printable;

// Exit statuses.
constexpr int kExitCreated = 0;  // every file was created
constexpr int kExitNothing = 1;  // a dataset had nothing to export, nothing failed
constexpr int kExitFailed = 2;   // anything failed (also a bad command line)

constexpr const char* kUsage =
    "usage: ruvato-export --out FILE DATASET_FOLDER\n"
    "       ruvato-export --out-dir DIR DATASET_FOLDER...\n"
    "       (both take --data-password-file FILE)\n"
    "       ruvato-export --list [--json] --operator CODE [--password-file FILE]\n"
    "       ruvato-export --all --out-dir DIR --operator CODE [--password-file FILE]\n"
    "       ruvato-export --check FILE\n"
    "       ruvato-export --help\n"
    "       ruvato-export --version\n";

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
    "      progress line per dataset (control characters and backslashes in names\n"
    "      are shown as escapes: \\n, \\x1b, \\\\). DIR must exist. Two folders of\n"
    "      the same name are refused before anything is exported.\n"
    "  --data-password-file FILE\n"
    "      the data password of protected datasets: the first line of FILE (a\n"
    "      regular file; keep it private). Without it the password is asked on the\n"
    "      terminal (not echoed) when standard input is one.\n"
    "\n"
    "  --list --operator CODE\n"
    "      prints the catalogue of the system database as a table: every dataset\n"
    "      of the operator's group with its code, name, data kind, fiscal year and\n"
    "      period, data version, state, whether the data selection offers it to\n"
    "      this program (\"○\", else why not) and its folder. With --json the\n"
    "      same as a JSON array of objects.\n"
    "  --all --out-dir DIR --operator CODE\n"
    "      exports every dataset that the data selection offers to this program\n"
    "      into DIR, one file per dataset named after its code (DIR/1001.xml), with\n"
    "      the progress lines and exit statuses of --out-dir; a dataset that fails\n"
    "      (its folder gone, its database damaged) is reported in its line and\n"
    "      the others are exported.\n"
    "  --operator CODE, --password-file FILE\n"
    "      the operator of --list and --all, logged on as the wizard's logon dialog\n"
    "      does it against the system database the product ini names (stand-alone\n"
    "      or client/server, as the logon dialog last chose): the password is the\n"
    "      first line of FILE, else it is asked on the terminal (not echoed) when\n"
    "      standard input is one. A refused logon exports nothing (status 2).\n"
    "\n"
    "  --check FILE\n"
    "      reads an intermediate file and reports whether it is well-formed, its\n"
    "      declared encoding, whether it is valid against the schema of the file\n"
    "      (intermediate-file.xsd beside the program; the first errors with their\n"
    "      line numbers), the company and period of its header, and per schedule\n"
    "      the number of lines and the totals of its amount columns. Exit status 0\n"
    "      valid, 2 not (or no file to read).\n"
    "\n"
    "A dataset is opened as the wizard opens it: connected through the data module\n"
    "(recorded as in use while it is exported), its basic settings loaded, its data\n"
    "version checked against the version this program needs; a dataset protected by\n"
    "a data password opens with the password given (one attempt from a file, three\n"
    "on the terminal) and is refused without one. The file is written to\n"
    "a file without a name beside FILE (a short temporary name where the file system\n"
    "has none) and put in FILE's place at the end: a failed or killed export leaves\n"
    "no file and an existing FILE untouched. A new FILE gets the mode 0666 less the\n"
    "umask, an existing FILE keeps its mode. Relative paths are taken from the\n"
    "current folder.\n"
    "\n"
    "Every target is checked before anything is exported; the run ends with status\n"
    "2 when a target's folder does not exist, when the target is a folder, a device,\n"
    "a FIFO or a socket, or when it is one of the files this program reads or\n"
    "writes: a dataset's mracc.fdb or mracc.ini, the system databases, the product\n"
    "ini, the registry store, AppInfo.ini, DbAccount.ini, Ruvato.ini or the error\n"
    "log (the same file under any name or link counts).\n"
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
    "  1  a dataset had nothing to export (no depreciable asset: export code 16)\n"
    "     and nothing failed\n"
    "  2  anything failed: a dataset that does not open, an export error (an amount\n"
    "     out of range included), a file that cannot be written, a refused target, a\n"
    "     bad command line or start-up settings\n";

struct TCommand {
    std::string check;                       // --check FILE
    std::string out;                         // --out FILE
    std::string outDir;                      // --out-dir DIR
    std::string passwordFile;                // --data-password-file FILE
    exportcmd::TCatalogueOptions catalogue;  // --list, --all, --operator ...
    std::vector<std::string> folders;
    bool help = false;
    bool version = false;
};

// Takes the value of --out or --out-dir (the argument a) from argv[i + 1] and
// moves i past it. False: the error was set.
bool TakeOutputValue(const std::string& a, int argc, char** argv, int& i, TCommand& cmd,
                     std::string& error) {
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
    return true;
}

// Takes the value of --data-password-file from argv[i + 1] and moves i past it.
// False: the error was set.
bool TakePasswordFile(int argc, char** argv, int& i, TCommand& cmd, std::string& error) {
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = "--data-password-file needs a value";
        return false;
    }
    if (!cmd.passwordFile.empty()) {
        error = "--data-password-file given twice";
        return false;
    }
    cmd.passwordFile = argv[++i];
    return true;
}

// The arguments taken together: one kind of output, and dataset folders that
// suit it. False: the error was set.
bool CheckCommand(const TCommand& cmd, std::string& error) {
    if (cmd.catalogue.Any()) {
        return exportcmd::CheckCatalogueCommand(cmd.catalogue, !cmd.out.empty(),
                                                !cmd.outDir.empty(), !cmd.folders.empty(), error);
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

// --check FILE: the only argument besides its value. False: the error was set.
bool TakeCheck(int argc, char** argv, TCommand& cmd, std::string& error) {
    if (argc != 3 || std::string_view(argv[1]) != "--check" || argv[2][0] == '\0') {
        error = "--check takes one FILE and nothing else";
        return false;
    }
    cmd.check = argv[2];
    return true;
}

// Takes argv[i] when it is an option with a value (i then stands on the value)
// or an option of the catalogue commands; `taken` tells whether it was one.
// False: the error was set.
bool TakeOption(const std::string& a, int argc, char** argv, int& i, TCommand& cmd, bool& taken,
                std::string& error) {
    taken = true;
    if (a == "--out" || a == "--out-dir")
        return TakeOutputValue(a, argc, argv, i, cmd, error);
    if (a == "--data-password-file")
        return TakePasswordFile(argc, argv, i, cmd, error);
    return exportcmd::TakeCatalogueOption(argc, argv, i, cmd.catalogue, taken, error);
}

// Parses the arguments; false: the error was set.
bool ParseCommand(int argc, char** argv, TCommand& cmd, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            cmd.help = true;
            return true;
        }
        if (a == "--version") {
            cmd.version = true;
            return true;
        }
        if (a == "--check")
            return TakeCheck(argc, argv, cmd, error);
        bool taken = false;
        if (!TakeOption(a, argc, argv, i, cmd, taken, error))
            return false;
        if (taken)
            continue;
        if (a == "--") {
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
    return CheckCommand(cmd, error);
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

// Every target checked before anything is exported: its folder exists, it is no
// folder, device, FIFO or socket, and it is none of the files the run reads or
// writes (every dataset's database and information file included). False: the
// reason was printed.
template <typename Jobs>
bool TargetsAllowed(const Jobs& jobs) {
    std::vector<std::string> folders;
    folders.reserve(jobs.size());
    for (const auto& job : jobs) {
        folders.push_back(job.folder.string());
    }
    const std::vector<fs::path> own = exportrun::OwnFiles(folders);
    for (const auto& job : jobs) {
        const exportrun::TTargetCheck check = exportrun::CheckTarget(job.target, own);
        std::string why;
        switch (check.Refusal) {
            case exportrun::TTargetRefusal::None:
                continue;
            case exportrun::TTargetRefusal::NotRegular:
                why = check.Folder ? "it is a folder"
                                   : "it is not a regular file (a device, a FIFO or a socket)";
                break;
            case exportrun::TTargetRefusal::OwnFile:
                why = "it is " + Printable(check.OwnFile.native()) +
                      ", which this program reads or writes";
                break;
            case exportrun::TTargetRefusal::NoFolder:
                why = "the folder " + Printable(check.Location.native()) +
                      (fs::exists(check.Location) ? " is not a folder" : " does not exist");
                break;
        }
        std::cerr << "ruvato-export: cannot write " << Printable(job.target.native()) << ": " << why
                  << "; nothing exported\n";
        return false;
    }
    return true;
}

// One dataset and the file it is written to.
struct TJob {
    fs::path folder;
    fs::path target;
};

// Every dataset's target, decided before anything is opened. False: two
// datasets would share a file (the reason was printed).
bool PlanJobs(const TCommand& cmd, std::vector<TJob>& jobs) {
    std::map<std::string, std::string> names;  // file name -> folder that claimed it
    jobs.reserve(cmd.folders.size());
    for (const std::string& f : cmd.folders) {
        TJob job{Absolute(f), {}};
        if (!cmd.out.empty()) {
            job.target = Absolute(cmd.out);
        } else {
            const std::string name = job.folder.filename().string() + ".xml";
            auto [it, fresh] = names.emplace(name, job.folder.string());
            if (!fresh) {
                std::cerr << "ruvato-export: " << Printable(job.folder.native()) << " and "
                          << Printable(it->second) << " would both be written to "
                          << Printable(name) << "; nothing exported\n";
                return false;
            }
            job.target = Absolute(cmd.outDir) / name;
        }
        jobs.push_back(std::move(job));
    }
    return true;
}

// The data hooks of the export. The usage marks go through `usage`. The damage
// check with its progress and repair dialogs belongs to the wizard: the export
// only reads, and a dataset it cannot read fails with the reason. A data
// password comes from `prompt` (exportcmd::PasswordPrompt). A lost connection
// ends the run after the dataset at hand.
void FillExportHooks(data::TDataHooks& hooks, data::IDatasetUsageRecorder& usage,
                     data::DataPasswordPrompt prompt) {
    hooks.VerifyDataset = [](const std::string&, const std::string&, int) { return 1; };
    hooks.UsageRecorder = &usage;
    hooks.PasswordPrompt = std::move(prompt);
    hooks.Terminate = [] {
        std::cerr << "ruvato-export: the connection to the database server was lost; this "
                     "dataset is not exported\n";
    };
}

// After a lost connection the next dataset starts only when the database
// server answers again: both connections are dropped and the system database
// is attached once more. True (the lost mark cleared) when it answers.
bool ServerAnswersAgain() {
    data::TDataRun& run = data::CurrentDataRun();
    if (!run.ConnectionLost)
        return true;
    data::TDM& dm = run.DataModule();
    dm.IBDatabaseDAT().ForceClose();
    dm.IBDatabaseDAT().Params.clear();
    dm.IBDatabaseDEF().ForceClose();
    bool answers = false;
    try {
        answers = dm.fnAccDefConnected(platform::AppSettings().HostName, 0);
    } catch (const std::exception&) {
        answers = false;
    }
    if (!answers) {
        std::cerr << "ruvato-export: the database server does not answer; the remaining "
                     "datasets are not exported\n";
        return false;
    }
    run.ConnectionLost = false;
    std::cerr << "ruvato-export: the database server answers again; going on\n";
    return true;
}

// The place the product ini names last, as the wizard's logon starts with it:
// in the client/server place every dataset is opened through that data server
// (its files are the server's, never the embedded engine's). False when the
// product ini cannot be read or its server settings are refused (a drive-letter
// folder of an older product ini is never sent to the server), after saying so.
bool UseLastPlace() {
    try {
        if (startup::ReadLastPlaceKind() == platform::kPlaceLocal)
            return true;
        platform::AppSettings().PlaceKind = platform::kPlaceServer;
        if (startup::ReadPlaceSettings(platform::kPlaceServer) != 1) {
            std::cerr << "ruvato-export: the product ini cannot be read; nothing exported\n";
            return false;
        }
    } catch (const std::exception&) {
        std::cerr << "ruvato-export: the product ini cannot be read; nothing exported\n";
        return false;
    }
    return datasel::ServerSettingsAccepted();
}

// What the datasets' outcomes add up to.
struct TTally {
    bool failed = false;
    bool nothing = false;
};

void Count(TTally& tally, const exportrun::TDatasetOutcome& outcome) {
    const bool opened = outcome.Opened && outcome.Run.Result != exportrun::kRunFailed;
    if (opened && exportrun::NothingToExport(outcome.Run)) {
        tally.nothing = true;
        return;
    }
    // A run stopped for an amount out of range counts as failed, not as
    // "nothing to export".
    if (!opened || outcome.Run.Result != exportrun::kRunCreated)
        tally.failed = true;
}

// Exports every job in order until a stop signal or a lost connection whose
// server does not answer again.
TTally ExportJobs(link::THojinZeiGenkaDataExport& ex, const TCommand& cmd, std::vector<TJob> jobs,
                  platform::IMessageSink& console) {
    TTally tally;
    if (!TargetsAllowed(jobs)) {
        tally.failed = true;
        jobs.clear();
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (platform::StopRequested())
            break;
        if (!ServerAnswersAgain()) {
            tally.failed = true;
            break;
        }
        const TJob& job = jobs[i];
        if (!cmd.outDir.empty()) {
            std::cerr << "[" << (i + 1) << "/" << jobs.size() << "] "
                      << Printable(job.folder.native()) << " -> " << Printable(job.target.native())
                      << "\n";
        }
        Count(tally, exportrun::ExportDataset(ex, job.folder.string(), job.target, false, console));
    }
    return tally;
}

// --list and --all: the operator's logon, then the catalogue printed or the
// datasets it offers exported; the logon is taken back at the end.
TTally RunCatalogue(link::THojinZeiGenkaDataExport& ex, const TCommand& cmd,
                    std::string& operatorPassword, platform::IMessageSink& console) {
    TTally tally;
    if (!exportcmd::LogOnOperator(cmd.catalogue.operatorCode, operatorPassword)) {
        std::cerr << "ruvato-export: the operator was not logged on; nothing exported\n";
        tally.failed = true;
        return tally;
    }
    const auto datasets = exportcmd::ReadCatalogue(ex.SelectionKind, ex.DataVersionMajor);
    if (!datasets) {
        tally.failed = true;
    } else if (cmd.catalogue.list) {
        if (cmd.catalogue.json)
            exportcmd::PrintCatalogueJson(*datasets, std::cout);
        else
            exportcmd::PrintCatalogueTable(*datasets, std::cout);
    } else {
        bool refused = false;
        std::vector<TJob> jobs;
        for (exportcmd::TCatalogueJob& job :
             exportcmd::PlanCatalogueJobs(*datasets, Absolute(cmd.outDir), refused))
            jobs.push_back({std::move(job.Folder), std::move(job.Target)});
        const bool none = jobs.empty() && !refused;
        if (none)
            std::cerr << "ruvato-export: the catalogue offers no dataset to export\n";
        tally = ExportJobs(ex, cmd, std::move(jobs), console);
        tally.failed = tally.failed || refused;
        tally.nothing = tally.nothing || none;
    }
    exportcmd::LogOffOperator();
    return tally;
}

// The run from the start-up checks to the result told: the exit status.
int RunExport(application::TRunContext& context, platform::ConsoleMessageSink& console,
              const TCommand& cmd, std::vector<TJob> jobs, std::string password,
              std::string operatorPassword) {
    // The caller's file and EXPORTFILE of Ruvato.ini belong to the wizard: this
    // command names its files itself, as a called program would.
    application::TApplicationRun run(console, [](std::int32_t mode, bool, std::string file) {
        return std::make_unique<link::THojinZeiGenkaDataExport>(mode, true, std::move(file));
    });
    // The accounting product and its tools work on the datasets without
    // looking at their marks: never beside them.
    if (!run.GuardProduct() || !run.CreateMainForm({}, platform::ExecutableFolder()) ||
        !run.InitializeApplication([&context] { context.Data.CreateDataModule(); })) {
        return kExitFailed;
    }
    if (!UseLastPlace())
        return kExitFailed;
    // Each dataset is recorded as in use in its mracc.ini and catalogue row while
    // it is exported, as the wizard does, so that other programs leave it alone.
    datasel::TDatasetUsageRecorder usage;
    FillExportHooks(context.Data.Hooks, usage, exportcmd::PasswordPrompt(std::move(password)));
    context.RequireHooks();
    auto* ex = static_cast<link::THojinZeiGenkaDataExport*>(run.Export());
    // The wizard remembers the company it last worked on; leave that as it was.
    const std::string rememberedCompany = ex->CompanyName;

    const TTally tally = cmd.catalogue.Any() ? RunCatalogue(*ex, cmd, operatorPassword, console)
                                             : ExportJobs(*ex, cmd, std::move(jobs), console);

    ex->CompanyName = rememberedCompany;
    ex->DatabasePath.clear();
    run.LinkResult = tally.failed    ? application::kLinkFailed
                     : tally.nothing ? application::kLinkCancelled
                                     : application::kLinkCreated;
    run.Finish();
    context.Data.DestroyDataModule();
    context.Data.Hooks = {};
    return tally.failed ? kExitFailed : tally.nothing ? kExitNothing : kExitCreated;
}

// Why a path could not be checked at all; empty when it could.
std::string Unchecked(link::TFileState state) {
    switch (state) {
        case link::TFileState::Missing:
            return "no such file";
        case link::TFileState::Unreadable:
            return "not a readable regular file";
        case link::TFileState::Empty:
            return "the file is empty";
        default:
            return {};
    }
}

void PrintProblems(const link::TFileCheck& check) {
    for (const link::TFileProblem& p : check.Problems) {
        std::cout << "  line " << p.Line << ": " << Printable(p.Message) << "\n";
    }
    if (check.MoreProblems)
        std::cout << "  (more errors follow)\n";
}

void PrintContents(const link::TFileCheck& check) {
    std::cout << "company: " << Printable(check.Company) << "\n"
              << "period: " << Printable(check.PeriodFrom) << "-" << Printable(check.PeriodTo)
              << "\n";
    for (const link::TBlockTotals& b : check.Blocks) {
        const std::string_view name = link::ScheduleName(b.Form);
        std::cout << b.Form << " " << (name.empty() ? "?" : name) << ": " << b.Lines << " lines, "
                  << "depreciation " << b.Depreciation;
        if (b.BookValue)
            std::cout << ", book value " << *b.BookValue;
        std::cout << "\n";
        for (const auto& [column, total] : b.Amounts)
            std::cout << "  " << column << " " << total << "\n";
    }
}

// --check FILE: the report on standard output, the exit status.
int RunCheck(const std::string& file) {
    const std::string schema = link::InstalledSchemaPath();
    const link::TFileCheck check = link::CheckIntermediateFile(file, schema);
    const std::string shown = Printable(file);
    if (check.State == link::TFileState::NoSchema) {
        std::cerr << "ruvato-export: cannot read the schema " << Printable(schema)
                  << "; nothing checked\n";
        return kExitFailed;
    }
    if (const std::string why = Unchecked(check.State); !why.empty()) {
        std::cerr << "ruvato-export: cannot check " << shown << ": " << why << "\n";
        return kExitFailed;
    }
    if (check.State == link::TFileState::NotWellFormed) {
        std::cout << shown << ": not well-formed: not an XML document, cut off, or not in its "
                  << "declared encoding (" << Printable(check.DeclaredEncoding) << ")\n";
        PrintProblems(check);
        return kExitFailed;
    }
    const bool valid = check.State == link::TFileState::Valid;
    std::cout << shown << ": well-formed, encoding "
              << (check.DeclaredEncoding.empty() ? "not declared"
                                                 : Printable(check.DeclaredEncoding))
              << ", " << (valid ? "valid" : "not valid against the schema of the intermediate file")
              << "\n";
    PrintProblems(check);
    PrintContents(check);
    return valid ? kExitCreated : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    TCommand cmd;
    std::string error;
    if (!ParseCommand(argc, argv, cmd, error)) {
        std::cerr << "ruvato-export: " << error << "\n" << kUsage;
        return kExitFailed;
    }
    if (cmd.help || cmd.version) {
        if (cmd.help)
            std::cout << kUsage << kHelp;
        else
            std::cout << "ruvato-export " << RUVATO_VERSION << "\n";
        return kExitCreated;
    }

    if (!cmd.check.empty())
        return RunCheck(cmd.check);

    // The embedded engine's settings for an export (firebird/firebird.conf beside
    // the program), before anything calls the client library.
    data::fb::UseEngineRoot(platform::ExecutableFolder() + "/firebird");

    std::vector<TJob> jobs;
    if (!PlanJobs(cmd, jobs)) {
        return kExitFailed;
    }
    std::string password;
    if (!cmd.passwordFile.empty() &&
        !exportcmd::ReadPasswordFile(cmd.passwordFile, password, error)) {
        std::cerr << "ruvato-export: cannot read the data password file "
                  << Printable(cmd.passwordFile) << ": " << error << "\n";
        return kExitFailed;
    }
    std::string operatorPassword;
    if (cmd.catalogue.Any() &&
        !exportcmd::ReadOperatorPassword(cmd.catalogue, operatorPassword, error)) {
        std::cerr << "ruvato-export: " << error << "\n";
        return kExitFailed;
    }

    const std::unique_ptr<platform::TStopSignals> stopSignals = CatchStopSignals();
    platform::ConsoleMessageSink console;
    int status = kExitFailed;
    {
        application::TRunContext context;
        context.Platform.Sink = &console;
        status = RunExport(context, console, cmd, std::move(jobs), std::move(password),
                           std::move(operatorPassword));
    }
    if (platform::StopRequested()) {
        ReportStop();
        return kExitFailed;
    }
    return status;
}
