#pragma once
// Resolving the process-wide settings at start-up.
#include <stdexcept>
#include <string>

namespace ruvato::startup {

// A start-up failure carrying the message to show (kind error, a single Yes button).
class StartupFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kInitFailedText =
    "アプリケーションの初期化に失敗しました。\r%sを終了します。";
inline constexpr const char* kNoDataFolderText =
    "アプリケーションの初期化に失敗しました。\r%"
    "sを終了します。\rデータフォルダの取得に失敗しました。";
inline constexpr const char* kNoProductIniText =
    "アプリケーションの初期設定がおこなわれていないため\r%sを終了します。";
// A product ini that exists but cannot be read (no permission, not a regular
// file, text before its first section that is no ini text) is never replaced
// by the defaults; start-up stops with this text and the file's path.
inline constexpr const char* kProductIniUnreadableText =
    "アプリケーションの初期設定ファイルを参照できませんでした。\r%sを終了します。";

// Puts AppSettings().DisplayName where a failure text has "%s".
std::string WithDisplayName(const std::string& text);

// Resolves AppSettings (folders, database account, product ini section LOCAL)
// from AppInfo(). Throws StartupFailure with the text to show.
void LoadStartupSettings();

// The version message shown when the installed accounting product is too old.
std::string VersionMismatchMessage(const std::string& appTitle, const std::string& requiredVersion);

}  // namespace ruvato::startup
