#include "controller/ConfigServerRow.h"

#include "platform/ksl/Registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace controller {
namespace {

/// The port the server takes when the registry names none.
constexpr uint32_t kDefaultConfigPort = 7750;
constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\QV-VEXA Configuration";

uint32_t ConfiguredPort()
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return kDefaultConfigPort;
    uint32_t port = kDefaultConfigPort;
    char version[256] = {};
    uint32_t size = sizeof version - 1;
    if (RegQueryValueExA(key, "CurrentVersion", nullptr, nullptr, reinterpret_cast<uint8_t*>(version), &size) ==
        ERROR_SUCCESS) {
        HKEY subKey = 0;
        const std::string path = std::string(kConfigurationKey) + "\\" + version;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &subKey) == ERROR_SUCCESS) {
            char value[256] = {};
            uint32_t valueSize = sizeof value - 1;
            uint32_t type = REG_NONE;
            if (RegQueryValueExA(subKey, "RemotePort", nullptr, &type, reinterpret_cast<uint8_t*>(value), &valueSize) ==
                ERROR_SUCCESS) {
                if (type == REG_DWORD && valueSize == sizeof port)
                    std::memcpy(&port, value, sizeof port);
                else if (type == REG_SZ)
                    port = static_cast<uint32_t>(std::atoi(value));
            }
            RegCloseKey(subKey);
        }
    }
    RegCloseKey(key);
    return port;
}

} // namespace

Outcome StartConfigServer(const LoadedModule& module)
{
    constexpr int32_t kEntryMissing = -1;
    // Its entry kpMain shares its name with the driver's, so the module is known by its version export.
    if (module.Find("_ZN12nVEXACFGS25017getCurrentVersionERi") == nullptr)
        return {kEntryMissing, "its version export is missing"};
    return {0, "serves the configuration tool on port " + std::to_string(ConfiguredPort())};
}

} // namespace controller
