/*
 * Reads and writes the product ini, which holds each place kind's host, flags, system folder and
 * database account, working on the shared AppSettings record. The fallback account lives in a
 * function-local static: LoadDefaultDatabaseAccount fills it from DbAccount.ini, and
 * ReadPlaceSettings falls back on it when a section names no user or password. Writers open the
 * file through OpenProductIni, which forces owner-only permissions, and return false without
 * saving when the existing file could not be loaded.
 */
#include "startup/product_ini.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/app_settings.h"
#include "util/ascii.h"
#include "util/ini_file.h"

namespace ruvato::startup {
namespace fs = std::filesystem;
using platform::AppSettings;

namespace {

// Function-local statics are built on first use, so no order of static initialisation between
// files matters.
DatabaseAccount& AccountSlot() {
    static DatabaseAccount account;
    return account;
}

bool& AccountUnreadable() {
    static bool unreadable = false;
    return unreadable;
}

const char* YesNo(bool b) {
    return b ? "YES" : "NO";
}

// The product ini carries the database password: owner-only on every save.
util::IniFile OpenProductIni() {
    util::IniFile ini(AppSettings().ProductIniPath);
    ini.SetForcedMode(fs::perms::owner_read | fs::perms::owner_write);
    return ini;
}

// withAccount false leaves USER and PASSWORD out (an account nobody gave).
void WritePlaceKeys(util::IniFile& ini, const std::string& section, bool withAccount = true) {
    const auto& s = AppSettings();
    ini.WriteString(section, "HOSTNAME", s.HostName);
    ini.WriteString(section, "GOGLOBAL", YesNo(s.GoGlobal));
    ini.WriteString(section, "GROUP", YesNo(s.GroupMode));
    ini.WriteString(section, "SYSDIR", s.SystemDataFolder);
    if (withAccount) {
        ini.WriteString(section, "USER", s.DatabaseUser);
        ini.WriteString(section, "PASSWORD", s.DatabasePassword);
    }
}

}  // namespace

DatabaseAccount DefaultDatabaseAccount() {
    // Returns a copy; callers cannot change the stored account through it.
    return AccountSlot();
}

void SetDefaultDatabaseAccount(DatabaseAccount account) {
    AccountSlot() = std::move(account);
}

bool LoadDefaultDatabaseAccount(const std::string& exeFolder) {
    util::IniFile ini(fs::path(exeFolder) / "DbAccount.ini");
    // Installed before the load result is checked, so a failed read still replaces any earlier
    // account with what ReadString returned.
    SetDefaultDatabaseAccount(
        {ini.ReadString("Database", "USER"), ini.ReadString("Database", "PASSWORD")});
    AccountUnreadable() = !ini.LoadedOk();
    return !AccountUnreadable();
}

bool DefaultDatabaseAccountUnreadable() {
    return AccountUnreadable();
}

std::string PlaceSection(int placeKind) {
    switch (placeKind) {
        // Any kind other than 1 or 2, negatives included, maps to LOCAL.
        case 1:
            return "SERVER";
        case 2:
            return "SBC";
        default:
            return "LOCAL";
    }
}

bool WriteDefaultProductIni() {
    auto& s = AppSettings();
    // A local place keeps no host name, so LOCAL's HOSTNAME is written empty.
    if (s.PlaceKind == platform::kPlaceLocal)
        s.HostName.clear();
    util::IniFile ini = OpenProductIni();
    if (!ini.LoadedOk())
        return false;
    // Only DATABASE and MAINFORM are erased; other sections already in the file remain.
    ini.EraseSection("DATABASE");
    ini.EraseSection("MAINFORM");
    ini.WriteString("APPLICATION", "TOP", "0");
    ini.WriteString("APPLICATION", "LEFT", "0");
    ini.WriteString("APPLICATION", "WIDTH", "1024");
    ini.WriteString("APPLICATION", "HEIGHT", "738");
    ini.WriteString("APPLICATION", "CONNECT", "0");
    // With an empty user, neither LOCAL nor SERVER gets USER or PASSWORD, so reading falls back on
    // the DbAccount.ini account.
    WritePlaceKeys(ini, "LOCAL", !s.DatabaseUser.empty());
    // SERVER is written with an empty host and folder and NO flags, not with the current settings.
    ini.WriteString("SERVER", "HOSTNAME", "");
    ini.WriteString("SERVER", "GOGLOBAL", "NO");
    ini.WriteString("SERVER", "GROUP", "NO");
    ini.WriteString("SERVER", "SYSDIR", "");
    if (!s.DatabaseUser.empty()) {
        ini.WriteString("SERVER", "USER", s.DatabaseUser);
        ini.WriteString("SERVER", "PASSWORD", s.DatabasePassword);
    }
    return ini.Save();
}

bool WritePlaceSettings() {
    util::IniFile ini = OpenProductIni();
    if (!ini.LoadedOk())
        return false;
    WritePlaceKeys(ini, PlaceSection(AppSettings().PlaceKind));
    return ini.Save();
}

int ReadPlaceSettings(int placeKind) {
    // Opened directly rather than through OpenProductIni, since nothing is saved here.
    util::IniFile ini(AppSettings().ProductIniPath);
    const std::string section = PlaceSection(placeKind);
    const DatabaseAccount def = DefaultDatabaseAccount();
    auto& s = AppSettings();
    s.HostName = ini.ReadString(section, "HOSTNAME");
    // Compared as written, so only the exact text YES sets the flag.
    s.GoGlobal = ini.ReadString(section, "GOGLOBAL", "NO") == "YES";
    s.SystemDataFolder = ini.ReadString(section, "SYSDIR");
    // The user is upper-cased and the password lower-cased, whether read from the section or taken
    // from the default account.
    s.DatabaseUser = util::AsciiUpper(ini.ReadString(section, "USER", def.user));
    s.DatabasePassword = util::AsciiLower(ini.ReadString(section, "PASSWORD", def.password));
    // GROUP is not read: group mode and both server flags are reset on every read.
    s.GroupMode = false;
    s.ServerFlag1 = false;
    s.ServerFlag2 = false;
    return 1;
}

bool LoadChosenPlaceSettings(int placeKind) {
    try {
        // The probe only tells whether the file loads; ReadPlaceSettings opens it again, and an
        // exception from either gives false.
        const util::IniFile probe(AppSettings().ProductIniPath);
        if (!probe.LoadedOk())
            return false;
        return ReadPlaceSettings(placeKind) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

void LoadPlaceSettings(int placeKind) {
    ReadPlaceSettings(placeKind);
}

int ReadLastPlaceKind() {
    util::IniFile ini(AppSettings().ProductIniPath);
    return ini.ReadInteger("APPLICATION", "CONNECT", 0);
}

void WriteLastPlaceKind(int placeKind) {
    // Example: 3 or -1 leave CONNECT as it was.
    if (placeKind < 0 || placeKind > 2)
        return;
    util::IniFile ini = OpenProductIni();
    if (!ini.LoadedOk())
        return;
    ini.WriteString("APPLICATION", "CONNECT", std::to_string(placeKind));
    ini.Save();
}

}  // namespace ruvato::startup
