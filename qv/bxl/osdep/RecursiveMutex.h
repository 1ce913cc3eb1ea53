// A recursive lock that knows its holder, and the critical section that holders of a lock see.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace qv::bxl::osdep {

/// The holder may lock again; each `lock` or successful `tryLock` is matched by one `unlock` from the same thread.
class RecursiveMutex
{
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock()
    {
        m_mutex.lock();
        Entered();
    }
    bool tryLock()
    {
        if (!m_mutex.try_lock())
            return false;
        Entered();
        return true;
    }
    void unlock()
    {
        if (--m_count == 0)
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    bool isLockedByCaller() const { return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // The standard names, so that standard guards hold it.
    bool try_lock() { return tryLock(); }

private:
    void Entered()
    {
        ++m_count;
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::recursive_mutex m_mutex;
    // Written only by the holder; read by anyone, who can only ever see itself as the holder if it is.
    std::atomic<std::thread::id> m_owner;
    int32_t m_count = 0;
};

/// The same lock behind a pointer, so that its holders need not see the mutex type.
class CriticalSection
{
public:
    CriticalSection() : m_mutex(std::make_unique<RecursiveMutex>()) {}

    void lock() { m_mutex->lock(); }
    bool tryLock() { return m_mutex->tryLock(); }
    void unlock() { m_mutex->unlock(); }
    bool isLockedByCaller() const { return m_mutex->isLockedByCaller(); }
    bool try_lock() { return tryLock(); }

private:
    std::unique_ptr<RecursiveMutex> m_mutex;
};

} // namespace qv::bxl::osdep
