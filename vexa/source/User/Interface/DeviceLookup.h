// The board of a serial number for the exports that name a board without opening it, and its configuration record.
#pragma once

#include "vexa/source/Kernel/KernelCall.h"

#include <cstdint>

namespace vexa {

/// The device of a serial number, active or failed, without claiming it; an unknown serial number gives handle 0
/// and 0xBFF6009B.
inline VEXADeviceHandle FindDevice(uint32_t serialNumber, int32_t& status)
{
    VEXADeviceHandle handle{};
    bool firstClaim = false;
    Kernel::GetDevice(serialNumber, GetDeviceMode::ActiveOrFailed, &handle, firstClaim, status);
    return handle;
}

inline bool IsDevice(VEXADeviceHandle handle)
{
    return handle != VEXADeviceHandle{} && handle != Globals::SpecialNonExistantDeviceId;
}

inline ConfigurationInfo ReadConfiguration(VEXADeviceHandle handle, int32_t& status)
{
    ConfigurationInfo configuration{};
    configuration.structSize = sizeof(ConfigurationInfo);
    Kernel::GetConfigurationInfo(handle, configuration, status);
    return configuration;
}

} // namespace vexa
