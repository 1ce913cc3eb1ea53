/*
 * Blocks callers until interrupt news or a unit's state step ends their wait, with one thread per
 * handler doing the judging. A caller arms its wait, queues it, gives up its board hold and sleeps
 * on an event of its own. The thread sleeps on the interrupt event, which the kernel side, unit
 * checks, state steps and the destructor set. Once awake it takes the board, tests one snapshot
 * against the queue, then walks the reported steps over it. The mutex guards the queue and the
 * unit watches, while the board hold passes between thread and callers like a baton, so a caller
 * goes on only when handed it or when it is free.
 */
#include "vexa/source/User/Interrupt/UserModeInterruptHandler.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/VexaStatus.h"

#include "platform/os/TestPoint.h"

#include <iterator>
#include <new>

namespace {

/// The event that the kernel side sets through its token, and the user side to wake the thread.
constexpr tSyncAttributes kInterruptEventAttributes =
    kSyncAttrTokenSettable | kSyncAttrTimedWait | kSyncAttrInterruptSettable;
constexpr tSyncAttributes kWakeUpEventAttributes = kSyncAttrTimedWait | kSyncAttrInterruptSettable;

} // namespace

UserModeInterruptHandler::UserModeInterruptHandler(BoardServices* board, const VEXADeviceHandle& handle,
                                                   int32_t& status)
    : m_board(board), m_handle(handle)
{
    // One watch per unit, sized once here. With 3 units the valid numbers are 0 to 2; a check or
    // step for unit 3 is dropped by the bounds tests further down.
    try {
        m_watches.resize(board->GetNumAcqUnits());
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
    m_interruptEvent = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent, kInterruptEventAttributes), &status);
    m_startUpEvent = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent), &status);
    m_mutex = syncOpen(SyncParamLock(kSyncKindMutex), &status);
    // The thread uses both events and the mutex as soon as it runs, so it is created only when all
    // of them were opened.
    if (!vexa::Failed(status)) {
        tThreadControllerFactory::tParam param;
        param.thread = this;
        param.priority = kThreadPriorityHigh;
        m_thread = tThreadControllerFactory::create(param, &status);
    }
    // Waits until threadMain has stored its thread id, which SetUnitWatch needs to hand over the
    // board.
    if (!vexa::Failed(status))
        m_startUpEvent->acquire(kSyncWaitForever);
    // Without a device the thread still runs and serves unit checks and state steps; only the
    // kernel side is not given the event.
    if (!vexa::Failed(status) && m_handle.id != 0) {
        const iSync::tKernelToken token = m_interruptEvent->getKernelToken(&status);
        Kernel::EnableUserModeInterrupt(m_handle, token, status);
        m_interruptEnabled = !vexa::Failed(status);
    }
}

UserModeInterruptHandler::~UserModeInterruptHandler()
{
    // The kernel side is told to let go of the interrupt event first, well before that event is
    // closed.
    if (m_interruptEnabled) {
        int32_t own = 0;
        Kernel::DisableUserModeInterrupt(m_handle, own);
    }
    // The flag must be set before the wake-up: the thread tests it right after waking, and would
    // otherwise go back to sleep and leave the join below hanging.
    m_stopRequested = true;
    Wake();
    if (m_thread != nullptr) {
        m_thread->join();
        tThreadControllerFactory::destroy(m_thread);
    }
    // Closed only once the thread has ended: the thread may still be inside its post when construction goes on.
    if (m_startUpEvent != nullptr)
        syncClose(m_startUpEvent);
    if (m_mutex != nullptr)
        syncClose(m_mutex);
    if (m_interruptEvent != nullptr)
        syncClose(m_interruptEvent);
}

void UserModeInterruptHandler::Wake()
{
    // The destructor also comes through here after a construction in which the event could not be
    // opened.
    if (m_interruptEvent != nullptr)
        m_interruptEvent->post(kSyncPostSet, 1);
}

void UserModeInterruptHandler::Suspend()
{
    // Takes effect at the next pass; a pass that has already tested the flag runs on. News that
    // arrives meanwhile stays uncollected on the kernel side.
    m_suspended = true;
}

void UserModeInterruptHandler::Resume()
{
    // Cleared before the wake-up, or the thread could wake, still find itself suspended and sleep
    // again with the news uncollected.
    m_suspended = false;
    Wake();
}

void UserModeInterruptHandler::RequestUnitCheck(uint32_t unitNumber)
{
    {
        SyncLock mutex(m_mutex);
        if (unitNumber >= m_watches.size())
            return;
        // The flag outlasts suspended passes, and several requests before the next full pass count
        // as one.
        m_watches[unitNumber].checkRequested = true;
    }
    Wake();
}

void UserModeInterruptHandler::SetUnitWatch(uint32_t unitNumber, ExecutionState::Enum entry, ExecutionState::Enum next)
{
    // Reported during the unload for a departing process too: closing a running unit then still ends the wait of
    // its stop request.
    {
        SyncLock mutex(m_mutex);
        if (unitNumber >= m_watches.size())
            return;
        // Steps are queued rather than overwritten, because a wait for entering a state that the
        // unit passes through quickly would miss it if only the latest step were kept.
        std::deque<StateStep>& reported = m_watches[unitNumber].reported;
        try {
            reported.push_back({entry, next});
        } catch (const std::bad_alloc&) {
            // Without memory for one more step the latest stands in for the one before it.
            if (!reported.empty())
                reported.back() = {entry, next};
        }
    }
    Wake();
    // Zero until the thread has stored its id. A step reported on the handler thread itself is
    // only queued, as that thread cannot hand the board to itself and wait for its return.
    const uint32_t handlerThread = m_threadId.get();
    // A thread that has ended, or never started, would never give the board back.
    if (handlerThread == 0 || m_stopRequested || handlerThread == tThreadUtility::getCurrentThreadId())
        return;
    // The mutex has been released by now. The thread needs it in Serve before it can give the
    // board back, so keeping it here would deadlock.
    m_board->GetBoardAccess().TransferHold(handlerThread);
}

bool UserModeInterruptHandler::PollInterruptInfo(uint32_t unitNumber, int32_t& status)
{
    if (vexa::Failed(status))
        return false;
    BoardAccess& access = m_board->GetBoardAccess();
    access.Acquire();
    UserModeInterruptInfo info;
    info.Clear();
    // Passing false leaves the news in place for the thread; Serve passes true and consumes them.
    Kernel::GetUserModeInterrupt(m_handle, false, info, status);
    access.Release();
    const auto* data = UMIInfo::UnitData(info, unitNumber);
    return data != nullptr && data->primaryEngineStopped != 0;
}

int32_t UserModeInterruptHandler::threadMain(iThreadController*)
{
    m_threadId = tThreadUtility::getCurrentThreadId();
    m_startUpEvent->post(kSyncPostSet, 1);
    for (;;) {
        // The event resets itself and merges repeated posts, so one wake-up may stand for several
        // causes. Serve therefore looks at everything pending instead of counting wake-ups.
        if (m_interruptEvent->acquire(kSyncWaitForever) != 1 || m_stopRequested)
            return 0;
        BoardAccess& access = m_board->GetBoardAccess();
        access.Acquire();
        Serve();
        access.Release();
        if (m_stopRequested)
            return 0;
    }
}

void UserModeInterruptHandler::Serve()
{
    SyncLock mutex(m_mutex);
    if (!m_suspended) {
        UserModeInterruptInfo info;
        info.Clear();
        // A failed collection leaves the snapshot empty.
        int32_t own = 0;
        Kernel::GetUserModeInterrupt(m_handle, true, info, own);
        // Requested checks are written into the snapshot before any wait sees it, so they end
        // waits just as a real engine stop would. The flags are cleared here, before EndWait can
        // release the mutex, so a request made during the pass is kept for the next one.
        for (uint32_t unit = 0; unit < m_watches.size(); ++unit) {
            if (!m_watches[unit].checkRequested)
                continue;
            if (unit < std::size(info.acqUnit))
                info.acqUnit[unit].primaryEngineStopped = 1;
            m_watches[unit].checkRequested = false;
        }
        // EndWait erases the entry and gives the next one, so the loop must not advance the
        // iterator itself.
        for (auto entry = m_waits.begin(); entry != m_waits.end();)
            entry = (*entry)->Satisfied(info) ? EndWait(entry, mutex) : std::next(entry);
        for (uint32_t number = 0; number < m_board->GetNumAcqUnits(); ++number) {
            AcqUnitServices* unit = m_board->FindAcqUnitServices(number);
            const int32_t error = UMIInfo::GetHighestPriorityAcquisitionError(info, number);
            if (unit != nullptr && error < 0)
                unit->SetAcquisitionError(error);
        }
    }
    // State steps reach the waits even while suspended.
    DeliverStateSteps(mutex);
}

void UserModeInterruptHandler::DeliverStateSteps(SyncLock& mutex)
{
    for (;;) {
        bool any = false;
        for (UnitWatch& watch : m_watches) {
            watch.delivering = !watch.reported.empty();
            if (!watch.delivering)
                continue;
            // Each round takes at most one step per unit. With two steps for unit 0 and one for
            // unit 1, the first round delivers one of each and the second only unit 0's later
            // step. The copy is needed because the queue can grow while EndWait has the mutex
            // released.
            watch.current = watch.reported.front();
            watch.reported.pop_front();
            any = true;
        }
        if (!any)
            return;
        for (auto entry = m_waits.begin(); entry != m_waits.end();) {
            const uint32_t number = (*entry)->unit->GetUnitNumber();
            const bool ends = number < m_watches.size() && m_watches[number].delivering &&
                              (*entry)->StateChanging(m_watches[number].current.entry, m_watches[number].current.next);
            entry = ends ? EndWait(entry, mutex) : std::next(entry);
        }
    }
}

UserModeInterruptHandler::WaitList::iterator UserModeInterruptHandler::EndWait(WaitList::iterator entry,
                                                                               SyncLock& mutex)
{
    UMIWaits::Wait* wait = *entry;
    // Read before the event is set: the wait lives on its caller's stack.
    const uint32_t waiter = wait->waitingThreadId;
    // Setting the event before erasing the entry is harmless: the woken caller must first get the
    // board back in Resume, and this thread keeps it until the transfer below.
    wait->wakeUp->post(kSyncPostSet, 1);
    auto next = m_waits.erase(entry);
    // The woken caller may need the mutex to queue another wait or report a step before it gives
    // up the board.
    mutex.Unlock();
    // Returns once the woken caller has released the board or given it up to wait again; no entry but the ones this
    // thread ends leaves the list meanwhile, so `next` stays a valid place to go on.
    m_board->GetBoardAccess().TransferHold(waiter);
    mutex.Lock();
    return next;
}

void UserModeInterruptHandler::Wait(UMIWaits::Wait& wait, uint32_t unitNumber, uint32_t timeoutMs, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // The unit, the event and the thread id are filled in before the wait is armed or queued,
    // since arming may consult the unit and the thread uses all three.
    wait.unit = m_board->FindAcqUnitServices(unitNumber);
    if (wait.unit == nullptr)
        return vexa::SetError(status, kErrUnitNotInitialized);
    iSync* wakeUp = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent, kWakeUpEventAttributes), &status);
    if (vexa::Failed(status))
        return;
    wait.wakeUp = wakeUp;
    wait.waitingThreadId = tThreadUtility::getCurrentThreadId();
    wait.result = 0;
    // False with a good status means that the wait is already over, so the caller returns
    // successfully without blocking.
    if (!wait.ShouldBeQueued(status) || vexa::Failed(status)) {
        syncClose(wakeUp);
        return;
    }

    BoardAccess& access = m_board->GetBoardAccess();
    {
        // News arriving after arming cannot be missed: the thread may wake, but cannot judge them
        // while the caller holds the board. That hold is given up only after the entry is in the
        // list, so the first pass to follow finds it.
        SyncLock mutex(m_mutex);
        try {
            m_waits.push_back(&wait);
        } catch (const std::bad_alloc&) {
            vexa::SetError(status, kErrOutOfMemory);
            wait.DisableInterrupt(status);
            mutex.Unlock();
            syncClose(wakeUp);
            return;
        }
        access.Suspend();
    }
    os::TestPoint("UserModeInterruptHandler::Wait::suspended");

    int32_t local = 0;
    // A count other than 1 without an error of its own is reported as a time-out.
    if (wakeUp->acquire(timeoutMs, &local) != 1 && !vexa::Failed(local))
        local = kKslStatusTimeout;
    // Awake and holding nothing of its own: only the hold that an ended wait is handed keeps the unit here.
    os::TestPoint("UserModeInterruptHandler::Wait::woken");
    access.Resume();
    // Read only after Resume, when the thread is no longer working on this wait.
    vexa::MergeStatus(status, wait.result);
    if (vexa::Failed(local)) {
        SyncLock mutex(m_mutex);
        // The thread may have ended the wait between the time-out and Resume; removing an entry
        // that is already gone does nothing. Either way no pointer to the caller's stack stays in
        // the list.
        m_waits.remove(&wait);
        mutex.Unlock();
        vexa::MergeStatus(status, local);
    }
    wait.DisableInterrupt(status);
    syncClose(wakeUp);
    // Asked last, so it judges the merged status, whether that came from the time-out, the wait's
    // own result or the disarming.
    if (vexa::Failed(status) && wait.LastChance(status))
        status = 0;
}

void UserModeInterruptHandler::WaitForAIC(uint32_t unitNumber, BufferNumber target, uint32_t timeoutMs, int32_t& status)
{
    UMIWaits::AICWait wait(target);
    Wait(wait, unitNumber, timeoutMs, status);
}

void UserModeInterruptHandler::WaitForTIC(uint32_t unitNumber, BufferNumber target, uint32_t timeoutMs, int32_t& status)
{
    UMIWaits::TICWait wait(target);
    Wait(wait, unitNumber, timeoutMs, status);
}

void UserModeInterruptHandler::WaitForTrigger(uint32_t unitNumber, TriggerPinType::Enum pinType, uint32_t line,
                                              TriggerWaitState::Enum state, uint32_t timeoutMs, int32_t& status)
{
    // Looked up before the wait is built, because TriggerWait keeps a reference to the family and
    // cannot represent a pin type without lines.
    const TriggerLineFamily* family = UMIInfo::FamilyOf(pinType);
    if (family == nullptr)
        return vexa::SetError(status, kErrBadTriggerLine);
    UMIWaits::TriggerWait wait(pinType, line, state, *family);
    Wait(wait, unitNumber, timeoutMs, status);
}

void UserModeInterruptHandler::WaitForExecutionState(uint32_t unitNumber, ExecutionState::Enum target,
                                                     ExecutionStateWaitMode::Enum mode, uint32_t timeoutMs,
                                                     int32_t& status)
{
    UMIWaits::ExecutionStateWait wait(target, mode);
    Wait(wait, unitNumber, timeoutMs, status);
}

void UserModeInterruptHandler::WaitForFrameStart(uint32_t unitNumber, uint32_t timeoutMs, int32_t& status)
{
    UMIWaits::FrameStartWait wait;
    Wait(wait, unitNumber, timeoutMs, status);
}

void UserModeInterruptHandler::WaitForPrimaryEngineStopped(uint32_t unitNumber, uint32_t timeoutMs, int32_t& status)
{
    UMIWaits::PrimaryEngineStoppedWait wait;
    Wait(wait, unitNumber, timeoutMs, status);
}

void UserModeInterruptHandler::WaitForAcquisitionEngineStopped(uint32_t unitNumber, uint32_t timeoutMs, int32_t& status)
{
    UMIWaits::AcquisitionEngineStoppedWait wait;
    Wait(wait, unitNumber, timeoutMs, status);
}
