#include "data/db_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/error.h"
#include "platform/app_settings.h"
#include "util/ini_file.h"
#include "util/sjis.h"

namespace ruvato::data {

namespace {

constexpr std::int64_t kInternalConsistency = 335544333;
constexpr std::int64_t kNetworkRequestFailed = 335544721;

constexpr std::string_view kShutdownTail =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示"
    "される場合があります）\rアプリケーションが終了しましたら再起動して下さい。\r";
constexpr std::string_view kNetworkLost =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断"
    "されました。";
constexpr std::string_view kLocalPlaceNote =
    "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

void MarkConnectionLost() {
    CurrentDataRun().ConnectionLost = true;
}

void RequestTerminate() {
    try {
        TDataRun& run = CurrentDataRun();
        run.ConnectionLost = true;
        if (run.Hooks.Terminate) {
            run.Hooks.Terminate();
        }
    } catch (...) {
        // The application is ending; a failing handler must not break the report.
    }
}

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}

// The error text on one log line: its status lines joined by blanks.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') {
            continue;
        }
        out.push_back(c == '\n' ? ' ' : c);
    }
    return out;
}

// The error text inside a message box: lines separated by "\r".
std::string BoxLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out.push_back(c == '\n' ? '\r' : c);
    }
    return out;
}

// Appends to the .log (created when missing) and rewrites the .txt. Any failure
// is swallowed: the report goes on without its log.
void WriteErrorLog(const TErrorLogLines& lines) noexcept {
    try {
        const std::string folder = platform::AppSettings().LogFolder;
        if (folder.empty()) {
            return;
        }
        const std::string bytes =
            util::ToCp932(lines.line1) + "\r\n" + util::ToCp932(lines.line2) + "\r\n";
        const std::string base = folder + "/" + std::string(kErrorLogName);
        const std::string logPath = base + ".log";
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        namespace fs = std::filesystem;
        util::WriteFileAtomically(base + ".txt", bytes,
                                  fs::perms::owner_read | fs::perms::owner_write);
    } catch (...) {
        // Logging failures never break the error report.
    }
}

void ShowBox(platform::MsgKind kind, std::string_view text) noexcept {
    try {
        platform::Messages().Show(kind, text, platform::MsgButtons::Ok);
    } catch (...) {
        // A failing message sink must not break the error report.
    }
}

std::string WithPlaceNote(std::string message) {
    if (platform::AppSettings().PlaceKind == platform::kPlaceLocal) {
        message += kLocalPlaceNote;
    }
    return message;
}

void ShowNetworkLost() {
    ShowBox(platform::MsgKind::Error,
            WithPlaceNote(std::string(kNetworkLost) + std::string(kShutdownTail)));
}

// Reattaches both databases after the network request to the server failed.
void Reconnect() {
    if (!DataModuleExists()) {
        return;
    }
    TDM& dm = DM();
    const auto& app = platform::AppSettings();
    bool failed = false;

    for (int i = 0; i < 5 && dm.IBDatabaseDEF().Connected(); ++i) {
        dm.IBDatabaseDEF().ForceClose();
    }
    if (dm.IBDatabaseDEF().Connected()) {
        failed = true;
    } else {
        dm.fnAccDefConnected(app.HostName, 1);
        failed = !dm.IBDatabaseDEF().Connected();
    }
    if (failed) {
        // The user is told once; the dataset is not tried without its server.
        MarkConnectionLost();
        ShowNetworkLost();
        RequestTerminate();
        return;
    }

    for (int i = 0; i < 5 && dm.IBDatabaseDAT().Connected(); ++i) {
        dm.IBDatabaseDAT().ForceClose();
    }
    if (!dm.IBDatabaseDAT().Params.empty()) {
        if (dm.IBDatabaseDAT().Connected()) {
            failed = true;
        } else {
            dm.fnAccDatConnected(app.HostName, app.DatasetFolder, 0);
            if (!dm.IBDatabaseDAT().Connected()) {
                failed = true;
            }
        }
    }
    if (failed) {
        MarkConnectionLost();
        ShowNetworkLost();
        RequestTerminate();
    }
}

}  // namespace

TErrorLogLines BuildErrorLogLines(std::int64_t gdsCode, int sqlCode, std::string_view errorText,
                                  std::string_view place) {
    const auto& app = platform::AppSettings();
    std::string dbName;
    if (DataModuleExists()) {
        dbName = DM().IBDatabaseDAT().DatabaseName;
    }
    TErrorLogLines lines;
    lines.line1 = Now() + "," + app.ComputerName + "," + std::to_string(app.OperatorCode) +
                  ",Serial=,AppVer=,DBName=" + app.HostName + ":" + dbName + ",DataVer=";
    lines.line2 = "Error=" + std::string(place) + " [" + std::to_string(gdsCode) + "] (" +
                  std::to_string(sqlCode) + ") " + GetIbErrorMessage(gdsCode, sqlCode) + "," +
                  OneLine(errorText);
    return lines;
}

void ReportDatabaseError(const fb::Error& error, std::string_view place,
                         std::string_view userMessage, bool reconnect) {
    ReportDatabaseError(error.gdsCode(), error.sqlCode(), error.message(), place, userMessage,
                        reconnect);
}

void ReportDatabaseError(std::int64_t gdsCode, int sqlCode, std::string_view errorText,
                         std::string_view place, std::string_view userMessage, bool reconnect) {
    if (ConnectionLost()) {
        return;
    }
    try {
        const std::string explanation = GetIbErrorMessage(gdsCode, sqlCode);
        WriteErrorLog(BuildErrorLogLines(gdsCode, sqlCode, errorText, place));

        std::string message(userMessage);
        if (gdsCode == kInternalConsistency) {
            MarkConnectionLost();
            message = explanation + std::string(kShutdownTail);
        }
        if (!message.empty()) {
            if (ConnectionLost()) {
                ShowBox(platform::MsgKind::Error, WithPlaceNote(message));
            } else if (!fb::gds::IsConnectionLost(gdsCode)) {
                const std::string detail = "IBXエラーコード:" + std::to_string(gdsCode) + "\r" +
                                           BoxLines(errorText) + "\r" + explanation;
                ShowErrorWithDetail(message, detail, platform::MsgKind::Error);
            }
        }
        if (ConnectionLost()) {
            RequestTerminate();
            return;
        }
        // A connection that broke (the server went away: its read, write or
        // shutdown error comes first) is tried again whatever the operation
        // asked for: left alone, every later statement would fail with its own
        // box and the program would never end.
        const bool broken = gdsCode != kNetworkRequestFailed && fb::gds::IsConnectionLost(gdsCode);
        if ((reconnect && gdsCode == kNetworkRequestFailed) || broken) {
            Reconnect();
        }
    } catch (...) {
        // The report never raises on its own account.
    }
}

void ShowErrorWithDetail(std::string_view message, std::string_view detail,
                         platform::MsgKind kind) {
    // Once the connection is lost the user has been told that the program
    // ends; what fails after it (without the server) is no news.
    if ((message.empty() && detail.empty()) || ConnectionLost()) {
        return;
    }
    std::string text(message);
    if (!detail.empty()) {
        text += "\r\r[詳細情報]\r";
        text += detail;
    }
    ShowBox(kind, text);
}

void ShowCommaLines(std::string_view message, platform::MsgKind kind) {
    std::string_view rest = message;
    if (const auto cut = rest.find("//"); cut != std::string_view::npos) {
        rest = rest.substr(0, cut);
    }
    constexpr std::size_t kMaxParts = 51;
    std::string text;
    std::size_t parts = 0;
    while (parts < kMaxParts) {
        const auto comma = rest.find(',');
        // The last allowed part takes the rest of the text as it stands.
        if (comma == std::string_view::npos || parts + 1 == kMaxParts) {
            text += rest;
            text += '\r';
            break;
        }
        text += rest.substr(0, comma);
        text += '\r';
        rest = rest.substr(comma + 1);
        ++parts;
    }
    ShowBox(kind, text);
}

}  // namespace ruvato::data
