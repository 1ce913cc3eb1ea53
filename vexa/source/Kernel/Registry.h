// The driver's settings in the platform's registry: a fixed table of file and directory names, and text values below
// the driver's key "\qvvexak\Parameters". The user side speaks wide text, the registry stores 8-bit text.
#pragma once

#include "platform/ksl/Registry.h"

#include <cstdint>

namespace Registry {

/// The driver's key below HKEY_LOCAL_MACHINE, a backslash before each component.
inline constexpr const char* RegistryBasePath = "\\qvvexak\\Parameters";

/// The text of an entry of the fixed table, or null for an id outside it.
const char* RegParamValue(uint32_t id);

/// Opens the driver's key, creating what is missing, and with a subkey that key below it. 0 with kErrRegistry
/// when a step fails (nothing is left open), 0 with kErrOutOfMemory without memory for the path.
HKEY OpenRegistry(const char* subKey, int32_t& status);

} // namespace Registry
