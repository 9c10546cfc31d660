#pragma once
// Reading AppInfo.ini, the application information file beside the program.
#include <string>

#include "platform/app_settings.h"

namespace ruvato::startup {

// Result codes of ReadAppInfo.
inline constexpr int kAppInfoMissing = 0;
inline constexpr int kAppInfoNoOem = -1;
inline constexpr int kAppInfoOk = 1;
inline constexpr int kAppInfoBadName = -2;
inline constexpr int kAppInfoReadError = -10;

// The [Zaimu] keys whose values become parts of the program's paths (folder
// and file names under its places). Each must be a plain name: no "/" or "\",
// not "." or "..", no control character; HomeDir must not be empty (the others
// fall back to their built-in names when empty).
inline constexpr const char* kAppInfoNameKeys[] = {
    "AppName",        "HomeDir",  "DataFile",  "DataDefFile",   "DataIniFile",
    "DataBackupFile", "ShareDir", "ServerDir", "ServerTempDir", "DataInitFile",
};

// Whether a value can stand as one folder or file name.
bool IsPlainName(const std::string& name);

// Reads <exeFolder>/AppInfo.ini into `info`: 0 when the file does not exist,
// -1 (record filled with the built-in defaults) when the Application key OEM is
// empty, 1 when read, -2 when a value of kAppInfoNameKeys is no plain name (its
// key in `badKey`, e.g. "[Zaimu] HomeDir"), -10 on any read error (also a file
// that is not a regular file).
int ReadAppInfo(const std::string& exeFolder, platform::TAppInfoRec& info,
                std::string* badKey = nullptr);

// The built-in values used when OEM is empty.
platform::TAppInfoRec DefaultAppInfo();

// Copies the published values into platform::Published(), forms the five
// initial-database names and, for the OEM edition, the list colours.
void PublishApplicationInfo(const platform::TAppInfoRec& info, bool oemEdition);

// The message for a failing ReadAppInfo code (empty for 1); `badKey` names the
// key of code -2.
std::string AppInfoFailureMessage(int code, const std::string& badKey = {});

}  // namespace ruvato::startup
