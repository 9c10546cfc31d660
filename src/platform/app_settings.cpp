#include "platform/app_settings.h"

#include <atomic>
#include <stdexcept>

namespace ruvato::platform {

std::string TAppInfoRec::Get(const std::string& section, const std::string& key) const {
    auto s = values.find(section);
    if (s == values.end())
        return {};
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

namespace {
std::atomic<TPlatformRun*> g_run{nullptr};
}  // namespace

TPlatformRun::TPlatformRun() : previous_(g_run.exchange(this, std::memory_order_acq_rel)) {}

TPlatformRun::~TPlatformRun() {
    g_run.store(previous_, std::memory_order_release);
}

TPlatformRun& CurrentPlatformRun() {
    TPlatformRun* run = g_run.load(std::memory_order_acquire);
    if (run == nullptr)
        throw std::logic_error("no run: the settings are read outside a program's run");
    return *run;
}

bool PlatformRunBound() noexcept {
    return g_run.load(std::memory_order_acquire) != nullptr;
}

TSystemDef& AppSettings() {
    return CurrentPlatformRun().Settings;
}

TAppInfoRec& AppInfo() {
    return CurrentPlatformRun().AppInfo;
}

TPublishedInfo& Published() {
    return CurrentPlatformRun().Published;
}

}  // namespace ruvato::platform
