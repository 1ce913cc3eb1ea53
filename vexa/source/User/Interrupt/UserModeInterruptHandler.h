// One board's user-mode interrupt handler: a thread that turns the interrupt news the kernel side collects for the
// board's device into the end of the waits that callers block in, records acquisition errors in the units and passes
// every execution-state step of the units to the queued waits.
//
// Lock order: the board hold first, then the handler's mutex. A waiting caller gives its hold up while it blocks;
// the thread holds the board while it evaluates and hands its hold to each caller whose wait it ends.
#pragma once

#include "vexa/source/User/Buffer/SyncLock.h"
#include "vexa/source/User/Interrupt/UMIWaits.h"

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "platform/ksl/Sync.h"
#include "platform/ksl/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <vector>

class BoardServices;

class UserModeInterruptHandler : private iThread
{
public:
    /// Starts the thread and, for a board with a device, hands the interrupt event to the kernel side. Failures
    /// stay in the status (0xBFF60003 without memory); the handler must still be destroyed. The thread calls the
    /// board's operations whenever it wakes: the board is whole from before the handler is made until after it is
    /// destroyed.
    UserModeInterruptHandler(BoardServices* board, const VEXADeviceHandle& handle, int32_t& status);
    ~UserModeInterruptHandler() override;
    UserModeInterruptHandler(const UserModeInterruptHandler&) = delete;
    UserModeInterruptHandler& operator=(const UserModeInterruptHandler&) = delete;

    /// While suspended (from just before a unit stores its running state until it has reported that step), wake-ups
    /// collect nothing and satisfy nothing; state steps are still delivered.
    void Suspend();
    void Resume();
    /// The unit's next wake-up that is not suspended counts its primary engine as stopped.
    void RequestUnitCheck(uint32_t unitNumber);
    /// Reports one step of the unit's ladder to the queued waits. The caller's board hold goes to the handler thread
    /// and comes back once the step has reached every queued wait.
    void SetUnitWatch(uint32_t unitNumber, ExecutionState::Enum entry, ExecutionState::Enum next);
    /// Peeks at the collected news (the kernel keeps them) and answers the unit's primary-engine-stopped flag.
    bool PollInterruptInfo(uint32_t unitNumber, int32_t& status);

    /// Queues the wait for the unit and blocks until the thread ends it, a unit step ends it or `timeoutMs` passes
    /// (kSyncWaitForever: no limit; -50550 at the time-out). The caller's board hold is suspended while it blocks.
    void Wait(UMIWaits::Wait& wait, uint32_t unitNumber, uint32_t timeoutMs, int32_t& status);

    // One builder per kind of wait; each places the wait on its own stack.
    void WaitForAIC(uint32_t unitNumber, BufferNumber target, uint32_t timeoutMs, int32_t& status);
    void WaitForTIC(uint32_t unitNumber, BufferNumber target, uint32_t timeoutMs, int32_t& status);
    /// `pinType` must have lines (external trigger, QLNK, isolated input or output); others give 0xBFF600A9.
    void WaitForTrigger(uint32_t unitNumber, TriggerPinType::Enum pinType, uint32_t line, TriggerWaitState::Enum state,
                        uint32_t timeoutMs, int32_t& status);
    void WaitForExecutionState(uint32_t unitNumber, ExecutionState::Enum target, ExecutionStateWaitMode::Enum mode,
                               uint32_t timeoutMs, int32_t& status);
    void WaitForFrameStart(uint32_t unitNumber, uint32_t timeoutMs, int32_t& status);
    void WaitForPrimaryEngineStopped(uint32_t unitNumber, uint32_t timeoutMs, int32_t& status);
    void WaitForAcquisitionEngineStopped(uint32_t unitNumber, uint32_t timeoutMs, int32_t& status);

private:
    struct StateStep
    {
        ExecutionState::Enum entry = ExecutionState::Unpreinitialized;
        ExecutionState::Enum next = ExecutionState::Unpreinitialized;
    };
    struct UnitWatch
    {
        bool checkRequested = false;
        /// Steps reported and not yet walked over the queued waits, oldest first.
        std::deque<StateStep> reported;
        /// The step that the current walk delivers, while `delivering`.
        bool delivering = false;
        StateStep current;
    };
    using WaitList = std::list<UMIWaits::Wait*>;

    int32_t threadMain(iThreadController* controller) override;
    /// Sets the wait's event, takes it out of the list and hands the thread's hold to its caller. Called with the
    /// mutex and the board held; the mutex is held again on return. The entry after the ended one.
    WaitList::iterator EndWait(WaitList::iterator entry, SyncLock& mutex);
    /// One pass over the queued waits, after a wake-up.
    void Serve();
    /// Walks the queued waits once for each step reported, until no step is left. A caller whose wait a walk ends
    /// may report a step before the walk is over; that step gets a walk of its own, which reaches the waits ahead of
    /// the caller's too.
    void DeliverStateSteps(SyncLock& mutex);
    void Wake();

    BoardServices* m_board;
    VEXADeviceHandle m_handle;
    WaitList m_waits;
    iSync* m_interruptEvent = nullptr;
    iSync* m_mutex = nullptr;
    iSync* m_startUpEvent = nullptr;
    bool m_interruptEnabled = false;
    iThreadController* m_thread = nullptr;
    tSyncAtomicU32 m_threadId{0};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_suspended{false};
    std::vector<UnitWatch> m_watches;
};
