// Threads run by the platform, the calling thread's and process's identities, and short waits.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>

class iThreadController;

/// What a platform thread runs.
class iThread
{
public:
    virtual ~iThread() = default;
    /// The thread's body; its result is not used. An exception that leaves it is logged and ends the thread.
    virtual int32_t threadMain(iThreadController* controller) = 0;
};

/// Priorities a thread may ask for. The host schedules every thread alike, so a priority is only recorded.
using tThreadPriority = uint32_t;
inline constexpr tThreadPriority kThreadPriorityNormal = 0;
inline constexpr tThreadPriority kThreadPriorityAboveNormal = 1;
inline constexpr tThreadPriority kThreadPriorityHigh = 2;

/// One thread started by tThreadControllerFactory.
class iThreadController
{
public:
    /// The thread's id, as tThreadUtility::getCurrentThreadId gives it on that thread.
    virtual uint32_t getThreadId() const = 0;
    /// Returns once threadMain has returned. Refused on the thread itself (kKslStatusBadState).
    virtual void join(tStatus* status = nullptr) = 0;
    virtual bool isRunning() const = 0;
    virtual void setPriority(tThreadPriority priority, tStatus* status = nullptr) = 0;
    virtual tThreadPriority getPriority() const = 0;

protected:
    ~iThreadController() = default;
};

class tThreadControllerFactory
{
public:
    struct tParam
    {
        uint32_t version = kVersion;
        iThread* thread = nullptr;
        /// Bytes of stack; 0 for the host's default. Smaller sizes are raised to what the host needs.
        uint32_t stackSize = 0;
        tThreadPriority priority = kThreadPriorityNormal;
        uint32_t flags = 0;
    };
    static constexpr uint32_t kVersion = 1;

    /// Starts a thread that runs `param.thread->threadMain`. Null when the status held an error, the block is not
    /// understood, or the host has no thread to give (kKslStatusNoResources).
    static iThreadController* create(const tParam& param, tStatus* status = nullptr);
    /// Waits for the thread's end when it was not joined, then frees the controller. On the thread itself, the
    /// controller is freed once the thread ends.
    static void destroy(iThreadController* controller, tStatus* status = nullptr);
};

class tThreadUtility
{
public:
    /// A 32-bit id of the calling thread, never 0 and never reused while the process lives.
    static uint32_t getCurrentThreadId();
    static void sleep(uint32_t milliseconds);
    static void yield();
};

/// The core the calling thread asks to run on. The host scheduler places threads, so the choice is recorded for
/// GetThreadCore; 0 on success, kKslStatusBadValue for a core the machine does not have.
int32_t SetThreadCore(uint32_t core);
uint32_t GetThreadCore();

/// The id of the calling process: the host's process id, unless the thread acts for a client (ksl::ActAsProcess).
uint32_t processGetID(tStatus* status = nullptr);

class tProcessUtility
{
public:
    static uint32_t getCurrentProcessId();
};

class tKSLSysInfo
{
public:
    /// The width of the addresses a device reaches memory by. The platform is the 32-bit target's: whatever the
    /// host's own pointers, DMA uses the 32-bit bus addresses that locking hands out (MemBlock.h).
    static uint32_t getPlatformPointerSizeInBytes() { return 4; }
};

namespace ksl {

/// While this object lives, the calling thread acts for client process `processId` (not 0): the controller's
/// clients share one address space, and a host that serves several of them names the one it works for.
class ActAsProcess
{
public:
    explicit ActAsProcess(uint32_t processId);
    ~ActAsProcess();
    ActAsProcess(const ActAsProcess&) = delete;
    ActAsProcess& operator=(const ActAsProcess&) = delete;

private:
    uint32_t m_previous;
};

} // namespace ksl
