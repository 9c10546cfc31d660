#pragma once
// The data server settings without their window: what the dialog shows when it
// opens and what its OK checks and stores in the product ini. TAppIniCreateBox
// (app_ini_create_box.h) shows it; tests drive it directly. Messages go to
// platform::Messages().
#include <string>
#include <string_view>

#include "catalogue/operator_logon.h"

namespace ruvato::datasel {

inline constexpr std::string_view kAppIniCreateCaption = "データサーバーの設定";
inline constexpr std::string_view kMsgNoComputerName =
    "コンピュータ名が指定されていません。\r入力してください。";
inline constexpr std::string_view kMsgNoComputerNameShared =
    "コンピュータ名が指定されていません。\r";
inline constexpr std::string_view kMsgBadComputerName =
    "コンピュータ名に使用できない文字(: / \\ 空白)が含まれています。\r入力してください。";
inline constexpr std::string_view kMsgNoDataPath =
    "データの場所が指定されていません。\r入力してください。";
// A drive letter, a relative folder or a control character: the server's data
// folder is an absolute path on the server.
inline constexpr std::string_view kMsgBadDataPath =
    "データの場所が正しくありません。\rサーバー上のデータのフォルダを「/"
    "」から始まるパスで入力して下"
    "さい。\r";
inline constexpr std::string_view kDataPathHint =
    "サーバー上のデータのフォルダを「/」から始まるパスで入力して下さい。";
inline constexpr std::string_view kMsgNoDatabaseUser =
    "データベースのユーザーが指定されていません。\r入力してください。";
inline constexpr std::string_view kMsgNoDatabasePassword =
    "データベースのパスワードが指定されていません。\r入力してください。";
inline constexpr std::string_view kMsgSettingsNotSaved =
    "データサーバーの設定を保存できませんでした。\r";
inline constexpr std::string_view kComputerBrowserTitle =
    "サーバーのコンピュータを選択して下さい。サーバーのコンピュータがリストに無い場合は、[ｷｬﾝｾﾙ]を"
    "押してコンピュータ名を入力して下さい。";

class TAppIniCreateLogic {
  public:
    // Creation: section SERVER, the server folder name published from
    // AppInfo.ini (ServerDir), the database account of AppSettings; then ready.
    TAppIniCreateLogic();

    bool Ready() const noexcept { return ready_; }
    bool StartupMode() const noexcept { return startupMode_; }
    const std::string& Section() const noexcept { return section_; }
    const std::string& DataPath() const noexcept { return dataPath_; }
    const std::string& DatabaseUser() const noexcept { return user_; }

    struct Shown {
        std::string hostName;
        std::string dataPath;  // as stored, also a value that OK refuses
    };
    // Opening: reads section SERVER into AppSettings (even when the dialog is
    // then cancelled) and gives what the controls show.
    Shown Show();

    // OK: checks the entries for the current place kind, sets AppSettings and
    // writes the place settings. False (and nothing written) when refused.
    // `pathText` is the server's data folder (the system database's folder),
    // stored as typed less surrounding blanks; the local place keeps its own.
    bool Ok(std::string_view hostText, std::string_view pathText);

  private:
    bool ready_ = false;
    bool startupMode_ = false;
    std::string section_;
    std::string dataPath_;
    std::string user_;
    std::string password_;  // never shown
};

}  // namespace ruvato::datasel
