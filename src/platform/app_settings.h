#pragma once
// The records that start-up fills and every layer reads, and the run that
// holds them.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "util/bound_run.h"

namespace ruvato::platform {

class IMessageSink;

// Where datasets live.
enum PlaceKindValue : std::uint8_t { kPlaceLocal = 0, kPlaceServer = 1, kPlaceSharedServer = 2 };

// Resolved folders, database account and the logged-on operator. Folders are
// native paths without a trailing separator.
struct TSystemDef {
    std::string ExeFolder;
    std::string BaseFolder;
    std::string SqlFolder;
    std::string DataFolder;
    std::string IniFolder;
    std::string LogFolder;
    std::string TempFolder;
    std::string ScratchFolder;
    std::string DocumentsFolder;
    std::string DocumentsDataFolder;
    std::string SystemDataFolder;
    std::string ProductIniPath;
    std::string DatasetFolder;
    std::string HostName;
    std::string DatabaseUser;
    std::string DatabasePassword;  // never logged or shown
    bool GoGlobal = false;
    bool GroupMode = false;
    bool ServerFlag1 = false;  // the two further server flags of the place settings
    bool ServerFlag2 = false;
    std::uint8_t PlaceKind = kPlaceLocal;
    int OperatorBase = 10000;
    int OperatorCode = 0;
    std::string WindowsUserName;
    std::string ComputerName;
    std::string DisplayName;
    std::uint8_t OemEdition = 0;
};

// The values of AppInfo.ini: every section and key as read (sections and keys
// as written in the file), plus typed accessors for the keys this program uses.
struct TAppInfoRec {
    std::map<std::string, std::map<std::string, std::string>> values;

    std::string Get(const std::string& section, const std::string& key) const;

    std::string Oem() const { return Get("Application", "OEM"); }
    std::string ApplicationRegKey() const { return Get("Application", "RegKey"); }
    std::string Since() const { return Get("Application", "Since"); }
    std::string CompanyName() const { return Get("Company", "Name"); }
    std::string CompanyUrl() const { return Get("Company", "URL"); }
    std::string AppName() const { return Get("Zaimu", "AppName"); }
    std::string AppTitle() const { return Get("Zaimu", "AppTitle"); }
    std::string ZaimuRegKey() const { return Get("Zaimu", "RegKey"); }
    std::string HomeDir() const { return Get("Zaimu", "HomeDir"); }
    std::string DataFile() const { return Get("Zaimu", "DataFile"); }
};

// Values published from AppInfo.ini for the data layer and the data selection.
// The built-in values stand until start-up publishes the file's values.
struct TPublishedInfo {
    std::string Since;
    std::string CompanyName;
    std::string CompanyUrl;
    std::string DataFile = "mracc.fdb";
    std::string DataDefFile = "mraccdef.fdb";
    std::string ShareDir;
    std::string ServerDir;
    std::string ServerTempDir;
    std::string DataBackupFile;
    std::string DataIniFile = "mracc.ini";
    std::array<std::string, 5> DataInitFiles;  // DataInitFile filled with 11, 21, 22, 23, 31
    int DataListCnt = 120;
    // List colours of the data selection (platform colour numbers, blue in the high byte);
    // 0 means the dialog's own colours.
    std::array<std::uint32_t, 3> ListColours{0, 0, 0};
};

// What one run of a program shares in this layer: the settings start-up
// resolves, AppInfo.ini and the values published from it. A program's run
// context creates one, bound for its lifetime (util::TBoundRun); a test does
// the same.
class TPlatformRun : public util::TBoundRun<TPlatformRun> {
  public:
    TSystemDef Settings;
    TAppInfoRec AppInfo;
    TPublishedInfo Published;
    // Where the run's messages go (Messages()); the console while it is null.
    // The run's owner keeps the sink alive while it is set.
    IMessageSink* Sink = nullptr;
};

// The records of the bound run; std::logic_error when no run is bound.
TPlatformRun& CurrentPlatformRun();
bool PlatformRunBound() noexcept;
TSystemDef& AppSettings();
TAppInfoRec& AppInfo();
TPublishedInfo& Published();

}  // namespace ruvato::platform
