// The runtime's settings in section [rpc] of the platform's settings.
#pragma once

#include <optional>
#include <string>

namespace rpc {

/// Where servers listen when nothing else is set: no remote command asks for a login, so only this machine may call.
inline constexpr const char* kDefaultListenAddress = "127.0.0.1";

/// The section of the runtime's settings in platform.ini.
inline constexpr const char* kSettingsSection = "rpc";

/// `listen`: the numeric address that server endpoints bind to, kDefaultListenAddress for one that is not (which is
/// reported); nothing when the settings cannot be read, with what is wrong with them in `problem`.
std::optional<std::string> ListenAddress(std::string* problem = nullptr);

} // namespace rpc
