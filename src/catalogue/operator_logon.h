#pragma once
// The operator's logon without a window, as the wizard's logon dialog and
// ruvato-export --operator both do it: the checks of the code, password and
// server settings, the connection of the system database the place settings
// name, the logon test of the system database and the operator's values.
// Messages go to platform::Messages().
#include <cstddef>
#include <string>
#include <string_view>

namespace ruvato::datasel {

inline constexpr int kOperatorCodeMaxLength = 9;    // digits
inline constexpr int kLogonPasswordMaxLength = 16;  // characters
// The application number this program logs on with.
inline constexpr int kLogonAppVersion = 2;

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

// The operator code of a code text: 1 to 9 ASCII digits as a number, anything
// else 0 (refused by the logon, as every code below 10).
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

// The server's data folder as a connection can name it: an absolute path on the
// server without control characters. A drive-letter folder of an older product
// ini ("d:data", "D:\\data") is none.
bool IsServerDataPath(std::string_view folder);

// The server settings of the client/server place just read (computer name and
// the server's data folder); false after the refusal's message.
bool ServerSettingsAccepted();

enum class TLogonOutcome {
    Stay,      // refused: the operator may try again
    LoggedOn,  // accepted: AppSettings().OperatorCode and data::LogonOperator() are set
    Abort,     // the logon query failed: the program ends
};
struct TLogonAnswer {
    TLogonOutcome outcome = TLogonOutcome::Stay;
    bool focusCode = false;  // the code (or password) was refused
};

// The logon of `codeText` with `password` against the system database of the
// place settings in AppSettings (PlaceKind and the settings of its section
// read): the code and password checked, in client/server mode the server
// settings, then the system database connected (a connection made for other
// settings dropped first) and the logon test run. Every refusal shows its
// message and writes nothing; a logon records the operator as logged on in the
// system database (data::TSystemQueries::DeleteLogonInfo takes it back).
TLogonAnswer LogOnOperator(std::string_view codeText, std::string_view password);

// Takes back the logon record of the logged-on operator when the system
// database answers; a server that is gone leaves the record to the server's end
// of the attachment (the next logon of the operator replaces it). Never raises.
void ReleaseOperatorLogon() noexcept;

}  // namespace ruvato::datasel
