/*
 * Tests of TComDataExport as the shown expectations describe it: the constructor fills the
 * edition's identity from a TExportEnvironment and a registry store kept as an ini file, settings
 * pass through Ruvato.ini between runs, the product catalogue maps codes to sections and pages,
 * and SetSystemNode and SetBasicNode build the SYSTEM and BASIC nodes of the intermediate XML
 * file. The fixture points every folder and the registry at a temporary folder, so no test touches
 * the real machine. Header tests save the document, parse it back with the test_support helpers
 * and compare node names and texts in order.
 */
#include "link/com_data_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "link/tests/test_support.h"
#include "platform/app_settings.h"
#include "platform/registry.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::link {
namespace {

using testing::Child;
using testing::Children;
using testing::Name;
using testing::ParsedXml;
using testing::TempFolder;
using testing::Text;
using testing::WriteBytes;
namespace fs = std::filesystem;

// WriteLinkData is not part of what these tests look at.
class TTestExport : public TComDataExport {
  public:
    using TComDataExport::TComDataExport;
    // Left empty so the abstract class can be built here; the header tests call SetSystemNode and
    // SetBasicNode directly on a TXmlSaveDoc.
    void WriteLinkData(TXmlSaveDoc&) override {}
};

// The store is written as CP932 bytes, so the Japanese product names must come back through the
// registry reader's conversion equal to the UTF-8 literals the tests compare against.
void WriteRegistry(const fs::path& file, const std::string& utf8) {
    fs::create_directories(file.parent_path());
    WriteBytes(file, util::ToCp932(utf8));
}

// Two product subkeys under SOFTWARE\Marlo; with ZaimuRegKey "Zaimu" and data major 16 the
// constructor is expected to take Zaimu16's values (product "マーロ財務", version "16.2.0"), not
// Zaimu15's.
const char* kRegistry =
    "[SOFTWARE\\Marlo\\Zaimu15]\r\nProduct=マーロ財務15\r\nVersion=15.9.0\r\n"
    "[SOFTWARE\\Marlo\\Zaimu16]\r\nProduct=マーロ財務\r\nVersion=16.2.0\r\n";

// Each test gets its own temporary folder; members are constructed in declaration order, so dir_
// exists before SetUp creates the registry and writes into it.
class ComDataExportTest : public ::testing::Test {
  protected:
    // The test's run, bound while the fixture exists.
    platform::TPlatformRun run_;

    // HomeDir is joined under CommonDataFolder, so the data folder is common/Marlo and its ini
    // subfolder holds Ruvato.ini; the exe path gives the exe name and folder checked in the first
    // test.
    void SetUp() override {
        registry_ = std::make_unique<platform::Registry>(dir_ / "registry.ini");
        WriteRegistry(dir_ / "registry.ini", kRegistry);
        env_.ExePath = (dir_ / "bin" / "ruvato-rendo").string();
        env_.CommonDataFolder = (dir_ / "common").string();
        env_.HomeDir = "Marlo";
        env_.ApplicationRegKey = "SOFTWARE\\Marlo";
        env_.ZaimuRegKey = "Zaimu";
        env_.Registry = registry_.get();
    }

    // Where the tests expect Ruvato.ini: DataFolder + "ini", the folder the constructor creates.
    std::string IniPath() const {
        return (dir_ / "common" / "Marlo" / "ini" / "Ruvato.ini").string();
    }

    TempFolder dir_;
    std::unique_ptr<platform::Registry> registry_;
    TExportEnvironment env_;
};

// ExeName is the exe file name upper-cased ("ruvato-rendo" gives "RUVATO-RENDO"), ExeDrive the
// root of the exe path, and Title embeds SourceProductName between " from " and "（減価償却）"; the
// fields checked with 0, "" or false are the state before any data is chosen.
TEST_F(ComDataExportTest, ConstructorFillsTheIdentityOfTheEdition) {
    TTestExport ex(0, false, "/home/u/out.xml", env_);
    EXPECT_EQ(ex.ExeName, "RUVATO-RENDO");
    EXPECT_EQ(ex.ExeFolder, (dir_ / "bin").string());
    EXPECT_EQ(ex.ExeDrive, "/");
    EXPECT_EQ(ex.DataFolder, (dir_ / "common" / "Marlo").string());
    EXPECT_EQ(ex.IniFolder, (dir_ / "common" / "Marlo" / "ini").string());
    EXPECT_TRUE(fs::is_directory(ex.IniFolder));
    EXPECT_EQ(ex.SourceProductName, "マーロ財務");
    EXPECT_EQ(ex.SourceProductVersion, "16.2.0");
    EXPECT_EQ(ex.Title, "グループ通算のルヴァト（令和04年度版 以降） from マーロ財務（減価償却）");
    EXPECT_EQ(ex.TargetName, "グループ通算のルヴァト（減価償却）");
    EXPECT_EQ(ex.ProductCode, "GC_G");
    EXPECT_EQ(ex.BusinessPrefix, "RC25");
    EXPECT_EQ(ex.CallerMode, 0);
    EXPECT_EQ(ex.FormatVersion, 1);
    EXPECT_EQ(ex.FunctionId, 1);
    EXPECT_EQ(ex.LinkProgramVersion, "16.0.0");
    EXPECT_EQ(ex.RequiredVersion, "16.0.0");
    EXPECT_EQ(ex.VersionShort, "16.0");
    EXPECT_EQ(ex.DataVersionMajor, "16");
    EXPECT_EQ(ex.SelectionKind, 1);
    EXPECT_EQ(ex.ClosingDay, 99);
    EXPECT_EQ(ex.CompanyName, "");
    EXPECT_EQ(ex.FiscalYear, 0);
    EXPECT_EQ(ex.DataKind, 0);
    EXPECT_FALSE(ex.IncludeBreakdown);
    EXPECT_FALSE(ex.TwentyPercentSpecial);
    // Started alone, the file name comes from Ruvato.ini: empty while there is none.
    EXPECT_EQ(ex.ExportFile, "");
}

// With no SOFTWARE\Marlo key both registry texts are empty and the title keeps its fixed parts
// around the empty product name.
TEST_F(ComDataExportTest, MissingRegistryValuesGiveEmptyTextsAndAnEmptyProductName) {
    WriteRegistry(dir_ / "registry.ini", "[SOFTWARE\\Other]\r\nProduct=x\r\n");
    TTestExport ex(0, false, "", env_);
    EXPECT_EQ(ex.SourceProductName, "");
    EXPECT_EQ(ex.SourceProductVersion, "");
    EXPECT_EQ(ex.Title, "グループ通算のルヴァト（令和04年度版 以降） from （減価償却）");
}

// ReadSourceProductValue walks the subkeys of the key from the last one back, and takes the first
// whose name contains the Zaimu key, ignoring letter case, together with the data major; it reads
// the value from that subkey only.
TEST_F(ComDataExportTest, RegistryWalkStartsAtTheLastSubkey) {
    struct Case {
        const char* what;
        std::string store;
        std::string zaimuKey;
        int major;
        std::string expected;
    } cases[] = {
        {"x15, x16a, x16b: x16b",
         "[R\\x15]\r\nVersion=15\r\n[R\\x16a]\r\nVersion=16a\r\n[R\\x16b]\r\nVersion=16b\r\n", "x",
         16, "16b"},
        {"letter case is ignored", "[R\\AbC16]\r\nVersion=upper\r\n[R\\abc15]\r\nVersion=15\r\n",
         "aBc", 16, "upper"},
        {"the key name only has to contain it", "[R\\Marlo Zaimu16 Pro]\r\nVersion=pro\r\n",
         "zaimu", 16, "pro"},
        {"two digits", "[R\\x9]\r\nVersion=nine\r\n[R\\x09]\r\nVersion=zero-nine\r\n", "x", 9,
         "zero-nine"},
        {"the first match is read even without the value",
         "[R\\x16a]\r\nVersion=16a\r\n[R\\x16b]\r\nOther=1\r\n", "x", 16, ""},
        {"no matching subkey", "[R\\x15]\r\nVersion=15\r\n", "x", 16, ""},
        {"no key", "[Q\\x16]\r\nVersion=16\r\n", "x", 16, ""},
        {"no store", "", "x", 16, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate store file per case, named by the case's index, so cases cannot see each
        // other's keys; for "no store" the file is never written.
        const fs::path file = dir_ / (std::string("reg-") + std::to_string(&c - cases) + ".ini");
        if (!c.store.empty())
            WriteRegistry(file, c.store);
        platform::Registry reg(file);
        EXPECT_EQ(ReadSourceProductValue(reg, "R", c.zaimuKey, c.major, "Version"), c.expected);
    }
}

// Started alone, the destructor writes DATA, KOMONSAKI and EXPORTFILE into the section of the
// default product (GROUPTSUSAN_G), and the next construction reads all three back, so the file
// name given to that construction is replaced by the saved one.
TEST_F(ComDataExportTest, SettingsSurviveBetweenRunsOfAProgramStartedAlone) {
    {
        TTestExport ex(0, false, "", env_);
        ex.CompanyName = "山田商事";
        ex.LastDataPath = "/data/0001";
        ex.ExportFile = "/mnt/other/out.xml";
    }  // the destructor writes Ruvato.ini
    util::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("GROUPTSUSAN_G", "DATA"), "/data/0001");
    EXPECT_EQ(ini.ReadString("GROUPTSUSAN_G", "KOMONSAKI"), "山田商事");
    EXPECT_EQ(ini.ReadString("GROUPTSUSAN_G", "EXPORTFILE"), "/mnt/other/out.xml");

    TTestExport next(0, false, "ignored.xml", env_);
    EXPECT_EQ(next.CompanyName, "山田商事");
    EXPECT_EQ(next.LastDataPath, "/data/0001");
    EXPECT_EQ(next.ExportFile, "/mnt/other/out.xml");
}

// In called mode (second argument true) the export file comes from the caller and is neither read
// from nor written to Ruvato.ini, while KOMONSAKI still is: the first case reads the alone run's
// "前回", the later cases read the "今回" the previous case left. Mode 0 gives function 1, the other
// shown modes give their own value.
TEST_F(ComDataExportTest, CalledModeNeitherReadsNorWritesTheExportFile) {
    {
        TTestExport alone(0, false, "", env_);
        alone.ExportFile = "/home/u/last.xml";
        alone.CompanyName = "前回";
    }
    struct Case {
        std::int32_t mode;
        std::int32_t functionId;
    } cases[] = {{5, 5}, {0, 1}, {-3, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            TTestExport called(c.mode, true, "/caller/file.xml", env_);
            EXPECT_EQ(called.CallerMode, c.mode);
            EXPECT_EQ(called.FunctionId, c.functionId);
            EXPECT_EQ(called.ExportFile, "/caller/file.xml");
            // KOMONSAKI is read and written in called mode too.
            EXPECT_EQ(called.CompanyName, &c == cases ? "前回" : "今回");
            called.CompanyName = "今回";
        }
        util::IniFile ini(IniPath());
        EXPECT_EQ(ini.ReadString("GROUPTSUSAN_G", "EXPORTFILE"), "/home/u/last.xml");
        EXPECT_EQ(ini.ReadString("GROUPTSUSAN_G", "KOMONSAKI"), "今回");
    }
}

// LoadProductSettings reads the section of whatever ProductCode names in the catalogue (HJ_G reads
// HOJINZEI_G). A code outside the catalogue leaves the fields unchanged, and SaveProductSettings
// still returns true but writes no section, so only HOJINZEI_G remains in the file.
TEST_F(ComDataExportTest, OtherSectionsAndCodesOutsideTheCatalogue) {
    fs::create_directories(fs::path(IniPath()).parent_path());
    WriteBytes(IniPath(),
               util::ToCp932("[HOJINZEI_G]\r\nKOMONSAKI=法人\r\nEXPORTFILE=/hj.xml\r\n"));
    TTestExport ex(0, false, "", env_);
    EXPECT_EQ(ex.CompanyName, "");  // the section of GC_G is missing
    ex.ProductCode = "HJ_G";
    ex.LoadProductSettings();
    EXPECT_EQ(ex.CompanyName, "法人");
    EXPECT_EQ(ex.ExportFile, "/hj.xml");
    ex.ProductCode = "ZZ";
    ex.CompanyName = "keep";
    ex.LoadProductSettings();
    EXPECT_EQ(ex.CompanyName, "keep");
    EXPECT_TRUE(ex.SaveProductSettings());
    util::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"HOJINZEI_G"});
}

// The constructor without an environment takes its folders from RUVATO_ROOT (registry at
// etc/registry.ini, data under common) and its keys and home folder from AppInfo, so both are set
// before construction and restored afterwards, even when an expectation fails, since EXPECT does
// not return.
TEST_F(ComDataExportTest, ConstructorFromThePlatformUsesRuvatoRoot) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root);
    ::setenv("RUVATO_ROOT", root.c_str(), 1);
    WriteRegistry(root / "etc" / "registry.ini", kRegistry);
    auto& info = platform::AppInfo();
    const auto saved = info.values;
    info.values["Zaimu"]["HomeDir"] = "MarloZaimu";
    info.values["Zaimu"]["RegKey"] = "Zaimu";
    info.values["Application"]["RegKey"] = "SOFTWARE\\Marlo";
    {
        TTestExport ex(0, false, "");
        EXPECT_EQ(ex.DataFolder, (root / "common" / "MarloZaimu").string());
        EXPECT_TRUE(fs::is_directory(root / "common" / "MarloZaimu" / "ini"));
        EXPECT_EQ(ex.SourceProductVersion, "16.2.0");
        EXPECT_FALSE(ex.ExeName.empty());
        ex.CompanyName = "root";
    }
    EXPECT_TRUE(fs::exists(root / "common" / "MarloZaimu" / "ini" / "Ruvato.ini"));
    info.values = saved;
    ::unsetenv("RUVATO_ROOT");
}

// The catalogue has exactly eleven entries; Pages keeps empty slots, which are skipped before
// comparing, and FindProduct matches codes exactly, so lower case and the empty code find nothing.
TEST(ProductCatalogue, ElevenCodesWithSectionsSelectionKindsAndPages) {
    struct Case {
        const char *code, *section;
        int selection;
        std::vector<std::string> pages;
        const char* prefix;
    } cases[] = {
        {"HJ", "HOJINZEI", 1, {"page1", "page2", "page3", "page9", "page4", "page5"}, ""},
        {"HJ_G", "HOJINZEI_G", 1, {"page1", "page2", "page4", "page5"}, "HJ19"},
        {"SY", "SYOUHIZEI", 0, {"page1", "page2", "page3", "page4", "page5"}, ""},
        {"UG", "UTIWAKESYO", 1, {"page1", "page2", "page3", "page4", "page5"}, ""},
        {"UG_G", "GAIKYOUSYO", 1, {"page1", "page2", "page3", "page10", "page4", "page5"}, ""},
        {"ST", "SYOTOKUZEI", 2, {"page1", "page2", "page3", "page4", "page5"}, ""},
        {"ST_G", "SYOTOKUZEI_G", 2, {"page1", "page2", "page4", "page5"}, ""},
        {"RC", "RENKETUNOUZEI", 1, {"page1", "page2", "page3", "page9", "page4", "page5"}, ""},
        {"RC_G", "RENKETUNOUZEI_G", 1, {"page1", "page2", "page4", "page5"}, ""},
        {"GC", "GROUPTSUSAN", 1, {"page1", "page2", "page3", "page9", "page4", "page5"}, ""},
        {"GC_G", "GROUPTSUSAN_G", 1, {"page1", "page2", "page4", "page5"}, "RC25"},
    };
    ASSERT_EQ(ProductCatalogue().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const TProductEntry* e = FindProduct(c.code);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Section, c.section);
        EXPECT_EQ(e->SelectionKind, c.selection);
        std::vector<std::string> pages;
        for (auto p : e->Pages) {
            if (!p.empty())
                pages.emplace_back(p);
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(e->BusinessPrefix, c.prefix);
    }
    EXPECT_EQ(FindProduct("gc_g"), nullptr);
    EXPECT_EQ(FindProduct(""), nullptr);
}

// ---- header of the intermediate file ---------------------------------------

struct HeaderCase {
    const char* prefix;
    std::int32_t functionId = 1;
    std::int32_t dataKind = 1;
    std::int32_t simplified = 0;
    std::int32_t pileUp = 0;
    bool twoTenths = false;
    std::int32_t income = 0;
    std::int32_t rounding = 0;
    // BASIC children after KOMONSAKINAME: name=value (PATTERN as "PATTERN=")
    std::vector<std::string> basic;
};

// What SetBasicNode adds after KOMONSAKINAME depends on the prefix and the fields the case sets.
// ST14 with function 1 or 3 puts AOSIROKUBUN first and gives SYOTOKUSYURUI the income kind, while
// functions 2 and 4 give HASUU_SYOUKYAKU from the rounding kind: 0 gives 1, 1 gives 3, 2 gives 2,
// and 7 falls back to 1.
TEST_F(ComDataExportTest, HeaderNodesByBusinessPrefix) {
    const std::string from = "JIGYOUNENDOFROM=20240401", to = "JIGYOUNENDOTO=20250331";
    const HeaderCase cases[] = {
        {"RC25", 1, 1, 0, 0, false, 0, 0, {from, to, "PATTERN="}},
        {"HJ21", 1, 1, 0, 0, false, 0, 0, {from, to, "PATTERN="}},
        {"GC34", 1, 1, 0, 0, false, 0, 0, {from, to, "PATTERN="}},
        {"HJ19", 1, 1, 0, 0, false, 0, 0, {from, to}},
        {"UG16", 1, 1, 0, 0, false, 0, 0, {from, to}},
        {"SY13",
         1,
         2,
         0,
         1,
         false,
         0,
         0,
         {from, to, "HOUJINKOJINKUBUN=2", "KAZEIKUBUN=1", "KEIKASHOCHIKAZEISHISAN=2",
          "URIAGEZEIGAKUKEISAN=2", "SHIIREZEIGAKUKEISAN=2"}},
        {"SY26",
         1,
         1,
         1,
         0,
         false,
         0,
         0,
         {from, to, "HOUJINKOJINKUBUN=1", "KAZEIKUBUN=2", "KEIKASHOCHIKAZEISHISAN=1",
          "URIAGEZEIGAKUKEISAN=1", "SHIIREZEIGAKUKEISAN="}},
        {"SY31",
         1,
         3,
         0,
         0,
         false,
         0,
         0,
         {from, to, "HOUJINKOJINKUBUN=1", "KAZEIKUBUN=1", "KEIKASHOCHIKAZEISHISAN=1",
          "URIAGEZEIGAKUKEISAN=1", "SHIIREZEIGAKUKEISAN=1"}},
        {"SY35",
         1,
         1,
         0,
         1,
         true,
         0,
         0,
         {from, to, "HOUJINKOJINKUBUN=1", "KAZEIKUBUN=1", "KEIKASHOCHIKAZEISHISAN=1",
          "NIWARITOKUREI=1"}},
        {"SY35",
         1,
         1,
         0,
         0,
         false,
         0,
         0,
         {from, to, "HOUJINKOJINKUBUN=1", "KAZEIKUBUN=1", "KEIKASHOCHIKAZEISHISAN=1",
          "NIWARITOKUREI=2"}},
        {"ST14", 1, 2, 0, 0, false, 3, 0, {"AOSIROKUBUN=1", from, to, "SYOTOKUSYURUI=3"}},
        {"ST14", 3, 2, 0, 0, false, 1, 0, {"AOSIROKUBUN=1", from, to, "SYOTOKUSYURUI=1"}},
        {"ST14", 2, 2, 0, 0, false, 0, 0, {from, to, "HASUU_SYOUKYAKU=1"}},
        {"ST14", 4, 2, 0, 0, false, 0, 1, {from, to, "HASUU_SYOUKYAKU=3"}},
        {"ST14", 2, 2, 0, 0, false, 0, 2, {from, to, "HASUU_SYOUKYAKU=2"}},
        {"ST14", 2, 2, 0, 0, false, 0, 7, {from, to, "HASUU_SYOUKYAKU=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " function " + std::to_string(c.functionId));
        TTestExport ex(0, false, "", env_);
        ex.BusinessPrefix = c.prefix;
        ex.FunctionId = c.functionId;
        ex.DataKind = c.dataKind;
        ex.SimplifiedTax = c.simplified;
        ex.PileUpMethod = c.pileUp;
        ex.TwentyPercentSpecial = c.twoTenths;
        ex.IncomeKind = c.income;
        ex.RoundingKind = c.rounding;
        ex.CompanyName = "山田&商事";
        ex.PeriodStart = util::EncodeDate(2024, 4, 1);
        ex.PeriodEnd = util::EncodeDate(2025, 3, 31);
        const fs::path file = dir_ / "header.xml";
        {
            // The document lives only in this scope; the file is parsed after it is saved and the
            // document is gone.
            TXmlSaveDoc doc("1.0", "", "Shift_JIS", file);
            ex.SetSystemNode(doc);
            ex.SetBasicNode(doc);
            doc.SaveAs(file);
        }
        ParsedXml xml(file);
        ASSERT_NE(xml.Root(), nullptr);
        EXPECT_EQ(Name(xml.Root()), "REPORT");
        auto top = Children(xml.Root());
        // Exactly two nodes under REPORT: the SYSTEM children come first and the BASIC children
        // second.
        ASSERT_EQ(top.size(), 2u);
        std::vector<std::string> system;
        for (xmlNodePtr n : Children(top[0]))
            system.push_back(Name(n) + "=" + Text(n));
        EXPECT_EQ(system,
                  (std::vector<std::string>{"GYOUMUPREFIX=" + std::string(c.prefix), "VERSION=1",
                                            "FUNCTIONID=" + std::to_string(c.functionId),
                                            "CONNECTEDPROGRAMVER=16.0.0", "PROGRAMNAME=マーロ財務",
                                            "PROGRAMVER=16.2.0"}));
        auto basicNodes = Children(top[1]);
        ASSERT_FALSE(basicNodes.empty());
        EXPECT_EQ(Name(basicNodes[0]), "KOMONSAKINAME");
        EXPECT_EQ(Text(basicNodes[0]), "山田&amp;商事");
        std::vector<std::string> basic;
        for (std::size_t i = 1; i < basicNodes.size(); ++i) {
            xmlNodePtr n = basicNodes[i];
            // PATTERN has child nodes, so its text is left out and only its place in the order is
            // compared; its tree is checked in the next test.
            basic.push_back(Name(n) + "=" + (Name(n) == "PATTERN" ? "" : Text(n)));
        }
        EXPECT_EQ(basic, c.basic);
    }
}

// The default edition (GC_G, prefix RC25) writes this fixed PATTERN tree; dump renders a leaf as
// name=text and an inner node as its name with its children in brackets, keeping their order.
TEST_F(ComDataExportTest, PatternTreeOfTheEdition) {
    TTestExport ex(0, false, "", env_);
    const fs::path file = dir_ / "header.xml";
    {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", file);
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        doc.SaveAs(file);
    }
    ParsedXml xml(file);
    xmlNodePtr pattern = Child(Child(xml.Root(), "BASIC"), "PATTERN");
    ASSERT_NE(pattern, nullptr);
    std::function<std::string(xmlNodePtr)> dump = [&](xmlNodePtr n) {
        auto kids = Children(n);
        if (kids.empty())
            return Name(n) + "=" + Text(n);
        std::string s = Name(n) + "(";
        for (std::size_t i = 0; i < kids.size(); ++i)
            s += (i ? "," : "") + dump(kids[i]);
        return s + ")";
    };
    EXPECT_EQ(dump(pattern),
              "PATTERN(BS(CA(Doubtful=A2),PPE(DepImp=B6),IOA(Doubtful=C2,DepImp=D6)),"
              "PL(Sales=E3,Cos=F1,Sga=G1))");
}

// A prefix the header code does not know, the empty one included, or ST14 with a function other
// than 1 to 4, makes SetBasicNode throw code 256; since the document is never saved, no file is
// left behind.
TEST_F(ComDataExportTest, UnknownBusinessPrefixRaisesCode256) {
    for (auto [prefix, function] : {std::pair{"XX99", 1}, std::pair{"ST14", 5}, std::pair{"", 1}}) {
        SCOPED_TRACE(prefix);
        TTestExport ex(0, false, "", env_);
        ex.BusinessPrefix = prefix;
        ex.FunctionId = function;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS", dir_ / "x.xml");
        ex.SetSystemNode(doc);
        try {
            ex.SetBasicNode(doc);
            ADD_FAILURE() << "no error";
        } catch (const EDataExportError& e) {
            EXPECT_EQ(e.Code, 256);
            EXPECT_STREQ(e.what(), "業務Prefixが条件に加えられていません。");
            EXPECT_EQ(e.Detail, "SetBasicNode(BASICﾉｰﾄﾞを作成)");
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.xml"));
}

}  // namespace
}  // namespace ruvato::link
