#include "vexacfgs/source/Remote/ConfigurationRegistry.h"

#include "platform/ksl/Registry.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/Text.h"
#include "platform/util/WholeNumber.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\QV-VEXA Configuration";
constexpr uint32_t kValueSize = 256;
constexpr const char* kRemotePortName = "RemotePort";
constexpr uint32_t kDefaultRemotePort = 7750;
constexpr uint32_t kFirstPort = 1;
constexpr uint32_t kLastPort = 65535;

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

/// The value `name` of `key` (shown as `shown`), read into the server's 256 bytes. A longer one is not cut to fit
/// but given up, and said with what is used instead.
std::optional<ConfigurationValue> Read(HKEY key, const std::string& shown, const char* name, const std::string& instead)
{
    ConfigurationValue value;
    value.bytes.resize(kValueSize);
    uint32_t size = kValueSize;
    const int32_t result = RegQueryValueExA(key, name, nullptr, &value.type, value.bytes.data(), &size);
    if (result == ERROR_MORE_DATA) {
        os::ReportOnce("vexacfgs: the registry " + ksl::RegistryFile().string() + " gives " + name + " of " + shown +
                       " as a value of " + std::to_string(size) + " bytes, which is longer than the " +
                       std::to_string(kValueSize) + " bytes it is read in: " + instead);
        return std::nullopt;
    }
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(size);
    return value;
}

} // namespace

std::optional<ConfigurationValue> ReadConfigurationValue(const char* name, const std::string& instead,
                                                         std::string* holder)
{
    const OpenKey key(kConfigurationKey);
    if (!key.open)
        return std::nullopt;
    // The version's bytes name the subkey whatever type it was stored with.
    const auto version = Read(key.key, kConfigurationKey, "CurrentVersion", name + (" is not read: " + instead));
    if (!version)
        return std::nullopt;
    const std::string subKey(version->bytes.begin(), std::find(version->bytes.begin(), version->bytes.end(), '\0'));
    const std::string path = std::string(kConfigurationKey) + "\\" + subKey;
    const OpenKey versionKey(path);
    if (!versionKey.open)
        return std::nullopt;
    // Shown in messages: the version is outside input.
    const std::string shown = std::string(kConfigurationKey) + "\\" + util::Escaped(subKey);
    if (holder)
        *holder = shown;
    return Read(versionKey.key, shown, name, instead);
}

uint32_t ConfiguredRemotePort()
{
    std::string key;
    const std::string used = std::to_string(kDefaultRemotePort) + " is used instead";
    const auto value = ReadConfigurationValue(kRemotePortName, used, &key);
    if (!value)
        return kDefaultRemotePort;
    uint32_t port = kDefaultRemotePort;
    std::string shown;
    // What is wrong with a value that is read all the same, and with one that gives no port at all.
    std::string wrong;
    const auto said = [&](const std::string& what) {
        os::ReportOnce("vexacfgs: the registry " + ksl::RegistryFile().string() + " gives " + kRemotePortName + " of " +
                       key + " as " + shown + ", which " + what);
    };
    const std::string instead = ": " + used;
    if (value->type == REG_DWORD && value->bytes.size() == sizeof(uint32_t)) {
        std::memcpy(&port, value->bytes.data(), sizeof port);
        shown = std::to_string(port);
    } else if (value->type == REG_SZ) {
        const std::string text(value->bytes.begin(), std::find(value->bytes.begin(), value->bytes.end(), '\0'));
        shown = util::Quoted(text);
        // The number that the text begins with, as the server has always read it; what follows it is said.
        const util::LeadingNumber number = util::ReadLeadingNumber(text);
        // A text that begins with no number, or with one beyond 32 bits, gives no port.
        if (!number.value) {
            said(number.wrong + instead);
            return kDefaultRemotePort;
        }
        port = static_cast<uint32_t>(*number.value);
        wrong = number.wrong;
    } else {
        shown =
            "a value of type " + std::to_string(value->type) + " and " + std::to_string(value->bytes.size()) + " bytes";
        said("is neither a text nor a double word" + instead);
        return kDefaultRemotePort;
    }
    // The endpoint would be a port that no value asked for, or none.
    if (port >= kFirstPort && port <= kLastPort) {
        if (!wrong.empty())
            said(wrong + ": " + std::to_string(port) + " is used");
        return port;
    }
    said("is not a port (" + std::to_string(kFirstPort) + " to " + std::to_string(kLastPort) + ")" + instead);
    return kDefaultRemotePort;
}
