#pragma once
// The error report of the data layer: every Firebird error of the program goes to
// ReportDatabaseError, which logs it, explains the code in Japanese, shows the user
// the operation's message with the technical detail, and handles a lost connection
// to the server (reconnect both databases, or end the application in order).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/message_sink.h"

namespace ruvato::data {

namespace fb {
class Error;
}

// Base name of the error log files in AppSettings().LogFolder: "ErrFbAccess.log"
// (appended at every report) and "ErrFbAccess.txt" (the last report only).
inline constexpr std::string_view kErrorLogName = "ErrFbAccess";

// The Japanese explanation of a Firebird error code, in full-width parentheses;
// " " for a code without an explanation. 335544788 is explained only with SQL
// code -901 and 336330817 only with -902.
std::string GetIbErrorMessage(std::int64_t gdsCode, int sqlCode);

// Logs the error, shows `userMessage` (nothing when empty, unless the error is
// fatal) with the error's code, text and explanation as detail, and with
// `reconnect` repairs a lost network connection (code 335544721). Never throws.
// Once the connection counts as lost (ConnectionLost()), every report is ignored.
void ReportDatabaseError(const fb::Error& error, std::string_view place,
                         std::string_view userMessage, bool reconnect);
// The same for an error given by its parts (codes, SQL code, message text).
void ReportDatabaseError(std::int64_t gdsCode, int sqlCode, std::string_view errorText,
                         std::string_view place, std::string_view userMessage, bool reconnect);

// Shows `message`, followed by "\r\r[詳細情報]\r" and `detail` when a detail is
// given, with a single OK button. Nothing when both are empty, nor once the
// connection to the server counts as lost (the user was told the program ends).
void ShowErrorWithDetail(std::string_view message, std::string_view detail,
                         platform::MsgKind kind = platform::MsgKind::Error);

// Drops everything from the first "//" on, splits the rest at ",", and shows the
// parts (at most 51) each followed by "\r" with an OK button.
void ShowCommaLines(std::string_view message, platform::MsgKind kind);

// True once the connection to the server counts as lost (internal consistency
// check, or a failed reconnection) in the bound run; the program is then ending.
bool ConnectionLost();

// What the program does when the connection is lost: it ends in order (the
// run's Terminate hook).
using TerminateHook = std::function<void()>;

// The two log lines of a report as written (without line ends), for tests and
// tools: line 1 "time,computer,operator,Serial=,AppVer=,DBName=host:db,DataVer=",
// line 2 "Error=place [code] (sqlcode) explanation,message".
struct TErrorLogLines {
    std::string line1;
    std::string line2;
};
TErrorLogLines BuildErrorLogLines(std::int64_t gdsCode, int sqlCode, std::string_view errorText,
                                  std::string_view place);

}  // namespace ruvato::data
