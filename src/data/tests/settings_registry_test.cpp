// The settings tables: typed values of ACCREG and SYSREG, blobs, SYSDEF and SYSTEMINI.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "data/db_error.h"
#include "data_test_support.h"
#include "platform/app_settings.h"
#include "util/era.h"

namespace ruvato::data::test {
namespace {

TEST(RegValue, EncodingsByType) {
    struct Case {
        TRegValue value;
        std::string_view type;
        RegTable table;
        bool ok;
        const char* text;
    } cases[] = {
        {TRegValue::Text("abc"), kRegText, RegTable::AccReg, true, "abc"},
        {TRegValue::Bool(true), kRegBool, RegTable::SysReg, true, "TRUE"},
        {TRegValue::Bool(false), kRegBool, RegTable::AccReg, true, "FALSE"},
        {TRegValue::Date(util::EncodeDate(2026, 4, 1)), kRegDate, RegTable::AccReg, true,
         "2026/04/01"},
        {TRegValue::Date(0), kRegDate, RegTable::SysReg, true, ""},
        {TRegValue::Integer(-42), kRegInteger, RegTable::AccReg, true, "-42"},
        {TRegValue::Amount(12345000), kRegAmount, RegTable::AccReg, true, "1234.5"},
        {TRegValue::Amount(-1), kRegAmount, RegTable::SysReg, true, "-0.0001"},
        {TRegValue::Real(0.25), kRegReal, RegTable::AccReg, true, "0.25"},
        {TRegValue::DateTime(util::EncodeDate(2026, 4, 1) + util::EncodeTime(13, 5, 9)),
         kRegDateTime, RegTable::AccReg, true, "2026/04/01 13:05:09"},
        {TRegValue::Real(1), kRegReal, RegTable::SysReg, false, ""},
        {TRegValue::Text("x"), "色", RegTable::AccReg, false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "unset";
        EXPECT_EQ(EncodeRegValue(c.value, c.type, c.table, out), c.ok) << c.type;
        if (c.ok) {
            EXPECT_EQ(out, c.text) << c.type;
        }
    }
    // Decoding never fails: empty text reads as a single space, an unknown type as the text "Data
    // Type Error", and unparsable integer, month-13 date or real text as 0.
    EXPECT_EQ(DecodeRegValue("", kRegText, RegTable::AccReg).AsText(), " ");
    EXPECT_EQ(DecodeRegValue("x", "色", RegTable::AccReg).AsText(), "Data Type Error");
    EXPECT_EQ(DecodeRegValue("12x", kRegInteger, RegTable::AccReg).AsInteger(), 0);
    // The inverse of the amount encoding: "1234.5" becomes 12345000, so amounts are held as
    // ten-thousandths (the encode case -1 gives "-0.0001").
    EXPECT_EQ(DecodeRegValue("1234.5", kRegAmount, RegTable::SysReg).AsAmount(), 12345000);
    EXPECT_EQ(DecodeRegValue("2026/04/01", kRegDate, RegTable::AccReg).AsDate(),
              util::EncodeDate(2026, 4, 1));
    EXPECT_EQ(DecodeRegValue("2026/13/01", kRegDate, RegTable::AccReg).AsDate(), 0);
    EXPECT_EQ(DecodeRegValue("zz", kRegReal, RegTable::AccReg).AsReal(), 0);
}

// Fixture helpers: ConnectDataset and ConnectSystem build the dataset or system database and
// connect DM to it, asserting success so no later step runs unconnected; AccReg reads one ACCREG
// column by plain SQL, bypassing the settings code.
class Settings : public DataTest {
  protected:
    void ConnectDataset() {
        MakeDatasetDb();
        ASSERT_TRUE(DM().fnAccDatConnected("", "", 0));
    }
    void ConnectSystem() {
        MakeSystemDb();
        ASSERT_TRUE(DM().fnAccDefConnected("", 1));
    }
    // column is pasted into the SQL unquoted, so it must be a column name; the code is matched
    // through HexLiteral rather than a quoted string.
    std::string AccReg(const std::string& code, const std::string& column) {
        return Query(DatasetDbPath(),
                     "SELECT " + column + " FROM ACCREG WHERE ACODE=" + HexLiteral(code));
    }
};

TEST_F(Settings, AccRegCreatesMissingValuesAndKeepsTheType) {
    ConnectDataset();
    TDM& dm = DM();
    // Reading a missing name creates the row with the requested type and the default text, so the
    // first read returns 0 and leaves ATYPE 整数 and ATEXT "0".
    EXPECT_EQ(dm.Settings().ReadAccReg("基本設定", "桁数", kRegInteger, "0").AsInteger(), 0);
    EXPECT_EQ(AccReg("桁数", "ATYPE"), "整数");
    EXPECT_EQ(AccReg("桁数", "ATEXT"), "0");
    dm.Settings().WriteAccReg("基本設定", "桁数", kRegText, TRegValue::Text("7"));
    EXPECT_EQ(AccReg("桁数", "ATYPE"), "整数");  // the type of an existing row stays
    // The text "7" written under the other type is read back as the integer 7.
    EXPECT_EQ(dm.Settings().ReadAccReg("基本設定", "桁数", kRegInteger, "0").AsInteger(), 7);

    // Lower-case "true": true from ACCREG, false from SYSREG.
    Exec(DatasetDbPath(), {"INSERT INTO ACCREG VALUES ('g','b','論理','true')"});
    EXPECT_TRUE(dm.Settings().ReadAccReg("g", "b", kRegBool, "FALSE").AsBool());

    // A zero date is stored as empty text and reads back as 0; an empty text value reads back as a
    // single space, as DecodeRegValue does.
    dm.Settings().WriteAccReg("g", "d", kRegDate, TRegValue::Date(0));
    EXPECT_EQ(AccReg("d", "ATEXT"), "");
    EXPECT_EQ(dm.Settings().ReadAccReg("g", "d", kRegDate, "0").AsDate(), 0);
    dm.Settings().WriteAccReg("g", "t", kRegText, TRegValue::Text(""));
    EXPECT_EQ(dm.Settings().ReadAccReg("g", "t", kRegText, "x").AsText(), " ");
    // Writing under an unknown type stores NULL (Query shows "<null>"), and reading it gives "Data
    // Type Error".
    dm.Settings().WriteAccReg("g", "u", "色", TRegValue::Text("x"));
    EXPECT_EQ(AccReg("u", "ATEXT"), "<null>");
    EXPECT_EQ(dm.Settings().ReadAccReg("g", "u", "色", "").AsText(), "Data Type Error");

    // After the delete the row is gone (Query gives "" where a NULL would give "<null>"), and
    // group g keeps three rows: b, d and u.
    dm.Settings().DeleteAccReg("g", "t");
    EXPECT_EQ(AccReg("t", "ATEXT"), "");
    EXPECT_EQ(QueryInt(DatasetDbPath(), "SELECT COUNT(*) FROM ACCREG WHERE AGROUP='g'"), 3);
    // Every call above ran in a transaction of its own and finished it.
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
}

TEST_F(Settings, AccRegFailuresPassToTheCallerAndRollBackOnlyTheirOwn) {
    ConnectDataset();
    TDM& dm = DM();
    // A name longer than the column: the error reaches the caller, nothing is shown.
    EXPECT_THROW(dm.Settings().ReadAccReg("基本設定", std::string(100, 'x'), kRegInteger, "0"),
                 fb::Error);
    // Even on the thrown error the settings code has closed its own transaction and shown no
    // message.
    EXPECT_FALSE(dm.IBTransactionDAT().InTransaction());
    EXPECT_TRUE(Texts().empty());

    // Inside the caller's transaction the write stays uncommitted until the caller decides.
    dm.IBTransactionDAT().StartTransaction();
    dm.Settings().WriteAccReg("g", "k", kRegInteger, TRegValue::Integer(5));
    // The transaction is still open after the write, so the settings code neither committed nor
    // ended it; the rollback then leaves ACCREG with 0 rows.
    EXPECT_TRUE(dm.IBTransactionDAT().InTransaction());
    dm.IBTransactionDAT().Rollback();
    EXPECT_EQ(QueryInt(DatasetDbPath(), "SELECT COUNT(*) FROM ACCREG"), 0);
}

TEST_F(Settings, BlobsMemoAndPicture) {
    ConnectDataset();
    TDM& dm = DM();
    // A memo that was never written reads as no value rather than as empty text.
    EXPECT_FALSE(dm.Settings().ReadAccRegBlob("ルヴァト連動", "設定情報", "メモ").has_value());
    dm.Settings().WriteAccRegBlob("ルヴァト連動", "設定情報", "メモ", "A=表示\nB=2");
    // Lines are stored with CRLF and a final CRLF is added: "A=表示\nB=2" reads back as
    // "A=表示\r\nB=2\r\n".
    EXPECT_EQ(dm.Settings().ReadAccRegBlob("ルヴァト連動", "設定情報", "メモ").value(),
              "A=表示\r\nB=2\r\n");

    const std::string picture = Root() + "/pic.bmp";
    // Eleven bytes including a NUL and high bytes (B, M, \0, \x01, \xFF, \x80, space, d, a, t, a),
    // so the blob must be handled as binary, not as a C string.
    const std::string bytes("BM\0\x01\xFF\x80 data", 11);
    std::ofstream(picture, std::ios::binary) << bytes;
    // For BMP the last argument is a file whose contents are stored; reading gives the path of a
    // new temporary file holding them.
    dm.Settings().WriteAccRegBlob("g", "logo", "BMP", picture);
    const std::string first = dm.Settings().ReadAccRegBlob("g", "logo", "BMP").value();
    const std::string second = dm.Settings().ReadAccRegBlob("g", "logo", "BMP").value();
    EXPECT_NE(first, second);  // never the same temporary file twice
    EXPECT_EQ(ReadBytes(first), bytes);
    EXPECT_EQ(ReadBytes(second), bytes);
    // The temporary file keeps the .bmp extension and sits in a folder of mode 0700 directly under
    // Root()/scratch.
    EXPECT_EQ(fs::path(first).extension(), ".bmp");
    struct stat st {};
    ASSERT_EQ(::stat(fs::path(first).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::path(first).parent_path().parent_path(), fs::path(Root() + "/scratch"));

    dm.Settings().WriteAccRegBlob("g", "other", "PNG", picture);  // unknown type: no value stored
    EXPECT_FALSE(dm.Settings().ReadAccRegBlob("g", "other", "PNG").has_value());
    // For JPG a source file that does not exist throws std::runtime_error instead of storing
    // nothing.
    EXPECT_THROW(dm.Settings().WriteAccRegBlob("g", "logo", "JPG", Root() + "/none.jpg"),
                 std::runtime_error);
}

TEST_F(Settings, SysRegReadsCreateAndFailuresAreReported) {
    ConnectSystem();
    TDM& dm = DM();
    const std::string db = SystemDbPath();
    // A missing SYSREG name returns the default and creates the row under operator 100000123 with
    // the requested type.
    auto v = dm.Settings().funcGetSysReg("元帳タイトル出力区分", kRegInteger, "3");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->AsInteger(), 3);
    EXPECT_EQ(Query(db, "SELECT STYPE FROM SYSREG WHERE OPCODE=100000123"), "整数");
    Exec(db, {"INSERT INTO SYSREG VALUES (100000123,'flag','論理','true')"});
    // Unlike ACCREG, the lower-case "true" reads as false here even with the default "TRUE".
    EXPECT_FALSE(dm.Settings().funcGetSysReg("flag", kRegBool, "TRUE")->AsBool());
    EXPECT_EQ(dm.Settings().funcGetSysReg("flag", "色", "")->AsText(), "Data Type Error");

    EXPECT_TRUE(dm.Settings().funcPutSysReg("flag", kRegBool, TRegValue::Bool(true)));
    EXPECT_TRUE(dm.Settings().funcGetSysReg("flag", kRegBool, "FALSE")->AsBool());
    // The overload taking an operator code writes and reads under 100009999 instead of the
    // session's code.
    EXPECT_TRUE(dm.Settings().funcPutSysReg("場所", kRegInteger, 100009999, TRegValue::Integer(2)));
    EXPECT_EQ(dm.Settings().funcGetSysReg("場所", kRegInteger, 100009999, "0")->AsInteger(), 2);
    EXPECT_TRUE(Texts().empty());

    // A name longer than the stored 20 bytes is refused by the database: reported.
    EXPECT_FALSE(dm.Settings().funcGetSysReg("これは二十バイトを超える名前です", kRegInteger, "0"));
    EXPECT_FALSE(dm.Settings().funcPutSysReg("これは二十バイトを超える名前です", kRegInteger,
                                             TRegValue::Integer(1)));
    // Each failure shows one message that starts with its sentence, a blank line and "[詳細情報]"
    // joined by CR, and logs two lines, the second naming the method; hence four log lines with
    // Error= at 1 and 3.
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0].rfind("システム共通変数の取得に失敗しました。\r\r[詳細情報]\r", 0), 0u);
    EXPECT_EQ(Texts()[1].rfind("システム共通変数の保存に失敗しました。\r\r[詳細情報]\r", 0), 0u);
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].rfind("Error=TDM.funcGetSysReg [", 0), 0u);
    EXPECT_EQ(log[3].rfind("Error=TDM.funcPutSysReg [", 0), 0u);
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
}

// An operator without a SYSDEF row: fnGetSysDef inserts one row of defaults and loads them into
// OperatorSettings.
TEST_F(Settings, NewOperatorGetsDefaults) {
    ConnectSystem();
    const std::string db = SystemDbPath();
    TDM& dm = DM();
    // Set beforehand so the check below proves fnGetSysDef overwrote it with the folder of the new
    // row.
    platform::AppSettings().DatasetFolder = "/before";
    ASSERT_TRUE(dm.Settings().fnGetSysDef());
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM SYSDEF"), 1);
    const TSysDefRow& d = OperatorSettings().SysDef;
    EXPECT_EQ(d.SankakuPlus, 1);
    EXPECT_EQ(d.ColHeaderColor, 14408667);
    EXPECT_EQ(d.ColHeaderGradColor1, 16777215);
    EXPECT_EQ(d.ColHeaderGradColor2, 14408667);
    EXPECT_EQ(d.ClientColor2, 14807295);
    EXPECT_EQ(d.TotalColor, 9357311);
    EXPECT_EQ(d.ActiveColor, 2386943);
    EXPECT_EQ(d.NetColor2, 14155735);
    EXPECT_EQ(d.PLineColor1, 30976);
    EXPECT_EQ(d.DicSwitch, 0);
    EXPECT_EQ(d.DicTekAuto, 1);
    EXPECT_EQ(d.DicTorAuto, 1);
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "");
    EXPECT_EQ(dm.System().SystemDbVersion().Major, 16);
    EXPECT_EQ(OperatorSettings().DamageCheck, 1);
    // One SYSREG row is created under 100009999, the code that holds values such as the damage
    // check.
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM SYSREG WHERE OPCODE=100009999"), 1);
    // The eight first values, then the values read at every logon.
    EXPECT_EQ(Query(db, "SELECT STEXT FROM SYSREG WHERE OPCODE=100000123 AND SCODE=" +
                            HexLiteral("摘要＿自動開く区分")),
              "1");
    // The value written to SYSREG is also kept in OperatorSettings().Reg.
    EXPECT_EQ(OperatorSettings().Reg.at("摘要＿自動開く区分").AsInteger(), 1);
    EXPECT_EQ(OperatorSettings().Reg.at("試算表タイトル").AsText(), "試　算　表");
    EXPECT_EQ(OperatorSettings().Reg.at("消費税コード印刷区分").AsInteger(), 1);
    EXPECT_EQ(OperatorSettings().Reg.count("次項目移動区分"), 0u);  // OEM edition only
}

TEST_F(Settings, StoredOperatorSettingsAreReadAndWrittenBack) {
    ConnectSystem();
    const std::string db = SystemDbPath();
    // Reserve4: bits 1, 4, 6 and 10; no gradient colours; office row 10; switch row 20.
    Exec(db, {"INSERT INTO SYSDEF (OPCODE,DataDir,Reserve2,Reserve4) VALUES "
              "(100000123,'/data/0007',2,553)",
              "INSERT INTO SYSTEMINI (REC,RESERVE1,RESERVE2,RESERVE3,SSTR) VALUES (10,1,2,3," +
                  HexLiteral("NAME=山田会計\r\nJYUSHO=東京\r\nTEL=03-1") + ")",
              "INSERT INTO SYSTEMINI (REC,RESERVE1) VALUES (20,1)",
              "INSERT INTO SYSREG VALUES (100009999," + HexLiteral("データ破損チェック区") +
                  ",'整数','0')"});
    TDM& dm = DM();
    ASSERT_TRUE(dm.Settings().fnGetSysDef());
    const TOperatorSettings& s = OperatorSettings();
    // The stored DataDir becomes the dataset folder.
    EXPECT_EQ(platform::AppSettings().DatasetFolder, "/data/0007");
    // Without the gradient bit the gradient colours are 16777215 and 12303291, not the
    // new-operator default 14408667.
    EXPECT_EQ(s.SysDef.ColHeaderGradColor1, 16777215);
    EXPECT_EQ(s.SysDef.ColHeaderGradColor2, 12303291);
    // Bit n has the value 2^(n-1): Reserve2 = 2 sets only bit 2, and Reserve4 = 553 = 1 + 8 + 32 +
    // 512 sets bits 1, 4, 6 and 10.
    EXPECT_EQ(s.Reserve2Bits[1], 0);
    EXPECT_EQ(s.Reserve2Bits[2], 1);
    // These flags all come from the Reserve4 bits, and EraDisplay is also passed on to
    // util::EraDisplay().
    EXPECT_TRUE(s.AutoShareData());
    EXPECT_FALSE(s.AutoListRefresh());
    EXPECT_EQ(s.BranchNumbering(), 1);
    EXPECT_EQ(s.Reserve4ThreeWay, 2);
    EXPECT_TRUE(s.EraDisplay());
    EXPECT_TRUE(util::EraDisplay());
    // The office texts come from the NAME, JYUSHO and TEL lines of SSTR in SYSTEMINI row 10,
    // OfficeValues from its RESERVE columns (OfficeValues[2] is RESERVE3 = 3), and PlaceWideSwitch
    // from RESERVE1 of row 20.
    EXPECT_EQ(s.OfficeName, "山田会計");
    EXPECT_EQ(s.OfficeAddress, "東京");
    EXPECT_EQ(s.OfficeTel, "03-1");
    EXPECT_EQ(s.OfficeValues[2], 3);
    EXPECT_EQ(s.PlaceWideSwitch, 1);
    // DamageCheck 0 comes from the SYSREG row under 100009999; the existing SYSDEF row is reused,
    // so there is still one row.
    EXPECT_EQ(s.DamageCheck, 0);
    EXPECT_TRUE(dm.Dataset().IsUnrestrictedOperator());
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM SYSDEF"), 1);

    OperatorSettings().Reserve4Bits[10] = 0;
    OperatorSettings().Reserve4Bits[2] = 1;
    OperatorSettings().SysDef.DataDir = "/data/0008";
    OperatorSettings().Reg["試算表タイトル"] = TRegValue::Text("残高試算表");
    ASSERT_TRUE(dm.Settings().fnPutSysDef());
    // 553 with bit 10 cleared (-512) and bit 2 set (+2) gives 43 = 1 + 2 + 8 + 32.
    EXPECT_EQ(QueryInt(db, "SELECT Reserve4 FROM SYSDEF"), 1 + 2 + 8 + 32);
    EXPECT_EQ(Query(db, "SELECT DataDir FROM SYSDEF"), "/data/0008");
    // The gradient colour is written back unchanged, and the changed Reg entry reaches SYSREG.
    EXPECT_EQ(QueryInt(db, "SELECT ColHeaderGradColor2 FROM SYSDEF"), 12303291);
    EXPECT_EQ(Query(db, "SELECT STEXT FROM SYSREG WHERE SCODE=" + HexLiteral("試算表タイトル")),
              "残高試算表");
    EXPECT_TRUE(Texts().empty());
}

TEST_F(Settings, SysDefFailureIsReported) {
    ConnectSystem();
    Exec(SystemDbPath(), {"DROP TABLE SYSDEF"});
    TDM& dm = DM();
    // The DEF connection is closed and reopened after the drop, so the settings code runs against
    // the changed schema.
    dm.IBDatabaseDEF().Close();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    EXPECT_FALSE(dm.Settings().fnGetSysDef());
    EXPECT_FALSE(dm.Settings().fnPutSysDef());
    ASSERT_EQ(Texts().size(), 2u);
    // The read message ends the application and includes the database error code; the write
    // message says the settings are not saved.
    EXPECT_EQ(Texts()[0].rfind("システム情報の取得に失敗しました。\rアプリケーションを終了します。"
                               "\r\r[詳細情報]\rIBXエラーコード:335544569\r",
                               0),
              0u)
        << Texts()[0];
    EXPECT_EQ(Texts()[1].rfind("システム情報の書き込みに失敗しました。\r現在のシステム設定は保存さ"
                               "れません。\r\r[詳細情報]\r",
                               0),
              0u);
    EXPECT_FALSE(dm.IBTransactionDEF().InTransaction());
    // A failed read leaves the settings marked as not loaded.
    EXPECT_FALSE(OperatorSettings().Loaded);
}

TEST_F(Settings, SystemIniRows) {
    ConnectSystem();
    TDM& dm = DM();
    TSysIniRec rec;
    rec.REC = 30;
    rec.RESERVE = {1, 2, 3, 4, 5};
    rec.SSTR = "A=1";
    // The first call inserts row 30 and the second updates it (RESERVE[0] 1 to 9), since a later
    // read finds one row holding 9.
    EXPECT_TRUE(dm.Settings().SetSysIni(rec));
    rec.RESERVE[0] = 9;
    EXPECT_TRUE(dm.Settings().SetSysIni(rec));
    TSysIniRec read;
    read.REC = 30;
    // "stale" proves the read overwrites SSTR.
    read.SSTR = "stale";
    ASSERT_TRUE(dm.Settings().GetSysIni(read));
    EXPECT_EQ(read.RESERVE, (std::array<int, 5>{9, 2, 3, 4, 5}));
    EXPECT_EQ(read.SSTR, "A=1");
    // Two rows of one number: not taken, the record stays cleared.
    Exec(SystemDbPath(), {"INSERT INTO SYSTEMINI (REC,RESERVE1) VALUES (30,7)"});
    EXPECT_FALSE(dm.Settings().GetSysIni(read));
    // On refusal every field but REC is cleared.
    EXPECT_EQ(read.RESERVE[0], 0);
    EXPECT_EQ(read.SSTR, "");
    EXPECT_EQ(read.REC, 30);

    // A failure in the caller's transaction passes to the caller; in its own it is reported.
    Exec(SystemDbPath(), {"ALTER TABLE SYSTEMINI DROP SSTR"});
    dm.IBDatabaseDEF().Close();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    dm.IBTransactionDEF().StartTransaction();
    // Inside the caller's transaction the error is thrown, the transaction stays open and no
    // message is shown.
    EXPECT_THROW(dm.Settings().GetSysIni(read), fb::Error);
    EXPECT_TRUE(dm.IBTransactionDEF().InTransaction());
    dm.IBTransactionDEF().Rollback();
    EXPECT_TRUE(Texts().empty());
    // In its own transaction each call returns false and reports one message and two log lines
    // naming the method.
    EXPECT_FALSE(dm.Settings().GetSysIni(read));
    EXPECT_FALSE(dm.Settings().SetSysIni(rec));
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(
        Texts()[0].rfind("システム情報の取得に失敗しました。\rアプリケーションを終了します。", 0),
        0u);
    EXPECT_EQ(Texts()[1].rfind("システム情報の書き込みに失敗しました。", 0), 0u);
    EXPECT_EQ(LogLines().at(1).rfind("Error=TDM.GetSysIni [", 0), 0u);
    EXPECT_EQ(LogLines().at(3).rfind("Error=TDM.SetSysIni [", 0), 0u);
}

}  // namespace
}  // namespace ruvato::data::test
