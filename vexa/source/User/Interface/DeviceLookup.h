// The board of a serial number for the exports that name a board without opening it, and its configuration record.
#pragma once

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/Interface/ExportFrame.h"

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

/// Runs `work` on the device of the serial number; without a device, `missing` is the result.
template <typename Work>
int32_t WithDevice(uint32_t serialNumber, int32_t missing, Work&& work,
                   Normalization normalization = Normalization::AsIs)
{
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        const VEXADeviceHandle handle = FindDevice(serialNumber, status);
        if (!IsDevice(handle))
            return missing;
        work(handle, status);
        return normalization == Normalization::Normalized ? NormalizeStatus(status) : status;
    });
}

} // namespace vexa
