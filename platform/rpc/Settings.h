// The runtime's settings in section [rpc] of the platform's settings.
#pragma once

#include <optional>
#include <string>

namespace rpc {

/// Where servers listen when nothing else is set: no remote command asks for a login, so only this machine may call.
inline constexpr const char* kDefaultListenAddress = "127.0.0.1";

/// `listen`: the numeric address that server endpoints bind to; nothing when the settings cannot be read.
std::optional<std::string> ListenAddress();

/// The value of `key` in section [rpc], read afresh at each call; nothing when it is missing or the settings cannot
/// be read.
std::optional<std::string> Setting(const std::string& key);

} // namespace rpc
