/*
 * Reads the application information file into a record of sections and keys, checks the values
 * that become folder and file names, and publishes selected values into the shared published
 * settings. ReadAppInfo falls back to DefaultAppInfo when the OEM key is empty, and otherwise
 * copies every section and key the file holds. PublishApplicationInfo expects a record already
 * read and overwrites a published field only when the record's value is non-empty.
 * AppInfoFailureMessage turns each result code into the message shown before the program stops.
 */
#include "startup/app_info.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "util/ini_file.h"

namespace ruvato::startup {
namespace fs = std::filesystem;

platform::TAppInfoRec DefaultAppInfo() {
    platform::TAppInfoRec info;
    info.values["Application"] = {{"OEM", ""}, {"RegKey", "SOFTWARE\\QORVEX"}, {"Since", ""}};
    info.values["Company"] = {{"Name", ""}, {"URL", ""}};
    info.values["Zaimu"] = {
        {"AppName", "mracc"},         {"AppTitle", "マーロ財務"},
        {"RegKey", "MarloZaimu"},     {"HomeDir", "MarloZaimu"},
        {"DataFile", "mracc.fdb"},    {"DataDefFile", "mraccdef.fdb"},
        {"DataIniFile", "mracc.ini"}, {"DataBackupFile", "mracc.fbk"},
        {"ShareDir", "share"},        {"ServerDir", "data"},
        {"ServerTempDir", "temp"},    {"DataInitFile", "mrinit%d.fdb"},
        {"DataListCnt", "120"},
    };
    return info;
}

bool IsPlainName(const std::string& name) {
    // Empty, "." and ".." are refused because, joined to a folder, they name that folder or its
    // parent instead of something inside it.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Both separators are refused on any platform, with control bytes below 0x20 and DEL;
        // bytes from 0x80 up pass, so multibyte UTF-8 names stay plain.
        if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

namespace {

// The first key of kAppInfoNameKeys whose value cannot stand as a name, or "".
std::string FirstBadName(const platform::TAppInfoRec& info) {
    for (const char* key : kAppInfoNameKeys) {
        const std::string value = info.Get("Zaimu", key);
        const bool required = std::string_view(key) == "HomeDir";
        // An empty optional value is skipped because publishing keeps the built-in name for it; an
        // empty HomeDir goes on to IsPlainName and fails there.
        if (value.empty() && !required)
            continue;
        bool plain = IsPlainName(value);
        if (plain && std::string_view(key) == "DataInitFile") {
            // The format is filled with two-digit numbers: the name must stay plain
            // once filled, whatever the rest of it holds.
            std::string filled = value;
            const auto at = filled.find("%d");
            // Only the first %d is filled, as in PublishApplicationInfo; e.g. "mrinit%d.fdb" is
            // checked as "mrinit11.fdb".
            if (at != std::string::npos)
                filled.replace(at, 2, "11");
            plain = IsPlainName(filled);
        }
        if (!plain)
            return std::string("[Zaimu] ") + key;
    }
    return {};
}

}  // namespace

int ReadAppInfo(const std::string& exeFolder, platform::TAppInfoRec& info, std::string* badKey) {
    try {
        fs::path path = fs::path(exeFolder) / "AppInfo.ini";
        std::error_code ec;
        // A failing existence check (ec set) also reports the file as missing, not as a read
        // error.
        if (!fs::exists(path, ec))
            return kAppInfoMissing;
        util::IniFile ini(path);
        if (!ini.LoadedOk())
            return kAppInfoReadError;
        if (ini.ReadString("Application", "OEM").empty()) {
            info = DefaultAppInfo();
            return kAppInfoNoOem;
        }
        // The caller's record is emptied so that only what the file holds remains; no default
        // fills a key the file lacks.
        info.values.clear();
        for (const auto& section : ini.ReadSections()) {
            auto& keys = info.values[section];
            for (const auto& key : ini.ReadSection(section))
                keys[key] = ini.ReadString(section, key);
        }
        // Lookups by the names this program uses go through IniFile's case rules:
        // store the used keys under their canonical spelling too.
        for (const auto& [section, keys] : DefaultAppInfo().values) {
            for (const auto& [key, unused] : keys) {
                (void)unused;
                // Adds the canonical spelling beside the file's own spelling, so the program's
                // exact-name lookups find values the file wrote in another case.
                if (ini.ValueExists(section, key))
                    info.values[section][key] = ini.ReadString(section, key);
            }
        }
        // Names that would lead out of the program's places are refused whole.
        if (std::string bad = FirstBadName(info); !bad.empty()) {
            if (badKey)
                *badKey = bad;
            return kAppInfoBadName;
        }
        return kAppInfoOk;
    } catch (...) {
        // Any exception from loading or copying counts as a read error.
        return kAppInfoReadError;
    }
}

void PublishApplicationInfo(const platform::TAppInfoRec& info, bool oemEdition) {
    auto& p = platform::Published();
    p.Since = info.Since();
    p.CompanyName = info.CompanyName();
    p.CompanyUrl = info.CompanyUrl();
    auto take = [&](const char* key, std::string& field) {
        std::string v = info.Get("Zaimu", key);
        if (!v.empty())
            field = v;
    };
    take("DataFile", p.DataFile);
    take("DataDefFile", p.DataDefFile);
    take("ShareDir", p.ShareDir);
    take("ServerDir", p.ServerDir);
    take("ServerTempDir", p.ServerTempDir);
    take("DataBackupFile", p.DataBackupFile);
    take("DataIniFile", p.DataIniFile);
    // DataInitFile is a format with one %d; only that one conversion is honoured.
    std::string initFormat = info.Get("Zaimu", "DataInitFile");
    // Example: "mrinit%d.fdb" gives mrinit11.fdb, mrinit21.fdb, mrinit22.fdb, mrinit23.fdb and
    // mrinit31.fdb; a format without %d gives five equal names.
    const int numbers[5] = {11, 21, 22, 23, 31};
    auto at = initFormat.find("%d");
    for (int i = 0; i < 5; ++i) {
        p.DataInitFiles[static_cast<std::size_t>(i)] =
            at == std::string::npos
                ? initFormat
                : initFormat.substr(0, at) + std::to_string(numbers[i]) + initFormat.substr(at + 2);
    }
    std::string count = info.Get("Zaimu", "DataListCnt");
    int n = 0;
    auto [ptr, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // "120" is taken as is; "12a", "", "0", "-5" or a number beyond int range (from_chars then
    // reports result_out_of_range) all fall back to 120.
    p.DataListCnt = (ec == std::errc() && ptr == count.data() + count.size() && n > 0) ? n : 120;
    // Outside the OEM edition the published list colours are left as they were.
    if (oemEdition)
        p.ListColours = {15925230u, 14090184u, 32768u};
}

std::string AppInfoFailureMessage(int code, const std::string& badKey) {
    switch (code) {
        case kAppInfoOk:
            return {};
        case kAppInfoBadName:
            return "アプリケーションの設定ファイル(AppInfo.ini)の値が正しくありません。\r" +
                   badKey +
                   ":フォルダ名・ファイル名には名前だけを指定して下さい。\r"
                   "アプリケーションを強制終了します。";
        case kAppInfoMissing:
            return "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\r"
                   "アプリケーションを強制終了します。";
        case kAppInfoNoOem:
            return "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\r"
                   "アプリケーションを強制終了します。";
        // Codes without a case of their own, kAppInfoReadError among them, get this general
        // message.
        default:
            return "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\r"
                   "アプリケーションを強制終了します。";
    }
}

}  // namespace ruvato::startup
