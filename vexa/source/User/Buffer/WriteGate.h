// The gate between a driver worker that writes into memory it was handed and the call that takes that memory back
// from it: the worker writes only through the gate and only while it is open, and closing it waits for a write in
// progress, so that no write goes on or begins once Close has returned. Caller memory has no other hold.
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
        explicit operator bool() const { return m_lock.owns_lock(); }

    private:
        friend class BasicWriteGate;
        explicit Pass(std::unique_lock<Lock> lock) : m_lock(std::move(lock)) {}
        std::unique_lock<Lock> m_lock;
    };

    Pass Enter()
    {
        std::unique_lock lock(m_lock);
        if (m_closed)
            lock.unlock();
        return Pass(std::move(lock));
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
