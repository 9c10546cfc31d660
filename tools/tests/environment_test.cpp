// Whole environments built with the embedded engine and read back through the
// database wrapper.
#include <gtest/gtest.h>

#include <map>

#include "data/fb/fb.h"
#include "fixture/builder.h"
#include "fixture/description.h"
#include "fixture_test_support.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::fixture {
namespace {

namespace fs = std::filesystem;
namespace fb = data::fb;

// Attaches to the file through the embedded engine as SYSDBA.
fb::Attachment Open(const fs::path& db) {
    return fb::Attach(db.string(), fb::AttachOptions().user("SYSDBA").embedded(true));
}

// Runs a one-row query with an integer column N in its own transaction, commits it and returns N.
std::int64_t Count(fb::Attachment& att, const std::string& sql) {
    auto tra = att.startTransaction();
    auto st = att.prepare(tra, sql);
    auto rs = st.openCursor(tra);
    EXPECT_TRUE(rs.next());
    const auto n = rs.getInt64("N");
    rs.close();
    tra.commit();
    return n;
}

// Three slots with datasets in 1 and 3, so slot 2 stays free. Dataset 1 has 12 generated assets
// plus A-1 and asks for 46 journal entries. Operator 30 is given no level.
const char* const kSmall =
    "[system]\n"
    "office = 山田会計事務所\n"
    "slots = 3\n"
    "[operator:10]\n"
    "name = 山田 太郎\n"
    "level = 9\n"
    "password = kanri10\n"
    "[operator:30]\n"
    "name = 髙橋 一郎\n"
    "password = taka30\n"
    "[dataset:1]\n"
    "name = テスト商事\n"
    "company = 株式会社テスト商事\n"
    "code = 1001\n"
    "nendo = 35\n"
    "period = 2024/04/01 - 2025/03/31\n"
    "branches = 大阪支店\n"
    "journal = 46\n"
    "assets = 12\n"
    "asset.1 = 1 | A-1 | 1520 | 防犯カメラ①表示 | 2019/06/15 | 6 | 480000\n"
    "[dataset:3]\n"
    "company = 有限会社旧形式\n"
    "variant = dataset_old\n"
    "period = 2023/10/01 - 2024/09/30\n"
    "assets = 6\n";

// Each test builds into common/data under a fresh temporary folder, so the parent holds nothing
// else and any leftover beside the data folder shows.
class EnvironmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        description_ = dir_.path() / "env.ini";
        test::WriteText(description_, kSmall);
        dataFolder_ = dir_.path() / "common" / "data";
    }
    test::TempDir dir_;
    fs::path description_;
    fs::path dataFolder_;
};

TEST_F(EnvironmentTest, BuildsAndReadsBack) {
    const auto report = BuildEnvironment(dataFolder_, LoadEnvironmentDesc(description_));
    ASSERT_EQ(report.datasets.size(), 2u);
    // 12 generated assets plus A-1.
    EXPECT_EQ(report.datasets[0].assets, 13u);

    // nothing but the data folder is left beside it
    std::vector<std::string> beside;
    // A staging folder left behind would show up here beside "data".
    for (const auto& e : fs::directory_iterator(dataFolder_.parent_path())) {
        beside.push_back(e.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"data"});

    {
        auto sys = Open(dataFolder_ / "mraccdef.fdb");
        // Two operators. DATALIST has one row per slot, three in all, the free slot included.
        EXPECT_EQ(Count(sys, "SELECT COUNT(*) AS N FROM OPERATOR"), 2);
        EXPECT_EQ(Count(sys, "SELECT COUNT(*) AS N FROM DATALIST"), 3);
        auto tra = sys.startTransaction();
        auto st = sys.prepare(tra,
                              "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,NENDO,KISHU,KIMATU,"
                              "VER_MAJOR,VER_TEXT,DATACODE FROM DATALIST ORDER BY REC");
        auto rs = st.openCursor(tra);
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.getString("ENTTEXT"), "テスト商事");
        EXPECT_EQ(rs.getString("SHOUGOU"), "株式会社テスト商事");
        // PASNAME is the slot's folder, data/0001 for slot 1.
        EXPECT_EQ(rs.getString("PASNAME"), (dataFolder_ / "0001").string());
        EXPECT_EQ(rs.getInt("NENDO"), 35);
        EXPECT_EQ(rs.getTimestamp("KISHU"), util::EncodeDate(2024, 4, 1));
        EXPECT_EQ(rs.getTimestamp("KIMATU"), util::EncodeDate(2025, 3, 31));
        EXPECT_EQ(rs.getInt("VER_MAJOR"), 16);
        EXPECT_EQ(rs.getString("VER_TEXT"), "24版");
        EXPECT_EQ(rs.getString("DATACODE"), "1001");
        ASSERT_TRUE(rs.next());  // the free slot, as the slot procedure makes it
        EXPECT_EQ(rs.getInt("REC"), 2);
        // The free slot's row has empty text and zero dates.
        EXPECT_EQ(rs.getString("ENTTEXT"), "");
        EXPECT_EQ(rs.getString("PASNAME"), (dataFolder_ / "0002").string());
        EXPECT_EQ(rs.getTimestamp("KISHU"), 0);
        EXPECT_EQ(rs.getTimestamp("KIMATU"), 0);
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.getString("PASNAME"), (dataFolder_ / "0003").string());
        EXPECT_FALSE(rs.next());
        tra.commit();

        // the demo operator logs on with its password, and only with it
        struct Logon {
            int code;
            const char* password;
            int num;
            int level;
        };
        // Only the exact password logs on: "kanri1" and "KANRI10" get NUM −1, LOGINCODE 0 and
        // level 0. Operator 30, given no level, logs on with level 1.
        const Logon logons[] = {{10, "kanri10", 0, 9},
                                {30, "taka30", 0, 1},
                                {10, "kanri1", -1, 0},
                                {10, "KANRI10", -1, 0}};
        for (const auto& l : logons) {
            SCOPED_TRACE(l.password);
            auto t = sys.startTransaction();
            auto q = sys.prepare(t,
                                 "SELECT NUM,LOGINCODE,JOBLEVEL FROM "
                                 "LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
            q.setString("PCNAME", "testpc");
            q.setInt("GROUPID", 10000);
            q.setInt("OPCODE", l.code);
            q.setInt("APPVERSION", 2);
            q.setString("PASWORD", l.password);
            auto r = q.openCursor(t);
            ASSERT_TRUE(r.next());
            EXPECT_EQ(r.getInt("NUM"), l.num);
            EXPECT_EQ(r.getInt("LOGINCODE"), l.num == 0 ? l.code : 0);
            EXPECT_EQ(r.getInt("JOBLEVEL"), l.level);
            r.close();
            // Rolled back so that each logon try leaves the system database as built.
            t.rollback();
        }
    }

    {
        auto ds = Open(dataFolder_ / "0001" / "mracc.fdb");
        EXPECT_EQ(Count(ds, "SELECT COUNT(*) AS N FROM KS_SISAN"), 13);
        // every asset joins its account, and every method is there
        EXPECT_EQ(Count(ds,
                        "SELECT COUNT(*) AS N FROM KS_SISAN KS "
                        "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)"),
                  13);
        EXPECT_EQ(Count(ds, "SELECT COUNT(DISTINCT GSHOUHOU) AS N FROM KS_SISAN"), 6);
        // the name byte for byte in CP932: 防犯カメラ①表示 (① and the 0x5C trail of 表)
        auto tra = ds.startTransaction();
        auto st = ds.prepare(tra, "SELECT MEISYOU FROM KS_SISAN WHERE KANRI='A-1'");
        auto rs = st.openCursor(tra);
        ASSERT_TRUE(rs.next());
        // Compared as the blob's raw bytes, so any conversion on the way would show.
        EXPECT_EQ(rs.getBlob("MEISYOU"),
                  "\x96\x68\x94\xc6\x83\x4a\x83\x81\x83\x89\x87\x40\x95\x5c\x8e\xa6");
        rs.close();
        auto co = ds.prepare(tra,
                             "SELECT SHOUGOU,KISHU,KIMATU,SIME,SITEN,NENDO FROM ACCDEF1 "
                             "WHERE REC=1");
        auto c = co.openCursor(tra);
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.getString("SHOUGOU"), "株式会社テスト商事");
        EXPECT_EQ(c.getDate("KISHU"), util::EncodeDate(2024, 4, 1));
        // Dataset 1 has no closing key, and the company row holds 99. Its one listed branch gives
        // SITEN 1.
        EXPECT_EQ(c.getInt("SIME"), 99);
        EXPECT_EQ(c.getInt("SITEN"), 1);
        c.close();
        tra.commit();
        // both operators may work on every facility
        EXPECT_EQ(Count(ds, "SELECT COUNT(*) AS N FROM OPLICENSE WHERE OPCODE=100000030"), 2);
        // 42 live entries out of the 46 asked for. The information file below reports both
        // numbers.
        EXPECT_EQ(Count(ds, "SELECT COUNT(*) AS N FROM SIWAKE WHERE DELFLG=0"), 42);
    }
    {
        // the older layout lacks the optional columns; its assets are there all the same
        auto ds = Open(dataFolder_ / "0003" / "mracc.fdb");
        EXPECT_EQ(Count(ds, "SELECT COUNT(*) AS N FROM KS_SISAN"), 6);
        // The old layout is recognised by the system table having no TEIRITU250 column in
        // KS_SISAN.
        EXPECT_EQ(Count(ds,
                        "SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS WHERE "
                        "RDB$RELATION_NAME='KS_SISAN' AND RDB$FIELD_NAME='TEIRITU250'"),
                  0);
    }

    // the information file, CP932 as the product writes it
    const auto bytes = util::ReadWholeFile(dataFolder_ / "0001" / "mracc.ini");
    ASSERT_TRUE(bytes);
    // Raw bytes are checked: the file uses CRLF line ends, and its Japanese text is matched only
    // after the expected line is converted to CP932.
    EXPECT_NE(bytes->find("[DATASTS]\r\nSTATUS=1\r\n"), std::string::npos);
    EXPECT_NE(bytes->find(util::ToCp932("SHOUGOU=株式会社テスト商事\r\n")), std::string::npos);
    // Read back through IniFile, the values come out as text again.
    util::IniFile ini(dataFolder_ / "0001" / "mracc.ini");
    EXPECT_EQ(ini.ReadString("DATAINFO", "DATALISTNAME"), "テスト商事");
    EXPECT_EQ(ini.ReadString("DATAINFO", "KISHU"), "2024/04/01");
    EXPECT_EQ(ini.ReadString("DATAINFO", "KIMATU"), "2025/03/31");
    EXPECT_EQ(ini.ReadString("DATAINFO", "VERSION1"), "16.0.0");
    // SITENCNT is 2 here, while ACCDEF1.SITEN above is 1, for one branch in the description.
    EXPECT_EQ(ini.ReadInteger("DATAINFO", "SITENCNT", -1), 2);
    EXPECT_EQ(ini.ReadInteger("DATAINFO", "SIWAKE", -1), 42);
    EXPECT_EQ(ini.ReadInteger("DATAINFO", "TOTALSIWAKE", -1), 46);
    // The free slot gets a DATALIST row but no folder.
    EXPECT_FALSE(fs::exists(dataFolder_ / "0002"));
}

TEST_F(EnvironmentTest, RefusesBuiltFolderRebuildsAndLeavesNothingHalfBuilt) {
    EnvironmentDesc desc;
    desc.system.operators.push_back({10, "山田 太郎", 9, "pw", false, false, false});
    DatasetDesc d;
    d.slot = 1;
    d.company = "一回目";
    d.kishu = util::EncodeDate(2024, 4, 1);
    d.kimatu = util::EncodeDate(2025, 3, 31);
    desc.datasets.push_back(d);
    // The first build goes into an empty folder and succeeds.
    BuildEnvironment(dataFolder_, desc);

    desc.datasets[0].company = "二回目";
    // Without replace, a data folder that is already built is refused.
    EXPECT_THROW(BuildEnvironment(dataFolder_, desc), FixtureError);

    // a failure halfway (a management number too long for its column) keeps the old folder
    auto broken = desc;
    Asset a;
    // 11 characters, enough to make the build fail partway.
    a.KANRI = "12345678901";
    a.KCODE = "1510";
    broken.datasets[0].assets.push_back(a);
    BuildOptions replace;
    replace.replace = true;
    EXPECT_THROW(BuildEnvironment(dataFolder_, broken, replace), FixtureError);
    // Even with replace, the failed build leaves only "data" beside, with the first build's
    // company name.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dataFolder_.parent_path())) {
        beside.push_back(e.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"data"});
    {
        auto sys = Open(dataFolder_ / "mraccdef.fdb");
        auto tra = sys.startTransaction();
        auto st = sys.prepare(tra, "SELECT SHOUGOU FROM DATALIST WHERE REC=1");
        auto rs = st.openCursor(tra);
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.getString("SHOUGOU"), "一回目");
    }

    // A valid rebuild with replace swaps in the new contents.
    BuildEnvironment(dataFolder_, desc, replace);
    auto sys = Open(dataFolder_ / "mraccdef.fdb");
    auto tra = sys.startTransaction();
    auto st = sys.prepare(tra, "SELECT SHOUGOU FROM DATALIST WHERE REC=1");
    auto rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getString("SHOUGOU"), "二回目");
}

}  // namespace
}  // namespace ruvato::fixture
