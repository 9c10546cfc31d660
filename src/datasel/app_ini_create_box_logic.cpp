#include "datasel/app_ini_create_box_logic.h"

#include "datasel/logon_box_logic.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "startup/product_ini.h"
#include "util/ascii.h"

namespace ruvato::datasel {

namespace {

using platform::AppSettings;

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

}  // namespace

TAppIniCreateLogic::TAppIniCreateLogic()
    : section_("SERVER"),
      dataPath_(platform::Published().ServerDir),
      user_(AppSettings().DatabaseUser),
      password_(AppSettings().DatabasePassword) {
    ready_ = true;
}

const std::vector<std::string>& TAppIniCreateLogic::Drives() {
    static const std::vector<std::string> drives = [] {
        std::vector<std::string> d;
        for (char c = 'C'; c <= 'Z'; ++c) {
            d.push_back(std::string(1, c) + ":");
        }
        return d;
    }();
    return drives;
}

int TAppIniCreateLogic::DriveIndexOf(std::string_view folder) {
    const std::string drive = util::AsciiUpper(folder.substr(0, 2));
    const auto& drives = Drives();
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (drives[i] == drive) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

TAppIniCreateLogic::Shown TAppIniCreateLogic::Show() {
    startup::ReadPlaceSettings(platform::kPlaceServer);
    const auto& app = AppSettings();
    user_ = app.DatabaseUser;
    password_ = app.DatabasePassword;
    return Shown{app.HostName, DriveIndexOf(app.SystemDataFolder)};
}

bool TAppIniCreateLogic::Ok(std::string_view hostText, int driveIndex) {
    auto& app = AppSettings();
    const int placeKind = app.PlaceKind;
    const std::string host = util::AsciiLower(Trim(hostText));
    if (placeKind != platform::kPlaceLocal) {
        if (host.empty()) {
            Refuse(placeKind == platform::kPlaceServer ? kMsgNoComputerName
                                                       : kMsgNoComputerNameShared);
            return false;
        }
        if (!IsServerHostName(host, false)) {
            Refuse(kMsgBadComputerName);
            return false;
        }
    }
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
    const auto& drives = Drives();
    const std::size_t index =
        driveIndex >= 0 && static_cast<std::size_t>(driveIndex) < drives.size()
            ? static_cast<std::size_t>(driveIndex)
            : 0;

    app.HostName = placeKind == platform::kPlaceLocal ? std::string() : host;
    // The folder keeps the case of the published path: folders on the server
    // may be case-sensitive.
    app.SystemDataFolder = util::AsciiLower(drives[index]) + dataPath_;
    app.DatabaseUser = user;
    app.DatabasePassword = password;
    app.GoGlobal = placeKind == platform::kPlaceSharedServer;
    app.GroupMode = false;
    app.ServerFlag1 = false;
    app.ServerFlag2 = false;
    if (!startup::WritePlaceSettings()) {
        platform::Messages().Show(platform::MsgKind::Error,
                                  std::string(kMsgSettingsNotSaved) + app.ProductIniPath,
                                  platform::MsgButtons::Ok);
        return false;
    }
    return true;
}

}  // namespace ruvato::datasel
