#pragma once
// The logon without its window: the place kind choice and the settings read
// for it, then the operator's logon (catalogue/operator_logon.h). TLogonBox (logon_box.h) shows it;
// tests drive it directly. Messages go to platform::Messages().
#include <string>
#include <string_view>

#include "catalogue/operator_logon.h"

namespace ruvato::datasel {

inline constexpr std::string_view kLogonCaption = "ログイン";

class TLogonLogic {
  public:
    // Stay: the dialog stays open; LoggedOn: close with OK; Abort: close with
    // cancel, the program ends. focusCode: the focus goes back into the code edit.
    using Outcome = TLogonOutcome;
    using Answer = TLogonAnswer;

    // Chooses client/server when the last place kind of the product ini is not 0.
    TLogonLogic();

    bool ClientServer() const noexcept { return clientServer_; }
    // Sets PlaceKind (1 for client/server, else 0).
    void SelectClientServer(bool clientServer);
    bool ServerSettingsEnabled() const noexcept { return clientServer_; }

    // "<display name> を利用するには".
    static std::string HeaderLine();
    static std::string_view PromptLine() {
        return "オペレータコードとパスワードを入力して下さい。";
    }

    // The logon of the OK button: the settings of the chosen place kind read
    // from the product ini, then LogOnOperator; a logon stores the place kind as
    // the last one. Every refusal writes nothing.
    Answer Logon(std::string_view codeText, std::string_view password);

  private:
    bool clientServer_ = false;
};

}  // namespace ruvato::datasel
