// ruvato-demo ROOT: prepares a demo machine under ROOT (used as RUVATO_ROOT):
// the registry store with an installed accounting product of version 16, the
// program's folders and the product ini. An existing root is brought up to
// date; nothing already there is removed.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/app_settings.h"
#include "platform/folders.h"
#include "startup/app_info.h"
#include "startup/product_ini.h"
#include "startup/startup_settings.h"
#include "util/ini_file.h"

using namespace ruvato;
namespace fs = std::filesystem;

namespace {

int Fail(const std::string& what) {
    std::cerr << "ruvato-demo: " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "usage: ruvato-demo ROOT\n"
                     "Prepares a demo machine under ROOT (then run the programs with RUVATO_ROOT=ROOT).\n";
        return argc == 2 ? 0 : 2;
    }
    std::error_code ec;
    fs::path root = fs::absolute(argv[1], ec);
    if (ec || !platform::ForceFolder(root.string())) return Fail("cannot create " + std::string(argv[1]));
    ::setenv("RUVATO_ROOT", root.c_str(), 1);

    const std::string exeFolder = platform::ExecutableFolder();
    auto& info = platform::AppInfo();
    int code = startup::ReadAppInfo(exeFolder, info);
    if (code != startup::kAppInfoOk) return Fail("AppInfo.ini beside the program: " + startup::AppInfoFailureMessage(code));
    startup::LoadDefaultDatabaseAccount(exeFolder);

    // The accounting product's installation record, as its installer leaves it.
    const std::string configFolder = platform::MachineConfigFolder();
    if (!platform::ForceFolder(configFolder)) return Fail("cannot create " + configFolder);
    util::IniFile registry(fs::path(configFolder) / "registry.ini");
    const std::string key = info.ApplicationRegKey() + "\\" + info.ZaimuRegKey() + "16";
    registry.WriteString(key, "Product", info.AppTitle());
    registry.WriteString(key, "Version", "16.0.0");
    registry.WriteString(key, "InstallDir", exeFolder);
    if (!registry.Save()) return Fail(registry.LastError());

    try {
        startup::LoadStartupSettings();
    } catch (const startup::StartupFailure& e) {
        return Fail(e.what());
    }
    const auto& s = platform::AppSettings();
    platform::ForceFolder(s.SystemDataFolder);
    std::cout << "demo root ready: " << root.string() << "\n"
              << "  registry store: " << registry.Path().string() << "\n"
              << "  product ini:    " << s.ProductIniPath << "\n"
              << "  data folder:    " << s.DataFolder << "\n";
    return 0;
}
