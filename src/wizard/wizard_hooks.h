#pragma once
// The process-wide hook slots the main window fills while it exists: the host
// menu request of the dialogs and the start of a registered processing dialog
// by name. (The dataset verification hook is the data layer's own slot.)
#include <functional>
#include <string>

namespace ruvato::wizard {

// (request number, text) -> answer; the wizard answers 0: no host menu.
using HostMenuHook = std::function<int(int request, const std::string& text)>;
// (registered name, modal, parameter lines joined with "\r") -> the dialog's result.
using StartRegisteredProcessHook =
    std::function<int(const std::string& name, bool modal, const std::string& parameters)>;

void SetHostMenuHook(HostMenuHook hook);
void SetStartRegisteredProcess(StartRegisteredProcessHook hook);

// 0 when no hook is installed.
int CallHostMenuHook(int request, const std::string& text);
// -1 when no hook is installed.
int StartRegisteredProcess(const std::string& name, bool modal, const std::string& parameters);

}  // namespace ruvato::wizard
