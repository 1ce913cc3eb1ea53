#include "vexa/source/Kernel/KernelInit.h"

#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/KernelMemory.h"
#include "vexa/source/Kernel/PhysMemMap.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

KernelInit* kernelInitObject = nullptr;

KernelInit::KernelInit(int32_t& status)
{
    // Unsignalled at first; each signal lets exactly one waiter through.
    m_completion = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent, kSyncAttrTimedWait), &status);
    tThreadControllerFactory::tParam param;
    param.thread = this;
    m_thread = tThreadControllerFactory::create(param, &status);
}

KernelInit::~KernelInit()
{
    if (m_thread != nullptr) {
        m_thread->join();
        tThreadControllerFactory::destroy(m_thread);
    }
    VEXADeviceTable::DestroySingleton();
    PhysMemMap::Shutdown();
    if (m_completion != nullptr)
        syncClose(m_completion);
}

int32_t KernelInit::threadMain(iThreadController*)
{
    int32_t status = 0;
    PhysMemMap::Initialize(status);
    VEXADeviceTable::CreateSingleton(status);
    m_status = status;
    m_completion->post(kSyncPostSet, 1);
    return 0;
}

void KernelInit::WaitForInitialization(int32_t& status)
{
    while (m_completion->acquire(kWaitRoundMs) == 0) {
    }
    // Passed on, so that the next waiter, and every later call, gets through at once.
    m_completion->post(kSyncPostSet, 1);
    status = m_status;
}

void CreateKernelInit(int32_t& status)
{
    auto* object = Kernel::New<KernelInit>(status);
    if (object == nullptr) {
        kernelInitObject = nullptr;
        status = kErrOutOfMemory;
        return;
    }
    kernelInitObject = object;
    if (vexa::Failed(status)) {
        Kernel::Delete(object);
        kernelInitObject = nullptr;
    }
}

void DeleteKernelInit()
{
    Kernel::Delete(kernelInitObject);
    kernelInitObject = nullptr;
}

void WaitForKernelInit(int32_t& status)
{
    if (kernelInitObject == nullptr) {
        status = kErrUnknown;
        return;
    }
    kernelInitObject->WaitForInitialization(status);
}
