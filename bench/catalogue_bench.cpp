// ruvato-catalogue-bench: listing a catalogue of N datasets into the data
// selection dialog's model, as the wizard opens the dialog.
//
//   ruvato-catalogue-bench [--datasets 1000] [--runs 7] [--keep DIR]
//
// Builds a system database with the fixture builder and N catalogue rows (each
// slot folder with its mracc.ini), then
// R times: a fresh dialog with the wizard's parameter lines, Prepare() (the
// catalogue read, the conditions applied, the model filled). Prints every run,
// the median and the peak resident memory. The target is a median below 0.3 s
// for 1,000 datasets. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/acc_classes.h"
#include "catalogue/catalogue_run.h"
#include "data/company_info.h"
#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/fb.h"
#include "data/operator_settings.h"
#include "datasel/data_sentaku_box.h"
#include "fixture/fixture.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "util/date.h"
#include "util/era.h"

using namespace ruvato;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the times by value so the sort leaves the caller's order alone. An odd count gives the
// middle value; an even count averages the two middle ones, so {3,1,2,4} sorts to {1,2,3,4} and
// gives 2.5. The vector is never empty here, since runs is at least 1 and a failed run returns
// before the median is taken.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage() {
    // Exit status 2 marks a bad command line; status 1 is kept for a run that failed.
    std::fprintf(stderr, "usage: ruvato-catalogue-bench [--datasets N] [--runs R] [--keep DIR]\n");
    return 2;
}

// N catalogue rows of datasets of the wizard's kind and version, in one block.
void FillCatalogue(const fs::path& systemDb, const fs::path& dataFolder, int n) {
    // Attaches to the embedded system database as the fixture's owner account.
    data::fb::Attachment att = data::fb::Attach(
        systemDb.string(), data::fb::AttachOptions().user(fixture::DatabaseOwner()).embedded(true));
    data::fb::Transaction tra = att.startTransaction();
    // A single EXECUTE BLOCK inserts all n rows inside the engine. REC and DATACODE run from 1 to
    // n, and each row's folder is the data folder plus the number padded to four digits (I=7 gives
    // ".../0007"). These match the %04d slot folders created in main.
    att.execute(
        tra, "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(n) +
                 ") DO BEGIN "
                 "INSERT INTO DATALIST (REC,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,"
                 "CODETYPE,NENDO,KISHU,KIMATU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,DATACODE) "
                 "VALUES (:I,10000,'会社' || :I,'株式会社' || :I,'" +
                 dataFolder.string() +
                 "/' || LPAD(:I,4,'0'),0,1,1,30,'2024-04-01','2025-03-31',16,0,0,'24版',"
                 "LPAD(:I,4,'0')); I = I + 1; END END");
    // The commit makes the rows visible to the data module's own connection, which is opened
    // later.
    tra.commit();
}

}  // namespace

int main(int argc, char** argv) {
    int datasets = 1000;
    int runs = 7;
    std::string keep;
    // Every option takes a value, so an option given last is a usage error. atoi turns text that
    // is not a number into 0, which the check below rejects.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        if (a == "--datasets") {
            datasets = std::atoi(argv[++i]);
        } else if (a == "--runs") {
            runs = std::atoi(argv[++i]);
        } else if (a == "--keep") {
            keep = argv[++i];
        } else {
            return Usage();
        }
    }
    if (datasets < 1 || runs < 1) {
        return Usage();
    }
    // An existing QT_QPA_PLATFORM value is kept, otherwise "offscreen" is used. It has to be set
    // before the QApplication is constructed.
    setenv("QT_QPA_PLATFORM",
           std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    // By default the root is a temporary folder named with the pid, so concurrent runs do not
    // share files. --keep uses the given folder and leaves it in place afterwards.
    const fs::path root = keep.empty() ? fs::temp_directory_path() /
                                             ("ruvato-catalogue-bench-" + std::to_string(getpid()))
                                       : fs::path(keep);
    // The engine's lock folder goes under the root unless the caller has already chosen one.
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
        setenv("FIREBIRD_LOCK", (root / "fb-lock").c_str(), 1);
    }
    const fs::path dataFolder = root / "data";
    const fs::path systemDb = dataFolder / "mraccdef.fdb";
    // Any earlier content of the root is wiped, a --keep folder included, so each run starts from
    // an empty tree.
    fs::remove_all(root);
    fs::create_directories(dataFolder);
    setenv("RUVATO_ROOT", root.c_str(), 1);

    QApplication app(argc, argv);
    platform::RecordingMessageSink sink;
    platform::TPlatformRun platformRun;
    data::TDataRun dataRun;
    datasel::TCatalogueRun catalogueRun;
    platformRun.Sink = &sink;
    platform::TSystemDef& settings = platform::AppSettings();
    settings.LogFolder = (root / "log").string();
    settings.ScratchFolder = (root / "scratch").string();
    fs::create_directories(settings.LogFolder);
    fs::create_directories(settings.ScratchFolder);
    settings.SystemDataFolder = dataFolder.string();
    settings.DataFolder = dataFolder.string();
    settings.DatabaseUser = fixture::DatabaseOwner();
    settings.ComputerName = "PC-01";
    settings.OperatorBase = 10000;
    settings.OperatorCode = 100000010;
    settings.PlaceKind = platform::kPlaceLocal;
    data::LogonOperator().OperatorName = "山田 太郎";
    data::LogonOperator().OperatorJobLevel = 9;
    data::LogonOperator().OperatorNo = 10;
    util::LoadDefaultEras();

    // This timing covers only the building of the fixture, the catalogue rows and the slot
    // folders, not the listing runs.
    const auto built = Clock::now();
    fixture::SystemDbDesc desc;
    desc.operators = {{10, "山田 太郎", 9, "kanri10"}};
    fixture::BuildSystemDatabase(systemDb, desc);
    FillCatalogue(systemDb, dataFolder, datasets);
    // Every slot folder holds its information file, as on a machine in use (the
    // list reads the status of each); one dataset built, its file copied.
    fixture::DatasetDesc one;
    one.company = "株式会社1";
    one.code = "0001";
    one.kishu = util::EncodeDate(2024, 4, 1);
    one.kimatu = util::EncodeDate(2025, 3, 31);
    one.operatorCodes = {10};
    const fs::path model = root / "model";
    fixture::BuildDataset(model, one);
    // A single information file, built once for dataset 0001, is copied into every slot, so each
    // row the dialog lists finds a file to read.
    for (int i = 1; i <= datasets; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", i);
        fs::create_directories(dataFolder / name);
        fs::copy_file(model / fixture::kDatasetInfoFile,
                      dataFolder / name / fixture::kDatasetInfoFile);
    }
    std::printf("catalogue of %d datasets built in %.2f s\n", datasets,
                std::chrono::duration<double>(Clock::now() - built).count());

    dataRun.CreateDataModule();
    // If the system database cannot be opened, the program stops with status 1 before any run.
    if (!data::DM().fnAccDefConnected("", 1)) {
        std::fprintf(stderr, "the system database does not open\n");
        return 1;
    }
    data::DM().System().GetSystemDbVersion();

    const std::vector<std::string> lines{"SyoriType=3", "JyokenSet=1",     "DataType=-13",
                                         "CodeType=0",  "DataVerMajor=16", "FormStyle=2"};
    std::vector<double> times;
    int rows = -1;
    // Each run constructs a fresh dialog, so no state carries over between runs. The timed span
    // covers construction, SetParameters and Prepare. A run that fails, or lists a number of rows
    // other than the number of datasets, ends the program.
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        datasel::TDataSentakuBox box;
        box.SetParameters(lines);
        const bool ok = box.Prepare();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        rows = box.Model()->rowCount();
        if (!ok || rows != datasets) {
            std::fprintf(stderr, "run %d: listed %d rows of %d\n", r + 1, rows, datasets);
            return 1;
        }
        times.push_back(s);
        std::printf("run %d: %d rows in %.1f ms\n", r + 1, rows, s * 1000);
        // Events queued during the run are handled here, between runs, and outside the timed span.
        QApplication::processEvents();
    }
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const double median = Median(times);
    std::printf("median: %.1f ms for %d datasets (target below 300 ms); peak memory %.1f MB\n",
                median * 1000, datasets, static_cast<double>(ru.ru_maxrss) / 1024.0);

    // The data module is torn down and the message sink detached before the tree is removed.
    dataRun.DestroyDataModule();
    platformRun.Sink = nullptr;
    if (keep.empty()) {
        std::error_code ec;
        // The error_code form keeps a failed delete from throwing at exit. With --keep, nothing is
        // removed.
        fs::remove_all(root, ec);
    }
    return 0;
}
