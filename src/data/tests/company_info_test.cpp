// The company basic settings of a dataset: fields, derived values, failures.
#include <gtest/gtest.h>

#include "data/company_info.h"
#include "data/db_error.h"
#include "data_test_support.h"
#include "platform/app_settings.h"
#include "util/date.h"
#include "util/sjis.h"

namespace ruvato::data::test {
namespace {

using util::EncodeDate;

// Every sample keeps its length when scrambled and comes back unchanged, the empty text included.
// GetCodeTypeName returns different names for different kind and code pairs and for either value
// of its third argument.
TEST(DataPassword, ScrambleRoundTripAndLimits) {
    for (const char* plain : {"", "a", "Abc123", "ZZZZzzzz", "09az09AZ"}) {
        const std::string stored = ScrambleDataPassword(plain);
        EXPECT_EQ(stored.size(), std::string(plain).size());
        EXPECT_EQ(UnscrambleDataPassword(stored), plain);
    }
    // A scrambled text must differ from its plain form, so a mapping that leaves the characters as
    // they are fails here.
    EXPECT_NE(ScrambleDataPassword("aaaa"), "aaaa");
    // At most eight characters; a character outside the alphabet ends the text.
    EXPECT_EQ(UnscrambleDataPassword(ScrambleDataPassword("abcdefgh") + "xyz").size(), 8u);
    // The "-" is outside the alphabet, so decoding stops there and the "XY" after it is dropped.
    EXPECT_EQ(UnscrambleDataPassword(ScrambleDataPassword("abcd") + "-" + "XY"), "abcd");
    EXPECT_EQ(GetCodeTypeName(2, 3, true), "個人／クリニック");
    EXPECT_EQ(GetCodeTypeName(1, 1, true), "法人");
    EXPECT_EQ(GetCodeTypeName(2, 4, false), "農業");
}

// Make connects only after every statement has run, so the connection reads the finished rows. An
// ASSERT inside this void helper returns only from Make, not from the calling test.
class Company : public DataTest {
  protected:
    // A dataset with one company row; `columns`/`values` are added to REC.
    void Make(const std::string& variant, const std::string& columns, const std::string& values,
              const std::vector<std::string>& more = {}) {
        // The variant picks which prepared dataset database is built, for example the old schema
        // in the test below.
        MakeDatasetDb(variant);
        // `columns` and `values` are appended directly after "REC" and "1", so each must begin
        // with a comma, e.g. ",DATATYPE" with ",1".
        std::vector<std::string> sql{"INSERT INTO ACCDEF1 (REC" + columns + ") VALUES (1" + values +
                                     ")"};
        // The extra statements run after the ACCDEF1 row, in the order given and within the same
        // Exec.
        sql.insert(sql.end(), more.begin(), more.end());
        Exec(DatasetDbPath(), sql);
        ASSERT_TRUE(DM().fnAccDatConnected("", "", 0));
    }
};

// KISHU, KIMATU and KAISI become YearStart[0], YearEnd[0] and YearFrom[0]. The month offsets count
// whole months from KISHU. In "full year", April to July gives StartMonthOffset 3 and April to the
// next March gives EndMonthOffset 11. In "closing day 20", 2025-03-21 to 2025-10-21 gives 7.
TEST_F(Company, FiscalYearsAndDerivedCells) {
    struct Case {
        const char* name;
        util::TDateTime kishu, kimatu, kaisi;
        int sime, kaisino;
        int startCell, endCell, startOffset, endOffset;
        // These are the first three quarter ends, three months apart from KISHU. The fourth is
        // checked against KIMATU, which in "short year" is the same date as the third.
        std::array<util::TDateTime, 3> quarters;
    } cases[] = {
        {"full year",
         EncodeDate(2025, 4, 1),
         EncodeDate(2026, 3, 31),
         EncodeDate(2025, 7, 1),
         99,
         4,
         4,
         15,
         3,
         11,
         {EncodeDate(2025, 6, 30), EncodeDate(2025, 9, 30), EncodeDate(2025, 12, 31)}},
        {"short year",
         EncodeDate(2025, 4, 1),
         EncodeDate(2025, 12, 31),
         EncodeDate(2025, 4, 1),
         99,
         1,
         0,
         11,
         0,
         8,
         {EncodeDate(2025, 6, 30), EncodeDate(2025, 9, 30), EncodeDate(2025, 12, 31)}},
        {"closing day 20",
         EncodeDate(2025, 3, 21),
         EncodeDate(2026, 3, 20),
         EncodeDate(2025, 10, 21),
         20,
         8,
         9,
         15,
         7,
         11,
         {EncodeDate(2025, 6, 20), EncodeDate(2025, 9, 20), EncodeDate(2025, 12, 20)}},
    };
    // Each case rebuilds the whole fixture, so no dataset, connection or message from an earlier
    // case is left over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown has to run before SetUp, because SetUp expects the state that TearDown leaves
        // behind.
        TearDown();
        SetUp();
        Make("dataset", ",DATATYPE,CODETYPE,SIME,KAISINO,KANSA_FIXDATE",
             ",1,1," + std::to_string(c.sime) + "," + std::to_string(c.kaisino) + ",DATE '" +
                 util::FormatDate("yyyy-mm-dd", c.kimatu) + "'");
        // The three dates are written by a second statement after Make has connected, as DATE
        // literals in yyyy-mm-dd form. They only need to be in place before fnGetAccInfo reads
        // them.
        Exec(DatasetDbPath(),
             {"UPDATE ACCDEF1 SET KISHU=DATE '" + util::FormatDate("yyyy-mm-dd", c.kishu) +
              "',KIMATU=DATE '" + util::FormatDate("yyyy-mm-dd", c.kimatu) + "',KAISI=DATE '" +
              util::FormatDate("yyyy-mm-dd", c.kaisi) + "'"});
        // On failure, the first reported message is added to the assertion output.
        ASSERT_TRUE(DM().Company().fnGetAccInfo()) << (Texts().empty() ? "" : Texts()[0]);
        const TACCINF& i = CompanyInfo();
        EXPECT_EQ(i.StartCell, c.startCell);
        EXPECT_EQ(i.EndCell, c.endCell);
        EXPECT_EQ(i.StartMonthOffset, c.startOffset);
        EXPECT_EQ(i.EndMonthOffset, c.endOffset);
        EXPECT_EQ(i.YearStart[0], c.kishu);
        EXPECT_EQ(i.YearEnd[0], c.kimatu);
        EXPECT_EQ(i.YearFrom[0], c.kaisi);
        // Earlier years step back 12 months at a time from KISHU. Each YearEnd is the day before
        // the next year's start. Dates count in days, so for KISHU 2025-04-01 the results are
        // YearStart[1] 2024-04-01 and YearEnd[1] 2025-03-31.
        EXPECT_EQ(i.YearStart[1], util::AddMonthsClamped(-12, c.kishu));
        EXPECT_EQ(i.YearEnd[1], c.kishu - 1);
        EXPECT_EQ(i.YearStart[2], util::AddMonthsClamped(-24, c.kishu));
        EXPECT_EQ(i.YearEnd[2], i.YearStart[1] - 1);
        EXPECT_EQ(i.QuarterEnd[0], c.quarters[0]);
        EXPECT_EQ(i.QuarterEnd[1], c.quarters[1]);
        EXPECT_EQ(i.QuarterEnd[2], c.quarters[2]);
        EXPECT_EQ(i.QuarterEnd[3], c.kimatu);
        // KANSA_FIXDATE on KIMATU: the audit setting is created with "TRUE".
        EXPECT_TRUE(i.AuditIncludesClosing);
        // fnGetAccInfo finishes its own dataset transaction on success.
        EXPECT_FALSE(DM().IBTransactionDAT().InTransaction());
        EXPECT_TRUE(Texts().empty());
    }
}

// Because ZKISHU is given here, YearStart[1] takes its value instead of KISHU minus 12 months.
TEST_F(Company, EveryFieldOfACorporation) {
    Make(
        "dataset",
        ",GROUPID,ENTTEXT,TANTOU,GYOUSHU,DATATYPE,CODETYPE,SHOUGOU,NENDO,KISHU,KIMATU,KAISI,ZKISHU,"
        "SIME,KAISINO,SDAI_HASUU1,SDAI_HASUU3,NEW_TAX_RATE3,CHG_DAYS2,SITEN,BUMON,PASWORD,"
        "WEB_HOLDER,FUMEI_KCODE,KURIKOSI1,TAXDEFUH,READ_ONLY,CLOUD_LINE,CLOUD_TIME,GENKA_HWORD6",
        ",10000," + HexLiteral("テスト") + ",5,12,1,1," + HexLiteral("株式会社表ソ") +
            ",7,DATE '2025-04-01',DATE '2026-03-31',DATE '2025-04-01',DATE '2023-10-01',99,1,2,1,"
            "10.0000,DATE '2019-10-01',1,1,'tsu','holder','900',3,1,1,1,"
            "TIMESTAMP '2025-05-06 07:08:09','h6'",
        {"INSERT INTO KAMOKUMST VALUES ('100','1001','現金')",
         "INSERT INTO KAMOKUMST VALUES ('900','9999','不明')",
         "INSERT INTO KAMOKUMST VALUES ('210','2100','受取手形')",
         "INSERT INTO ACCDEF2 VALUES (" + HexLiteral("現金") + ",'100')",
         "INSERT INTO ACCDEF2 VALUES (" + HexLiteral("受取手形") + ",'210')",
         "INSERT INTO ACCTOTALNAME VALUES ('5880'," + HexLiteral("第一") + ")",
         "INSERT INTO ACCTOTALNAME VALUES ('5880'," + HexLiteral("最後") + ")",
         "INSERT INTO ACCTOTALNAME VALUES ('5688','six')", "INSERT INTO BUMONMST VALUES (' ','')",
         "INSERT INTO BUMONMST VALUES ('B1','')",
         "INSERT INTO SISETUMST (SCODE,XSTR) VALUES ('01','RENDOCODE=5')",
         "INSERT INTO TUSIN_ID VALUES (1,'h1','p1')",
         "INSERT INTO ACCREG VALUES (" + HexLiteral("基本設定") + "," +
             HexLiteral("科目コード桁数") + ",'整数','6')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.Company().fnGetAccInfo()) << (Texts().empty() ? "" : Texts()[0]);
    const TACCINF& i = CompanyInfo();
    EXPECT_EQ(i.ENTTEXT, "テスト");
    EXPECT_EQ(i.SHOUGOU, "株式会社表ソ");
    EXPECT_EQ(i.DataTypeName, "法人");
    EXPECT_EQ(i.CodeTypeName, "");
    EXPECT_EQ(i.NENDO, 7);
    EXPECT_EQ(i.YearStart[1], EncodeDate(2023, 10, 1));  // zKISHU kept
    EXPECT_EQ(i.YearEnd[1], EncodeDate(2025, 3, 31));
    // NEW_TAX_RATE3 stored as 10.0000 reads back as 100000, so the rate is held scaled by 10000.
    EXPECT_EQ(i.NEW_TAX_RATE[2], 100000);
    EXPECT_EQ(i.CHG_DAYS[1], EncodeDate(2019, 10, 1));
    // SDAI_HASUU1, SDAI_HASUU3 and KURIKOSI1 come straight from their columns. KURIKOSI2 stays 0
    // because its column exists, so TAXDEFUH does not fill it.
    EXPECT_EQ(i.SDAI_HASUU1, 2);
    EXPECT_EQ(i.SDAI_HASUU3, 1);
    EXPECT_EQ(i.KURIKOSI1, 3);
    EXPECT_EQ(i.KURIKOSI2, 0);
    EXPECT_EQ(i.READ_ONLY, 1);
    EXPECT_EQ(i.CLOUD_LINE, 1);
    EXPECT_EQ(i.CLOUD_TIME, EncodeDate(2025, 5, 6) + util::EncodeTime(7, 8, 9));
    EXPECT_EQ(i.GENKA_HWORD6, "h6");
    EXPECT_EQ(i.TotalNames[0], "最後");  // the last row of a group wins
    EXPECT_EQ(i.TotalName6, "six");
    // Each system account is found by its ACCDEF2 name, then looked up in KAMOKUMST to get both
    // codes. Slot 1 has no ACCDEF2 row, so it stays empty.
    EXPECT_EQ(i.SystemKCode[0], "100");
    EXPECT_EQ(i.SystemUserCode[0], "1001");
    EXPECT_EQ(i.SystemKCode[1], "");
    EXPECT_EQ(i.BillKCode[0], "210");
    EXPECT_EQ(i.BillUserCode[0], "2100");
    // FUMEI_KCODE '900' is looked up in KAMOKUMST, and that row's second code '9999' is kept.
    EXPECT_EQ(i.FumeiUserCode, "9999");
    // Slot 0 of the communication data comes from PASWORD and WEB_HOLDER in ACCDEF1. Slot 1 comes
    // from the TUSIN_ID row with number 1.
    EXPECT_EQ(i.TusinPasswords[0], "tsu");
    EXPECT_EQ(i.TusinHolders[0], "holder");
    EXPECT_EQ(i.TusinPasswords[1], "p1");
    EXPECT_EQ(i.TusinHolders[1], "h1");
    // BUMONMST holds the blank code and 'B1', but only one department is counted, so the
    // blank-code row is left out.
    EXPECT_EQ(i.DepartmentCount, 1);
    // The only facility row carries RENDOCODE=5 in XSTR.
    EXPECT_TRUE(i.LinkedFacilities);
    // The integer setting '6' in ACCREG becomes CodeDigits[0].
    EXPECT_EQ(i.CodeDigits[0], 6);
    EXPECT_EQ(i.DataVersion, (std::array<int, 3>{16, 0, 0}));
    // With data version 16 the tax rate list has 5 entries. Under version 6 it has 3, as checked
    // further down.
    EXPECT_EQ(i.TaxRateListSize, 5);
    EXPECT_EQ(i.UseTaxRate, (std::array<std::uint8_t, 5>{0, 0, 1, 1, 1}));
    EXPECT_EQ(i.JobCostingName, "個別原価");
    EXPECT_EQ(i.BranchNumbering, 0);  // SITEN 1: the operator's switch
    // KANSA_FIXDATE is not set in this dataset, unlike the fiscal-year cases.
    EXPECT_FALSE(i.AuditIncludesClosing);
    EXPECT_TRUE(i.DataPassword.empty());
    // Missing typed settings were created with their defaults.
    EXPECT_EQ(Query(DatasetDbPath(),
                    "SELECT ATEXT FROM ACCREG WHERE ACODE=" + HexLiteral("個別原価別名")),
              "個別原価");
    // Reading the settings created two entries in this group.
    EXPECT_EQ(QueryInt(DatasetDbPath(),
                       "SELECT COUNT(*) FROM ACCREG WHERE AGROUP=" + HexLiteral("減価償却設定")),
              2);
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());

    // Only known columns of ACCTOTALNAME go into the statement.
    EXPECT_EQ(dm.Company().fnGetAccTotalName("5880", "PLUSNAME FROM ACCTOTALNAME --"), "");
    // A known column name is accepted, and the group's own value comes back.
    EXPECT_EQ(dm.Company().fnGetAccTotalName("5880", "KGROUP"), "5880");
    // A code containing quotes gets -1 and does not change the statement.
    EXPECT_EQ(dm.Company().fnGetJigyoukubun("x' OR ''='"), -1);
    EXPECT_TRUE(Texts().empty());
}

// The old schema lacks several columns and tables, so the values fall back to defaults.
TEST_F(Company, OldSchemaNullsAndTextThatIsNotShiftJis) {
    // Every column NULL but the kinds; a name with bytes that are no CP932 character.
    Make("dataset_old", ",DATATYPE,CODETYPE,TAXDEFUH,SHOUGOU,ENTTEXT,SIME,KAISINO",
         ",2,2,4,x'8540A0FD41',NULL,NULL,NULL");
    ASSERT_TRUE(DM().Company().fnGetAccInfo()) << (Texts().empty() ? "" : Texts()[0]);
    const TACCINF& i = CompanyInfo();
    EXPECT_EQ(i.DataTypeName, "個人");
    EXPECT_EQ(i.CodeTypeName, "不動産");
    EXPECT_EQ(i.KURIKOSI1, 4);  // missing column: the value of TAXDEFUH
    // KURIKOSI2 is also missing in this schema, so it takes the TAXDEFUH value as well.
    EXPECT_EQ(i.KURIKOSI2, 4);
    EXPECT_EQ(i.SDAI_HASUU3, 0);
    EXPECT_EQ(i.WEB_HOLDER, "");
    EXPECT_EQ(i.READ_ONLY, 0);
    EXPECT_EQ(i.CLOUD_TIME, 0);
    EXPECT_EQ(i.KISHU, 0);
    EXPECT_EQ(i.ENTTEXT, "");
    EXPECT_EQ(i.SIME, 0);
    EXPECT_EQ(i.TusinHolders[1], "");  // no TUSIN_ID table
    // Decoded as CP932 readers do: no failure, the undefined pair as U+FFFD.
    EXPECT_EQ(i.SHOUGOU, util::FromCp932(std::string("\x85\x40\xA0\xFD"
                                                     "A")));
    // The replacement character appears as its UTF-8 bytes.
    EXPECT_NE(i.SHOUGOU.find("\xEF\xBF\xBD"), std::string::npos);
    // With SITEN NULL the numbering is 1, while SITEN 1 in the corporation test gives 0.
    EXPECT_EQ(i.BranchNumbering, 1);
    EXPECT_TRUE(Texts().empty());
}

// The kind checks run in sequence. (1,2) is refused under the data type message while naming
// CodeType=2, whereas (2,5) and (3,2) fall under the code type message.
TEST_F(Company, KindsAndCodeTypesThatCannotBeProcessed) {
    struct Case {
        int dataType, codeType;
        const char* detail;
    } cases[] = {
        {0, 1, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=0)"},
        {1, 2, "このプログラムでは、該当のデータタイプを処理することが出来ません。(CodeType=2)"},
        {2, 5, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=5)"},
        {3, 2, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)"},
    };
    // One ACCDEF1 row and one connection serve every case, and the loop rewrites the kinds in
    // place.
    MakeDatasetDb();
    Exec(DatasetDbPath(), {"INSERT INTO ACCDEF1 (REC) VALUES (1)"});
    ASSERT_TRUE(DM().fnAccDatConnected("", "", 0));
    for (const auto& c : cases) {
        Exec(DatasetDbPath(), {"UPDATE ACCDEF1 SET DATATYPE=" + std::to_string(c.dataType) +
                               ",CODETYPE=" + std::to_string(c.codeType)});
        // Clearing the sink means each case sees exactly its own single message.
        sink_.Clear();
        EXPECT_FALSE(DM().Company().fnGetAccInfo());
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0],
                  std::string("基本情報の取得に失敗しました。\r\r\r[詳細情報]\r") + c.detail);
        EXPECT_FALSE(DM().IBTransactionDAT().InTransaction());
    }
    // Without any ACCDEF1 row the failure names the missing record.
    Exec(DatasetDbPath(), {"DELETE FROM ACCDEF1"});
    sink_.Clear();
    EXPECT_FALSE(DM().Company().fnGetAccInfo());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              "基本情報の取得に失敗しました。\r\r\r[詳細情報]\r基本設定(ACCDEF1)"
              "のレコードが見つかりませんでした。");

    // A Firebird error: reported with the operation's place.
    DM().AccDatDisconnect("", 0, 0);
    Exec(DatasetDbPath(), {"DROP TABLE ACCDEF1"});
    ASSERT_TRUE(DM().fnAccDatConnected("", "", 0));
    sink_.Clear();
    EXPECT_FALSE(DM().Company().fnGetAccInfo());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(
        Texts()[0].rfind("基本情報の取得に失敗しました。\r\r\r[詳細情報]\rIBXエラーコード:", 0),
        0u);
    // The log entry names the operation that failed.
    EXPECT_EQ(LogLines().back().rfind("Error=TDM.fnGetAccInfo [", 0), 0u);
    EXPECT_FALSE(DM().IBTransactionDAT().InTransaction());
}

// ACCREG is checked after disconnecting, and its count of 0 shows that the failure rolled back the
// created defaults.
TEST_F(Company, FailurePartWayLeavesNothingCommitted) {
    // The settings defaults are created before the department count fails on a
    // missing table: the failure takes them back.
    Make("dataset", ",DATATYPE,CODETYPE,BUMON", ",1,1,1", {"DROP TABLE BUMONMST"});
    EXPECT_FALSE(DM().Company().fnGetAccInfo());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(LogLines().back().rfind("Error=TDM.fnGetAccInfo [", 0), 0u);
    EXPECT_FALSE(DM().IBTransactionDAT().InTransaction());
    DM().AccDatDisconnect("", 0, 0);
    EXPECT_EQ(QueryInt(DatasetDbPath(), "SELECT COUNT(*) FROM ACCREG"), 0);
}

// DATATYPE 3 turns on the medical mode.
TEST_F(Company, MedicalCorporationAndDataPasswords) {
    Make(
        "dataset", ",DATATYPE,CODETYPE", ",3,1",
        {"INSERT INTO KAMOKUMST VALUES ('310','3100','繰越')",
         "INSERT INTO KAMOKUMST VALUES ('320','3200','前期')",
         "INSERT INTO ACCDEF2 VALUES (" + HexLiteral("繰越利益剰余金") + ",'310')",
         "INSERT INTO ACCDEF2 VALUES (" + HexLiteral("前期繰越利益") + ",'320')",
         "INSERT INTO SISETUMST (SCODE,MB_JIGYOU) VALUES ('00',16)",
         "INSERT INTO ACCREG VALUES (" + HexLiteral("基本設定") + "," +
             HexLiteral("データパスワード") + ",'文字','plain1')",
         "INSERT INTO ACCREG VALUES (" + HexLiteral("基本設定") + "," +
             HexLiteral("データパスワードV2") + ",'文字','" + ScrambleDataPassword("Sec7") + "')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.Company().fnGetAccInfo());
    const TACCINF& i = CompanyInfo();
    EXPECT_TRUE(i.MedicalMode);
    EXPECT_EQ(i.HeadOfficeKind, 1);
    EXPECT_EQ(i.SystemKCode[4], "320");  // "前期繰越利益" in place of "繰越利益剰余金"
    EXPECT_EQ(i.SystemUserCode[4], "3200");
    EXPECT_EQ(i.DataPassword, "Sec7");  // version 16: only the scrambled form counts

    // Up to data version 6 the plain setting is the password.
    Exec(DatasetDbPath(), {"UPDATE ACCVERSION SET MAJOR=6"});
    ASSERT_TRUE(dm.Company().fnGetAccInfo());
    EXPECT_EQ(CompanyInfo().DataPassword, "plain1");
    // Lowering the version to 6 also shrinks the tax rate list to 3 entries.
    EXPECT_EQ(CompanyInfo().TaxRateListSize, 3);
    // From version 7 on an empty scrambled value leaves the dataset without a password.
    Exec(DatasetDbPath(),
         {"UPDATE ACCVERSION SET MAJOR=7",
          "UPDATE ACCREG SET ATEXT='' WHERE ACODE=" + HexLiteral("データパスワードV2")});
    ASSERT_TRUE(dm.Company().fnGetAccInfo());
    EXPECT_TRUE(CompanyInfo().DataPassword.empty());
    // With no password, the check passes without asking and without a message.
    EXPECT_TRUE(dm.Company().fnCheckDataPassword());
    EXPECT_TRUE(Texts().empty());
    // The password never reaches the log.
    ReportDatabaseError(335544344, -902, "x", "TDM.X", "", false);
    EXPECT_EQ(ReadBytes(root_ / "log" / "ErrFbAccess.log").find("Sec7"), std::string::npos);
}

}  // namespace
}  // namespace ruvato::data::test
