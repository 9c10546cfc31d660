// TDbAssetSource against real dataset databases made by schema/create-db.sh.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/asset_query.h"
#include "data/db_asset_source.h"
#include "data/fb/fb.h"
#include "link/hojin_zei_genka_data_export.h"
#include "link/tests/test_support.h"
#include "platform/registry.h"
#include "util/sjis.h"

// The process environment, passed on to the spawned script.
extern char** environ;

namespace ruvato::link {
namespace {

namespace fb = data::fb;
namespace fs = std::filesystem;
using testing::TempFolder;
using util::EncodeDate;
using util::Yen;

// Runs schema/create-db.sh with an argument vector; true on exit status 0.
bool CreateDatabase(const std::string& variant, const fs::path& target) {
    // The script is spawned directly with no shell, so it runs as an executable with the arguments
    // script, variant and target. A spawn failure, a waitpid mismatch or any nonzero or abnormal
    // exit returns false.
    const std::string script = std::string(RUVATO_SOURCE_DIR) + "/schema/create-db.sh";
    std::vector<std::string> args{script, variant, target.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One row to insert; an unset optional is NULL.
struct Row {
    // The record key; it is always bound, while the other fields stay NULL unless set.
    int REC = 0;
    std::optional<std::string> KANRI;
    std::optional<std::string> KCODE;
    std::optional<std::string> MEISYOU;
    std::optional<int> GSHOUHOU;
    std::optional<util::TDateTime> SYUTODATE;
    std::optional<util::Amount> SYUTOKIN;
    std::optional<int> TEIRITU200;
    std::optional<util::Amount> SYUTOKUKAGAKUCHOSEI;
};

class DbAssetSourceTest : public ::testing::Test {
  protected:
    // Builds a new database of the variant at dir_/mracc.fdb and attaches to it as SYSDBA. It then
    // seeds the accounts 150, 160 and 180 in one transaction. Account 999, used by the tests, is
    // deliberately not seeded.
    void Open(const std::string& variant) {
        path_ = dir_ / "mracc.fdb";
        ASSERT_TRUE(CreateDatabase(variant, path_));
        att_ = fb::Attach(path_.string(), fb::AttachOptions().user("SYSDBA").embedded(true));
        fb::Transaction tra = att_.startTransaction();
        for (auto [code, name] : std::vector<std::pair<const char*, const char*>>{
                 {"150", "器具備品"}, {"160", "車両運搬具①髙"}, {"180", "一括償却資産"}}) {
            fb::Statement s = att_.prepare(tra,
                                           "INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES "
                                           "(:KCODE, :KNAME)");
            s.setString("KCODE", code);
            s.setString("KNAME", name);
            s.execute(tra);
        }
        tra.commit();
    }

    // The column list depends on withOptionalColumns_, because the older variant lacks TEIRITU200
    // and SYUTOKUKAGAKUCHOSEI. The adjustment parameter is named CHOSEI, not after its column.
    void Insert(const std::vector<Row>& rows) {
        fb::Transaction tra = att_.startTransaction();
        const bool newSchema = withOptionalColumns_;
        std::string sql =
            "INSERT INTO KS_SISAN (REC, KANRI, KCODE, MEISYOU, GSHOUHOU, SYUTODATE, SYUTOKIN";
        sql += newSchema ? ", TEIRITU200, SYUTOKUKAGAKUCHOSEI)" : ")";
        sql += " VALUES (:REC, :KANRI, :KCODE, :MEISYOU, :GSHOUHOU, :SYUTODATE, :SYUTOKIN";
        sql += newSchema ? ", :TEIRITU200, :CHOSEI)" : ")";
        fb::Statement s = att_.prepare(tra, sql);
        for (const Row& r : rows) {
            // Cleared for every row, so an unset optional is not left holding the previous row's
            // value.
            s.clearParameters();
            s.setInt("REC", r.REC);
            if (r.KANRI)
                s.setString("KANRI", *r.KANRI);
            if (r.KCODE)
                s.setString("KCODE", *r.KCODE);
            if (r.MEISYOU)
                s.setString("MEISYOU", *r.MEISYOU);
            if (r.GSHOUHOU)
                s.setInt("GSHOUHOU", *r.GSHOUHOU);
            if (r.SYUTODATE)
                s.setDate("SYUTODATE", *r.SYUTODATE);
            if (r.SYUTOKIN)
                s.setAmount("SYUTOKIN", *r.SYUTOKIN);
            if (newSchema && r.TEIRITU200)
                s.setInt("TEIRITU200", *r.TEIRITU200);
            if (newSchema && r.SYUTOKUKAGAKUCHOSEI)
                s.setAmount("CHOSEI", *r.SYUTOKUKAGAKUCHOSEI);
            s.execute(tra);
        }
        tra.commit();
    }

    // Built once per test on att_ and the fixture's tra_ with fiscal year 2024-04-01 to
    // 2025-03-31. Because later calls reuse it, StartTransaction and Commit always act on the same
    // transaction.
    data::TDbAssetSource& Source() {
        if (!source_) {
            source_ = std::make_unique<data::TDbAssetSource>(
                att_, tra_, fb::TransactionOptions::ReadCommitted(),
                data::MakeDepreciationSettings(EncodeDate(2024, 4, 1), EncodeDate(2025, 3, 31), 1,
                                               12, 2));
        }
        return *source_;
    }

    // Each read runs in its own transaction started and committed on the source; the callback
    // collects every record in order.
    std::vector<TAssetRecord> Read(int method) {
        std::vector<TAssetRecord> out;
        Source().StartTransaction();
        Source().ReadAssets(method, [&](const TAssetRecord& a) { out.push_back(a); });
        Source().Commit();
        return out;
    }

    // Formats each record as "KANRI/REC", for example "5/3".
    static std::vector<std::string> Kanri(const std::vector<TAssetRecord>& assets) {
        std::vector<std::string> out;
        for (const auto& a : assets)
            out.push_back(a.KANRI + "/" + std::to_string(a.REC));
        return out;
    }

    TempFolder dir_;
    fs::path path_;
    bool withOptionalColumns_ = true;
    fb::Attachment att_;
    fb::Transaction tra_;
    std::unique_ptr<data::TDbAssetSource> source_;
};

TEST_F(DbAssetSourceTest, SettingsComeFromTheBasicSettings) {
    const TDepreciationSettings s =
        data::MakeDepreciationSettings(EncodeDate(2024, 10, 1), EncodeDate(2025, 9, 30), 3, 8, 1);
    EXPECT_EQ(s.KISHU, EncodeDate(2024, 10, 1));
    EXPECT_EQ(s.KIMATU, EncodeDate(2025, 9, 30));
    EXPECT_EQ(s.PeriodMonths, 6);
    EXPECT_EQ(s.SDAI_HASUU1, 1);
}

// Methods 0 and 7 and unknown accounts never come back; management numbers sort
// as text and equal numbers by record number.
TEST_F(DbAssetSourceTest, SelectionAndOrderFollowTheQuery) {
    Open("dataset");
    const util::TDateTime d = EncodeDate(2020, 1, 1);
    Insert({
        {1, "9", "150", "A", 1, d, Yen(1), {}, {}},
        {2, "10", "150", "B", 1, d, Yen(1), {}, {}},
        {5, "5", "150", "C", 1, d, Yen(1), {}, {}},
        {3, "5", "150", "D", 1, d, Yen(1), {}, {}},
        {4, "1", "999", "no account", 1, d, Yen(1), {}, {}},
        {6, "2", "150", "method 0", 0, d, Yen(1), {}, {}},
        {7, "3", "150", "method 7", 7, d, Yen(1), {}, {}},
        {8, "4", "150", "declining", 2, d, Yen(1), {}, {}},
    });
    // Text order puts "10" before "5" before "9", and the two "5" rows follow REC 3 then 5. REC 4
    // (account 999) and methods 0 and 7 are left out, and method 2 matches only REC 8.
    EXPECT_EQ(Kanri(Read(1)), (std::vector<std::string>{"10/2", "5/3", "5/5", "9/1"}));
    EXPECT_EQ(Kanri(Read(2)), (std::vector<std::string>{"4/8"}));
    // No row uses methods 3 to 6, so these reads must be empty.
    for (int method : {3, 4, 5, 6})
        EXPECT_TRUE(Read(method).empty()) << method;
}

// Small-amount assets only inside the fiscal year, both ends included.
TEST_F(DbAssetSourceTest, SmallAmountAssetsOnlyInsideTheFiscalYear) {
    Open("dataset");
    Insert({
        {1, "1", "150", "before", 5, EncodeDate(2024, 3, 31), {}, {}, {}},
        {2, "2", "150", "first day", 5, EncodeDate(2024, 4, 1), {}, {}, {}},
        {3, "3", "150", "last day", 5, EncodeDate(2025, 3, 31), {}, {}, {}},
        {4, "4", "150", "after", 5, EncodeDate(2025, 4, 1), {}, {}, {}},
        {5, "5", "150", "no date", 5, {}, {}, {}, {}},
    });
    // The rows dated 2024-03-31, 2025-04-01 and the NULL date are excluded, while both boundary
    // days are kept.
    EXPECT_EQ(Kanri(Read(5)), (std::vector<std::string>{"2/2", "3/3"}));
}

// Every column NULL except the key: zeros, empty texts and the zero date.
TEST_F(DbAssetSourceTest, NullColumnsReadAsZero) {
    Open("dataset");
    {
        fb::Transaction tra = att_.startTransaction();
        // Every column except REC, KCODE and GSHOUHOU (4) is explicitly NULL.
        att_.execute(tra,
                     "INSERT INTO KS_SISAN (REC, KANRI, KCODE, MEISYOU, GSHOUHOU, SYUTODATE, "
                     "TAIYOUYY, SYUTOKIN, KISOKIN, SYOURITU, SYOUKIKANSTR, SYOUKIKANEND, "
                     "FUTUSYOUKIN, WARISYOUKIN, SYOUKINKEI, MATUMISYOUKIN, KAITEISYUTOKUKAGAKU, "
                     "ISINPKAITEISYUTOKUKAGAKU, KAITEISYUTOKUKAGAKU_INPUT, ZANKAHOSYOUGAKU, "
                     "TEIRITU250, TEIRITU200, SYUTOKUKAGAKUCHOSEI) VALUES (1, NULL, '150', NULL, "
                     "4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                     "NULL, NULL, NULL, NULL, NULL, NULL)");
        // The account name is nulled too, so the joined KNAME must also read as empty.
        att_.execute(tra, "UPDATE KAMOKUMST SET KNAME=NULL WHERE KCODE='150'");
        tra.commit();
    }
    // Method 4 matches the single row's GSHOUHOU.
    const auto assets = Read(4);
    ASSERT_EQ(assets.size(), 1u);
    const TAssetRecord& a = assets[0];
    EXPECT_EQ(a.REC, 1);
    EXPECT_EQ(a.KANRI, "");
    EXPECT_EQ(a.MEISYOU, "");
    EXPECT_EQ(a.KNAME, "");
    EXPECT_EQ(a.SYUTODATE, 0);
    for (util::Amount v : {a.SYUTOKIN, a.KISOKIN, a.SYOURITU, a.FUTUSYOUKIN, a.WARISYOUKIN,
                           a.SYOUKINKEI, a.MATUMISYOUKIN, a.KAITEISYUTOKUKAGAKU,
                           a.KAITEISYUTOKUKAGAKU_INPUT, a.ZANKAHOSYOUGAKU, a.SYUTOKUKAGAKUCHOSEI})
        EXPECT_EQ(v, 0);
    for (std::int32_t v : {a.TAIYOUYY, a.SYOUKIKANSTR, a.SYOUKIKANEND, a.ISINPKAITEISYUTOKUKAGAKU,
                           a.TEIRITU250, a.TEIRITU200})
        EXPECT_EQ(v, 0);
}

// Names come back as UTF-8 from CP932, CP932-only characters and 0x5C trail bytes included.
TEST_F(DbAssetSourceTest, NamesAreDecodedFromCp932) {
    Open("dataset");
    const std::string name = "①髙ソ表～－㈱ﾌﾟﾘﾝﾀｰ";  // 20 bytes in CP932
    // Checks the test string itself before relying on it in the round trip.
    ASSERT_EQ(util::Cp932Length(name), 20u);
    Insert({{1, "1", "160", name, 1, EncodeDate(2020, 1, 1), {}, {}, {}}});
    const auto assets = Read(1);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].MEISYOU, name);
    // The account name comes from the KAMOKUMST row seeded in Open for code 160.
    EXPECT_EQ(assets[0].KNAME, "車両運搬具①髙");
    EXPECT_EQ(assets[0].KCODE, "160");
}

// The adjusted cost counts only with TEIRITU200 = 1; a register without the newer
// columns reads them as 0.
TEST_F(DbAssetSourceTest, OptionalColumns) {
    Open("dataset");
    // Both rows carry an adjustment of 70 yen, but only row 1 has TEIRITU200 = 1, so row 2 must
    // read the adjustment as 0.
    Insert({{1, "1", "150", "A", 2, EncodeDate(2010, 1, 1), Yen(100), 1, Yen(70)},
            {2, "2", "150", "B", 2, EncodeDate(2010, 1, 1), Yen(100), 0, Yen(70)}});
    const auto assets = Read(2);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].TEIRITU200, 1);
    EXPECT_EQ(assets[0].SYUTOKUKAGAKUCHOSEI, Yen(70));
    EXPECT_EQ(assets[1].TEIRITU200, 0);
    EXPECT_EQ(assets[1].SYUTOKUKAGAKUCHOSEI, 0);
}

TEST_F(DbAssetSourceTest, RegisterWithoutTheNewerColumns) {
    // Must be set before Insert so the statement leaves out the columns that dataset_old lacks.
    withOptionalColumns_ = false;
    Open("dataset_old");
    Insert({{1, "1", "150", "A", 2, EncodeDate(2010, 1, 1), Yen(100), {}, {}}});
    const auto assets = Read(2);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].SYUTOKIN, Yen(100));
    EXPECT_EQ(assets[0].TEIRITU250, 0);
    EXPECT_EQ(assets[0].TEIRITU200, 0);
    EXPECT_EQ(assets[0].SYUTOKUKAGAKUCHOSEI, 0);
}

// A database without the asset tables: the client library's error as EAssetSourceError.
TEST_F(DbAssetSourceTest, DatabaseErrorBecomesAssetSourceError) {
    // fb::Create makes a database with no tables, and Open is skipped, so the first read fails.
    path_ = dir_ / "empty.fdb";
    att_ = fb::Create(path_.string(), fb::AttachOptions().user("SYSDBA").embedded(true));
    Source().StartTransaction();
    try {
        Source().ReadAssets(1, [](const TAssetRecord&) {});
        FAIL() << "no error";
    } catch (const EAssetSourceError& e) {
        // The message must name the missing table.
        EXPECT_NE(std::string(e.what()).find("KS_SISAN"), std::string::npos) << e.what();
    }
    // The error leaves the transaction open, and the caller still has to commit it.
    EXPECT_TRUE(Source().TransactionActive());
    Source().Commit();
    EXPECT_FALSE(Source().TransactionActive());
}

// The export run on the database leaves the dataset's transaction as it found it:
// started and committed when inactive, untouched when the caller holds one (also
// when the run fails).
TEST_F(DbAssetSourceTest, ExportRunLeavesTheTransactionAsFound) {
    Open("dataset");
    TempFolder env;
    fs::create_directories(env / "etc");
    // An empty registry file is enough for the export environment here.
    testing::WriteBytes(env / "etc" / "registry.ini", "");
    platform::Registry registry(env / "etc" / "registry.ini");
    TExportEnvironment e;
    e.ExePath = (env / "bin" / "ruvato-export").string();
    e.CommonDataFolder = (env / "common").string();
    e.HomeDir = "Marlo";
    e.Registry = &registry;

    struct Case {
        bool callerHolds;
        bool faulty;  // an asset without acquisition date
    };
    // Every combination of the caller holding a transaction and the row lacking its acquisition
    // date.
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.callerHolds) + std::to_string(c.faulty));
        {
            fb::Transaction t = att_.startTransaction();
            // Emptied in its own transaction, so each case reads exactly one row.
            att_.execute(t, "DELETE FROM KS_SISAN");
            t.commit();
        }
        Insert({{1,
                 "1",
                 "150",
                 "A",
                 1,
                 c.faulty ? std::optional<util::TDateTime>() : EncodeDate(2020, 1, 1),
                 Yen(100),
                 {},
                 {}}});
        if (c.callerHolds)
            Source().StartTransaction();
        THojinZeiGenkaDataExport ex(0, true, "", e);
        // The export reads through the fixture's source, the same object whose transaction state
        // is checked below.
        ex.SetAssetSource(&Source());
        std::vector<std::string> boxes;
        // Error boxes are collected instead of shown, so their count can be checked.
        ex.SetErrorBox([&](const std::string& text) { boxes.push_back(text); });
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        int code = 0;
        try {
            ex.WriteLinkData(doc);
        } catch (const EDataExportError& err) {
            code = err.Code;
        }
        // The missing acquisition date must end the run with kExportReadFailed and exactly one
        // error box.
        EXPECT_EQ(code, c.faulty ? kExportReadFailed : 0);
        EXPECT_EQ(boxes.size(), c.faulty ? 1u : 0u);
        // After the run a transaction is active only if the caller held one, whether or not the
        // run failed.
        EXPECT_EQ(Source().TransactionActive(), c.callerHolds);
        // Ends the caller's transaction so the next case starts inactive.
        if (c.callerHolds)
            Source().Commit();
    }
}

}  // namespace
}  // namespace ruvato::link
