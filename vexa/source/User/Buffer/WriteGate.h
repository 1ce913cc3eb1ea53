// The revocable part of a pin (BufferHold.h): the gate between a driver worker that writes into the caller's memory
// and the call that takes that memory back. The worker writes only through the gate and only while it is open, and
// closing it waits for a write in progress, so that no write goes on or begins once Close has returned. Gates are made
// and closed only by BufferManager, which revokes the pins that carry them.
#pragma once

#include <mutex>

/// The gate over a lock with lock and unlock: the driver's is `WriteGate`, over a mutex.
template <typename Lock>
class BasicWriteGate
{
public:
    /// Held for the length of one write; false when the gate was closed before the write could begin.
    class Pass
    {
    public:
        /// The pass of memory that no call can take back while it is pinned: always open, guarding nothing.
        static Pass Unguarded() { return Pass(std::unique_lock<Lock>(), true); }
        explicit operator bool() const { return m_open; }

    private:
        friend class BasicWriteGate;
        Pass(std::unique_lock<Lock> lock, bool open) : m_lock(std::move(lock)), m_open(open) {}
        std::unique_lock<Lock> m_lock;
        bool m_open;
    };

    Pass Enter()
    {
        std::unique_lock lock(m_lock);
        if (m_closed) {
            lock.unlock();
            return Pass(std::move(lock), false);
        }
        return Pass(std::move(lock), true);
    }
    bool IsClosed()
    {
        const std::lock_guard guard(m_lock);
        return m_closed;
    }
    /// Waits for a write in progress to end; none begins after.
    void Close()
    {
        const std::lock_guard guard(m_lock);
        m_closed = true;
    }

private:
    Lock m_lock;
    bool m_closed = false;
};

class WriteGate : public BasicWriteGate<std::mutex>
{};
