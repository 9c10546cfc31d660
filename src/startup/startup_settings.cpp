/*
 * Fills the shared AppSettings at start-up: user and computer names, the program, data, ini, log,
 * temp and documents folders derived from the executable's place and the application information,
 * and the LOCAL section of the product ini. LoadStartupSettings reads HomeDir, AppName and the
 * default database account, so those must be in place before it runs. Each failure is thrown as a
 * StartupFailure carrying the message to show, with %s replaced by the display name.
 */
#include "startup/startup_settings.h"

#include <algorithm>
#include <filesystem>

#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "platform/names.h"
#include "startup/product_ini.h"
#include "util/ascii.h"
#include "util/ini_file.h"

namespace ruvato::startup {
namespace fs = std::filesystem;
using platform::AppSettings;

namespace {

// Paths in settings written on other systems may use "\"; this program's are native.
std::string NativeSeparators(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    // Example: Join("/a/", "b") and Join("/a", "b") both give "/a/b"; an empty folder gives the
    // name alone.
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Reads the LOCAL section. Returns false when it is empty after trimming; then
// `unread` tells whether the file holds something that could not be read, which
// the default writer must not replace.
bool ReadLocalSection(bool* unread = nullptr) {
    util::IniFile ini(AppSettings().ProductIniPath);
    bool any = false;
    for (const auto& line : ini.ReadSectionValues("LOCAL")) {
        // A LOCAL section whose lines hold only spaces or tabs counts as empty.
        if (line.find_first_not_of(" \t") != std::string::npos)
            any = true;
    }
    if (!any) {
        // Marked unread only when the file existed at load and either failed to load or held text
        // outside any section; a missing file or one with an empty section is not.
        if (unread)
            *unread = ini.ExistedOnLoad() && (!ini.LoadedOk() || ini.HasUnplacedText());
        return false;
    }
    auto& s = AppSettings();
    // Keys absent from LOCAL keep their current values, which LoadStartupSettings has just set.
    auto value = [&](const char* key, const std::string& current) {
        return ini.ValueExists("LOCAL", key) ? ini.ReadString("LOCAL", key) : current;
    };
    s.HostName = value("HOSTNAME", s.HostName);
    // Upper-cased before the comparison, so "yes" also sets the flag.
    s.GoGlobal = util::AsciiUpper(value("GOGLOBAL", s.GoGlobal ? "YES" : "NO")) == "YES";
    s.GroupMode = util::AsciiUpper(value("GROUP", s.GroupMode ? "YES" : "NO")) == "YES";
    s.SystemDataFolder = NativeSeparators(value("SYSDIR", s.SystemDataFolder));
    s.DatabaseUser = util::AsciiUpper(value("USER", s.DatabaseUser));
    s.DatabasePassword = util::AsciiLower(value("PASSWORD", s.DatabasePassword));
    return true;
}

}  // namespace

std::string WithDisplayName(const std::string& text) {
    std::string out = text;
    auto at = out.find("%s");
    // Only the first %s is replaced.
    if (at != std::string::npos)
        out.replace(at, 2, AppSettings().DisplayName);
    return out;
}

void LoadStartupSettings() {
    auto& s = AppSettings();
    const auto& info = platform::AppInfo();
    // Cleared here, so any message thrown below gets an empty display name in place of %s.
    s.DisplayName.clear();
    s.WindowsUserName = platform::GetWindowsUserName();
    s.ComputerName = platform::GetPcName(s.PlaceKind);
    s.HostName = s.ComputerName;

    s.ExeFolder = platform::ExecutableFolder();
    // Example: an ExeFolder of /opt/app/bin gives a base folder of /opt/app and a sql folder of
    // /opt/app/sql.
    s.BaseFolder = fs::path(s.ExeFolder).parent_path().string();
    s.SqlFolder = Join(s.BaseFolder, "sql");

    std::string appData = platform::GetAppDataFolder(true);
    if (appData.empty())
        throw StartupFailure(WithDisplayName(kNoDataFolderText));
    s.DataFolder = Join(appData, info.HomeDir());
    s.IniFolder = Join(s.DataFolder, "ini");
    s.LogFolder = Join(s.DataFolder, "log");
    s.TempFolder = Join(s.DataFolder, "temp");
    s.ScratchFolder = platform::GetTempFolder(s.ScratchFolder);
    s.DocumentsFolder = platform::GetDocumentsFolder();
    s.DocumentsDataFolder = Join(s.DocumentsFolder, info.HomeDir());
    s.SystemDataFolder = Join(s.DataFolder, "data");
    s.DatasetFolder.clear();
    // Starting values only: ReadLocalSection replaces them when LOCAL holds USER or PASSWORD.
    const DatabaseAccount account = DefaultDatabaseAccount();
    s.DatabaseUser = account.user;
    s.DatabasePassword = account.password;

    for (const auto* folder : {&s.IniFolder, &s.LogFolder, &s.TempFolder, &s.DocumentsDataFolder}) {
        platform::ForceFolder(*folder);
    }

    s.ProductIniPath = Join(s.DataFolder, info.AppName() + ".ini");
    std::error_code ec;
    const bool existed = fs::exists(s.ProductIniPath, ec);
    // A missing product ini is written with defaults first; if that write fails, start-up stops.
    if (!existed && !WriteDefaultProductIni())
        throw StartupFailure(WithDisplayName(kNoProductIniText));
    bool unread = false;
    // With an empty LOCAL section, an unreadable file stops start-up with its path in the message;
    // otherwise the defaults are rewritten and read once more, and the result of that second read
    // is not checked.
    if (!ReadLocalSection(&unread)) {
        if (unread) {
            throw StartupFailure(WithDisplayName(kProductIniUnreadableText) + "\r" +
                                 s.ProductIniPath);
        }
        if (!WriteDefaultProductIni())
            throw StartupFailure(WithDisplayName(kNoProductIniText));
        ReadLocalSection();
    }
    // Stops only when neither the product ini nor DbAccount.ini gave a user and DbAccount.ini
    // existed but could not be read.
    if (s.DatabaseUser.empty() && DefaultDatabaseAccountUnreadable())
        throw StartupFailure(kDbAccountUnreadableText);
    // The place kind is local at start: a host name or global flag means nothing yet.
    s.HostName.clear();
    s.GoGlobal = false;
    s.OperatorBase = 10000;
    // Deletions and moves stay inside the program's own data; the data places
    // and the share root join when they are known.
    platform::SetDataRoots({s.DataFolder, s.SystemDataFolder});
}

std::string VersionMismatchMessage(const std::string& appTitle,
                                   const std::string& requiredVersion) {
    return "このアプリケーションはインストールされている「" + appTitle +
           "」のバージョンに対応していません。\rバージョン:" + requiredVersion +
           "以降をインストールしてください。\r\rアプリケーションを強制終了します。";
}

}  // namespace ruvato::startup
