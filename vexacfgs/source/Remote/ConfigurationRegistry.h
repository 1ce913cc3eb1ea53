// The registry values of the configuration server: under "SOFTWARE\Corvane\QV-VEXA Configuration", in the subkey
// that the text of its "CurrentVersion" names, as far as its first NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ConfigurationValue
{
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

/// A value of at most 256 bytes; nothing when a key or the value is missing, or when it or the version does not
/// fit, which is said with `instead`, what the caller uses in its place. `holder` receives the path of the subkey
/// that holds it, as a message shows it.
std::optional<ConfigurationValue> ReadConfigurationValue(const char* name, const std::string& instead,
                                                         std::string* holder = nullptr);

/// The port that the configuration server listens on, read here for the server and for those that wait for it:
/// "RemotePort" as a double word or as a text; 7750 when it is missing or of another type, and, said once, when it is
/// no port.
uint32_t ConfiguredRemotePort();
