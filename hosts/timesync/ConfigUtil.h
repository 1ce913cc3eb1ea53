// The time sources' settings: key "source.<source>.<key>" of section [TimeSync] in the controller's "/c/qv-rt.ini".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nQVTimeSync::nConfigUtil {

inline constexpr const char* kSettingsFile = "/c/qv-rt.ini";
inline constexpr const char* kSettingsSection = "TimeSync";
/// The ports that a UDP server may be asked on.
inline constexpr int32_t kFirstPort = 1;
inline constexpr int32_t kLastPort = 65535;

// The file is read as the network variables read their own section of it: the same lines are taken, and a line that
// they leave out is left out here too.

/// The value as it stands, or `defaultValue` when the file or the key is missing or the file cannot be read.
std::string getConfigString(const std::string& source, const std::string& key, const std::string& defaultValue);

/// A server's IPv4 address, dotted: the value when it is an address, or the address of the host name it gives (the
/// controller's own name, "localhost", the [hosts] of platform.ini). `defaultValue` when the file or the key is
/// missing, and for a value that is neither, which is said with its line, so that no server is named that nothing
/// asks.
std::string getConfigAddress(const std::string& source, const std::string& key, const std::string& defaultValue);

/// A decimal value with an optional sign that fits 32 bits; `defaultValue` for anything else.
int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue);
/// As above, and `defaultValue` for a number outside `least` to `most`; each value not taken is said with its line.
int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue, int32_t least,
                     int32_t most);

/// Says of each key "source.<source>.NAME" of the file whose NAME is none of `keys` that it is no setting of the
/// source, as the source reads its keys whole and nothing else reads them.
void reportOtherKeys(const std::string& source, const std::vector<std::string>& keys);

} // namespace nQVTimeSync::nConfigUtil
