// The registry values of the configuration server: under "SOFTWARE\Corvane\QV-VEXA Configuration", in the subkey
// that the text of its "CurrentVersion" names, as far as its first NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct ConfigurationValue
{
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

/// A value of at most 256 bytes; nothing when a key or the value is missing, or a text does not fit.
std::optional<ConfigurationValue> ReadConfigurationValue(const char* name);
