#pragma once
// TComDataExport: everything a link run needs besides the asset data: the target
// product and its identity, the installed accounting product's version, the chosen
// company and period, tax settings and the intermediate file name. Its settings
// survive between runs in Ruvato.ini.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/data_export_error.h"
#include "link/xml_save_doc.h"
#include "util/date.h"

namespace ruvato::platform {
class Registry;
}

namespace ruvato::link {

// One code of the target product catalogue.
struct TProductEntry {
    std::string_view Code;
    std::string_view Section;  // section of Ruvato.ini
    std::int32_t SelectionKind;
    std::array<std::string_view, 6> Pages;  // wizard pages in order; empty names unused
    // Identity, for the codes this edition can configure; empty otherwise. The title
    // is TitleHead + SourceProductName + TitleTail.
    std::string_view TitleHead;
    std::string_view TitleTail;
    std::string_view TargetName;
    std::string_view BusinessPrefix;
};

// The eleven codes HJ, HJ_G, SY, UG, UG_G, ST, ST_G, RC, RC_G, GC, GC_G.
std::span<const TProductEntry> ProductCatalogue();
// The entry of a code (exact, upper-case), or nullptr outside the catalogue.
const TProductEntry* FindProduct(std::string_view code);
// The code this edition is configured for.
inline constexpr std::string_view kEditionProductCode = "GC_G";
// Business prefixes the header and summary logic recognise for the whole family.
inline constexpr std::array<std::string_view, 14> kBusinessPrefixes{
    "HJ13", "HJ16", "HJ18", "HJ19", "HJ21", "UG13", "UG16",
    "RC25", "GC34", "SY13", "SY26", "SY31", "SY35", "ST14"};

// Version of this link program and lowest accepted accounting product version.
inline constexpr int kVersionMajor = 16;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRelease = 0;

// The installed accounting product's registry value for a major version: under the
// key `appRegKey`, the subkeys are walked from the last to the first and the first
// whose lower-case name contains the lower-case `zaimuRegKey` followed by the major
// version as two digits is read. Empty when the key, a matching subkey or the value
// is missing.
std::string ReadSourceProductValue(const platform::Registry& registry, std::string_view appRegKey,
                                   std::string_view zaimuRegKey, int major,
                                   std::string_view valueName);

// Where the export object finds the machine's places. FromPlatform() takes the
// running program, the common data folder (RUVATO_ROOT moves it), the AppInfo.ini
// values and the local-machine registry.
struct TExportEnvironment {
    std::string ExePath;                           // the running program file
    std::string CommonDataFolder;                  // common application data folder
    std::string HomeDir;                           // AppInfo.ini [Zaimu] HomeDir
    std::string ApplicationRegKey;                 // AppInfo.ini [Application] RegKey
    std::string ZaimuRegKey;                       // AppInfo.ini [Zaimu] RegKey
    const platform::Registry* Registry = nullptr;  // nullptr: Registry::LocalMachine()

    static TExportEnvironment FromPlatform();
};

class TComDataExport {
  public:
    // mode: the number a calling program passed (CallerMode); calledMode: the program
    // was started with a caller's argument. A called program never reads or writes
    // EXPORTFILE of Ruvato.ini, also when the caller passed 0: the caller's file wins.
    // exportFile: the caller's file, or the initial file name.
    TComDataExport(std::int32_t mode, bool calledMode, std::string exportFile);
    TComDataExport(std::int32_t mode, bool calledMode, std::string exportFile,
                   const TExportEnvironment& environment);
    // Writes Ruvato.ini (SaveProductSettings); never throws.
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    // Builds the data part of the intermediate file into the document (the header
    // is already there). Raises EDataExportError on failure.
    virtual void WriteLinkData(TXmlSaveDoc& doc) = 0;

    // Reads DATA, KOMONSAKI and (unless called) EXPORTFILE of the product's section.
    void LoadProductSettings();
    // Writes them back; false when the file could not be written.
    bool SaveProductSettings();
    // Creates REPORT with SYSTEM and its six values. Must come first.
    void SetSystemNode(TXmlSaveDoc& doc);
    // Adds BASIC for the business prefix; EDataExportError 256 for an unknown one.
    void SetBasicNode(TXmlSaveDoc& doc);

    // Path of Ruvato.ini.
    std::string SettingsFile() const;

    std::string ExeName;
    std::string ExeFolder;
    std::string ExeDrive;  // "/" for an absolute folder (Linux has no drive letters)
    std::string DataFolder;
    std::string IniFolder;
    std::string Title;
    std::string TargetName;
    std::string ProductCode;
    std::int32_t CallerMode = 0;
    bool CalledMode = false;
    std::string BusinessPrefix;
    std::int32_t FormatVersion = 1;
    std::int32_t FunctionId = 1;
    std::string LinkProgramVersion;
    std::string SourceProductName;
    std::string SourceProductVersion;
    std::string RequiredVersion;
    std::string CompanyName;
    std::int32_t FiscalYear = 0;
    util::TDateTime PeriodStart = 0;
    util::TDateTime PeriodEnd = 0;
    std::int32_t ClosingDay = 99;
    std::int32_t IncomeKind = 0;
    std::int32_t RoundingKind = 0;
    bool IncludeBreakdown = false;
    std::string DatabasePath;
    std::string LastDataPath;
    std::int32_t StartCell = 0;
    std::int32_t EndCell = 0;
    std::int32_t LastCell = 0;
    std::int32_t TaxMode = 0;
    std::int32_t SimplifiedTax = 0;
    std::int32_t TaxBusinessKind = 0;
    std::int32_t PileUpMethod = 0;
    bool TwentyPercentSpecial = false;
    std::int32_t DataKind = 0;
    std::int32_t CodeKind = 0;
    std::string ExportFile;
    std::int32_t SelectionKind = 1;
    std::string VersionShort;
    std::string DataVersionMajor;
};

}  // namespace ruvato::link
