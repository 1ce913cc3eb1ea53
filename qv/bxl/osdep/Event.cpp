/*
 * One mutex guards all the state and one condition variable wakes the waiters, which then test
 * their own condition. Manual-reset waiters watch a generation count, while automatic-reset
 * waiters take signals from a counter.
 */
#include "qv/bxl/osdep/Event.h"

#include "platform/os/Clock.h"

namespace qv::bxl::osdep {

Event::Event(bool manualReset, bool initiallySignalled) : m_manualReset(manualReset), m_signalled(initiallySignalled) {}

void Event::set()
{
    const std::lock_guard lock(m_mutex);
    if (m_manualReset) {
        m_signalled = true;
        ++m_generation;
        m_changed.notify_all();
    } else if (m_waiting > m_handedOver) {
        // Never exceeds m_waiting: a waiter that is released lowers both counts, and one that
        // times out leaves only when this is 0.
        ++m_handedOver;
        m_changed.notify_all();
    } else {
        m_signalled = true;
    }
}

void Event::reset()
{
    const std::lock_guard lock(m_mutex);
    m_signalled = false;
}

void Event::drain()
{
    if (!m_manualReset)
        reset();
}

bool Event::isSignalled()
{
    const std::lock_guard lock(m_mutex);
    return m_signalled;
}

uint32_t Event::waitingThreads()
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

void Event::wait()
{
    std::unique_lock lock(m_mutex);
    Wait(lock, std::nullopt);
}

bool Event::wait(uint32_t milliseconds)
{
    const auto rate = uint32_t(sysClkRateGet());
    const uint64_t ticks = MillisecondsToTicks(milliseconds, rate);
    // Fixed before the mutex is taken, so time spent getting the lock counts. At 60 ticks per
    // second, 20 ms is one tick, about 16.7 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ticks * 1'000'000'000 / rate);
    std::unique_lock lock(m_mutex);
    return Wait(lock, deadline);
}

bool Event::Wait(std::unique_lock<std::mutex>& lock, Deadline deadline)
{
    const auto until = [&](auto done) {
        ++m_waiting;
        bool released = true;
        if (!deadline)
            m_changed.wait(lock, done);
        else
            released = m_changed.wait_until(lock, *deadline, done);
        --m_waiting;
        return released;
    };
    if (m_manualReset) {
        // Read under the lock; a set followed at once by reset leaves m_signalled false but this
        // number changed.
        const uint64_t generation = m_generation;
        return m_signalled || until([&] { return m_signalled || m_generation != generation; });
    }
    if (m_signalled) {
        m_signalled = false;
        return true;
    }
    const bool released = until([&] { return m_handedOver > 0; });
    if (released)
        --m_handedOver;
    return released;
}

} // namespace qv::bxl::osdep
