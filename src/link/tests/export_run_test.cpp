/*
 * Tests that drive a whole export run and check what it produces. SetUp writes a registry file and
 * fills an in-memory asset source with the fiscal period and account names. MakeExport connects
 * that source and an error-box collector to THojinZeiGenkaDataExport. CreateFile then runs the
 * header step, the data step and the save step in that order, and returns the code of any
 * EDataExportError. Each test fills source_.assets, runs CreateFile or the lower-level makers, and
 * checks the saved XML layout, the messages collected in boxes_, the source's transaction
 * counters, or the bytes of a checked-in expected file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/hojin_zei_genka19_data_make.h"
#include "link/hojin_zei_genka_data_export.h"
#include "link/schedule_tables.h"
#include "link/stopping_assets.h"
#include "link/tests/memory_asset_source.h"
#include "link/tests/test_support.h"
#include "link/tests/valid_file.h"
#include "platform/registry.h"
#include "util/sjis.h"

namespace ruvato::link {
namespace {

using testing::Child;
using testing::Children;
using testing::Name;
using testing::ParsedXml;
using testing::ReadBytes;
using testing::TempFolder;
using testing::Text;
using testing::TMemoryAssetSource;
using testing::WriteBytes;
using util::EncodeDate;
using util::Yen;
namespace fs = std::filesystem;

// Builds a record with an acquisition date of 2020-06-15, TAIYOUYY 5, and
// SYOUKIKANSTR/SYOUKIKANEND of 1 and 12, so each test sets only the fields it varies.
TAssetRecord Asset(int rec, std::string kanri, int method, std::string kcode, std::string name) {
    TAssetRecord a;
    a.REC = rec;
    a.KANRI = std::move(kanri);
    a.GSHOUHOU = method;
    a.KCODE = std::move(kcode);
    a.MEISYOU = std::move(name);
    a.SYUTODATE = EncodeDate(2020, 6, 15);
    a.TAIYOUYY = 5;
    a.SYOUKIKANSTR = 1;
    a.SYOUKIKANEND = 12;
    return a;
}

// Each test gets its own TempFolder, so registry, common folder and output files from one test
// never reach another.
class ExportRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "etc");
        // The registry file must exist before the Registry is built from it at the next step. It
        // is written CP932-encoded with CRLF line ends.
        WriteBytes(dir_ / "etc" / "registry.ini",
                   util::ToCp932("[SOFTWARE\\Marlo\\Zaimu16]\r\nProduct=マーロ財務\r\n"
                                 "Version=16.2.0\r\n"));
        registry_ = std::make_unique<platform::Registry>(dir_ / "etc" / "registry.ini");
        env_.ExePath = (dir_ / "bin" / "ruvato-rendo").string();
        env_.CommonDataFolder = (dir_ / "common").string();
        env_.HomeDir = "Marlo";
        env_.ApplicationRegKey = "SOFTWARE\\Marlo";
        env_.ZaimuRegKey = "Zaimu";
        // env_ keeps a raw pointer into registry_. Both are fixture members, so the registry
        // outlives every export made from env_.
        env_.Registry = registry_.get();

        // The period runs from 2024-04-01 to 2025-03-31. The memory source uses KISHU and KIMATU
        // as the window for method-5 assets.
        source_.settings.KISHU = EncodeDate(2024, 4, 1);
        source_.settings.KIMATU = EncodeDate(2025, 3, 31);
        source_.settings.PeriodMonths = 12;
        source_.settings.SDAI_HASUU1 = 1;
        // Only these account codes are known to the source. An asset with any other code, such as
        // "999", is skipped when it is read and appears in no block.
        source_.accounts = {{"150", "器具備品"},     {"160", "車両運搬具"}, {"170", "開業費"},
                            {"180", "一括償却資産"}, {"190", "少額資産"},   {"200", "リース資産"}};
    }

    std::unique_ptr<THojinZeiGenkaDataExport> MakeExport() {
        auto ex = std::make_unique<THojinZeiGenkaDataExport>(0, false, "", env_);
        ex->CompanyName = "山田&商事㈱";
        ex->PeriodStart = source_.settings.KISHU;
        ex->PeriodEnd = source_.settings.KIMATU;
        // The source is passed by pointer and not owned by the export. source_ is a fixture
        // member, so it outlives ex.
        ex->SetAssetSource(&source_);
        // Every message the export would show is appended to boxes_, so tests can assert exactly
        // which boxes appeared and how many.
        ex->SetErrorBox([this](const std::string& text) { boxes_.push_back(text); });
        return ex;
    }

    // The creation run: header, data, save. Returns the export error code, 0 when the
    // file was saved.
    int CreateFile(const fs::path& target) {
        auto ex = MakeExport();
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
        try {
            ex->SetSystemNode(doc);
            ex->SetBasicNode(doc);
            ex->WriteLinkData(doc);
        } catch (const EDataExportError& e) {
            lastError_ = e.what();
            return e.Code;
        }
        // SaveAs is reached only after all three steps succeed. On an exception the function
        // returns first, so an existing target keeps its old bytes; the "keep" and "last year's
        // file" checks rely on this.
        doc.SaveAs(target);
        // The saved file is also checked against the schema, so every successful CreateFile is a
        // schema test as well.
        ruvato::testing::ExpectValidFile(target);
        return 0;
    }

    // Element names of DATA's children, and for each block its children's names.
    static std::vector<std::string> Layout(const ParsedXml& xml) {
        std::vector<std::string> out;
        xmlNodePtr data = Child(xml.Root(), "DATA");
        for (xmlNodePtr block : Children(data)) {
            std::string s = Name(block) + ":";
            for (xmlNodePtr line : Children(block)) {
                s += " " + Name(line);
                // The "line" attribute is appended as "#n", so restarted numbering is visible. For
                // example, a straight-line block renders as "HJK160119: TEIGAKU_MEISAI_19#1
                // TEIGAKU_MEISAI_19#2".
                xmlChar* attr = xmlGetProp(line, BAD_CAST "line");
                if (attr) {
                    s += "#" + std::string(reinterpret_cast<const char*>(attr));
                    // xmlGetProp returns a libxml2-allocated copy, which must be released with
                    // xmlFree.
                    xmlFree(attr);
                }
            }
            out.push_back(s);
        }
        return out;
    }

    TempFolder dir_;
    std::unique_ptr<platform::Registry> registry_;
    TExportEnvironment env_;
    TMemoryAssetSource source_;
    std::vector<std::string> boxes_;
    std::string lastError_;
};

// One asset of every method, names with characters that must be escaped or are
// CP932-only, compared byte for byte with the file checked in beside this test.
TEST_F(ExportRunTest, WholeFileMatchesTheExpectedBytes) {
    TAssetRecord teigaku = Asset(2, "9", 1, "150", "応接セット&机");
    teigaku.SYUTOKIN = Yen(800);
    teigaku.MATUMISYOUKIN = Yen(25);
    teigaku.SYOUKINKEI = Yen(16);
    teigaku.FUTUSYOUKIN = Yen(16);
    teigaku.SYOURITU = 1000;
    teigaku.SYUTODATE = EncodeDate(2005, 10, 1);
    // REC 1 is listed after REC 2 and has KANRI "10" against "9", so the output order exercises
    // the sort by management number rather than by source order.
    TAssetRecord teigaku2 = Asset(1, "10", 1, "160", "営業車<1号>");
    teigaku2.SYUTODATE = EncodeDate(2019, 5, 1);
    teigaku2.SYUTOKIN = Yen(2400000);
    teigaku2.KISOKIN = Yen(2400000);
    teigaku2.SYOURITU = 1670;
    teigaku2.FUTUSYOUKIN = Yen(400800);
    teigaku2.SYOUKINKEI = Yen(400800);
    teigaku2.MATUMISYOUKIN = Yen(1);
    TAssetRecord teiritu = Asset(3, "11", 2, "150", "複合機～カラー①");
    teiritu.SYUTODATE = EncodeDate(2012, 5, 1);
    teiritu.TAIYOUYY = 10;
    teiritu.SYUTOKIN = Yen(1000000);
    teiritu.KISOKIN = Yen(200000);
    teiritu.SYOURITU = 2000;
    teiritu.KAITEISYUTOKUKAGAKU = Yen(300000);
    teiritu.FUTUSYOUKIN = Yen(75000);
    teiritu.SYOUKINKEI = Yen(75000);
    teiritu.MATUMISYOUKIN = Yen(225000);
    TAssetRecord kintou = Asset(4, "20", 3, "170", "開業費");
    kintou.KISOKIN = Yen(500000);
    kintou.SYOUKINKEI = Yen(100000);
    TAssetRecord ikkatu1 = Asset(5, "30", 4, "180", "ＰＣ");
    ikkatu1.KISOKIN = Yen(150000);
    ikkatu1.SYOUKINKEI = Yen(50000);
    TAssetRecord ikkatu2 = Asset(6, "31", 4, "180", "棚");
    ikkatu2.SYUTODATE = 0;  // not needed for lump-sum assets
    ikkatu2.KISOKIN = Yen(100000);
    ikkatu2.SYOUKINKEI = Yen(33333);
    TAssetRecord shougaku = Asset(7, "40", 5, "190", "ﾌﾟﾘﾝﾀｰ用トナーカートリッジ");
    shougaku.SYUTODATE = EncodeDate(2024, 4, 1);
    shougaku.SYUTOKIN = Yen(98000);
    TAssetRecord lease = Asset(8, "50", 6, "200", "サーバー");
    lease.SYUTOKIN = Yen(600000);
    lease.ZANKAHOSYOUGAKU = Yen(60000);
    lease.FUTUSYOUKIN = Yen(108000);
    // Assets cover methods 1 to 6, with two straight-line and two lump-sum assets. file_check_test
    // derives its per-block totals from these amounts, so changing them means regenerating
    // expected_small.xml.
    source_.assets = {teigaku, teigaku2, teiritu, kintou, ikkatu1, ikkatu2, shougaku, lease};

    const fs::path target = dir_ / "out.xml";
    ASSERT_EQ(CreateFile(target), 0) << lastError_;
    EXPECT_TRUE(boxes_.empty());

    const fs::path expectedFile =
        fs::path(RUVATO_SOURCE_DIR) / "src/link/tests/data/expected_small.xml";
    // With RUVATO_UPDATE_EXPECTED set, the checked-in file is overwritten from this run before the
    // comparison, which then passes trivially. Without it, any byte that differs fails the test.
    if (std::getenv("RUVATO_UPDATE_EXPECTED") != nullptr) {
        fs::copy_file(target, expectedFile, fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(ReadBytes(target), ReadBytes(expectedFile));
    ruvato::testing::ExpectValidFile(target);
}

TEST_F(ExportRunTest, OnlyLeaseAssetsGiveOneBlockEndingWithLeaseOther) {
    // Two lease assets yield one HJK160419 block: lines numbered 1 and 2, followed by a single
    // LEASE_OTHER holding two empty remark elements.
    source_.assets = {Asset(1, "1", 6, "200", "A"), Asset(2, "2", 6, "200", "B")};
    ASSERT_EQ(CreateFile(dir_ / "out.xml"), 0);
    ParsedXml xml(dir_ / "out.xml");
    EXPECT_EQ(Layout(xml),
              std::vector<std::string>{"HJK160419: LEASE_MEISAI#1 LEASE_MEISAI#2 LEASE_OTHER"});
    xmlNodePtr other = Child(Child(Child(xml.Root(), "DATA"), "HJK160419"), "LEASE_OTHER");
    auto remarks = Children(other);
    ASSERT_EQ(remarks.size(), 2u);
    EXPECT_EQ(Name(remarks[0]), "LEASE_BIKOU_UP");
    EXPECT_EQ(Name(remarks[1]), "LEASE_BIKOU_DW");
    EXPECT_EQ(Text(remarks[0]) + Text(remarks[1]), "");
    // Every line has its full set of value elements, in tag order.
    for (xmlNodePtr line : Children(Child(Child(xml.Root(), "DATA"), "HJK160419"))) {
        if (Name(line) != "LEASE_MEISAI")
            continue;
        auto values = Children(line);
        // Each lease line must carry every tag of TagList(kBlockLease), in that order and none
        // missing, even when the amounts were never set.
        ASSERT_EQ(values.size(), TagList(kBlockLease).size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(Name(values[i]), TagList(kBlockLease)[i]);
        }
    }
}

TEST_F(ExportRunTest, OnlyLumpSumAssetsGiveLinesThenTheTotal) {
    TAssetRecord a = Asset(1, "1", 4, "180", "A");
    a.KISOKIN = Yen(100);
    a.SYUTODATE = 0;  // a lump-sum asset without date is no error
    source_.assets = {a};
    // Only this test sets SDAI_HASUU1 to 2; the expected totals below hold for that setting.
    source_.settings.SDAI_HASUU1 = 2;
    ASSERT_EQ(CreateFile(dir_ / "out.xml"), 0);
    EXPECT_TRUE(boxes_.empty());
    ParsedXml xml(dir_ / "out.xml");
    EXPECT_EQ(Layout(xml), std::vector<std::string>{"HJK160819: IKKATU_MEISAI#1 IKKATU_TOUKI"});
    xmlNodePtr touki = Child(Child(Child(xml.Root(), "DATA"), "HJK160819"), "IKKATU_TOUKI");
    std::vector<std::string> totals;
    for (xmlNodePtr n : Children(touki))
        totals.push_back(Name(n) + "=" + Text(n));
    // The columns from 0600 to 1000 are still written, but empty.
    EXPECT_EQ(totals, (std::vector<std::string>{
                          "IKKATU_TOUKI_0200=100", "IKKATU_TOUKI_0300=12", "IKKATU_TOUKI_0400=34",
                          "IKKATU_TOUKI_0500=34", "IKKATU_TOUKI_0600=", "IKKATU_TOUKI_0700=",
                          "IKKATU_TOUKI_0800=", "IKKATU_TOUKI_0900=", "IKKATU_TOUKI_1000="}));
}

TEST_F(ExportRunTest, BlocksInFileOrderLinesRestartAndSortByManagementNumber) {
    // Methods 0 and 7 and the unknown account "999" produce no line. The three straight-line
    // assets share method 1 but differ in KANRI and REC.
    source_.assets = {
        Asset(1, "9", 1, "150", "nine"),       Asset(3, "10", 1, "150", "ten-b"),
        Asset(2, "10", 1, "150", "ten-a"),     Asset(4, "1", 5, "190", "small"),
        Asset(5, "1", 3, "170", "deferred"),   Asset(6, "1", 2, "150", "declining"),
        Asset(7, "1", 0, "150", "method 0"),   Asset(8, "1", 7, "150", "method 7"),
        Asset(9, "1", 1, "999", "no account"),
    };
    // The small-amount asset needs a date inside the period; the default 2020 date would fall
    // outside the window and be filtered out.
    source_.assets[3].SYUTODATE = EncodeDate(2024, 6, 1);
    ASSERT_EQ(CreateFile(dir_ / "out.xml"), 0);
    ParsedXml xml(dir_ / "out.xml");
    EXPECT_EQ(Layout(xml),
              (std::vector<std::string>{
                  "HJK160119: TEIGAKU_MEISAI_19#1 TEIGAKU_MEISAI_19#2 TEIGAKU_MEISAI_19#3",
                  "HJK160219: TEIRITU_MEISAI_19#1", "HJK160619: KINTOUSHOUKYAKU_MEISAI#1",
                  "HJK160719: SHOUGAKU_MEISAI#1"}));
    std::vector<std::string> names;
    for (xmlNodePtr line : Children(Child(Child(xml.Root(), "DATA"), "HJK160119"))) {
        names.push_back(Text(Child(line, "TEIGAKU_MEISAI_19_0300")));
    }
    // Names are padded to a fixed width of 16 bytes. KANRI sorts as text, so "10" comes before
    // "9", and REC breaks the tie between ten-a (REC 2) and ten-b (REC 3).
    EXPECT_EQ(names, (std::vector<std::string>{"ten-a           ", "ten-b           ",
                                               "nine            "}));
    // The methods are read in the file's block order (each line is written as it is
    // read); which faulty asset is named does not follow from it (the test below).
    EXPECT_EQ(source_.methodsRead, (std::vector<int>{1, 2, 6, 3, 5, 4}));
}

TEST_F(ExportRunTest, SmallAmountWindowIncludesBothEndsOfTheYear) {
    struct Case {
        util::TDateTime acquired;
        bool listed;
    } cases[] = {
        {EncodeDate(2024, 3, 31), false},
        {EncodeDate(2024, 4, 1), true},
        {EncodeDate(2025, 3, 31), true},
        {EncodeDate(2025, 4, 1), false},
    };
    for (const auto& c : cases) {
        TAssetRecord a = Asset(1, "1", 5, "190", "small");
        a.SYUTODATE = c.acquired;
        source_.assets = {a};
        boxes_.clear();
        const fs::path target = dir_ / "out.xml";
        // The target is removed before each run, so the exists check reflects only this iteration.
        fs::remove(target);
        const int code = CreateFile(target);
        EXPECT_EQ(code, c.listed ? 0 : kExportNoAssets) << c.acquired;
        EXPECT_EQ(fs::exists(target), c.listed);
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(ExportRunTest, NothingToExportRaises16AndSavesNoFile) {
    // A file already at the target must survive a run that has nothing to export.
    WriteBytes(dir_ / "out.xml", "last year's file");
    source_.assets = {Asset(1, "1", 0, "150", "method 0"), Asset(2, "1", 1, "999", "no account")};
    EXPECT_EQ(CreateFile(dir_ / "out.xml"), kExportNoAssets);
    EXPECT_EQ(lastError_, "対象の減価償却資産が登録されていません。");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ReadBytes(dir_ / "out.xml"), "last year's file");
    std::vector<std::string> files;
    // The folder holds only the fixture's folders and the old file, so the failed run left nothing
    // else behind.
    for (const auto& e : fs::directory_iterator(dir_.Path()))
        files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"common", "etc", "out.xml"}));
}

// Every asset that would stop the run is named, not only the first, in the order
// the run names them; a lump-sum asset without date stops nothing.
TEST_F(ExportRunTest, EveryAssetThatStopsTheRunIsFound) {
    // Takes the record by value and returns the changed copy, so the record that Asset() built
    // stays unchanged.
    auto undated = [](TAssetRecord a) {
        a.SYUTODATE = 0;
        return a;
    };
    TAssetRecord longLife = Asset(4, "4", 2, "150", "長寿命");
    longLife.SYUTODATE = EncodeDate(2015, 1, 1);
    longLife.TAIYOUYY = 101;
    source_.assets = {undated(Asset(1, "1", 6, "200", "リース機")),
                      Asset(2, "2", 1, "150", "机"),
                      undated(Asset(3, "3", 1, "150", "定額機")),
                      longLife,
                      undated(Asset(5, "5", 4, "180", "一括")),
                      undated(Asset(6, "6", 3, "170", "繰延")),
                      Asset(7, "7", 2, "150", std::string("棚\x01") + "A")};
    const std::vector<TStoppingAsset> found = FindStoppingAssets(source_);
    std::vector<std::string> shown;
    for (const TStoppingAsset& s : found)
        shown.push_back(s.Message + " " + s.Detail);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "取得年月が設定されていません。 資産名:定額機",
                         "耐用年数が償却率表の範囲外です。 資産名:長寿命",
                         "中間ファイルに書き込めない文字が含まれています。 資産名:棚<U+0001>A",
                         "取得年月が設定されていません。 資産名:繰延",
                         "取得年月が設定されていません。 資産名:リース機"}));
    EXPECT_EQ(found[0].Code, kExportNoAcquisitionDate);
    // The whole search runs inside one transaction that the search starts and commits itself.
    EXPECT_EQ(source_.starts, 1);
    EXPECT_EQ(source_.commits, 1);
    // Given a second argument of 2, the call returns two entries where five exist.
    EXPECT_EQ(FindStoppingAssets(source_, 2).size(), 2u);
}

// Every case fails with kExportReadFailed and the same generic message. Exactly one box names the
// asset, with its lines separated by "\r" and control characters shown as <U+XXXX>. A byte that is
// not UTF-8 is passed through unchanged.
TEST_F(ExportRunTest, FaultyAssetsStopTheRunAndTheFirstMethodReadIsNamed) {
    struct Case {
        const char* what;
        std::vector<TAssetRecord> assets;
        std::string box;
    } cases[] = {
        {"straight-line and lease without dates: the straight-line asset "
         "is named",
         {[] {
              auto a = Asset(1, "1", 6, "200", "リース機");
              a.SYUTODATE = 0;
              return a;
          }(),
          [] {
              auto a = Asset(2, "2", 1, "150", "定額機");
              a.SYUTODATE = 0;
              return a;
          }()},
         "例外エラー\r取得年月が設定されていません。\r資産名:定額機\r"},
        {"the last asset of the last block",
         {Asset(1, "1", 1, "150", "ok"),
          [] {
              auto a = Asset(2, "2", 6, "200", "最後");
              a.SYUTODATE = 0;
              return a;
          }()},
         "例外エラー\r取得年月が設定されていません。\r資産名:最後\r"},
        {"declining-balance life out of the tables",
         {[] {
             auto a = Asset(1, "1", 2, "150", "長寿命");
             a.SYUTODATE = EncodeDate(2015, 1, 1);
             a.TAIYOUYY = 101;
             return a;
         }()},
         "例外エラー\r耐用年数が償却率表の範囲外です。\r資産名:長寿命\r"},
        {"lease and equal-amortisation assets without dates: the lease block comes "
         "before it in the file, yet the equal-amortisation asset is named",
         {[] {
              auto a = Asset(1, "1", 6, "200", "リース機");
              a.SYUTODATE = 0;
              return a;
          }(),
          [] {
              auto a = Asset(2, "2", 3, "170", "繰延");
              a.SYUTODATE = 0;
              return a;
          }()},
         "例外エラー\r取得年月が設定されていません。\r資産名:繰延\r"},
        {"a control character in the name",
         {Asset(1, "1", 1, "150", "机"), Asset(2, "2", 2, "150", std::string("棚\x01") + "A")},
         "例外エラー\r中間ファイルに書き込めない文字が含まれています。\r資産名:棚<U+0001>A\r"},
        {"a NUL, which would cut the name short, in a straight-line asset after a good one",
         {Asset(1, "1", 1, "150", "机"), Asset(2, "2", 1, "150", std::string("棚\0A", 5))},
         "例外エラー\r中間ファイルに書き込めない文字が含まれています。\r資産名:棚<U+0000>A\r"},
        {"a control character after a byte that is no UTF-8",
         {Asset(1, "1", 6, "200", "リース\xFF\x02")},
         "例外エラー\r中間ファイルに書き込めない文字が含まれています。\r資産名:リース\xFF<U+0002>"
         "\r"},
        {"a control character in the account name of a lease asset",
         {Asset(1, "1", 6, "210", "リース機")},
         "例外エラー\r中間ファイルに書き込めない文字が含まれています。\r"
         "資産名:リース機 科目名:リース<U+001B>\r"},
    };
    // The ESC in this account name is used only by the last case. The account is added once,
    // before the loop.
    source_.accounts["210"] = "リース\x1b";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        source_.assets = c.assets;
        boxes_.clear();
        // Rewritten each iteration so that every case proves the failed run left the existing file
        // untouched.
        WriteBytes(dir_ / "out.xml", "keep");
        EXPECT_EQ(CreateFile(dir_ / "out.xml"), kExportReadFailed);
        EXPECT_EQ(lastError_, "減価償却資産の取得に失敗しました。");
        // The comparison against a one-element vector also proves that exactly one box was shown
        // per run.
        EXPECT_EQ(boxes_, std::vector<std::string>{c.box});
        EXPECT_EQ(ReadBytes(dir_ / "out.xml"), "keep");
    }
}

TEST_F(ExportRunTest, DatabaseErrorShowsTheDatabaseBoxAndCommitsTheOwnTransaction) {
    source_.assets = {Asset(1, "1", 1, "150", "ok")};
    // The source throws "connection lost" when method 5 is requested, after methods 1, 2, 6 and 3
    // have been read.
    source_.failOnMethod = 5;
    EXPECT_EQ(CreateFile(dir_ / "out.xml"), kExportReadFailed);
    // The box title differs from the asset errors, and the source's message fills the second line.
    EXPECT_EQ(boxes_, std::vector<std::string>{"ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rconnection lost\r\r"});
    EXPECT_EQ(source_.starts, 1);
    EXPECT_EQ(source_.commits, 1);
    EXPECT_FALSE(source_.transactionActive);
    // out.xml did not exist before this run, and the save is never reached.
    EXPECT_FALSE(fs::exists(dir_ / "out.xml"));
}

// The run starts and commits a transaction only when none is active. A transaction held by the
// caller is neither started nor committed, whether the run succeeds or fails, and it is still
// active afterwards.
TEST_F(ExportRunTest, TransactionIsLeftAsItWasFound) {
    struct Case {
        bool callerHolds;
        bool fail;
        int starts, commits;
    } cases[] = {
        {false, false, 1, 1},
        {false, true, 1, 1},
        {true, false, 0, 0},
        {true, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.callerHolds) + std::to_string(c.fail));
        // Counters are reset per case, because the fixture is shared across all four cases.
        source_.starts = source_.commits = 0;
        source_.transactionActive = c.callerHolds;
        source_.assets = {Asset(1, "1", 1, "150", "ok")};
        if (c.fail)
            source_.assets[0].SYUTODATE = 0;
        CreateFile(dir_ / "out.xml");
        EXPECT_EQ(source_.starts, c.starts);
        EXPECT_EQ(source_.commits, c.commits);
        EXPECT_EQ(source_.transactionActive, c.callerHolds);
    }
}

TEST_F(ExportRunTest, ResultCodesOfMakeXmlData) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir_ / "out.xml");
    doc.AddRootElement("REPORT");
    {
        THojinZeiGenka19DataMake maker(source_);
        // With no assets the maker returns kMakeNoAssets. GetFormCode and GetLineNodeName still
        // answer from block and line indexes alone.
        EXPECT_EQ(maker.MakeXmlData(doc), kMakeNoAssets);
        EXPECT_EQ(maker.GetFormCode(3), "HJK160419");
        EXPECT_EQ(maker.GetLineNodeName(6, 1), "IKKATU_TOUKI");
    }
    source_.assets = {Asset(1, "1", 3, "170", "x")};
    {
        THojinZeiGenka19DataMake maker(source_);
        EXPECT_EQ(maker.MakeXmlData(doc), kMakeLinesWritten);
        EXPECT_EQ(maker.LineCount(kBlockKintou), 1u);
    }
    source_.assets[0].SYUTODATE = 0;
    {
        THojinZeiGenka19DataMake maker(source_);  // no error box given: nothing is shown
        // On failure no lines are kept for the block, so LineCount falls back to 0.
        EXPECT_EQ(maker.MakeXmlData(doc), kMakeFailed);
        EXPECT_EQ(maker.LineCount(kBlockKintou), 0u);
    }
    auto ex = MakeExport();
    // Clearing the source makes WriteLinkData throw EDataExportError.
    ex->SetAssetSource(nullptr);
    EXPECT_THROW(ex->WriteLinkData(doc), EDataExportError);
}

// A hundred thousand assets stream through in a small, bounded amount of
// memory.
TEST_F(ExportRunTest, HundredThousandAssetsStayWellUnder200MB) {
    source_.assets.reserve(100000);
    // Methods alternate between 1 and 2, so 50,000 straight-line and 50,000 declining-balance
    // lines are written.
    for (int i = 0; i < 100000; ++i) {
        TAssetRecord a = Asset(i, std::to_string(100000 + i), 1 + i % 2, "150", "資産名称テスト");
        a.SYUTOKIN = Yen(1000000 + i);
        a.KISOKIN = Yen(500000);
        a.SYOURITU = 2000;
        a.TAIYOUYY = 10;
        a.FUTUSYOUKIN = a.SYOUKINKEI = Yen(100000);
        a.MATUMISYOUKIN = Yen(400000);
        source_.assets.push_back(std::move(a));
    }
    const fs::path target = dir_ / "big.xml";
    ASSERT_EQ(CreateFile(target), 0) << lastError_;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
#ifndef __SANITIZE_ADDRESS__  // the address sanitizer's shadow memory inflates the figure
    // On Linux, ru_maxrss is reported in KiB, so 200 × 1024 KiB is 200 MiB.
    EXPECT_LT(usage.ru_maxrss, 200L * 1024) << "peak resident set in KiB";
#endif
    const std::string tail = [&] {
        std::ifstream in(target, std::ios::binary);
        // Only the last 64 bytes are read. The closing tags prove that the file is complete and
        // that the declining-balance block (HJK160219) comes last.
        in.seekg(-64, std::ios::end);
        std::string t(64, '\0');
        in.read(t.data(), 64);
        return t;
    }();
    const std::string end = "</HJK160219></DATA></REPORT>\n";
    EXPECT_EQ(tail.substr(tail.size() - end.size()), end);
}

}  // namespace
}  // namespace ruvato::link
