/*
 * Logs an operator on without a window, checking inputs and server settings before touching the
 * database. LogOnOperator runs the checks in a fixed order: the code and password first, then the
 * server settings (client/server mode only), then the system database connection. After that it
 * clears the operator state, runs the logon test and stores the operator's values. The results are
 * shared through AppSettings() and data::LogonOperator(), and every message goes through
 * Messages(). ReleaseOperatorLogon deletes the logon record again when the database still answers.
 */
#include "catalogue/operator_logon.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "data/data_module.h"
#include "data/db_error.h"
#include "data/logon_queries.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "platform/names.h"

namespace ruvato::datasel {

namespace {

using platform::AppSettings;
using platform::Messages;
using platform::MsgButtons;
using platform::MsgKind;

// ConnectFailureText compares these with the gds code of a caught database error to choose the
// reason lines.
constexpr long long kIoError = 335544344;       // file missing or busy
constexpr long long kNetworkError = 335544721;  // server unreachable

void ShowError(std::string_view text) {
    Messages().Show(MsgKind::Error, text, MsgButtons::Ok);
}

// An empty text counts as digits, so each caller handles emptiness itself: OperatorCodeFromText
// refuses it, while IsOperatorCodeInput lets the edit be cleared.
bool IsDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Any place kind other than local counts as client/server.
bool ClientServer() {
    return AppSettings().PlaceKind != platform::kPlaceLocal;
}

// Connects the system database of the settings just read. A connection made
// for other settings (an earlier attempt in the other mode) is dropped first.
bool ConnectSystemDatabase() {
    auto& dm = data::DM();
    auto& app = AppSettings();
    // If either the database name or the connection params differ from the current settings, the
    // connection is closed so fnAccDefConnected reconnects with them. ForceClose is the fallback
    // when Close throws.
    if (dm.IBDatabaseDEF().Connected()) {
        const std::string wanted =
            dm.DatabaseNameFor(app.HostName, app.SystemDataFolder, data::SystemDbFileName());
        if (wanted != dm.IBDatabaseDEF().DatabaseName ||
            data::TDM::ConnectionParams(true) != dm.IBDatabaseDEF().Params) {
            try {
                dm.IBDatabaseDEF().Close();
            } catch (const std::exception&) {
                dm.IBDatabaseDEF().ForceClose();
            }
        }
    }
    try {
        // A database error gets the code-specific text and any other exception the general one;
        // both paths return false after the message.
        return dm.fnAccDefConnected(app.HostName, 0);
    } catch (const data::fb::Error& e) {
        ShowError(ConnectFailureText(e.gdsCode(), e.message(), ClientServer()));
    } catch (const std::exception& e) {
        ShowError(std::string("財務システムデータベースの接続処理に失敗しました。\r[例外内容]\r") +
                  e.what());
    }
    return false;
}

// The logon test of the system database; nullopt (after the message) when the
// query failed and the program is to end.
std::optional<std::optional<data::TLogonTestRow>> RunLogonTest(int code,
                                                               std::string_view password) {
    // The outer nullopt means the query failed; the inner optional is the test's row.
    auto& app = AppSettings();
    try {
        return data::LogonUserTest(platform::GetPcName(app.PlaceKind), app.OperatorBase, code,
                                   kLogonAppVersion, std::string(password));
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TLogonBox.OKBtnClick", "", false);
        ShowError("ログイン処理に失敗しました。\r" + app.DisplayName + "を終了します。");
    } catch (const std::exception& e) {
        data::ShowErrorWithDetail(
            "ログイン処理に失敗しました。\r" + app.DisplayName + "を終了します。", e.what());
    }
    // Rolls back the default transaction the failed query left open.
    data::DM().IBTransactionDEF().Rollback();
    return std::nullopt;
}

// The values of the operator accepted with `row`.
void SetOperatorValues(const data::TLogonTestRow& row) {
    auto& app = AppSettings();
    // LogOnOperator calls this only after IsLogonAccepted has passed.
    const int loginCode = *row.LoginCode;
    // 10000 x 10000 + nine digits stays below 2^31.
    app.OperatorCode =
        static_cast<int>(static_cast<std::int64_t>(app.OperatorBase) * 10000 + loginCode);
    data::TOperatorLogon& op = data::LogonOperator();
    // A missing operator row keeps the values LogOnOperator reset; a failed read clears the name
    // and the office flag.
    try {
        if (const auto info = data::ReadLogonOperator(app.OperatorBase, loginCode)) {
            op.OperatorName = info->OpName;
            op.OfficeOperator = info->Jimusho;
        }
    } catch (const std::exception&) {
        op.OperatorName.clear();
        op.OfficeOperator = false;
    }
    op.OperatorJobLevel = row.JobLevel;
    op.OperatorNo = loginCode;
    try {
        const data::TOperatorFlags flags = data::ReadOperatorFlags(app.OperatorBase, loginCode);
        op.MyNumberAdmin = flags.MyNumberAdmin;
        op.Approver = flags.Approver;
    } catch (const std::exception&) {
        // A system database without the flag columns: both stay off.
        op.MyNumberAdmin = false;
        op.Approver = false;
    }
}

}  // namespace

bool ServerSettingsAccepted() {
    const auto& app = AppSettings();
    if (app.HostName.empty()) {
        ShowError(kMsgNoServerHost);
        return false;
    }
    if (!IsServerHostName(app.HostName, true)) {
        ShowError(kMsgBadServerHost);
        return false;
    }
    if (app.SystemDataFolder.empty()) {
        ShowError(kMsgNoServerPath);
        return false;
    }
    if (!IsServerDataPath(app.SystemDataFolder)) {
        ShowError(std::string(kMsgBadServerPath) + app.SystemDataFolder);
        return false;
    }
    return true;
}

int OperatorCodeFromText(std::string_view text) {
    // "0012" gives 12. A ten-digit text gives 0, so the value never exceeds 999999999 and fits an
    // int.
    if (text.empty() || text.size() > static_cast<std::size_t>(kOperatorCodeMaxLength) ||
        !IsDigits(text)) {
        return 0;
    }
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsOperatorCodeInput(std::string_view text) {
    return text.size() <= static_cast<std::size_t>(kOperatorCodeMaxLength) && IsDigits(text);
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        // Counts only the bytes that are not continuation bytes (10xxxxxx): "あ" is three bytes and
        // one character.
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

bool IsServerHostName(std::string_view host, bool allowPort) {
    std::string_view name = host;
    if (allowPort) {
        // "db/3051" splits into the name "db" and the port "3051". "db/" and "db/1/2" are refused,
        // because the port is empty or not all digits.
        const auto slash = host.find('/');
        if (slash != std::string_view::npos) {
            const std::string_view port = host.substr(slash + 1);
            if (port.empty() || port.size() > 5 || !IsDigits(port)) {
                return false;
            }
            name = host.substr(0, slash);
        }
    }
    if (name.empty()) {
        return false;
    }
    for (unsigned char c : name) {
        // The test c <= ' ' catches the space and every control character; bytes of 0x80 and above
        // pass.
        if (c <= ' ' || c == 0x7F || c == ':' || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool IsServerDataPath(std::string_view folder) {
    // "d:data" and "D:\\data" both fail here, because the path must start with '/'.
    if (folder.empty() || folder.front() != '/') {
        return false;
    }
    for (const unsigned char c : folder) {
        if (c < ' ' || c == 0x7F || c == '\\') {
            return false;
        }
    }
    return true;
}

std::string ConnectFailureText(long long gdsCode, std::string_view errorText, bool clientServer) {
    // These two codes get the reason list for the mode; any other code gets the general text with
    // its number.
    if (gdsCode == kIoError || gdsCode == kNetworkError) {
        std::string text = "ログイン処理に失敗しました。以下の理由が考えられます。\r";
        if (clientServer) {
            text +=
                "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。\r"
                "２）ログイン画面の[サーバー設定]"
                "ボタンを押して正しい情報が設定されているか確認して下"
                "さい。\r"
                "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)"
                "が有効の場合は、このアプリ"
                "ケーションがサーバーと通信できる状態か確認して下さい。";
        } else {
            text +=
                "１）データファイルが見つからない。\r"
                "２）別のプロセスがデータファイルを使用中。";
        }
        return text;
    }
    return "財務システムデータベースの接続処理に失敗しました。\r[例外内容]\r(IBXエラーコード:" +
           std::to_string(gdsCode) + ") " + std::string(errorText);
}

TLogonAnswer LogOnOperator(std::string_view codeText, std::string_view password) {
    const int code = OperatorCodeFromText(codeText);
    // A code of 9 or less also covers the 0 that OperatorCodeFromText returns for bad text. The
    // password is measured in code points, so 16 multibyte characters pass.
    if (code <= 9 || Utf8Length(password) > static_cast<std::size_t>(kLogonPasswordMaxLength)) {
        ShowError(kMsgWrongCodeOrPassword);
        return {TLogonOutcome::Stay, true};
    }
    if (ClientServer() && !ServerSettingsAccepted()) {
        return {};
    }
    if (!ConnectSystemDatabase()) {
        return {};
    }

    // Clearing the state first means a refused or failed test leaves no earlier operator's values
    // behind.
    AppSettings().OperatorCode = 0;
    data::LogonOperator() = data::TOperatorLogon{};
    const auto row = RunLogonTest(code, password);
    if (!row) {
        return {TLogonOutcome::Abort, false};
    }
    // A row numbered -3 is refused as an operator who is already logged on, and the code keeps no
    // focus.
    if (*row && (*row)->Num == -3) {
        ShowError(kMsgAlreadyLoggedOn);
        return {};
    }
    if (!data::IsLogonAccepted(*row, code)) {
        ShowError(kMsgWrongCodeOrPassword);
        return {TLogonOutcome::Stay, true};
    }
    SetOperatorValues(**row);
    return {TLogonOutcome::LoggedOn, false};
}

void ReleaseOperatorLogon() noexcept {
    try {
        data::TDM& dm = data::DM();
        // Runs only while the connection is not lost and the reconnect succeeds; exceptions are
        // swallowed to keep the noexcept promise.
        if (!data::ConnectionLost() && dm.fnAccDefConnected(AppSettings().HostName, 0))
            dm.System().DeleteLogonInfo();
    } catch (const std::exception&) {
        // The logon record stays; the next logon of the operator replaces it.
    }
}

}  // namespace ruvato::datasel
