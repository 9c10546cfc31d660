/*
 * Keeps one process-wide hook per kind in function-local statics, so each slot exists from its
 * first use. Setters replace the stored function. Callers copy the hook before calling it and
 * answer 0 or -1 when the slot is empty.
 */
#include "wizard/wizard_hooks.h"

#include <utility>

namespace ruvato::wizard {
namespace {

HostMenuHook& HostMenuSlot() {
    static HostMenuHook hook;
    return hook;
}

StartRegisteredProcessHook& StartProcessSlot() {
    static StartRegisteredProcessHook hook;
    return hook;
}

}  // namespace

void SetHostMenuHook(HostMenuHook hook) {
    HostMenuSlot() = std::move(hook);
}

void SetStartRegisteredProcess(StartRegisteredProcessHook hook) {
    StartProcessSlot() = std::move(hook);
}

int CallHostMenuHook(int request, const std::string& text) {
    // The copy lets a hook that replaces its own slot while running finish with the function it
    // started as.
    const HostMenuHook hook = HostMenuSlot();
    return hook ? hook(request, text) : 0;
}

int StartRegisteredProcess(const std::string& name, bool modal, const std::string& parameters) {
    const StartRegisteredProcessHook hook = StartProcessSlot();
    return hook ? hook(name, modal, parameters) : -1;
}

}  // namespace ruvato::wizard
