// Kernel operations without a device: the device table, physical memory, copies, the interface-file flag and the
// re-initialisation of the kernel.
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/Interface/KernelOperations.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/PhysMemMap.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <atomic>

namespace Kernel::Imp {

namespace {

/// Whether the interface files have been deployed; lives from module load to unload, across re-initialisations.
constinit std::atomic<uint32_t> interfaceFilesDeployed{0};

} // namespace

uint32_t GetDeviceCount(int32_t&)
{
    return VEXADeviceTable::singleton != nullptr ? VEXADeviceTable::singleton->GetActiveDeviceCount() : 0;
}

uint32_t GetSerialNumbers(uint32_t* serialNumbers, uint32_t maxCount, int32_t& status)
{
    if (VEXADeviceTable::singleton == nullptr)
        return 0;
    return VEXADeviceTable::singleton->GetSerialNumbers(serialNumbers, maxCount, status);
}

uint32_t GetDevice(uint32_t serialNumber, GetDeviceMode mode, VEXADeviceHandle* handle, bool& firstClaim,
                   int32_t& status)
{
    if (VEXADeviceTable::singleton == nullptr) {
        vexa::SetError(status, kErrDeviceGone);
        return 0;
    }
    *handle = VEXADeviceTable::singleton->GetDevice(serialNumber, mode, firstClaim, status);
    return 0;
}

uint32_t GetFailedDeviceCount(int32_t&)
{
    return VEXADeviceTable::singleton != nullptr ? VEXADeviceTable::singleton->GetFailedDeviceCount() : 0;
}

uint32_t GetFailedDeviceInfo(tMemBlockReferenceTemplate<FailedDeviceInfo> block, int32_t& status)
{
    if (VEXADeviceTable::singleton == nullptr)
        return 0;
    return VEXADeviceTable::singleton->GetFailedDeviceInfo(block, status);
}

uint32_t ReinitKernel(int32_t& status)
{
    // Open units still use the devices they claimed and the count blocks that callers allocated; rebuilding the
    // kernel under them would free what they read.
    const bool claimed = VEXADeviceTable::singleton != nullptr && VEXADeviceTable::singleton->AnyDeviceClaimed();
    const bool callerBlocks = PhysMemMap::singleton != nullptr && PhysMemMap::singleton->HasCallerBlocks();
    if (claimed || callerBlocks) {
        vexa::SetError(status, kErrDeviceInUse);
        return 0;
    }
    DeleteKernelInit();
    CreateKernelInit(status);
    if (kernelInitObject != nullptr)
        WaitForKernelInit(status);
    return 0;
}

uint32_t AreInterfaceFilesDeployed(int32_t&)
{
    return interfaceFilesDeployed.load();
}

uint32_t SetInterfaceFilesDeployed(bool deployed, int32_t&)
{
    interfaceFilesDeployed.store(deployed ? 1 : 0);
    return 0;
}

uint32_t AllocatePhysicalMemory(uint32_t size, bool contiguous, bool flag32, PhysMemBlock& block, int32_t& status)
{
    if (PhysMemMap::singleton == nullptr) {
        block = PhysMemBlock{};
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    PhysMemMap::singleton->Allocate(size, contiguous, flag32, block, status);
    return 0;
}

uint32_t FreePhysicalMemory(const PhysMemBlock& block, int32_t& status)
{
    if (PhysMemMap::singleton == nullptr) {
        vexa::SetError(status, kErrInvalidArgument);
        return 0;
    }
    PhysMemMap::singleton->Free(block, status);
    return 0;
}

uint32_t CopyFromSystemMemory(void* destination, const void* source, uint32_t count, int32_t&)
{
    std::copy_n(static_cast<const unsigned char*>(source), count, static_cast<unsigned char*>(destination));
    return 0;
}

uint32_t CopyToSystemMemory(void* destination, const void* source, uint32_t count, int32_t&)
{
    std::copy_n(static_cast<const unsigned char*>(source), count, static_cast<unsigned char*>(destination));
    return 0;
}

} // namespace Kernel::Imp
