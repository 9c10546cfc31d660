// ruvato-rendo: the link wizard's program entry. Until the window exists it
// runs the start-up sequence and prints what it resolved.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "startup/application.h"

using namespace ruvato;

namespace {

void PrintSettings(const startup::TApplicationRun& run) {
    const auto& s = platform::AppSettings();
    const auto* e = run.Export();
    auto line = [](const char* name, const std::string& value) {
        std::cout << "  " << name << " = " << value << "\n";
    };
    std::cout << run.Title() << "\n\nStart-up settings\n";
    line("ExeFolder", s.ExeFolder);
    line("DataFolder", s.DataFolder);
    line("IniFolder", s.IniFolder);
    line("LogFolder", s.LogFolder);
    line("TempFolder", s.TempFolder);
    line("ScratchFolder", s.ScratchFolder);
    line("DocumentsFolder", s.DocumentsFolder);
    line("DocumentsDataFolder", s.DocumentsDataFolder);
    line("SystemDataFolder", s.SystemDataFolder);
    line("ProductIniPath", s.ProductIniPath);
    line("DatabaseUser", s.DatabaseUser);
    line("DatabasePassword", s.DatabasePassword.empty() ? "(none)" : "(set)");
    line("WindowsUserName", s.WindowsUserName);
    line("ComputerName", s.ComputerName);
    line("OemEdition", std::to_string(s.OemEdition));
    std::cout << "\nExport\n";
    line("ProductCode", e->ProductCode);
    line("TargetName", e->TargetName);
    line("BusinessPrefix", e->BusinessPrefix);
    line("SourceProductName", e->SourceProductName);
    line("SourceProductVersion", e->SourceProductVersion);
    line("RequiredVersion", e->RequiredVersion);
    line("LinkProgramVersion", e->LinkProgramVersion);
    line("FunctionId", std::to_string(e->FunctionId));
    line("ExportFile", e->ExportFile);
    line("Called", run.Caller().called ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    platform::ConsoleMessageSink console;
    platform::SetMessages(&console);
    std::vector<std::string> args(argv + 1, argv + argc);

    startup::TApplicationRun run(console, [](std::int32_t mode, bool called, std::string file) {
        return std::make_unique<link::THojinZeiGenkaDataExport>(mode, called, std::move(file));
    });
    if (!run.Guard()) return 1;
    if (!run.CreateMainForm(args, platform::ExecutableFolder())) return 1;
    if (!run.InitializeApplication()) return 1;
    platform::AppSettings().DisplayName = startup::kDisplayName;
    PrintSettings(run);
    // No window yet: the run ends as a cancel would.
    run.LinkResult = startup::kLinkCancelled;
    run.Finish();
    return 0;
}
