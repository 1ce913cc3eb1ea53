// A lock that serves its waiters in the order they came, so a thread that takes it in a loop cannot starve another.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class FairLock
{
public:
    FairLock() = default;
    FairLock(const FairLock&) = delete;
    FairLock& operator=(const FairLock&) = delete;

    void lock()
    {
        std::unique_lock guard(m_mutex);
        const uint64_t ticket = m_next++;
        m_turn.wait(guard, [&] { return m_serving == ticket; });
    }

    void unlock()
    {
        {
            std::lock_guard guard(m_mutex);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    uint64_t m_next = 0;
    uint64_t m_serving = 0;
};
