#pragma once
// Reading AppInfo.ini, the application information file beside the program.
#include <string>

#include "platform/app_settings.h"

namespace ruvato::startup {

// Result codes of ReadAppInfo.
inline constexpr int kAppInfoMissing = 0;
inline constexpr int kAppInfoNoOem = -1;
inline constexpr int kAppInfoOk = 1;
inline constexpr int kAppInfoReadError = -10;

// Reads <exeFolder>/AppInfo.ini into `info`: 0 when the file does not exist,
// -1 (record filled with the built-in defaults) when the Application key OEM is
// empty, 1 when read, -10 on any read error.
int ReadAppInfo(const std::string& exeFolder, platform::TAppInfoRec& info);

// The built-in values used when OEM is empty.
platform::TAppInfoRec DefaultAppInfo();

// Copies the published values into platform::Published(), forms the five
// initial-database names and, for the OEM edition, the list colours.
void PublishApplicationInfo(const platform::TAppInfoRec& info, bool oemEdition);

// The message for a failing ReadAppInfo code (empty for 1).
std::string AppInfoFailureMessage(int code);

}  // namespace ruvato::startup
