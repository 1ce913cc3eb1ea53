#include "vexacfgs/source/Remote/ConfigurationRegistry.h"

#include "platform/ksl/Registry.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\QV-VEXA Configuration";
constexpr uint32_t kValueSize = 256;

/// Closes a key however the reading ends.
struct OpenKey
{
    HKEY key = 0;
    bool open = false;
    explicit OpenKey(const std::string& path)
        : open(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS)
    {}
    ~OpenKey()
    {
        if (open)
            RegCloseKey(key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
};

std::optional<ConfigurationValue> Read(HKEY key, const char* name)
{
    ConfigurationValue value;
    value.bytes.resize(kValueSize);
    uint32_t size = kValueSize;
    if (RegQueryValueExA(key, name, nullptr, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(size);
    return value;
}

} // namespace

std::optional<ConfigurationValue> ReadConfigurationValue(const char* name)
{
    const OpenKey key(kConfigurationKey);
    if (!key.open)
        return std::nullopt;
    // The version's bytes name the subkey whatever type it was stored with.
    const auto version = Read(key.key, "CurrentVersion");
    if (!version)
        return std::nullopt;
    const std::string subKey(version->bytes.begin(), std::find(version->bytes.begin(), version->bytes.end(), '\0'));
    const OpenKey versionKey(std::string(kConfigurationKey) + "\\" + subKey);
    if (!versionKey.open)
        return std::nullopt;
    return Read(versionKey.key, name);
}
