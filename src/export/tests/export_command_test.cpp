// ruvato-export end to end: demo machines built by ruvato-demo, the command run
// as a separate program, the files read back byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/fb/fb.h"
#include "export/tests/export_test_support.h"
#include "link/tests/valid_file.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::exportrun::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreated = "[情報] 中間ファイルが作成されました。\n";
constexpr const char* kFailed = "[エラー] 中間ファイルの作成に失敗しました。\n";
constexpr const char* kNoAssets = "[情報] 対象の減価償却資産が登録されていません。\n";

// Every column of every asset is given, so the figures are the register's and
// not the fixture's depreciation. Names sit at the 16-byte boundary (exactly 16
// bytes; 17 with a double-byte character across byte 16; 20), use CP932-only
// characters, characters with a 0x5C trail byte and characters the file escapes;
// acquisition dates fall on both sides of the era changes; one small-amount asset
// lies outside the fiscal year, one asset has method 0 and one method 7.
std::string FullCompany(int slot, const std::string& name) {
    const std::string all =
        " | ISINPKAITEISYUTOKUKAGAKU=0 | KAITEISYUTOKUKAGAKU_INPUT=0 | TEIRITU250=0";
    return "[dataset:" + std::to_string(slot) +
           "]\n"
           "name = " +
           name +
           "\n"
           "company = 株式会社試験&商事<本店>\n"
           "code = 2001\n"
           "kind = 法人\n"
           "nendo = 12\n"
           "period = 2024/04/01 - 2025/03/31\n"
           "closing = 99\n"
           "rounding = 1\n"
           // straight-line, old method, 17-byte name, 平成17
           "asset.01 = 1 | 9 | 1560 | Aあいうえおかきく | 2005/10/01 | 8 | 800000 | "
           "SYOURITU=0.125 | KISOKIN=720000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=16 | WARISYOUKIN=0 | SYOUKINKEI=16 | MATUMISYOUKIN=25 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // straight-line, 16-byte name, 令和1 (first day of the era)
           "asset.02 = 1 | 10 | 1550 | あいうえおかきく | 2019/05/01 | 6 | 2400000 | "
           "SYOURITU=0.167 | KISOKIN=2400000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=400800 | WARISYOUKIN=0 | SYOUKINKEI=400800 | MATUMISYOUKIN=797600 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // straight-line, same management number as asset.02 (record order), 平成31
           "asset.03 = 1 | 10 | 1520 | 空調設備&配管 | 2019/04/30 | 15 | 3000000 | "
           "SYOURITU=0.067 | KISOKIN=3000000 | SYOUKIKANSTR=4 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=150750 | WARISYOUKIN=30000 | SYOUKINKEI=180750 | "
           "MATUMISYOUKIN=2000000 | KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | "
           "TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // declining-balance, 20-byte name with CP932-only characters, 250 % kept
           "asset.04 = 2 | 11 | 1540 | ①髙ソ表～－㈱ﾌﾟﾘﾝﾀｰ | 2012/05/01 | 10 | 1000000 | "
           "SYOURITU=0.2 | KISOKIN=200000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=75000 | WARISYOUKIN=0 | SYOUKINKEI=75000 | MATUMISYOUKIN=225000 | "
           "KAITEISYUTOKUKAGAKU=300000 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | "
           "SYUTOKUKAGAKUCHOSEI=0 | ISINPKAITEISYUTOKUKAGAKU=0 | KAITEISYUTOKUKAGAKU_INPUT=0 | "
           "TEIRITU250=1\n"
           // declining-balance moved to 200 % with an adjusted cost, 昭和64
           "asset.05 = 2 | 12 | 1550 | 社用車 | 1989/01/07 | 6 | 2980000 | "
           "SYOURITU=0.333 | KISOKIN=500000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=166500 | WARISYOUKIN=0 | SYOUKINKEI=166500 | MATUMISYOUKIN=333500 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=1 | "
           "SYUTOKUKAGAKUCHOSEI=620000 | ISINPKAITEISYUTOKUKAGAKU=1 | "
           "KAITEISYUTOKUKAGAKU_INPUT=450000 | TEIRITU250=1\n"
           // deferred asset, account name of 24 bytes, 平成1
           "asset.06 = 3 | 20 | 1710 | 建物賃借権利金 | 1989/01/08 | 5 | 3000000 | "
           "SYOURITU=0 | KISOKIN=3000000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=600000 | WARISYOUKIN=0 | SYOUKINKEI=600000 | MATUMISYOUKIN=1200000 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // lump-sum, two assets (one without acquisition date), totals rounded
           "asset.07 = 4 | 30 | 1580 | ＰＣ | 2024/05/08 | 3 | 158000 | "
           "SYOURITU=0 | KISOKIN=158000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=52667 | WARISYOUKIN=0 | SYOUKINKEI=52667 | MATUMISYOUKIN=105333 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           "asset.08 = 4 | 31 | 1580 | 棚 |  | 3 | 100000 | "
           "SYOURITU=0 | KISOKIN=100000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=33333 | WARISYOUKIN=0 | SYOUKINKEI=33333 | MATUMISYOUKIN=33334 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // small amounts: on the first day of the year (listed), a day after its end (not)
           "asset.09 = 5 | 40 | 7450 | ﾌﾟﾘﾝﾀｰ用トナー | 2024/04/01 | 4 | 298000 | "
           "SYOURITU=0 | KISOKIN=298000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=298000 | WARISYOUKIN=0 | SYOUKINKEI=298000 | MATUMISYOUKIN=0 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           "asset.10 = 5 | 41 | 7450 | 翌期の備品 | 2025/04/01 | 4 | 120000 | "
           "SYOURITU=0 | KISOKIN=120000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=120000 | WARISYOUKIN=0 | SYOUKINKEI=120000 | MATUMISYOUKIN=0 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=0 | TEIRITU200=0 | SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // lease with a guaranteed residual value
           "asset.11 = 6 | 50 | 1570 | リース複合機 | 2021/10/01 | 5 | 1980000 | "
           "SYOURITU=0 | KISOKIN=1980000 | SYOUKIKANSTR=1 | SYOUKIKANEND=12 | "
           "FUTUSYOUKIN=356400 | WARISYOUKIN=0 | SYOUKINKEI=356400 | MATUMISYOUKIN=801900 | "
           "KAITEISYUTOKUKAGAKU=0 | ZANKAHOSYOUGAKU=198000 | TEIRITU200=0 | "
           "SYUTOKUKAGAKUCHOSEI=0" +
           all +
           "\n"
           // in no block: methods 0 and 7
           "asset.12 = 0 | 60 | 1560 | 方法0 | 2020/01/01 | 5 | 100000\n"
           "asset.13 = 7 | 61 | 1560 | 方法7 | 2020/01/01 | 5 | 100000\n"
           "\n";
}

std::string EmptyCompany(int slot) {
    return "[dataset:" + std::to_string(slot) +
           "]\n"
           "name = 資産なし\n"
           "company = 資産なし株式会社\n"
           "kind = 法人\n"
           "nendo = 3\n"
           "period = 2024/01/01 - 2024/12/31\n"
           // only a small-amount asset outside the year: nothing to export
           "asset.01 = 5 | 1 | 7450 | 前期の備品 | 2023/12/31 | 4 | 120000\n"
           "\n";
}

std::string FaultyCompany(int slot) {
    return "[dataset:" + std::to_string(slot) +
           "]\n"
           "name = 取得日なし\n"
           "company = 取得日なし株式会社\n"
           "kind = 法人\n"
           "nendo = 3\n"
           "period = 2024/01/01 - 2024/12/31\n"
           "asset.01 = 1 | 1 | 1560 | 正常な机 | 2020/01/01 | 8 | 100000\n"
           "asset.02 = 1 | 2 | 1560 | 日付のない棚 | 2020/01/01 | 8 | 100000 | SYUTODATE=\n"
           "asset.03 = 6 | 3 | 1570 | 日付のないリース | | 5 | 100000\n"
           "\n";
}

std::string Cp932(const std::string& utf8) {
    return util::ToCp932(utf8);
}

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

class ExportCommandTest : public ::testing::Test {
  protected:
    TempDir dir_;
};

// The whole file of a small dataset, byte for byte, against the file checked in
// beside this test; the fixed-width names are checked on their own as well.
TEST_F(ExportCommandTest, WholeFileMatchesTheExpectedBytes) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const fs::path out = dir_ / "out.xml";
    const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kCreated);

    const fs::path expected =
        fs::path(RUVATO_SOURCE_DIR) / "src/export/tests/data/expected_export.xml";
    if (std::getenv("RUVATO_UPDATE_EXPECTED") != nullptr) {
        fs::copy_file(out, expected, fs::copy_options::overwrite_existing);
    }
    const std::string bytes = ReadBytes(out);
    EXPECT_EQ(bytes, ReadBytes(expected));
    ruvato::testing::ExpectValidFile(out);

    struct Name {
        const char* tag;
        const char* text;  // exactly 16 bytes in CP932
    };
    for (const Name& n : {
             Name{"TEIGAKU_MEISAI_19_0300", "Aあいうえおかき "},  // 17 bytes: lead byte dropped
             Name{"TEIGAKU_MEISAI_19_0300", "あいうえおかきく"},  // exactly 16
             Name{"TEIRITU_MEISAI_19_0300", "①髙ソ表～－㈱ﾌﾟ"},   // 20 bytes cut at 16
             Name{"KINTOUSHOUKYAKU_MEISAI_0110", "長期前払費用（繰"},
         }) {
        const std::string element =
            Cp932(std::string("<") + n.tag + ">" + n.text + "</" + n.tag + ">");
        EXPECT_TRUE(Contains(bytes, element)) << n.tag << " " << n.text;
    }
    EXPECT_FALSE(Contains(bytes, Cp932("翌期の備品")));
    EXPECT_FALSE(Contains(bytes, Cp932("方法0")));
    EXPECT_FALSE(Contains(bytes, Cp932("方法7")));
}

// --check on the file the export writes, and on files that are none: the report
// on standard output, exit 0 only for a valid file.
TEST_F(ExportCommandTest, CheckReportsAFileAndRefusesWhatIsNone) {
    const fs::path good = fs::path(RUVATO_SOURCE_DIR) / "src/export/tests/data/expected_export.xml";
    const std::string bytes = ReadBytes(good);
    WriteBytes(dir_ / "cut.xml", bytes.substr(0, bytes.size() / 3));
    WriteBytes(dir_ / "text.xml", "1,2,3\n");
    WriteBytes(dir_ / "empty.xml", "");
    WriteBytes(dir_ / "utf8.xml", util::FromCp932(bytes));
    auto check = [this](const fs::path& file) {
        return RunProgram("ruvato-export", {"--check", file.string()}, dir_ / "root",
                          dir_ / "scratch");
    };
    const ProgramRun ok = check(good);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(Contains(ok.out, good.string() + ": well-formed, encoding Shift_JIS, valid\n"))
        << ok.out;
    EXPECT_TRUE(Contains(ok.out, "company: 株式会社試験&商事<本店>\nperiod: 20240401-20250331\n"))
        << ok.out;
    EXPECT_TRUE(
        Contains(ok.out, "HJK160119 定額法: 3 lines, depreciation 581566, book value 2797625\n"))
        << ok.out;
    EXPECT_TRUE(Contains(ok.out, "HJK160819 一括償却資産: 2 lines, depreciation 86000\n"))
        << ok.out;

    struct Bad {
        const char* file;
        std::string says;  // on standard output, or standard error when nothing was read
    };
    for (const Bad& b :
         {Bad{"cut.xml", "cut.xml: not well-formed"}, Bad{"text.xml", "text.xml: not well-formed"},
          Bad{"utf8.xml", "utf8.xml: not well-formed"},
          Bad{"empty.xml", "cannot check " + (dir_ / "empty.xml").string() + ": the file is empty"},
          Bad{"none.xml", "none.xml: no such file"}}) {
        const ProgramRun run = check(dir_ / b.file);
        EXPECT_EQ(run.status, 2) << b.file;
        EXPECT_TRUE(Contains(run.out + run.err, b.says)) << b.file << "\n" << run.out << run.err;
    }
}

// No asset in any block: the information text, exit 1, no file, an existing file untouched.
TEST_F(ExportCommandTest, NothingToExportGivesExitOne) {
    DemoMachine m(dir_.path(), SystemSection() + EmptyCompany(1));
    const fs::path out = dir_ / "out.xml";
    for (bool existing : {false, true}) {
        if (existing) {
            WriteBytes(out, "previous file");
        }
        const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, kNoAssets);
        if (existing) {
            EXPECT_EQ(ReadBytes(out), "previous file");
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
        const std::vector<std::string> expected =
            existing ? std::vector<std::string>{"out.xml", "root", "scratch"}
                     : std::vector<std::string>{"root", "scratch"};
        EXPECT_EQ(Entries(dir_.path()), expected);
    }
}

// An asset without acquisition date stops the run: the exception box names the
// asset (untrimmed), then the read failure and the failure text; exit 2; nothing
// written, an existing file untouched.
TEST_F(ExportCommandTest, MissingAcquisitionDateNamesTheAsset) {
    DemoMachine m(dir_.path(), SystemSection() + FaultyCompany(1));
    {
        // Trailing blanks in the name: the detail names the asset untrimmed.
        namespace fb = data::fb;
        fb::Attachment att = fb::Attach((m.Dataset(1) / "mracc.fdb").string(),
                                        fb::AttachOptions().user("SYSDBA").embedded(true));
        fb::Transaction tra = att.startTransaction();
        att.execute(tra, "UPDATE KS_SISAN SET MEISYOU=MEISYOU || '  ' WHERE KANRI='2'");
        tra.commit();
    }
    const fs::path out = dir_ / "out.xml";
    WriteBytes(out, "previous file");
    const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "[エラー] 例外エラー\n取得年月が設定されていません。\n資産名:日付のない棚  \n"
              "[エラー] 減価償却資産の取得に失敗しました。\n" +
                  std::string(kFailed));
    EXPECT_EQ(ReadBytes(out), "previous file");
    EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"out.xml", "root", "scratch"}));
}

// A register text holding a character XML cannot carry (a C0 control) stops the run
// naming the asset, the character shown as "<U+0001>": exit 2, nothing written, an
// existing file untouched. Such a character past the width of the name never reaches
// the file and stops nothing.
TEST_F(ExportCommandTest, TextXmlCannotCarryNamesTheAsset) {
    DemoMachine m(dir_.path(), SystemSection() +
                                   "[dataset:1]\n"
                                   "name = 制御文字\n"
                                   "company = 制御文字株式会社\n"
                                   "kind = 法人\n"
                                   "nendo = 3\n"
                                   "period = 2024/01/01 - 2024/12/31\n"
                                   "asset.01 = 1 | 1 | 1560 | 机 | 2020/01/01 | 8 | 100000\n"
                                   "asset.02 = 6 | 2 | 1570 | リース機 | 2021/04/01 | 5 | 100000\n"
                                   "\n");
    struct Case {
        const char* what;
        const char* sql;  // applied on top of the earlier cases
        int status;
        std::string detail;
    } cases[] = {
        {"past the cut",
         "UPDATE KS_SISAN SET MEISYOU='ABCDEFGHIJKLMNOP' || ASCII_CHAR(1) WHERE "
         "KANRI='1'",
         0, ""},
        {"account name", "UPDATE KAMOKUMST SET KNAME='LEASE' || ASCII_CHAR(27) WHERE KCODE='1570'",
         2, "資産名:リース機 科目名:LEASE<U+001B>"},
        {"asset name, read first",
         "UPDATE KS_SISAN SET MEISYOU='A' || ASCII_CHAR(31) || "
         "ASCII_CHAR(0) || 'B' WHERE KANRI='1'",
         2, "資産名:A<U+001F><U+0000>B"},
    };
    const fs::path out = dir_ / "out.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            namespace fb = data::fb;
            fb::Attachment att = fb::Attach((m.Dataset(1) / "mracc.fdb").string(),
                                            fb::AttachOptions().user("SYSDBA").embedded(true));
            fb::Transaction tra = att.startTransaction();
            att.execute(tra, c.sql);
            tra.commit();
        }
        WriteBytes(out, "previous file");
        const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(run.err, kCreated);
            EXPECT_TRUE(Contains(ReadBytes(out), "ABCDEFGHIJKLMNOP</"));
            continue;
        }
        EXPECT_EQ(run.err,
                  "[エラー] 例外エラー\n中間ファイルに書き込めない文字が含まれています。\n" +
                      c.detail + "\n[エラー] 減価償却資産の取得に失敗しました。\n" +
                      std::string(kFailed));
        EXPECT_EQ(ReadBytes(out), "previous file");
        EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"out.xml", "root", "scratch"}));
    }
}

// Every asset column NULL but the key, the method and the account (and, where
// the line needs it, the acquisition date): zero values, blank names; without a
// date a straight-line asset stops the run naming the empty name.
TEST_F(ExportCommandTest, NullInEveryAssetColumn) {
    DemoMachine m(dir_.path(), SystemSection() + EmptyCompany(1));
    struct Case {
        const char* what;
        int method;
        const char* kcode;
        const char* date;  // SQL literal
        int status;
        std::vector<std::string> inFile;  // CP932 of these texts
        std::string err;
    };
    const Case cases[] = {
        {"lump-sum",
         4,
         "1580",
         "NULL",
         0,
         {"<IKKATU_MEISAI_0200></IKKATU_MEISAI_0200><IKKATU_MEISAI_0300>1</IKKATU_MEISAI_0300>"
          "<IKKATU_MEISAI_0400></IKKATU_MEISAI_0400><IKKATU_MEISAI_0500></IKKATU_MEISAI_0500>",
          "<IKKATU_TOUKI_0200></IKKATU_TOUKI_0200><IKKATU_TOUKI_0300>12</IKKATU_TOUKI_0300>"},
         kCreated},
        {"straight-line with a date",
         1,
         "1560",
         "'2020-01-01'",
         0,
         {"<TEIGAKU_MEISAI_19_0300>                </TEIGAKU_MEISAI_19_0300>",
          "<TEIGAKU_MEISAI_19_0410>令和</TEIGAKU_MEISAI_19_0410>"},
         kCreated},
        {"straight-line without a date",
         1,
         "1560",
         "NULL",
         2,
         {},
         "[エラー] 例外エラー\n取得年月が設定されていません。\n資産名:\n"
         "[エラー] 減価償却資産の取得に失敗しました。\n" +
             std::string(kFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            namespace fb = data::fb;
            fb::Attachment att = fb::Attach((m.Dataset(1) / "mracc.fdb").string(),
                                            fb::AttachOptions().user("SYSDBA").embedded(true));
            fb::Transaction tra = att.startTransaction();
            att.execute(tra, "DELETE FROM KS_SISAN");
            att.execute(
                tra,
                "INSERT INTO KS_SISAN (REC, KANRI, KCODE, MEISYOU, GSHOUHOU, SYUTODATE, "
                "TAIYOUYY, SYUTOKIN, KISOKIN, SYOURITU, SYOUKIKANSTR, SYOUKIKANEND, "
                "FUTUSYOUKIN, WARISYOUKIN, SYOUKINKEI, MATUMISYOUKIN, KAITEISYUTOKUKAGAKU, "
                "ISINPKAITEISYUTOKUKAGAKU, KAITEISYUTOKUKAGAKU_INPUT, ZANKAHOSYOUGAKU, BCODE, "
                "BIKOU, TEIRITU250, TEIRITU200, SYUTOKUKAGAKUCHOSEI) VALUES (1, NULL, '" +
                    std::string(c.kcode) + "', NULL, " + std::to_string(c.method) + ", " + c.date +
                    ", NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                    "NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
            tra.commit();
        }
        const fs::path out = dir_ / "out.xml";
        fs::remove(out);
        const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
        const std::string bytes = ReadBytes(out);
        for (const std::string& text : c.inFile) {
            EXPECT_TRUE(Contains(bytes, Cp932(text))) << text << "\n" << util::FromCp932(bytes);
        }
        EXPECT_EQ(fs::exists(out), c.status == 0);
    }
}

// The target cannot be written: the failure text and the reason, exit 2, no file
// and no temporary file left, an existing target untouched. (A missing folder and
// a target that is a folder are refused before the export: TargetsRefusedBeforeAnyExport.)
TEST_F(ExportCommandTest, TargetThatCannotBeWritten) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    fs::create_directories(dir_ / "locked");
    ::chmod((dir_ / "locked").c_str(), 0555);
    // root passes permission bits; /proc takes no new file from anyone.
    const fs::path unwritable =
        ::geteuid() == 0 ? fs::path("/proc/ruvato-export-test.xml") : dir_ / "locked" / "out.xml";
    struct Case {
        const char* what;
        fs::path target;
    };
    for (const Case& c : {Case{"folder not writable", unwritable}}) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = m.Export({"--out", c.target.string(), m.Dataset(1).string()});
        EXPECT_EQ(run.status, 2);
        ASSERT_EQ(run.err.rfind(kFailed, 0), 0u) << run.err;
        EXPECT_GT(run.err.size(), std::string(kFailed).size()) << "the reason is shown";
    }
    EXPECT_TRUE(Entries(dir_ / "locked").empty());
    EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"locked", "root", "scratch"}));
}

// What a target may not be, refused before anything is exported with the reason
// on one line, exit 2: nothing is written, the datasets are not opened (their
// information files stay as they were) and what stands at the target stays.
TEST_F(ExportCommandTest, TargetsRefusedBeforeAnyExport) {
    DemoMachine m(dir_.path(),
                  SystemSection() + FullCompany(1, "試験商事") + FullCompany(2, "試験商事二"));
    const std::string d1 = m.Dataset(1).string();
    const std::string d2 = m.Dataset(2).string();
    const fs::path out = dir_ / "out";
    fs::create_directories(out / "0001.xml");
    WriteBytes(out / "0001.xml" / "inside", "kept");
    ASSERT_EQ(::mkfifo((out / "fifo.xml").c_str(), 0600), 0);
    fs::create_symlink("fifo.xml", out / "link-to-fifo.xml");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (out / "socket.xml").string();
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    WriteBytes(dir_ / "plain-file", "a file, not a folder");

    const std::string notRegular = ": it is not a regular file (a device, a FIFO or a socket)";
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string target;  // as the message names it
        std::string why;
    };
    std::vector<Case> cases = {
        {"FIFO",
         {"--out", (out / "fifo.xml").string(), d1},
         (out / "fifo.xml").string(),
         notRegular},
        {"link to a FIFO",
         {"--out", (out / "link-to-fifo.xml").string(), d1},
         (out / "link-to-fifo.xml").string(),
         notRegular},
        {"socket", {"--out", sockPath, d1}, sockPath, notRegular},
        {"folder",
         {"--out", (out / "0001.xml").string(), d1},
         (out / "0001.xml").string(),
         ": it is a folder"},
        {"folder in a batch",
         {"--out-dir", out.string(), d2, d1},
         (out / "0001.xml").string(),
         ": it is a folder"},
        {"missing folder",
         {"--out", (dir_ / "missing" / "x.xml").string(), d1},
         (dir_ / "missing" / "x.xml").string(),
         ": the folder " + (dir_ / "missing").string() + " does not exist"},
        {"missing --out-dir",
         {"--out-dir", (dir_ / "missing").string(), d1, d2},
         (dir_ / "missing" / "0001.xml").string(),
         ": the folder " + (dir_ / "missing").string() + " does not exist"},
        {"--out-dir that is a file",
         {"--out-dir", (dir_ / "plain-file").string(), d1},
         (dir_ / "plain-file" / "0001.xml").string(),
         ": the folder " + (dir_ / "plain-file").string() + " is not a folder"},
    };
    // A device node where this user may make one: a copy of /dev/null's numbers.
    if (::mknod((out / "device.xml").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        cases.push_back({"device",
                         {"--out", (out / "device.xml").string(), d1},
                         (out / "device.xml").string(),
                         notRegular});
    }
    const std::string ini1 = ReadBytes(fs::path(d1) / "mracc.ini");
    const std::string ini2 = ReadBytes(fs::path(d2) / "mracc.ini");
    const std::vector<std::string> before = Entries(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = m.Export(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "ruvato-export: cannot write " + c.target + c.why + "; nothing exported\n");
        EXPECT_EQ(Entries(out), before);
        EXPECT_EQ(ReadBytes(fs::path(d1) / "mracc.ini"), ini1);
        EXPECT_EQ(ReadBytes(fs::path(d2) / "mracc.ini"), ini2);
    }
    EXPECT_EQ(fs::status(out / "fifo.xml").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(out / "socket.xml").type(), fs::file_type::socket);
    EXPECT_EQ(ReadBytes(out / "0001.xml" / "inside"), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    ::close(sock);
}

// The databases and settings files the run reads or writes are never written
// over, by any name: refused before anything is exported, exit 2, every byte of
// them as it was.
TEST_F(ExportCommandTest, OwnFilesAreRefusedAsTargets) {
    DemoMachine m(dir_.path(),
                  SystemSection() + FullCompany(1, "試験商事") + FullCompany(2, "試験商事二"));
    const fs::path d1 = m.Dataset(1);
    const fs::path d2 = m.Dataset(2);
    const std::string s1 = d1.string();
    const fs::path systemData = d1.parent_path();
    const fs::path dataFolder = systemData.parent_path();
    fs::path productIni;
    for (const auto& e : fs::directory_iterator(dataFolder)) {
        if (e.is_regular_file() && e.path().extension() == ".ini") {
            productIni = e.path();
        }
    }
    ASSERT_FALSE(productIni.empty());
    const fs::path registry = m.Root() / "etc" / "registry.ini";
    fs::create_symlink(d1 / "mracc.fdb", dir_ / "link.xml");
    fs::create_hard_link(d1 / "mracc.ini", dir_ / "hard.xml");

    struct Case {
        std::string what;
        std::vector<std::string> args;
        fs::path own;
    };
    const Case cases[] = {
        {"the dataset's database", {"--out", (d1 / "mracc.fdb").string(), s1}, d1 / "mracc.fdb"},
        {"its information file", {"--out", (d1 / "mracc.ini").string(), s1}, d1 / "mracc.ini"},
        {"the system database",
         {"--out", (systemData / "mraccdef.fdb").string(), s1},
         systemData / "mraccdef.fdb"},
        {"the registry store", {"--out", registry.string(), s1}, registry},
        {"the product ini", {"--out", productIni.string(), s1}, productIni},
        {"a symbolic link to the database",
         {"--out", (dir_ / "link.xml").string(), s1},
         d1 / "mracc.fdb"},
        {"a hard link to the information file",
         {"--out", (dir_ / "hard.xml").string(), s1},
         d1 / "mracc.ini"},
        {"a path through ..",
         {"--out", (d2 / ".." / "0001" / "mracc.fdb").string(), s1},
         d1 / "mracc.fdb"},
    };
    const fs::path watched[] = {d1 / "mracc.fdb",
                                d1 / "mracc.ini",
                                d2 / "mracc.fdb",
                                d2 / "mracc.ini",
                                systemData / "mraccdef.fdb",
                                registry,
                                productIni};
    std::vector<std::string> bytes;
    for (const fs::path& f : watched) {
        bytes.push_back(ReadBytes(f));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = m.Export(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("ruvato-export: cannot write ", 0), 0u) << run.err;
        EXPECT_TRUE(Contains(run.err, c.own.filename().string() +
                                          ", which this program reads or writes; "
                                          "nothing exported\n"))
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_EQ(ReadBytes(watched[i]), bytes[i]) << watched[i];
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.xml"));
}

// A new file gets the mode 0666 less the umask (it holds a company's accounts: a
// umask of 077 keeps it private); target names up to the file system's limit of
// 255 bytes are written, with nothing else left beside them.
TEST_F(ExportCommandTest, NewFilesFollowTheUmaskAndLongNamesWork) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    struct Case {
        mode_t umask;
        unsigned mode;
        std::size_t nameLength;
    };
    for (const Case c : {Case{077, 0600, 10}, Case{002, 0664, 248}, Case{027, 0640, 255}}) {
        SCOPED_TRACE(c.nameLength);
        const fs::path target = out / (std::string(c.nameLength - 4, 'a') + ".xml");
        const mode_t old = ::umask(c.umask);
        const ProgramRun run = m.Export({"--out", target.string(), m.Dataset(1).string()});
        ::umask(old);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, kCreated);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(Entries(out), std::vector<std::string>{target.filename().string()});
        fs::remove(target);
    }
}

// Folder names from outside are shown with their control characters, the
// backslash and bytes that are no UTF-8 as escapes: a name cannot end its
// progress line or forge another.
TEST_F(ExportCommandTest, ProgressLinesShowControlCharactersAsEscapes) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    // A name holds no '/': the forged line's "[2/2]" spans a folder and its subfolder.
    const std::string parent = "0001\n[2";
    const std::string name = "2] forged -> x\r\x1b[2K\t\\\xc2\x9b\x7f\xff試験";
    const std::string shownParent = "0001\\n[2";
    const std::string shown = "2] forged -> x\\r\\x1b[2K\\t\\\\\\u009b\\x7f\\xff試験";
    fs::create_directories(dir_ / parent);
    fs::create_directory_symlink(m.Dataset(1), dir_ / parent / name);
    const ProgramRun run = m.Export({"--out-dir", out.string(), (dir_ / parent / name).string()});
    const std::string first = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first, "[1/1] " + (dir_ / shownParent / shown).string() + " -> " +
                         (out / shown).string() + ".xml\n");
    EXPECT_FALSE(Contains(run.err, "\n[2/2]")) << run.err;
    EXPECT_FALSE(Contains(run.err, "\x1b")) << run.err;
}

// Every way a byte sequence fails to be UTF-8 (overlong forms, surrogates,
// beyond U+10FFFF, bytes that cannot start a sequence, cut-off sequences) is
// shown byte by byte; valid sequences of two to four bytes pass unchanged.
TEST_F(ExportCommandTest, ProgressLinesShowBytesThatAreNoUtf8AsEscapes) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const std::string name =
        "\xe0\x80\x80|\xed\xa0\x80|\xf0\x80\x80\x80|\xf4\x90\x80\x80|\xf5|"
        "\xc1\xbf|\x80|\xe3\x81|\xc2\xa0\xe8\xa9\xa6\xf0\x9f\x98\x80|"
        "\xf0\x9f\x98";
    const std::string shown =
        "\\xe0\\x80\\x80|\\xed\\xa0\\x80|\\xf0\\x80\\x80\\x80|\\xf4\\x90\\x80\\x80|\\xf5|"
        "\\xc1\\xbf|\\x80|\\xe3\\x81|\xc2\xa0\xe8\xa9\xa6\xf0\x9f\x98\x80|\\xf0\\x9f\\x98";
    fs::create_directory_symlink(m.Dataset(1), dir_ / name);
    const ProgramRun run = m.Export({"--out-dir", out.string(), (dir_ / name).string()});
    const std::string first = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first,
              "[1/1] " + (dir_ / shown).string() + " -> " + (out / shown).string() + ".xml\n");
}

// An amount beyond the range the schedules can compute stops the export as a
// failure (exit 2), never as "nothing to export" (exit 1): the register holds an
// asset that could not be written.
TEST_F(ExportCommandTest, AmountOutOfRangeIsAFailure) {
    DemoMachine m(dir_.path(), SystemSection() + FaultyCompany(1));
    {
        namespace fb = data::fb;
        fb::Attachment att = fb::Attach((m.Dataset(1) / "mracc.fdb").string(),
                                        fb::AttachOptions().user("SYSDBA").embedded(true));
        fb::Transaction tra = att.startTransaction();
        att.execute(tra, "DELETE FROM KS_SISAN WHERE KANRI<>'1'");
        att.execute(tra,
                    "UPDATE KS_SISAN SET MATUMISYOUKIN=922337203685477.5807, SYOUKINKEI=1 "
                    "WHERE KANRI='1'");
        tra.commit();
    }
    const fs::path out = dir_ / "out.xml";
    WriteBytes(out, "previous file");
    const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, "金額が計算できる範囲を超えています。\n資産名:正常な机\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, kFailed)) << run.err;
    EXPECT_FALSE(Contains(run.err, kNoAssets)) << run.err;
    EXPECT_EQ(ReadBytes(out), "previous file");
}

// Three datasets into one folder: one file per dataset named after its folder,
// each the same bytes as the single export, one progress line per dataset.
TEST_F(ExportCommandTest, OutDirOverThreeDatasets) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事") +
                                   FullCompany(2, "試験商事二") + EmptyCompany(3) +
                                   FaultyCompany(4));
    const fs::path outDir = dir_ / "out";
    fs::create_directories(outDir);
    const std::string d1 = m.Dataset(1).string();
    const std::string d2 = m.Dataset(2).string();
    const std::string d3 = m.Dataset(3).string();
    const std::string d4 = m.Dataset(4).string();

    ProgramRun run = m.Export({"--out-dir", outDir.string(), d1, d2 + "/", d1 + "/../0003"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "[1/3] " + d1 + " -> " + (outDir / "0001.xml").string() + "\n" + kCreated +
                           "[2/3] " + d2 + " -> " + (outDir / "0002.xml").string() + "\n" +
                           kCreated + "[3/3] " + d3 + " -> " + (outDir / "0003.xml").string() +
                           "\n" + kNoAssets);
    EXPECT_EQ(Entries(outDir), (std::vector<std::string>{"0001.xml", "0002.xml"}));

    const fs::path single = dir_ / "single.xml";
    ASSERT_EQ(m.Export({"--out", single.string(), d1}).status, 0);
    EXPECT_EQ(ReadBytes(outDir / "0001.xml"), ReadBytes(single));
    // The second dataset differs from the first only in its display name, which the
    // file does not carry.
    EXPECT_EQ(ReadBytes(outDir / "0002.xml"), ReadBytes(single));

    run = m.Export({"--out-dir", outDir.string(), d1, d2});
    EXPECT_EQ(run.status, 0) << run.err;
    run = m.Export({"--out-dir", outDir.string(), d4, d1, d3});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, "[2/3] ")) << "a failure does not stop the others";
    EXPECT_EQ(Entries(outDir), (std::vector<std::string>{"0001.xml", "0002.xml"}));
}

TEST_F(ExportCommandTest, RefusalsBeforeAnyExport) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const std::string d1 = m.Dataset(1).string();
    const fs::path outDir = dir_ / "out";
    fs::create_directories(outDir);
    fs::create_directories(dir_ / "other" / "0001");

    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    for (const Case& c : {
             Case{"no arguments", {}},
             Case{"no dataset", {"--out", "x.xml"}},
             Case{"both outputs", {"--out", "x.xml", "--out-dir", outDir.string(), d1}},
             Case{"two datasets for one file", {"--out", "x.xml", d1, d1}},
             Case{"unknown option", {"--fast", "--out", "x.xml", d1}},
             Case{"output without a value", {d1, "--out"}},
             Case{"empty output", {"--out-dir", "", d1}},
             Case{"output given twice", {"--out", "x.xml", "--out", "y.xml", d1}},
             Case{"two folders of one name",
                  {"--out-dir", outDir.string(), d1, (dir_ / "other" / "0001").string()}},
         }) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = m.Export(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, "ruvato-export: ")) << run.err;
        EXPECT_TRUE(Entries(outDir).empty());
    }

    const ProgramRun help = m.Export({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"--out FILE", "--out-dir DIR", "RUVATO_ROOT", "Exit status",
                             "中間ファイルが作成されました。", "umask", "a FIFO or a socket",
                             "an export error (an amount\n     out of range included)"}) {
        EXPECT_TRUE(Contains(help.out, part)) << part;
    }
}

// A folder without a dataset database, and a dataset too old for this program.
TEST_F(ExportCommandTest, DatasetThatDoesNotOpen) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事") +
                                   "[dataset:2]\nname = 旧\ncompany = 旧\nvariant = dataset_v11\n"
                                   "period = 2024/01/01 - 2024/12/31\n\n");
    fs::create_directories(dir_ / "empty");
    const fs::path out = dir_ / "out.xml";
    ProgramRun run = m.Export({"--out", out.string(), (dir_ / "empty").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "[エラー] データの接続に失敗しました。\n")) << run.err;
    run = m.Export({"--out", out.string(), m.Dataset(2).string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "[エラー] このプログラムで処理できるデータバージョンに達していません。\n"
              "データバージョン:16.0.0以降のデータを選択して下さい。\n");
    EXPECT_FALSE(fs::exists(out));
}

// The client/server place of an older product ini names its server folder by a
// drive letter: refused with the logon's words before anything reaches a server.
TEST_F(ExportCommandTest, DriveLetterServerFolderIsRefused) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    {
        util::IniFile ini(m.Dataset(1).parent_path().parent_path() / "mracc.ini");
        ini.WriteString("APPLICATION", "CONNECT", "1");
        ini.WriteString("SERVER", "HOSTNAME", "officeserver");
        ini.WriteString("SERVER", "SYSDIR", "d:data");
        ASSERT_TRUE(ini.Save());
    }
    const fs::path out = dir_ / "out.xml";
    const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "データサーバー上のデータパスが正しくありません。")) << run.err;
    EXPECT_TRUE(Contains(run.err, "d:data")) << run.err;
    EXPECT_FALSE(fs::exists(out));
}

// A dataset with a data password: refused without a password, opened with the
// first line of a password file (one attempt) or with what is typed on the
// terminal, which is not echoed.
TEST_F(ExportCommandTest, DataPasswordFromAFileOrTheTerminal) {
    DemoMachine m(dir_.path(),
                  SystemSection() + FullCompany(1, "試験商事") + "datapassword = Pw123\n");
    const fs::path out = dir_ / "out.xml";
    const std::string refused = "このデータに設定されている「パスワード」と一致しませんでした。\n";
    WriteBytes(dir_ / "wrong", "Pw1234\nPw123\n");
    WriteBytes(dir_ / "right", "Pw123\r\nanything\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of standard error
    };
    const Case cases[] = {
        {{}, 2, refused},
        {{"--data-password-file", (dir_ / "wrong").string()}, 2, refused},
        {{"--data-password-file", (dir_ / "missing").string()},
         2,
         "ruvato-export: cannot read the data password file " + (dir_ / "missing").string() + ": "},
        {{"--data-password-file", dir_.path().string()}, 2, ": not a regular file\n"},
        {{"--data-password-file", (dir_ / "right").string()}, 0, kCreated},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", out.string(), m.Dataset(1).string()});
        const ProgramRun run = m.Export(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
        EXPECT_EQ(fs::exists(out), c.status == 0);
    }
    fs::remove(out);

    // The terminal: the prompt, then the entry typed after it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const fs::path errFile = m.ErrorFile();
    fs::remove(errFile);
    std::thread typist([master, errFile] {
        for (int i = 0; i < 2000 && !Contains(ReadBytes(errFile), "入力して下さい。 "); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string typed = "Pw123\n";
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    });
    const ProgramRun run = m.Export({"--out", out.string(), m.Dataset(1).string()}, slave);
    typist.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "パスワードを入力して下さい。 ")) << run.err;
    EXPECT_TRUE(fs::exists(out));
    std::string shown(4096, '\0');
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    const ssize_t n = ::read(master, shown.data(), shown.size());
    shown.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_FALSE(Contains(shown, "Pw123")) << shown;
    ::close(master);
}

// Sets the state part of a dataset's mracc.ini as another program would.
void SetState(const fs::path& folder, int status, int opCode, const std::string& opName,
              int shareStatus = 1) {
    util::IniFile ini(folder / "mracc.ini");
    ini.WriteInteger("DATASTS", "STATUS", status);
    ini.WriteInteger("DATASTS", "OPCODE", opCode);
    ini.WriteString("DATASTS", "OPERATOR", opName);
    ini.WriteInteger("DATASTS", "SHARE_STATUS", shareStatus);
    ASSERT_TRUE(ini.Save());
}

// A dataset whose recorded state the data selection refuses is refused with the
// selection's own text, before anything is opened: nothing exported, and its
// state file byte for byte as it was (the damage mark, another operator's mark
// and a lock stay).
TEST_F(ExportCommandTest, StatesTheSelectionRefuses) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const fs::path folder = m.Dataset(1);
    const fs::path out = dir_ / "out.xml";
    constexpr const char* kRefused = "のため処理が行えません。\n";
    struct Case {
        int status;
        std::string text;  // after "このデータは"
    };
    for (const Case& c : {
             Case{2,
                  std::string("使用中") + kRefused +
                      "前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。\n"},
             Case{3, std::string("データロック中") + kRefused},
             Case{4, std::string("保存中") + kRefused},
             Case{5, std::string("復元中") + kRefused},
             Case{6, std::string("コピー中") + kRefused},
             Case{7, std::string("貼り付け中") + kRefused},
             Case{8, std::string("削除中") + kRefused},
             Case{9, std::string("新規作成中") + kRefused},
             Case{10, std::string("破損") + kRefused},
             Case{11, std::string("状態不明") + kRefused},
             Case{0, std::string("－") + kRefused},
         }) {
        SCOPED_TRACE(c.status);
        SetState(folder, c.status, 100000012, "山田　花子");
        const std::string before = ReadBytes(folder / "mracc.ini");
        const ProgramRun run = m.Export({"--out", out.string(), folder.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "[エラー] 【データフォルダ】\n　" + folder.string() +
                      "\n【オペレータ】\n　12\n【オペレータ名】\n　山田　花子\nこのデータは" +
                      c.text);
        EXPECT_EQ(ReadBytes(folder / "mracc.ini"), before);
        EXPECT_FALSE(fs::exists(out));
    }

    // Free: exported, and its mark taken back; the shared copy's state is not
    // the export's and stays.
    SetState(folder, 1, 0, "", 2);
    const ProgramRun run = m.Export({"--out", out.string(), folder.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(out));
    const util::IniFile ini(folder / "mracc.ini");
    EXPECT_EQ(ini.ReadInteger("DATASTS", "STATUS", -1), 1);
    EXPECT_EQ(ini.ReadInteger("DATASTS", "SHARE_STATUS", -1), 2);
}

// Beside the accounting product or its tools (their named mutexes held) nothing
// is opened, as the wizard refuses to start.
TEST_F(ExportCommandTest, NeverBesideTheAccountingProduct) {
    DemoMachine m(dir_.path(), SystemSection() + FullCompany(1, "試験商事"));
    const fs::path folder = m.Dataset(1);
    const fs::path out = dir_ / "out.xml";
    const std::string before = ReadBytes(folder / "mracc.ini");
    const fs::path run = m.Root() / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        const char* mutex;
        const char* text;
    };
    for (const Case& c : {
             Case{"ZORVIKA000", "マーロ財務が起動しています。同時に起動することは出来ません。"},
             Case{"ZORVIKA_TOOLS",
                  "マーロ財務ツールが起動しています。同時に起動することは出来ません。"},
         }) {
        SCOPED_TRACE(c.mutex);
        const std::string lock = (run / (std::string(c.mutex) + ".lock")).string();
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const ProgramRun held = m.Export({"--out", out.string(), folder.string()});
        ::close(fd);
        EXPECT_EQ(held.status, 2);
        EXPECT_EQ(held.err, std::string("[情報] ") + c.text + "\n");
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(ReadBytes(folder / "mracc.ini"), before);
    }
    // Their lock files left behind mean nothing.
    const ProgramRun free = m.Export({"--out", out.string(), folder.string()});
    EXPECT_EQ(free.status, 0) << free.err;
}

}  // namespace
}  // namespace ruvato::exportrun::test
