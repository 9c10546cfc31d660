#pragma once
// The data server settings without their window: what the dialog shows when it
// opens and what its OK checks and stores in the product ini. TAppIniCreateBox
// (app_ini_create_box.h) shows it; tests drive it directly. Messages go to
// platform::Messages().
#include <string>
#include <string_view>
#include <vector>

namespace ruvato::datasel {

inline constexpr std::string_view kAppIniCreateCaption = "データサーバーの設定";
inline constexpr std::string_view kMsgNoComputerName =
    "コンピュータ名が指定されていません。\r入力してください。";
inline constexpr std::string_view kMsgNoComputerNameShared =
    "コンピュータ名が指定されていません。\r";
inline constexpr std::string_view kMsgBadComputerName =
    "コンピュータ名に使用できない文字(: / \\ 空白)が含まれています。\r入力してください。";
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
    // Creation: section SERVER, the data path published from AppInfo.ini
    // (ServerDir), the database account of AppSettings; then ready.
    TAppIniCreateLogic();

    bool Ready() const noexcept { return ready_; }
    bool StartupMode() const noexcept { return startupMode_; }
    const std::string& Section() const noexcept { return section_; }
    const std::string& DataPath() const noexcept { return dataPath_; }
    const std::string& DatabaseUser() const noexcept { return user_; }

    // "C:" to "Z:".
    static const std::vector<std::string>& Drives();
    // The entry of the upper-cased drive that starts `folder`; 0 when none.
    static int DriveIndexOf(std::string_view folder);

    struct Shown {
        std::string hostName;
        int driveIndex = 0;
    };
    // Opening: reads section SERVER into AppSettings (even when the dialog is
    // then cancelled) and gives what the controls show.
    Shown Show();

    // OK: checks the entries for the current place kind, sets AppSettings and
    // writes the place settings. False (and nothing written) when refused.
    bool Ok(std::string_view hostText, int driveIndex);

  private:
    bool ready_ = false;
    bool startupMode_ = false;
    std::string section_;
    std::string dataPath_;
    std::string user_;
    std::string password_;  // never shown
};

}  // namespace ruvato::datasel
