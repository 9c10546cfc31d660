/*
 * Every accessor reaches the records of the bound TPlatformRun through CurrentPlatformRun, which
 * throws std::logic_error when no run is bound; PlatformRunBound lets a caller check first without
 * the exception.
 */
#include "platform/app_settings.h"

#include <stdexcept>

namespace ruvato::platform {

// A missing section or key yields an empty string, like a key written empty; the lookup is
// case-sensitive.
std::string TAppInfoRec::Get(const std::string& section, const std::string& key) const {
    auto s = values.find(section);
    if (s == values.end())
        return {};
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

TPlatformRun& CurrentPlatformRun() {
    TPlatformRun* run = TPlatformRun::Bound();
    if (run == nullptr)
        throw std::logic_error("no run: the settings are read outside a program's run");
    return *run;
}

bool PlatformRunBound() noexcept {
    return TPlatformRun::Bound() != nullptr;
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
