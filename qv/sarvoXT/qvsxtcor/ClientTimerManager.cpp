#include "qv/sarvoXT/qvsxtcor/ClientTimerManager.h"

#include "platform/os/Log.h"
#include "platform/os/TestPoint.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/ReactorTimer.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <ace/Guard_T.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::sarvoXT::XTCore {

namespace {

using Guard = ACE_Guard<RecursiveACEMutex>;

/// How long the manager's end waits for the ticks under way, which run the hosts' code.
constexpr std::chrono::seconds k_ExpiryWaitBound{20};

/// Seconds truncated, microseconds rounded.
ACE_Time_Value Delay(double period)
{
    const double seconds = std::trunc(period);
    // The constructor normalises.
    return ACE_Time_Value(time_t(seconds), suseconds_t((period - seconds) * 1000000 + 0.5));
}

// The argument holds the slot id in its low half and the generation in its high half.
constexpr unsigned k_SlotBits = sizeof(uintptr_t) * 4;
constexpr uintptr_t k_SlotMask = (uintptr_t(1) << k_SlotBits) - 1;

const void* ExpiryArgument(uint32_t slotId, uint32_t generation)
{
    return reinterpret_cast<const void*>((uintptr_t(generation) & k_SlotMask) << k_SlotBits |
                                         (uintptr_t(slotId) & k_SlotMask));
}

uint32_t SlotOf(const void* argument)
{
    return uint32_t(reinterpret_cast<uintptr_t>(argument) & k_SlotMask);
}

uint32_t GenerationOf(const void* argument)
{
    return uint32_t((reinterpret_cast<uintptr_t>(argument) >> k_SlotBits) & k_SlotMask);
}

} // namespace

ClientTimer::ClientTimer(ClientTimerManager& manager, double period, bool repeat, uint32_t handle,
                         const qv::bxl::SmartPtr<ITimerOwner>& owner)
    : RefCountedImplementationEx(&manager.mutex()), manager_(&manager), period_(period), handle_(handle), owner_(owner),
      repeat_(repeat)
{}

ClientTimer::~ClientTimer()
{
    // The release that ends the timer holds the manager's mutex.
    if (reactorTimerId_ != k_NotRunning)
        manager_->cancelACETimer(*this);
    if (slotId_ != 0)
        manager_->removeTimer(slotId_);
}

void ClientTimer::addRef()
{
    Guard guard(manager_->mutex());
    ++hostHolds_;
    countUp();
}

void ClientTimer::release()
{
    bool last = false;
    {
        Guard guard(manager_->mutex());
        last = --hostHolds_ == 0;
    }
    // Before the count goes down: a tick under way may keep the timer, but not its owner.
    if (last)
        owner_.letGo();
    releaseByCore();
}

bool ClientTimer::running(qv::bxl::StatusChain& status) const
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::running");
    status.setCode(status::k_Success);
    Guard guard(manager_->mutex());
    return reactorTimerId_ != k_NotRunning;
}

double ClientTimer::period(qv::bxl::StatusChain& status) const
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::period");
    status.setCode(status::k_Success);
    return period_;
}

uint32_t ClientTimer::handle(qv::bxl::StatusChain& status) const
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::handle");
    status.setCode(status::k_Success);
    return handle_;
}

void ClientTimer::start(double period, qv::bxl::StatusChain& status)
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::start");
    status.setCode(status::k_GenericFailure);
    if (!(period > 0))
        return status.setCode(status::k_InvalidArgument);
    Guard guard(manager_->mutex());
    if (reactorTimerId_ != k_NotRunning)
        return status.setCode(status::k_InvalidArgument);
    period_ = period;
    doStartTimer(status);
}

void ClientTimer::start(qv::bxl::StatusChain& status)
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::start");
    status.setCode(status::k_GenericFailure);
    Guard guard(manager_->mutex());
    // A period that was never checked is refused here rather than handed to the reactor.
    if (reactorTimerId_ != k_NotRunning || !(period_ > 0))
        return status.setCode(status::k_InvalidArgument);
    doStartTimer(status);
}

void ClientTimer::stop(qv::bxl::StatusChain& status)
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::stop");
    status.setCode(status::k_GenericFailure);
    Guard guard(manager_->mutex());
    if (reactorTimerId_ == k_NotRunning)
        return status.setCode(status::k_InvalidArgument);
    doStopTimer();
    status.setCode(status::k_Success);
}

void ClientTimer::changePeriod(double period, qv::bxl::StatusChain& status)
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimer::changePeriod");
    status.setCode(status::k_GenericFailure);
    if (!(period > 0))
        return status.setCode(status::k_InvalidArgument);
    Guard guard(manager_->mutex());
    if (reactorTimerId_ == k_NotRunning)
        return status.setCode(status::k_InvalidOperation);
    period_ = period;
    // A one-shot timer has no interval; giving it one would make it repeat. Its next start takes the new period.
    if (!repeat_)
        return status.setCode(status::k_Success);
    if (manager_->setACETimerInterval(*this) != 0)
        return status.setCode(status::k_InvalidArgument);
    TraceLog(k_TagClientTimer, "ClientTimer::changePeriod", "rescheduled timer %d with period %f", int(reactorTimerId_),
             period_);
    status.setCode(status::k_Success);
}

const void* ClientTimer::expiryArgument() const
{
    return ExpiryArgument(slotId_, generation_);
}

void ClientTimer::tick(uint32_t generation)
{
    bool fire = false;
    {
        Guard guard(manager_->mutex());
        TraceLog(k_TagClientTimer, "ClientTimerManager::handle_timeout", "tick() for timer %d", int(reactorTimerId_));
        fire = reactorTimerId_ != k_NotRunning && generation == uint32_t(generation_ & k_SlotMask);
        // A one-shot timer has ended before its owner hears of it, so that the owner may start it again, and a stop
        // from the tick cancels nothing that another timer may own now.
        if (fire && !repeat_)
            reactorTimerId_ = k_NotRunning;
    }
    if (!fire)
        return;
    os::TestPoint("ClientTimer::tick");
    owner_.call("ClientTimer::tick", [this](ITimerOwner& owner) {
        qv::bxl::StatusChain status;
        status.setCode(status::k_GenericFailure);
        try {
            owner.tick(handle_, status);
        } catch (const std::exception& exception) {
            TraceError("ClientTimer::tick", "the owner's tick threw: %s", exception.what());
        } catch (...) {
            TraceError("ClientTimer::tick", "the owner's tick threw");
        }
    });
}

void ClientTimer::doStartTimer(qv::bxl::StatusChain& status)
{
    manager_->startACETimer(*this, status);
}

void ClientTimer::doStopTimer()
{
    manager_->cancelACETimer(*this);
}

/// What the reactor calls for the client timers. A relay is kept until the module goes, once its manager has ended:
/// an expiry that the reactor had already taken when the manager ended may still reach it, and finds no manager.
class ExpiryRelay final : public ACE_Event_Handler
{
public:
    explicit ExpiryRelay(ClientTimerManager& manager) : manager_(&manager) {}

    int handle_timeout(const ACE_Time_Value& now, const void* argument) override
    {
        const std::thread::id self = std::this_thread::get_id();
        ClientTimerManager* manager = nullptr;
        {
            std::lock_guard guard(mutex_);
            if (!manager_)
                return 0;
            manager = manager_;
            expiries_.push_back(self);
        }
        manager->handle_timeout(now, argument);
        std::lock_guard guard(mutex_);
        expiries_.erase(std::find(expiries_.begin(), expiries_.end(), self));
        ended_.notify_all();
        return 0;
    }

    /// The manager's end: no expiry reaches it afterwards. Waits for those under way on other threads; one on the
    /// calling thread is the one that ends the manager.
    void detach()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock guard(mutex_);
        const auto settled = [&] {
            return size_t(std::count(expiries_.begin(), expiries_.end(), self)) == expiries_.size();
        };
        if (!settled()) {
            guard.unlock();
            os::TestPoint("ClientTimerManager::awaitExpiries");
            guard.lock();
        }
        if (!ended_.wait_for(guard, k_ExpiryWaitBound, settled)) {
            const int under = int(expiries_.size()) - int(std::count(expiries_.begin(), expiries_.end(), self));
            TraceError("ClientTimerManager::~ClientTimerManager",
                       "gave up after %d s waiting for %d timer expiries under way on other threads",
                       int(k_ExpiryWaitBound.count()), under);
            logMsg("qvsxtcor: the core's timers ended after %d s of waiting for %d expiries still under way in a "
                   "host's tick\n",
                   int(k_ExpiryWaitBound.count()), under);
        }
        manager_ = nullptr;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    ClientTimerManager* manager_;
    /// The threads that run an expiry, one entry each.
    std::vector<std::thread::id> expiries_;
};

namespace {

/// The relays of ended managers; built with the module and destroyed with it, after the core's last thread.
struct RetiredRelays
{
    std::mutex mutex;
    std::vector<std::unique_ptr<ExpiryRelay>> relays;
};
RetiredRelays g_retired;

} // namespace

ClientTimerManager::ClientTimerManager(ACE_Reactor* reactor) : reactor_(reactor), relay_(new ExpiryRelay(*this)) {}

ClientTimerManager::~ClientTimerManager()
{
    {
        Guard guard(mutex_);
        // No expiry comes any more; those the reactor has taken already still reach the relay.
        if (reactor_)
            reactor_->cancel_timer(relay_, k_DontCallHandleClose);
    }
    // Without the mutex: a tick under way takes it to let go of its timer.
    relay_->detach();
    {
        std::lock_guard retired(g_retired.mutex);
        g_retired.relays.emplace_back(relay_);
    }
    Guard guard(mutex_);
    table_.reset(0);
}

qv::bxl::SmartPtr<ITimer> ClientTimerManager::scheduleTimer(double period, bool repeat, bool startNow, uint32_t handle,
                                                            const qv::bxl::SmartPtr<ITimerOwner>& owner,
                                                            qv::bxl::StatusChain& status)
{
    FunctionTrace trace(k_TagClientTimerFn, "ClientTimerManager::scheduleTimer");
    status.setCode(status::k_GenericFailure);
    if (!owner) {
        status.setCode(status::k_InvalidArgument);
        return {};
    }
    Guard guard(mutex_);
    TimerPtr timer(new ClientTimer(*this, period, repeat, handle, owner));
    timer->slotId_ = table_.insert(timer.get());
    if (startNow)
        timer->start(status);
    else
        status.setCode(status::k_Success);
    qv::bxl::SmartPtr<ITimer> result;
    if (!status.failed())
        result = timer.get();
    // A timer that is not handed out ends here and leaves the table.
    timer.reset();
    return result;
}

int ClientTimerManager::handle_timeout(const ACE_Time_Value&, const void* argument)
{
    TimerPtr timer = getTimer(SlotOf(argument));
    if (!timer)
        return 0;
    timer->tick(GenerationOf(argument));
    // The reference goes under the mutex, which the count is changed under.
    return 0;
}

uint32_t ClientTimerManager::capacity()
{
    Guard guard(mutex_);
    return table_.capacity();
}

void ClientTimerManager::startACETimer(ClientTimer& timer, qv::bxl::StatusChain& status)
{
    const ACE_Time_Value delay = Delay(timer.period_);
    const ACE_Time_Value interval = timer.repeat_ ? delay : ACE_Time_Value::zero;
    ++timer.generation_;
    // A slot id that does not fit the argument could name another timer.
    const bool fits = (timer.slotId_ & k_SlotMask) == timer.slotId_;
    const long id = reactor_ && fits ? reactor_->schedule_timer(relay_, timer.expiryArgument(), delay, interval) : -1;
    timer.reactorTimerId_ = id;
    if (id == -1)
        return status.setCode(status::k_TimerRefused);
    TraceLog(k_TagClientTimer, "ClientTimerManager::startACETimer", "created timer %d with period %f", int(id),
             timer.period_);
    status.setCode(status::k_Success);
}

int ClientTimerManager::setACETimerInterval(ClientTimer& timer)
{
    return reactor_->reset_timer_interval(timer.reactorTimerId_, Delay(timer.period_));
}

void ClientTimerManager::cancelACETimer(ClientTimer& timer)
{
    reactor_->cancel_timer(timer.reactorTimerId_, nullptr, k_DontCallHandleClose);
    TraceLog(k_TagClientTimer, "ClientTimerManager::cancelACETimer", "cancelled timer %d", int(timer.reactorTimerId_));
    timer.reactorTimerId_ = ClientTimer::k_NotRunning;
}

TimerPtr ClientTimerManager::getTimer(uint32_t slotId)
{
    Guard guard(mutex_);
    return TimerPtr(table_.find(slotId));
}

void ClientTimerManager::removeTimer(uint32_t slotId)
{
    table_.remove(slotId);
}

} // namespace qv::sarvoXT::XTCore
