/*
 * Holds the target product catalogue and the export object's setup, its settings kept in
 * Ruvato.ini, and the first two nodes of the intermediate XML. The constructor derives the folders
 * from the environment and reads the installed accounting product's name and version from the
 * registry. It then copies the identity from the catalogue entry of kEditionProductCode and loads
 * the remembered values; the destructor saves them back. SetSystemNode must run before
 * SetBasicNode because it creates the REPORT root. SetBasicNode then picks its child elements by
 * BusinessPrefix and throws for a prefix it does not list.
 */
#include "com_data_export.h"

#include <cstdio>
#include <filesystem>

#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "util/ascii.h"
#include "util/ini_file.h"

namespace ruvato::link {
namespace {

// The columns are Code, Section, SelectionKind, Pages, TitleHead, TitleTail, TargetName and
// BusinessPrefix; only HJ_G and GC_G carry identity values.
constexpr std::array<TProductEntry, 11> kCatalogue{{
    {"HJ", "HOJINZEI", 1, {"page1", "page2", "page3", "page9", "page4", "page5"}, "", "", "", ""},
    {"HJ_G",
     "HOJINZEI_G",
     1,
     {"page1", "page2", "page4", "page5", "", ""},
     "法人税のルヴァト（平成21年度版 以降） from ",
     "（減価償却）",
     "法人税のルヴァト（減価償却）",
     "HJ19"},
    {"SY", "SYOUHIZEI", 0, {"page1", "page2", "page3", "page4", "page5", ""}, "", "", "", ""},
    {"UG", "UTIWAKESYO", 1, {"page1", "page2", "page3", "page4", "page5", ""}, "", "", "", ""},
    {"UG_G",
     "GAIKYOUSYO",
     1,
     {"page1", "page2", "page3", "page10", "page4", "page5"},
     "",
     "",
     "",
     ""},
    {"ST", "SYOTOKUZEI", 2, {"page1", "page2", "page3", "page4", "page5", ""}, "", "", "", ""},
    {"ST_G", "SYOTOKUZEI_G", 2, {"page1", "page2", "page4", "page5", "", ""}, "", "", "", ""},
    {"RC",
     "RENKETUNOUZEI",
     1,
     {"page1", "page2", "page3", "page9", "page4", "page5"},
     "",
     "",
     "",
     ""},
    {"RC_G", "RENKETUNOUZEI_G", 1, {"page1", "page2", "page4", "page5", "", ""}, "", "", "", ""},
    {"GC",
     "GROUPTSUSAN",
     1,
     {"page1", "page2", "page3", "page9", "page4", "page5"},
     "",
     "",
     "",
     ""},
    {"GC_G",
     "GROUPTSUSAN_G",
     1,
     {"page1", "page2", "page4", "page5", "", ""},
     "グループ通算のルヴァト（令和04年度版 以降） from ",
     "（減価償却）",
     "グループ通算のルヴァト（減価償却）",
     "RC25"},
}};

constexpr std::string_view kSettingsFileName = "Ruvato.ini";
constexpr std::string_view kKeyData = "DATA";
constexpr std::string_view kKeyCompany = "KOMONSAKI";
constexpr std::string_view kKeyExportFile = "EXPORTFILE";

// All three integers are always passed, and snprintf ignores the ones the format does not use;
// results longer than 63 characters are cut. For example, "%.2d" with 16 gives "16".
std::string Format(const char* format, int a, int b = 0, int c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Exact, case-sensitive comparison against each listed prefix.
bool In(std::string_view prefix, std::initializer_list<std::string_view> list) {
    for (std::string_view p : list) {
        if (p == prefix)
            return true;
    }
    return false;
}

}  // namespace

std::span<const TProductEntry> ProductCatalogue() {
    return kCatalogue;
}

const TProductEntry* FindProduct(std::string_view code) {
    for (const TProductEntry& e : kCatalogue) {
        if (e.Code == code)
            return &e;
    }
    return nullptr;
}

std::string ReadSourceProductValue(const platform::Registry& registry, std::string_view appRegKey,
                                   std::string_view zaimuRegKey, int major,
                                   std::string_view valueName) {
    if (!registry.KeyExists(appRegKey))
        return {};
    // For a registry key text "AbC" and major version 16 the needle is "abc16", which is searched
    // for anywhere inside each lower-cased subkey name.
    const std::string needle = util::AsciiLower(zaimuRegKey) + Format("%.2d", major);
    const std::vector<std::string> names = registry.SubkeyNames(appRegKey);
    // From the last subkey to the first: the newest installation of the major version.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (util::AsciiLower(*it).find(needle) == std::string::npos)
            continue;
        std::string key = std::string(appRegKey) + "\\" + *it;
        // The first match from the end decides: if its value is missing the result is empty, and
        // earlier subkeys are not tried.
        return registry.ReadString(key, valueName).value_or(std::string());
    }
    return {};
}

TExportEnvironment TExportEnvironment::FromPlatform() {
    TExportEnvironment env;
    env.ExePath = platform::ExecutablePath();
    env.CommonDataFolder = platform::GetAppDataFolder(true);
    const platform::TAppInfoRec& info = platform::AppInfo();
    env.HomeDir = info.HomeDir();
    env.ApplicationRegKey = info.ApplicationRegKey();
    env.ZaimuRegKey = info.ZaimuRegKey();
    return env;
}

TComDataExport::TComDataExport(std::int32_t mode, bool calledMode, std::string exportFile)
    : TComDataExport(mode, calledMode, std::move(exportFile), TExportEnvironment::FromPlatform()) {}

TComDataExport::TComDataExport(std::int32_t mode, bool calledMode, std::string exportFile,
                               const TExportEnvironment& env) {
    namespace fs = std::filesystem;
    const fs::path exe(env.ExePath);
    ExeName = util::AsciiUpper(exe.filename().string());
    ExeFolder = platform::WithoutTrailingSeparator(exe.parent_path().string());
    ExeDrive = exe.is_absolute() ? "/" : "";

    // For example, a common folder "/data/" and HomeDir "X" give "/data/X".
    DataFolder = platform::WithoutTrailingSeparator(env.CommonDataFolder) + "/" + env.HomeDir;
    IniFolder = DataFolder + "/ini";
    platform::ForceFolder(IniFolder);  // a failure shows when the settings are saved

    const platform::Registry& registry =
        env.Registry != nullptr ? *env.Registry : platform::Registry::LocalMachine();
    SourceProductName = ReadSourceProductValue(registry, env.ApplicationRegKey, env.ZaimuRegKey,
                                               kVersionMajor, "Product");
    SourceProductVersion = ReadSourceProductValue(registry, env.ApplicationRegKey, env.ZaimuRegKey,
                                                  kVersionMajor, "Version");

    const std::string fullVersion =
        Format("%d.%d.%d", kVersionMajor, kVersionMinor, kVersionRelease);
    RequiredVersion = fullVersion;

    // Dereferenced without a check: this relies on kEditionProductCode being a catalogue code, as
    // "GC_G" is.
    const TProductEntry& edition = *FindProduct(kEditionProductCode);
    // An empty SourceProductName still gives a title made of the head and tail alone.
    Title = std::string(edition.TitleHead) + SourceProductName + std::string(edition.TitleTail);
    LinkProgramVersion = fullVersion;
    TargetName = edition.TargetName;
    ProductCode = edition.Code;
    CallerMode = mode;
    CalledMode = calledMode;
    BusinessPrefix = edition.BusinessPrefix;
    FormatVersion = 1;
    // A caller mode of 0 (no caller) maps to function 1.
    FunctionId = mode != 0 ? mode : 1;

    SelectionKind = 1;
    // Substring tests: "ST" and "ST_G" give 2, "SY" gives 0, and every other code keeps 1,
    // matching the catalogue's SelectionKind column.
    if (ProductCode.find("ST") != std::string::npos) {
        SelectionKind = 2;
    } else if (ProductCode.find("SY") != std::string::npos) {
        SelectionKind = 0;
    }

    VersionShort = Format("%d.%d", kVersionMajor, kVersionMinor);
    DataVersionMajor = Format("%d", kVersionMajor);

    // Company, period and tax settings start empty (the member initialisers); the
    // closing day starts at month end.
    CompanyName.clear();
    DatabasePath.clear();
    ClosingDay = 99;

    // Set before LoadProductSettings, so an uncalled run replaces it with the remembered
    // EXPORTFILE, while a called run keeps the caller's file.
    ExportFile = std::move(exportFile);
    LoadProductSettings();
}

TComDataExport::~TComDataExport() {
    try {
        // A false return (file not written) and any exception are both ignored here.
        SaveProductSettings();
    } catch (...) {
        // Losing the remembered company or file name must not break the shutdown.
    }
}

std::string TComDataExport::SettingsFile() const {
    return IniFolder + "/" + std::string(kSettingsFileName);
}

void TComDataExport::LoadProductSettings() {
    // A code outside the catalogue leaves every member as the constructor set it.
    const TProductEntry* product = FindProduct(ProductCode);
    if (product == nullptr)
        return;
    util::IniFile ini(SettingsFile());
    LastDataPath = ini.ReadString(product->Section, kKeyData);
    CompanyName = ini.ReadString(product->Section, kKeyCompany);
    if (!CalledMode)
        ExportFile = ini.ReadString(product->Section, kKeyExportFile);
}

bool TComDataExport::SaveProductSettings() {
    const TProductEntry* product = FindProduct(ProductCode);
    if (product == nullptr)
        return true;
    util::IniFile ini(SettingsFile());
    ini.WriteString(product->Section, kKeyData, LastDataPath);
    ini.WriteString(product->Section, kKeyCompany, CompanyName);
    if (!CalledMode)
        ini.WriteString(product->Section, kKeyExportFile, ExportFile);
    return ini.Save();
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& doc) {
    // REPORT is created here, so this must be the first node written; SetBasicNode adds its
    // element the same way.
    doc.AddRootElement("REPORT");
    const TXmlNode system = doc.AddElement({}, "SYSTEM");
    doc.AddTextElement(system, "GYOUMUPREFIX", BusinessPrefix);
    doc.AddTextElement(system, "VERSION", std::to_string(FormatVersion));
    doc.AddTextElement(system, "FUNCTIONID", std::to_string(FunctionId));
    doc.AddTextElement(system, "CONNECTEDPROGRAMVER", LinkProgramVersion);
    doc.AddTextElement(system, "PROGRAMNAME", SourceProductName);
    doc.AddTextElement(system, "PROGRAMVER", SourceProductVersion);
}

namespace {

// The statement layout the figures follow (constants of the receiver).
void AddStatementPattern(TXmlSaveDoc& doc, const TXmlNode& basic) {
    const TXmlNode pattern = doc.AddElement(basic, "PATTERN");
    const TXmlNode bs = doc.AddElement(pattern, "BS");
    const TXmlNode ca = doc.AddElement(bs, "CA");
    doc.AddTextElement(ca, "Doubtful", "A2");
    const TXmlNode ppe = doc.AddElement(bs, "PPE");
    doc.AddTextElement(ppe, "DepImp", "B6");
    const TXmlNode ioa = doc.AddElement(bs, "IOA");
    doc.AddTextElement(ioa, "Doubtful", "C2");
    doc.AddTextElement(ioa, "DepImp", "D6");
    const TXmlNode pl = doc.AddElement(pattern, "PL");
    doc.AddTextElement(pl, "Sales", "E3");
    doc.AddTextElement(pl, "Cos", "F1");
    doc.AddTextElement(pl, "Sga", "G1");
}

// The consumption-tax settings, after the fiscal year.
void AddConsumptionTaxBasics(TXmlSaveDoc& doc, const TXmlNode& basic, const TComDataExport& e) {
    const std::string_view prefix = e.BusinessPrefix;
    // Only DataKind 2 gives "2"; every other value gives "1".
    doc.AddTextElement(basic, "HOUJINKOJINKUBUN", e.DataKind == 2 ? "2" : "1");
    doc.AddTextElement(basic, "KAZEIKUBUN", e.SimplifiedTax != 0 ? "2" : "1");
    // Only SY13 gets the transitional value "2".
    doc.AddTextElement(basic, "KEIKASHOCHIKAZEISHISAN", prefix == "SY13" ? "2" : "1");
    if (In(prefix, {"SY13", "SY26", "SY31"})) {
        const std::string sales = e.PileUpMethod != 0 ? "2" : "1";
        doc.AddTextElement(basic, "URIAGEZEIGAKUKEISAN", sales);
        // Under simplified taxation the purchase-tax method is written as an empty value;
        // otherwise it follows the sales method.
        doc.AddTextElement(basic, "SHIIREZEIGAKUKEISAN", e.SimplifiedTax != 0 ? "" : sales);
    } else {
        // Reached only for SY35, since only the SY prefixes lead here.
        doc.AddTextElement(basic, "NIWARITOKUREI", e.TwentyPercentSpecial ? "1" : "2");
    }
}

}  // namespace

void TComDataExport::SetBasicNode(TXmlSaveDoc& doc) {
    const TXmlNode basic = doc.AddElement({}, "BASIC");
    doc.AddTextElement(basic, "KOMONSAKINAME", CompanyName);
    // Formatted once and shared by every branch through the lambda.
    const std::string from = util::FormatYyyymmdd(PeriodStart);
    const std::string to = util::FormatYyyymmdd(PeriodEnd);
    auto fiscalYear = [&] {
        doc.AddTextElement(basic, "JIGYOUNENDOFROM", from);
        doc.AddTextElement(basic, "JIGYOUNENDOTO", to);
    };
    const std::string_view prefix = BusinessPrefix;

    // The edition's own prefix, GC34 of GC_G, takes the second branch: fiscal year, then the
    // statement pattern.
    if (In(prefix, {"HJ13", "HJ16", "HJ18", "HJ19", "UG13", "UG16"})) {
        fiscalYear();
    } else if (In(prefix, {"HJ21", "RC25", "GC34"})) {
        fiscalYear();
        AddStatementPattern(doc, basic);
    } else if (In(prefix, {"SY13", "SY26", "SY31", "SY35"})) {
        fiscalYear();
        AddConsumptionTaxBasics(doc, basic, *this);
    } else if (prefix == "ST14" && (FunctionId == 1 || FunctionId == 3)) {
        doc.AddTextElement(basic, "AOSIROKUBUN", "1");
        fiscalYear();
        doc.AddTextElement(basic, "SYOTOKUSYURUI", std::to_string(IncomeKind));
    } else if (prefix == "ST14" && (FunctionId == 2 || FunctionId == 4)) {
        fiscalYear();
        // RoundingKind 1 maps to "3", 2 to "2" and anything else to "1".
        const char* rounding = RoundingKind == 1 ? "3" : RoundingKind == 2 ? "2" : "1";
        doc.AddTextElement(basic, "HASUU_SYOUKYAKU", rounding);
    } else {
        // By the time this throws, BASIC with KOMONSAKINAME is already in the document.
        throw EDataExportError("業務Prefixが条件に加えられていません。", kExportUnknownPrefix,
                               "SetBasicNode(BASICﾉｰﾄﾞを作成)");
    }
}

}  // namespace ruvato::link
