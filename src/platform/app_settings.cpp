#include "platform/app_settings.h"

namespace ruvato::platform {

std::string TAppInfoRec::Get(const std::string& section, const std::string& key) const {
    auto s = values.find(section);
    if (s == values.end())
        return {};
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

TSystemDef& AppSettings() {
    static TSystemDef settings;
    return settings;
}

TAppInfoRec& AppInfo() {
    static TAppInfoRec info;
    return info;
}

TPublishedInfo& Published() {
    static TPublishedInfo info;
    return info;
}

}  // namespace ruvato::platform
