// What a tool's side needs to reach the configuration server: the port the server reads from the registry, and the
// stream that the interface carries.
#pragma once

#include "platform/ksl/Registry.h"

#include <cstdint>

namespace test {

/// The stream the interface carries, as a tool keeps it.
struct Stream
{
    uint32_t size = 0;
    uint8_t* data = nullptr;
    uint8_t* cursor = nullptr;
};

/// Makes the registry name the port the server listens on; false when the registry refuses the key.
inline bool WriteRemotePort(uint32_t port)
{
    HKEY key = 0;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\QV-VEXA Configuration", &key) != ERROR_SUCCESS)
        return false;
    const char version[] = "2.5";
    RegSetValueExA(key, "CurrentVersion", 0, REG_SZ, reinterpret_cast<const uint8_t*>(version), sizeof version);
    RegCloseKey(key);
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\QV-VEXA Configuration\\2.5", &key) != ERROR_SUCCESS)
        return false;
    RegSetValueExA(key, "RemotePort", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&port), sizeof port);
    RegCloseKey(key);
    return true;
}

} // namespace test
