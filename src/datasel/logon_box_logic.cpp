/*
 * Holds the logon's place-kind choice and copies it into AppSettings().PlaceKind on every change.
 * It then runs the logon: it loads the settings of that place kind, logs the operator on, and
 * stores the place kind as the last one only on success.
 */
#include "datasel/logon_box_logic.h"

#include <cstdint>
#include <exception>

#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "startup/product_ini.h"

namespace ruvato::datasel {

using platform::AppSettings;

TLogonLogic::TLogonLogic() {
    int last = 0;
    try {
        last = startup::ReadLastPlaceKind();
    } catch (const std::exception&) {
        last = 0;
    }
    SelectClientServer(last != 0);
}

void TLogonLogic::SelectClientServer(bool clientServer) {
    clientServer_ = clientServer;
    AppSettings().PlaceKind = clientServer ? platform::kPlaceServer : platform::kPlaceLocal;
}

std::string TLogonLogic::HeaderLine() {
    return AppSettings().DisplayName + " を利用するには";
}

TLogonLogic::Answer TLogonLogic::Logon(std::string_view codeText, std::string_view password) {
    // The place kind is set again from clientServer_, so AppSettings matches the choice just
    // before that place kind's settings are loaded.
    const int placeKind = clientServer_ ? platform::kPlaceServer : platform::kPlaceLocal;
    AppSettings().PlaceKind = static_cast<std::uint8_t>(placeKind);
    if (!startup::LoadChosenPlaceSettings(placeKind)) {
        platform::Messages().Show(platform::MsgKind::Error, kMsgIniReadFailed,
                                  platform::MsgButtons::Ok);
        return {};
    }
    const Answer answer = LogOnOperator(codeText, password);
    if (answer.outcome == Outcome::LoggedOn) {
        startup::WriteLastPlaceKind(placeKind);
    }
    return answer;
}

}  // namespace ruvato::datasel
