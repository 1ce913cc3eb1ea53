#include "platform/rpc/Settings.h"

#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"

#include <netdb.h>

namespace rpc {
namespace {

constexpr const char* kListenKey = "listen";

/// What the server's endpoints take: an address in numbers, IPv6 or IPv4 in four decimal parts; the resolver's
/// short and octal IPv4 forms would listen elsewhere than they seem to ("010.0.0.1" is 8.0.0.1).
bool IsNumericAddress(const std::string& text)
{
    if (text.find(':') == std::string::npos)
        return os::ReadDottedDecimal(text).has_value();
    addrinfo hints{.ai_flags = AI_NUMERICHOST | AI_PASSIVE, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

} // namespace

std::optional<std::string> ListenAddress(std::string* problem)
{
    std::optional<os::Settings> settings;
    try {
        settings = os::PlatformSettings();
    } catch (const os::SettingsError& error) {
        if (problem)
            *problem = error.what();
        return std::nullopt; // a broken file must not quietly widen or narrow who may call
    }
    const auto address = settings->Get(kSettingsSection, kListenKey);
    if (!address)
        return kDefaultListenAddress;
    if (IsNumericAddress(*address))
        return *address;
    // The default is the narrowest choice: this machine alone. A text that begins with a digit and holds no colon is
    // taken to be meant for an IPv4 address, as in the forms that the resolver reads ("127.1", "010.0.0.1", "0x7f.1",
    // "2130706433").
    const bool ipv4 = !address->empty() && address->front() >= '0' && address->front() <= '9' &&
                      address->find(':') == std::string::npos;
    const std::string wrong = address->empty() ? "is empty"
                              : ipv4           ? std::string("is ") + os::kNotDottedDecimal
                                               : "is not a numeric address";
    os::ReportBadValue(*settings, kSettingsSection, kListenKey, wrong,
                       std::string(kDefaultListenAddress) + " is used instead");
    return kDefaultListenAddress;
}

} // namespace rpc
