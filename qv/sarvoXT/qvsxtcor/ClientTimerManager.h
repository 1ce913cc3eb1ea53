// The timers that hosts schedule through the core: one-shot or periodic, on the connection manager's reactor.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ITimer.h"
#include "qv/sarvoXT/ITimerOwner.h"
#include "qv/sarvoXT/qvsxtcor/CoreHold.h"
#include "qv/sarvoXT/qvsxtcor/OwnerGate.h"
#include "qv/sarvoXT/qvsxtcor/RefCountedACEMutexPolicy.h"
#include "qv/sarvoXT/qvsxtcor/TimerTable.h"

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <cstdint>

namespace qv::sarvoXT::XTCore {

class ClientTimerManager;

/// Running means a reactor timer id other than -1. Its count changes under the manager's mutex. Each start is a new
/// generation, carried with the slot id in the reactor's argument, so that an expiry of an earlier start that was
/// already on its way when the timer was stopped and started again finds nothing to do.
class ClientTimer : public qv::bxl::RefCountedImplementationEx<ITimer, RefCountedACEMutexPolicy>
{
public:
    static constexpr long k_NotRunning = -1;

    ClientTimer(ClientTimerManager& manager, double period, bool repeat, uint32_t handle,
                const qv::bxl::SmartPtr<ITimerOwner>& owner);
    ~ClientTimer() override;

    /// A host's hold. With the last one the host lets go of the owner: no tick reaches it afterwards, whatever the
    /// core still holds of the timer (see `OwnerGate`).
    void addRef() override;
    void release() override;
    /// The core's holds, through `TimerPtr`.
    void holdByCore() { countUp(); }
    void releaseByCore()
    {
        countDown([this] { delete this; });
    }

    bool running(qv::bxl::StatusChain& status) const override;
    double period(qv::bxl::StatusChain& status) const override;
    uint32_t handle(qv::bxl::StatusChain& status) const override;
    void start(double period, qv::bxl::StatusChain& status) override;
    void start(qv::bxl::StatusChain& status) override;
    void stop(qv::bxl::StatusChain& status) override;
    void changePeriod(double period, qv::bxl::StatusChain& status) override;

    /// One expiry of the start of that generation.
    void tick(uint32_t generation);
    /// The reactor's argument of the current start.
    const void* expiryArgument() const;
    uint32_t slotId() const { return slotId_; }

private:
    friend class ClientTimerManager;

    void doStartTimer(qv::bxl::StatusChain& status);
    void doStopTimer();

    ClientTimerManager* manager_;
    double period_;
    uint32_t handle_;
    uint32_t slotId_ = 0;
    uint32_t generation_ = 0;
    long reactorTimerId_ = k_NotRunning;
    OwnerGate<ITimerOwner> owner_;
    bool repeat_;
    /// Under the manager's mutex.
    uint32_t hostHolds_ = 0;
};

/// The core's own hold of a timer, counted apart from the host's.
using TimerPtr = CoreHeld<ClientTimer>;

class ExpiryRelay;

/// The reactor is told of a relay rather than of the manager: the relay outlives the manager, so that an expiry that
/// the reactor has already taken when the manager ends finds no manager.
class ClientTimerManager : public ACE_Event_Handler, private qv::bxl::Noncopyable
{
public:
    explicit ClientTimerManager(ACE_Reactor* reactor);
    /// Ends the timers on the reactor, then waits, for a bounded time, until the expiries under way on other threads
    /// have let go of their timers, whose last release needs the manager.
    ~ClientTimerManager() override;

    /// The body of `ISarvoXT::scheduleTimer`.
    qv::bxl::SmartPtr<ITimer> scheduleTimer(double period, bool repeat, bool startNow, uint32_t handle,
                                            const qv::bxl::SmartPtr<ITimerOwner>& owner, qv::bxl::StatusChain& status);

    /// `argument` carries the slot id and the generation of the start.
    int handle_timeout(const ACE_Time_Value& now, const void* argument) override;

    RecursiveACEMutex& mutex() { return mutex_; }
    /// The table's capacity, for the curious.
    uint32_t capacity();

private:
    friend class ClientTimer;

    // All with the mutex held by the caller.
    void startACETimer(ClientTimer& timer, qv::bxl::StatusChain& status);
    int setACETimerInterval(ClientTimer& timer);
    void cancelACETimer(ClientTimer& timer);
    TimerPtr getTimer(uint32_t slotId);
    void removeTimer(uint32_t slotId);

    RecursiveACEMutex mutex_;
    TimerTable<ClientTimer> table_;
    ACE_Reactor* reactor_;
    /// Kept until the module goes, once the manager has ended.
    ExpiryRelay* relay_;
};

} // namespace qv::sarvoXT::XTCore
