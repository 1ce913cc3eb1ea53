/*
 * Runs a connection's retry work from a timer of the core. The timer calls a separate target,
 * which passes the tick on only while the connection can still be held. The timer object is made
 * at the first start and reused after a stop, until takeTimer hands it over.
 */
#include "qv/sarvoXT/dhvServer/server/MessageRetryTimer.h"

#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/Connection.h"
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"

namespace qv::sarvoXT::dhvServer {

namespace {

/// The handle that comes back in every tick; the tick does not use it, so it only tells timers apart in traces.
std::atomic<uint32_t> g_nextHandle{1};

} // namespace

std::atomic<bool> MessageRetryTimer::enableTestMode_{false};

void RetryTickTarget::tick(uint32_t, bxl::StatusChain& status)
{
    bxl::SmartPtr<Connection> connection;
    {
        std::lock_guard guard(m_lock);
        // Held under the lock, so detach cannot finish between reading the pointer and counting
        // the reference. The tick itself runs after the lock is left.
        connection = TryHold(m_connection);
    }
    status.setCode(status::kSuccess);
    if (connection)
        connection->onRetryTick();
}

void RetryTickTarget::detach()
{
    std::lock_guard guard(m_lock);
    m_connection = nullptr;
}

MessageRetryTimer::MessageRetryTimer(Connection& owner) : m_owner(owner), m_target(new RetryTickTarget(&owner))
{
    if (enableTestMode_)
        start();
}

MessageRetryTimer::~MessageRetryTimer()
{
    // Detached first, so a tick that comes while the timer is being released finds no connection.
    m_target->detach();
    // The last reference stops the core's timer.
    m_timer.reset();
}

void MessageRetryTimer::start()
{
    if (m_running)
        return;
    bxl::StatusChain status = StartingStatus();
    if (m_timer) {
        m_timer->start(status);
    } else {
        const DHVXTServer* server = m_owner.link().server;
        ISarvoXT* core = server ? server->core() : nullptr;
        // Without a core m_running stays false, so a later start tries again.
        if (!core)
            return;
        m_timer = core->scheduleTimer(kRetryPeriodSeconds, true, true, g_nextHandle++,
                                      bxl::SmartPtr<ITimerOwner>(m_target.get()), status);
    }
    if (!status.failed() && m_timer)
        m_running = true;
}

void MessageRetryTimer::stop()
{
    if (m_timer) {
        bxl::StatusChain status = StartingStatus();
        m_timer->stop(status);
    }
    m_running = false;
}

void MessageRetryTimer::stopIfRunning()
{
    if (m_running)
        stop();
}

bxl::SmartPtr<ITimer> MessageRetryTimer::takeTimer()
{
    stopIfRunning();
    return std::move(m_timer);
}

void MessageRetryTimer::tick()
{
    m_inTick = true;
    // retryPending comes first in the condition, so its work is done in test mode too.
    if (m_owner.retryPending() && !enableTestMode_)
        stop();
    m_inTick = false;
}

} // namespace qv::sarvoXT::dhvServer
