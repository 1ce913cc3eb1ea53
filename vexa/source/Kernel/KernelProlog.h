// What happens to each argument of a kernel operation before and after the operation runs: a device handle pins its
// device in the device table for the time of the call; every other argument only passes the status test.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

namespace Kernel {

/// True when the status holds no error afterwards.
template <typename T>
bool KernelProlog(T&, int32_t& status)
{
    return status >= 0;
}

template <typename T>
void KernelEpilog(T&, int32_t&)
{}

/// Takes one reference to the device and its record's lock; kErrDeviceGone when the table does not know it.
template <>
bool KernelProlog<VEXADeviceHandle>(VEXADeviceHandle& handle, int32_t& status);

/// Releases the lock and the reference again; runs whatever the status holds.
template <>
void KernelEpilog<VEXADeviceHandle>(VEXADeviceHandle& handle, int32_t& status);

} // namespace Kernel
