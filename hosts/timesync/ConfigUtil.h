// The time sources' settings: key "source.<source>.<key>" of section [TimeSync] in the controller's "/c/qv-rt.ini".
#pragma once

#include <cstdint>
#include <string>

namespace nQVTimeSync::nConfigUtil {

inline constexpr const char* kSettingsFile = "/c/qv-rt.ini";
inline constexpr const char* kSettingsSection = "TimeSync";

/// The value as it stands, or `defaultValue` when the file or the key is missing or the file cannot be read.
std::string getConfigString(const std::string& source, const std::string& key, const std::string& defaultValue);

/// A decimal value with an optional sign that fits 32 bits; `defaultValue` for anything else.
int32_t getConfigInt(const std::string& source, const std::string& key, int32_t defaultValue);

} // namespace nQVTimeSync::nConfigUtil
