#pragma once
// The logon without its window: the place kind choice, the checks of the code,
// password and server settings, the connection of the system database and the
// logon test. TLogonBox (logon_box.h) shows it; tests drive it directly.
// Messages go to platform::Messages().
#include <string>
#include <string_view>

namespace ruvato::datasel {

inline constexpr int kOperatorCodeMaxLength = 9;    // digits
inline constexpr int kLogonPasswordMaxLength = 16;  // characters
// The application number this program logs on with.
inline constexpr int kLogonAppVersion = 2;

inline constexpr std::string_view kLogonCaption = "ログイン";
inline constexpr std::string_view kMsgIniReadFailed =
    "iniファイルよりデータベース情報の取得に失敗しました。";
inline constexpr std::string_view kMsgWrongCodeOrPassword =
    "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
inline constexpr std::string_view kMsgNoServerHost =
    "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を"
    "入力して下さい。";
inline constexpr std::string_view kMsgBadServerHost =
    "データサーバーのコンピュータ名が正しくありません。\r[サーバー設定]ボタンを押して正しい情報を入"
    "力して下さい。";
inline constexpr std::string_view kMsgNoServerPath =
    "データサーバー上のデータパスが設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入"
    "力して下さい。";
// A drive-letter folder of an older product ini is never sent to the server.
inline constexpr std::string_view kMsgBadServerPath =
    "データサーバー上のデータパスが正しくありません。\r[サーバー設定]"
    "ボタンを押して、サーバー上のフォ"
    "ルダを「/」から始まるパスで入力して下さい。\r";
inline constexpr std::string_view kMsgAlreadyLoggedOn =
    "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。";

// The operator code of the code edit's text: 1 to 9 ASCII digits as a number,
// anything else 0 (refused by the logon, as every code below 10).
int OperatorCodeFromText(std::string_view text);
// What the code edit lets the user type: up to 9 ASCII digits.
bool IsOperatorCodeInput(std::string_view text);
// Characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);
// A server's computer name or address as the connection string takes it:
// not blank, no ':' (it would start the path on the server), no '/' or '\',
// no blanks or control characters. With `allowPort`, one "/<port>" suffix of
// 1 to 5 digits is accepted (a product ini written for a server on another port).
bool IsServerHostName(std::string_view host, bool allowPort);

// The text of a failed connection of the system database (lines joined by "\r"):
// the code-specific reasons for a missing file, a busy file or an unreachable
// server, else the general lines with the code and the error text.
std::string ConnectFailureText(long long gdsCode, std::string_view errorText, bool clientServer);

class TLogonLogic {
  public:
    enum class Outcome {
        Stay,      // refused: the dialog stays open
        LoggedOn,  // close with OK
        Abort,     // the logon query failed: close with cancel, the program ends
    };
    struct Answer {
        Outcome outcome = Outcome::Stay;
        bool focusCode = false;  // put the focus back into the code edit
    };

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

    // The logon of the OK button. Every refusal writes nothing.
    Answer Logon(std::string_view codeText, std::string_view password);

  private:
    bool ConnectSystemDatabase();
    bool clientServer_ = false;
};

}  // namespace ruvato::datasel
