#include "platform/rpc/Settings.h"

#include "platform/os/PlatformSettings.h"

namespace rpc {
namespace {

constexpr const char* kSection = "rpc";

} // namespace

std::optional<std::string> Setting(const std::string& key)
{
    try {
        return os::PlatformSetting(kSection, key);
    } catch (const os::SettingsError&) {
        return std::nullopt;
    }
}

std::optional<std::string> ListenAddress()
{
    try {
        const auto address = os::PlatformSetting(kSection, "listen");
        return address && !address->empty() ? *address : kDefaultListenAddress;
    } catch (const os::SettingsError&) {
        return std::nullopt; // a broken file must not quietly widen or narrow who may call
    }
}

} // namespace rpc
