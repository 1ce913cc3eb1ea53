/*
 * Ties a device handle to the device table: conversion looks the device up, the prolog references
 * it and the epilog dereferences it. With no table, conversion gives null, the prolog reports
 * kErrDeviceGone and the epilog does nothing.
 */
#include "vexa/source/Kernel/KernelProlog.h"

#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

VEXADeviceHandle::operator VEXADevice*() const
{
    return VEXADeviceTable::singleton != nullptr ? VEXADeviceTable::singleton->GetDeviceFromHandle(*this) : nullptr;
}

namespace Kernel {

template <>
bool KernelProlog<VEXADeviceHandle>(VEXADeviceHandle& handle, int32_t& status)
{
    if (VEXADeviceTable::singleton == nullptr)
        vexa::SetError(status, kErrDeviceGone);
    else
        VEXADeviceTable::singleton->ReferenceDevice(static_cast<VEXADevice*>(handle), status);
    // On false the dispatcher does not run this handle's epilog.
    return !vexa::Failed(status);
}

template <>
void KernelEpilog<VEXADeviceHandle>(VEXADeviceHandle& handle, int32_t& status)
{
    if (VEXADeviceTable::singleton != nullptr)
        VEXADeviceTable::singleton->DereferenceDevice(static_cast<VEXADevice*>(handle), status);
}

} // namespace Kernel
