/*
 * Builds a fresh, isolated world for each catalogue test and tears it down again. SetUp makes a
 * temporary root folder, points RUVATO_ROOT and the application settings into it, and wires a
 * recording message sink into a new run context. It then sets the logon operator and eras, builds
 * the system database from SystemDesc through a schema cache, and connects the data module to it.
 * TearDown destroys the data module before the cache and run, then deletes the folder. The helpers
 * add datasets and free slots under the data root, and run SQL on separate embedded attachments.
 * ShareCatalogueTest adds a share folder and a data-roots list on top of this.
 */
#include "catalogue_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "catalogue/acc_classes.h"
#include "data/company_info.h"
#include "data/db_error.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "util/era.h"

namespace ruvato::datasel::test {

// Virtual, so a derived test can seed other operators; operator 30 here is the one SetUp makes the
// logon operator.
fixture::SystemDbDesc CatalogueTest::SystemDesc() const {
    fixture::SystemDbDesc desc;
    desc.operators = {
        {10, "山田 太郎", 9, "kanri10"},
        {30, "髙橋 一郎", 1, "taka30"},
        {1005, "鈴木 次郎", 1, "suzu1005"},
    };
    return desc;
}

void CatalogueTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized names contain '/', which is replaced so the name stays one folder component,
    // e.g. "P/Cat" + "Open/0" gives "P_Cat_Open_0"; the pid keeps concurrent runs apart.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    root_ = fs::temp_directory_path() / ("ruvato_cat_" + std::to_string(getpid()) + "_" + name);
    // Clears anything left by an earlier run that used the same pid and name.
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("RUVATO_ROOT", root_.c_str(), 1);

    run_ = std::make_unique<application::TRunContext>();
    platform::TSystemDef& app = platform::AppSettings();
    app.LogFolder = (root_ / "log").string();
    app.ScratchFolder = (root_ / "scratch").string();
    app.SystemDataFolder = DataRoot().string();
    fs::create_directories(app.LogFolder);
    fs::create_directories(app.ScratchFolder);
    fs::create_directories(DataRoot());
    app.DatabaseUser = fixture::DatabaseOwner();
    app.DatabasePassword = "unused-embedded";
    app.ComputerName = "PC-01";
    app.OperatorBase = 10000;
    app.OperatorCode = 100000030;
    app.PlaceKind = platform::kPlaceLocal;

    // Messages the code under test reports land in sink_, which Texts reads back.
    run_->Platform.Sink = &sink_;
    data::LogonOperator().OperatorName = "髙橋 一郎";
    data::LogonOperator().OperatorJobLevel = 1;
    data::LogonOperator().OperatorNo = 30;
    util::LoadDefaultEras();
    util::SetEraDisplay(false);

    cache_ = std::make_unique<fixture::SchemaCache>(root_ / "schema-cache");
    // The system database must exist before the data module is created and connects to it;
    // ASSERT_TRUE ends SetUp early if that connection fails.
    fixture::BuildSystemDatabase(SystemDb(), SystemDesc(), cache_.get());
    run_->Data.CreateDataModule();
    ASSERT_TRUE(data::DM().fnAccDefConnected("", 1));
    data::DM().System().GetSystemDbVersion();
}

void CatalogueTest::TearDown() {
    // The module goes first so its connections close before the cache and the files beneath root_
    // are released.
    run_->Data.DestroyDataModule();
    cache_.reset();
    run_.reset();
    unsetenv("RUVATO_ROOT");
    std::error_code ec;
    // The error_code overload keeps a failed delete from throwing out of TearDown.
    fs::remove_all(root_, ec);
}

std::string CatalogueTest::SlotPath(int slot) const {
    return (DataRoot() / fixture::SlotFolderName(slot)).string();
}

fixture::DatasetDesc CatalogueTest::Desc(int slot, const std::string& company,
                                         const std::string& code) {
    fixture::DatasetDesc desc;
    desc.slot = slot;
    desc.company = company;
    desc.code = code;
    desc.nendo = 35;
    desc.kishu = util::EncodeDate(2024, 4, 1);
    desc.kimatu = util::EncodeDate(2025, 3, 31);
    // The same operator numbers as SystemDesc, so each dataset knows all three operators.
    desc.operatorCodes = {10, 30, 1005};
    return desc;
}

fixture::DatasetReport CatalogueTest::AddDataset(fixture::DatasetDesc desc) {
    return fixture::BuildDataset(SlotPath(desc.slot), desc, SystemDb(), cache_.get());
}

void CatalogueTest::AddFreeSlot(int slot) {
    fixture::RegisterFreeSlot(SystemDb(), slot, SlotPath(slot));
}

data::fb::Attachment CatalogueTest::Open(const fs::path& db) {
    return data::fb::Attach(
        db.string(), data::fb::AttachOptions().user(fixture::DatabaseOwner()).embedded(true));
}

// The commit runs only after every statement has executed on this attachment.
void CatalogueTest::Exec(const fs::path& db, const std::vector<std::string>& sql) {
    data::fb::Attachment att = Open(db);
    data::fb::Transaction tra = att.startTransaction();
    for (const auto& s : sql) {
        att.execute(tra, s);
    }
    tra.commit();
}

std::string CatalogueTest::Query(const fs::path& db, const std::string& sql) {
    data::fb::Attachment att = Open(db);
    data::fb::Transaction tra = att.startTransaction();
    data::fb::Statement st = att.prepare(tra, sql);
    data::fb::ResultSet rs = st.openCursor(tra);
    std::string value = "<none>";
    if (rs.next()) {
        value = rs.isNull(rs.fieldName(0)) ? "<null>" : rs.getTrimmedString(rs.fieldName(0));
    }
    rs.close();
    tra.commit();
    return value;
}

int CatalogueTest::QueryInt(const fs::path& db, const std::string& sql) {
    return std::atoi(Query(db, sql).c_str());
}

std::vector<std::string> CatalogueTest::Texts() const {
    std::vector<std::string> out;
    for (const auto& e : sink_.Entries()) {
        out.push_back(e.text);
    }
    return out;
}

void ShareCatalogueTest::SetUp() {
    CatalogueTest::SetUp();
    fs::create_directories(ShareRoot());
    // The share folder must exist before it is published as the share directory.
    platform::Published().ShareDir = ShareRoot().string();
    platform::SetDataRoots({DataRoot().string()});
}

void ShareCatalogueTest::TearDown() {
    // The roots list is emptied before the base TearDown deletes the folder it names.
    platform::SetDataRoots({});
    CatalogueTest::TearDown();
}

std::string ShareCatalogueTest::SharePath(int slot) const {
    return (ShareRoot() / fixture::SlotFolderName(slot)).string();
}

}  // namespace ruvato::datasel::test
