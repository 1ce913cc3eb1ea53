// Kernel initialisation: one object whose own thread builds the physical-memory map and the device table. Every kernel
// call waits for it and takes over its status.
#pragma once

#include "platform/ksl/Sync.h"
#include "platform/ksl/Thread.h"

#include <cstdint>

class KernelInit : public iThread
{
public:
    /// Opens the completion event and starts the thread; an error of either stays in the status.
    explicit KernelInit(int32_t& status);
    /// Waits for the thread, then tears down the device table and the physical-memory map.
    ~KernelInit() override;
    KernelInit(const KernelInit&) = delete;
    KernelInit& operator=(const KernelInit&) = delete;

    int32_t threadMain(iThreadController* controller) override;

    /// Blocks until the thread has finished, then overwrites the status with the initialisation status.
    void WaitForInitialization(int32_t& status);

    /// A wait round; a wait has no limit on the number of rounds.
    static constexpr uint32_t kWaitRoundMs = 5000;

private:
    int32_t m_status = 0;
    iSync* m_completion = nullptr;
    iThreadController* m_thread = nullptr;
};

/// The one initialisation object; null before load, after unload and after a failed creation.
extern KernelInit* kernelInitObject;

/// kErrOutOfMemory when the object cannot be allocated; a failed construction leaves no object.
void CreateKernelInit(int32_t& status);
void DeleteKernelInit();
/// Waits for the object and takes over its status. Without an object the status becomes kErrUnknown: no kernel
/// operation may run then.
void WaitForKernelInit(int32_t& status);
