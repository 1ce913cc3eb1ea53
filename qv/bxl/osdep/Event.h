// An event with automatic or manual reset, and waits with a time-out in milliseconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qv::bxl::osdep {

/// Whole ticks of the system clock in a time-out, rounded down, so one shorter than a tick is a poll. The product is
/// taken in 64 bits, so that long time-outs do not wrap and end early.
constexpr uint64_t MillisecondsToTicks(uint32_t milliseconds, uint32_t ticksPerSecond)
{
    return uint64_t(ticksPerSecond) * milliseconds / 1000;
}

/// An automatic-reset event releases one waiter per `set`, and a `set` without a waiter lets the next wait pass;
/// signals do not add up beyond one. A manual-reset event stays signalled until `reset`, and its `set` releases every
/// thread that waits at that moment, even when `reset` follows at once.
class Event
{
public:
    Event(bool manualReset, bool initiallySignalled);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    void wait();
    /// True when the event was or became signalled within the time-out.
    bool wait(uint32_t milliseconds);
    /// Never blocks; on an automatic-reset event it takes the signal that it reports.
    bool tryWait() { return wait(0); }
    /// Leaves the state as it was.
    bool isSignalled();
    /// Takes a pending signal of an automatic-reset event.
    void drain();
    /// The threads blocked in a wait at this moment, for diagnostics.
    uint32_t waitingThreads();

private:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    /// No deadline waits for ever; one that has passed only tests.
    bool Wait(std::unique_lock<std::mutex>& lock, Deadline deadline);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manualReset;
    // Manual reset: the state. Automatic reset: a signal waits for the next waiter.
    bool m_signalled;
    // Manual reset: counts the `set` calls, so that a waiter can tell that one happened while it slept.
    uint64_t m_generation = 0;
    // Threads blocked in a wait; with automatic reset, signals handed to some of them that they have not yet taken.
    uint32_t m_waiting = 0;
    uint32_t m_handedOver = 0;
};

} // namespace qv::bxl::osdep
