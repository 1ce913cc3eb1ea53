#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/KernelMemory.h"
#include "vexa/source/Kernel/KernelSideDispatch.h"
#include "vexa/source/Kernel/PhysMemMap.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/TableEntries.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include "platform/ksl/Thread.h"
#include "platform/ksl/Version.h"

#include <atomic>
#include <exception>

UserSideSteps userSideSteps;

const char* MissingUserSideStep()
{
#define VEXA_STEP(field) VEXA_TABLE_ENTRY(userSideSteps, field)
    const TableEntry steps[] = {VEXA_STEP(startBufferManager), VEXA_STEP(startBufferListContainer),
                                VEXA_STEP(stopBufferListContainer), VEXA_STEP(stopBufferManager),
                                VEXA_STEP(closeAllBoards)};
#undef VEXA_STEP
    // Every field of the table is a step, and every step is in the list above.
    static_assert(sizeof steps / sizeof steps[0] * sizeof(void (*)()) == sizeof(UserSideSteps));
    return FirstMissingEntry(steps);
}

namespace {

/// The platform library versions that this driver is built for: the newest it knows and the oldest it accepts.
constexpr tKSLVersion kDesiredNewestPlatform = 0x0210C001;
constexpr tKSLVersion kDesiredOldestPlatform = 0x0180C000;

std::atomic<bool> dllUnloading{false};

int32_t Load()
{
    int32_t status = kslCompareVersion(kDesiredNewestPlatform, kDesiredOldestPlatform);
    if (vexa::Failed(status))
        return status;

    KernelSideDispatch* dispatcher = Kernel::New<KernelSideDispatch>();
    if (dispatcher == nullptr)
        return kErrOutOfMemory;
    // After the teardown the new one comes back, and none is kept.
    Kernel::Delete(theDispatcher.Exchange(dispatcher));

    if (userSideSteps.startBufferManager != nullptr)
        userSideSteps.startBufferManager(status);
    if (vexa::Failed(status))
        return status;
    if (userSideSteps.startBufferListContainer != nullptr)
        userSideSteps.startBufferListContainer(status);
    if (vexa::Failed(status))
        return status;

    // The initialisation thread builds the memory map and the device table; kernel calls wait for it, not the load.
    CreateKernelInit(status);
    return status;
}

int32_t Unload()
{
    {
        // A call that is still inside the kernel finishes before the kernel goes.
        auto held = HoldOffKernelCalls();
        DeleteKernelInit();
    }
    if (userSideSteps.stopBufferListContainer != nullptr)
        userSideSteps.stopBufferListContainer();
    if (userSideSteps.stopBufferManager != nullptr)
        userSideSteps.stopBufferManager();
    Kernel::Delete(theDispatcher.Exchange(nullptr));
    return 0;
}

int32_t Detach()
{
    dllUnloading = true;
    if (userSideSteps.closeAllBoards != nullptr)
        userSideSteps.closeAllBoards();
    // The map exists only once initialisation has finished, and not at all after it failed.
    if (kernelInitObject != nullptr) {
        int32_t status = 0;
        kernelInitObject->WaitForInitialization(status);
        if (PhysMemMap::singleton != nullptr)
            PhysMemMap::singleton->ReleaseProcess(tProcessUtility::getCurrentProcessId());
    }
    return 0;
}

} // namespace

bool IsDllUnloading()
{
    return dllUnloading;
}

bool IsProcessTerminating()
{
    return false;
}

int32_t kpMain(int32_t event)
{
    try {
        switch (event) {
        case kModuleEventLoad: return Load();
        case kModuleEventUnload: return Unload();
        case kModuleEventDetach: return Detach();
        default: return 0;
        }
    } catch (...) {
        // Nothing may pass the module's entry; the framework cannot go on after a half-done event.
        std::terminate();
    }
}
