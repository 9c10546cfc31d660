/*
 * Gives each test a fresh folder under the temp directory and points RUVATO_ROOT and the
 * application settings into it. It then builds the platform and data runs and routes messages to a
 * recording sink. Databases are copied from templates that schema/create-db.sh builds once per
 * schema variant and process. Helper methods attach as the owner to seed and query, and they read
 * the recorded message texts and the error log files split at CR LF and decoded from CP932. SetUp
 * must run before MakeDb and the path helpers, since their folders come from the settings it
 * fills.
 */
#include "data_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "data/company_info.h"
#include "data/db_error.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "util/era.h"
#include "util/sjis.h"

namespace ruvato::data::test {

namespace {

// Embedded attachment as the same user name that SetUp stores in DatabaseUser, so the helpers act
// as the database owner.
fb::AttachOptions OwnerOptions() {
    return fb::AttachOptions().user("MARLO").embedded(true);
}

// One database per variant and process, copied for each test that needs one.
std::string Template(const std::string& variant) {
    // Variant to template path, kept for the whole process; a repeated variant returns here
    // without running the script again.
    static std::map<std::string, std::string> made;
    auto it = made.find(variant);
    if (it != made.end()) {
        return it->second;
    }
    // The folder name carries the process id, so separate test processes build and delete their
    // own templates.
    const fs::path dir =
        fs::temp_directory_path() / ("ruvato-dt-templates-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / (variant + ".fdb")).string();
    // An existing file is reused as is; the script runs only when it is missing.
    if (!fs::exists(path)) {
        const std::string script = std::string(RUVATO_SOURCE_DIR) + "/schema/create-db.sh";
        // The child replaces itself with /bin/sh running the script with the variant and target
        // path; exit code 127 reports that exec itself failed.
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", script.c_str(), variant.c_str(), path.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A failing script is recorded as a non-fatal test failure, and the path is still cached
        // and returned.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "create-db.sh " << variant << " failed";
        }
    }
    made[variant] = path;
    // Runs once per process and registers an atexit handler that removes the template folder; the
    // folder is held in a static because the handler cannot capture.
    static const bool cleanup = [dir] {
        static fs::path keep = dir;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(keep, ec);
        });
        return true;
    }();
    (void)cleanup;
    return path;
}

// Each CR LF ends a line, and every line is decoded from CP932. Bytes after the last CR LF become
// a line prefixed "<unterminated>", so a missing terminator shows up in comparisons. For example,
// "a\r\nb" gives {"a", "<unterminated>b"}, "a\r\n" gives {"a"}, and empty input gives no lines.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back("<unterminated>" + util::FromCp932(bytes.substr(start)));
            break;
        }
        lines.push_back(util::FromCp932(bytes.substr(start, end - start)));
        start = end + 2;
    }
    return lines;
}

}  // namespace

void DataTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized test names contain '/', which would add folder levels to the root path.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    // The root is keyed by process id and test name and is wiped first, so leftovers from an
    // earlier run never leak in.
    root_ = fs::temp_directory_path() / ("ruvato_dt_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("RUVATO_ROOT", root_.c_str(), 1);
    unsetenv("TEMP");

    // The platform run is created before the data run; TearDown destroys them in the reverse
    // order.
    platformRun_ = std::make_unique<platform::TPlatformRun>();
    dataRun_ = std::make_unique<TDataRun>();
    platform::TSystemDef& app = platform::AppSettings();
    app.LogFolder = (root_ / "log").string();
    app.ScratchFolder = (root_ / "scratch").string();
    app.SystemDataFolder = (root_ / "sys").string();
    // DatasetFolder lies under sys, so creating it also creates SystemDataFolder.
    app.DatasetFolder = (root_ / "sys" / "DATA" / "0001").string();
    fs::create_directories(app.LogFolder);
    fs::create_directories(app.ScratchFolder);
    fs::create_directories(app.DatasetFolder);
    app.DatabaseUser = "MARLO";
    app.DatabasePassword = "pw-Secret9";
    app.ComputerName = "PC-01";
    app.OperatorBase = 10000;
    app.OperatorCode = 100000123;
    app.PlaceKind = platform::kPlaceLocal;
    // Message boxes go to sink_, which Texts() reads.
    platformRun_->Sink = &sink_;
    util::LoadDefaultEras();
    util::SetEraDisplay(false);
    // Created last, after the folders, credentials and era settings it may read are in place.
    dataRun_->CreateDataModule();
}

void DataTest::TearDown() {
    // The data run goes first because it was built on top of the platform run.
    dataRun_.reset();
    platformRun_.reset();
    unsetenv("RUVATO_ROOT");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(root_, ec);
}

void DataTest::MakeDb(const std::string& variant, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    // Each test gets its own copy, so writes never reach the shared template; overwrite lets a
    // test recreate a database.
    fs::copy_file(Template(variant), path, fs::copy_options::overwrite_existing);
}

void DataTest::MakeSystemDb(const std::string& variant) {
    MakeDb(variant, SystemDbPath());
}

void DataTest::MakeDatasetDb(const std::string& variant) {
    MakeDb(variant, DatasetDbPath());
}

std::string DataTest::SystemDbPath() const {
    return platform::AppSettings().SystemDataFolder + "/mraccdef.fdb";
}

std::string DataTest::DatasetDbPath() const {
    return platform::AppSettings().DatasetFolder + "/mracc.fdb";
}

fb::Attachment DataTest::Open(const std::string& path) {
    return fb::Attach(path, OwnerOptions());
}

void DataTest::Exec(const std::string& path, const std::vector<std::string>& sql) {
    // A separate attachment and transaction per call, committed at the end, so the seeded rows are
    // visible to the code under test.
    fb::Attachment att = Open(path);
    fb::Transaction tra = att.startTransaction();
    for (const auto& s : sql) {
        att.execute(tra, s);
    }
    tra.commit();
}

// Opens its own attachment for each call. Only the first column of the first row is read, with
// NULL as "<null>" and no row as an empty string.
std::string DataTest::Query(const std::string& path, const std::string& sql) {
    fb::Attachment att = Open(path);
    fb::Transaction tra = att.startTransaction();
    fb::Statement st = att.prepare(tra, sql);
    fb::ResultSet rs = st.openCursor(tra);
    std::string value;
    if (rs.next()) {
        value = rs.isNull(rs.fieldName(0)) ? "<null>" : rs.getString(rs.fieldName(0));
    }
    rs.close();
    tra.commit();
    return value;
}

int DataTest::QueryInt(const std::string& path, const std::string& sql) {
    // "<null>" and the empty no-row result both convert to 0.
    return std::atoi(Query(path, sql).c_str());
}

std::vector<std::string> DataTest::Texts() const {
    std::vector<std::string> texts;
    for (const auto& e : sink_.Entries()) {
        texts.push_back(e.text);
    }
    return texts;
}

std::string DataTest::ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Read in binary mode so CR LF bytes reach SplitCrLf unchanged; a missing file gives an empty
    // string and so no lines.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> DataTest::LogLines() const {
    return SplitCrLf(ReadBytes(root_ / "log" / "ErrFbAccess.log"));
}

std::vector<std::string> DataTest::LastErrorLines() const {
    return SplitCrLf(ReadBytes(root_ / "log" / "ErrFbAccess.txt"));
}

// Each CP932 byte becomes two uppercase hex digits, so "A" becomes x'41'.
std::string HexLiteral(const std::string& utf8) {
    const std::string bytes = util::ToCp932(utf8);
    std::string out = "x'";
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out + "'";
}

}  // namespace ruvato::data::test
