/*
 * Checks and stores the data server settings that the settings dialog edits, without any window.
 * Show reads section SERVER into AppSettings and returns the computer name and data folder for the
 * controls, and it refreshes the database account kept in the object. Ok trims and checks the
 * typed entries against the current place kind and the kept account, copies them into AppSettings
 * and writes the place settings. Every refusal is shown as an error message through
 * platform::Messages() and leaves AppSettings untouched.
 */
#include "datasel/app_ini_create_box_logic.h"

#include "datasel/logon_box_logic.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "startup/product_ini.h"
#include "util/ascii.h"

namespace ruvato::datasel {

namespace {

using platform::AppSettings;

// Strips only ASCII blanks, tabs and line breaks, so a full-width space stays part of the entry;
// all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void Refuse(std::string_view text) {
    platform::Messages().Show(platform::MsgKind::Error, text, platform::MsgButtons::Yes);
}

// The computer name and data folder of a server place; false after the
// refusal's message.
bool ServerEntriesAccepted(int placeKind, const std::string& host, std::string_view path) {
    // The local place uses neither a computer name nor a server folder, so nothing typed there is
    // checked.
    if (placeKind == platform::kPlaceLocal) {
        return true;
    }
    if (host.empty()) {
        // Any place kind other than the dedicated server, such as the shared server, gets the
        // shorter message.
        Refuse(placeKind == platform::kPlaceServer ? kMsgNoComputerName : kMsgNoComputerNameShared);
        return false;
    }
    // The host is already lowercased and trimmed by Ok, so this check sees the form that will be
    // stored.
    if (!IsServerHostName(host, true)) {
        Refuse(kMsgBadComputerName);
        return false;
    }
    if (path.empty()) {
        Refuse(kMsgNoDataPath);
        return false;
    }
    if (!IsServerDataPath(path)) {
        // The refused path is appended to the message so the user sees exactly what was rejected.
        Refuse(std::string(kMsgBadDataPath) + std::string(path));
        return false;
    }
    return true;
}

}  // namespace

TAppIniCreateLogic::TAppIniCreateLogic()
    : section_("SERVER"),
      dataPath_(platform::Published().ServerDir),
      user_(AppSettings().DatabaseUser),
      password_(AppSettings().DatabasePassword) {
    ready_ = true;
}

TAppIniCreateLogic::Shown TAppIniCreateLogic::Show() {
    startup::ReadPlaceSettings(platform::kPlaceServer);
    const auto& app = AppSettings();
    user_ = app.DatabaseUser;
    password_ = app.DatabasePassword;
    return Shown{app.HostName, app.SystemDataFolder};
}

bool TAppIniCreateLogic::Ok(std::string_view hostText, std::string_view pathText) {
    auto& app = AppSettings();
    const int placeKind = app.PlaceKind;
    const std::string host = util::AsciiLower(Trim(hostText));
    const std::string path(Trim(pathText));
    if (!ServerEntriesAccepted(placeKind, host, path)) {
        return false;
    }
    // The account is normalised before the blank checks: the user is stored in upper case and the
    // password in lower case.
    const std::string user = util::AsciiUpper(user_);
    const std::string password = util::AsciiLower(password_);
    if (Trim(user).empty()) {
        Refuse(kMsgNoDatabaseUser);
        return false;
    }
    if (Trim(password).empty()) {
        Refuse(kMsgNoDatabasePassword);
        return false;
    }

    // A local place stores an empty computer name, clearing any name kept from an earlier server
    // setting.
    app.HostName = placeKind == platform::kPlaceLocal ? std::string() : host;
    // The folder keeps its case: the server's file system tells names apart by it.
    if (placeKind != platform::kPlaceLocal) {
        app.SystemDataFolder = path;
    }
    app.DatabaseUser = user;
    app.DatabasePassword = password;
    app.GoGlobal = placeKind == platform::kPlaceSharedServer;
    app.GroupMode = false;
    app.ServerFlag1 = false;
    app.ServerFlag2 = false;
    // Every AppSettings field above has already been changed when this write fails, so only the
    // file is left unwritten.
    if (!startup::WritePlaceSettings()) {
        platform::Messages().Show(platform::MsgKind::Error,
                                  std::string(kMsgSettingsNotSaved) + app.ProductIniPath,
                                  platform::MsgButtons::Ok);
        return false;
    }
    return true;
}

}  // namespace ruvato::datasel
