// Pushes out what a connection owes its client once the core's send queue has room again: a timer of the core that
// ticks every 0.1 s from the first refused send until the backlog is empty.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/ITimer.h"
#include "qv/sarvoXT/ITimerOwner.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qv::sarvoXT::dhvServer {

class Connection;

/// The tick's period in seconds.
inline constexpr double kRetryPeriodSeconds = 0.1;

/// What the core's timer calls. It holds its connection by a plain pointer that the connection clears when it goes,
/// and takes a reference for each tick, so a tick already under way keeps the connection alive and a later one finds
/// it gone.
class RetryTickTarget final : public bxl::RefCountedImplementation<ITimerOwner, bxl::RefCountedThreadSafePolicy>
{
public:
    explicit RetryTickTarget(Connection* connection) : m_connection(connection) {}
    void tick(uint32_t handle, bxl::StatusChain& status) override;
    void detach();

private:
    std::mutex m_lock;
    Connection* m_connection;
};

/// Embedded in its connection; `start` and `stop` run under the server's data lock.
class MessageRetryTimer
{
public:
    /// Set through server attribute -2: the timers of connections made afterwards run from the start and never stop.
    static std::atomic<bool> enableTestMode_;

    explicit MessageRetryTimer(Connection& owner);
    ~MessageRetryTimer();
    MessageRetryTimer(const MessageRetryTimer&) = delete;
    MessageRetryTimer& operator=(const MessageRetryTimer&) = delete;

    void start();
    void stop();
    void stopIfRunning();
    /// Stops the timer and hands the core's timer over, to be let go of before the core goes; a later start makes
    /// a new one.
    bxl::SmartPtr<ITimer> takeTimer();
    /// The connection's retry work, under the data lock.
    void tick();

    bool running() const { return m_running; }
    bool inTick() const { return m_inTick; }
    bool hasTimer() const { return bool(m_timer); }

private:
    Connection& m_owner;
    bxl::SmartPtr<RetryTickTarget> m_target;
    bxl::SmartPtr<ITimer> m_timer;
    bool m_running = false;
    bool m_inTick = false;
};

} // namespace qv::sarvoXT::dhvServer
