// The module's small threading library: locks, semaphores, events, once-only set-up and sleep over kernel semaphores.
// Times are in milliseconds on a clock of 1000 ticks per second.
#pragma once

#include "platform/os/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace mthread {

/// A timed wait that never ends.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;
/// The longest time limit, in ticks, that a kernel wait takes; longer ones are cut to it.
inline constexpr uint32_t kLongestTimedWait = 0x7FFFFFFF;

/// Owns one kernel semaphore; the kinds below differ in how it is made and what taking it means.
class SemaphoreObject
{
public:
    SemaphoreObject(const SemaphoreObject&) = delete;
    SemaphoreObject& operator=(const SemaphoreObject&) = delete;

protected:
    /// `assertion` is what a timed wait reports when the clock does not run at 1000 ticks per second.
    SemaphoreObject(SEM_ID semaphore, const char* assertion) : m_semaphore(semaphore), m_assertion(assertion) {}
    ~SemaphoreObject();

    bool Take(uint32_t timeoutMs);
    void Give();

private:
    SEM_ID m_semaphore;
    const char* m_assertion;
};

/// Recursive: a priority-ordered, inversion-safe mutex semaphore. Otherwise a binary semaphore, initially free.
class Mutex : private SemaphoreObject
{
public:
    explicit Mutex(bool recursive = false);
    bool Lock(uint32_t timeoutMs = kWaitForever) { return Take(timeoutMs); }
    void Unlock() { Give(); }
};

class RecursiveMutex : private SemaphoreObject
{
public:
    RecursiveMutex();
    bool Lock(uint32_t timeoutMs = kWaitForever) { return Take(timeoutMs); }
    void Unlock() { Give(); }
};

/// A counting semaphore; waiters are served in order of arrival.
class Semaphore : private SemaphoreObject
{
public:
    explicit Semaphore(int initialCount = 0);
    bool Wait(uint32_t timeoutMs = kWaitForever) { return Take(timeoutMs); }
    void Post() { Give(); }
};

/// A binary event, initially not signalled; one signal releases one waiter.
class Event : private SemaphoreObject
{
public:
    Event();
    bool Wait(uint32_t timeoutMs = kWaitForever) { return Take(timeoutMs); }
    void Signal() { Give(); }
};

/// Holds a mutex, taken without limit, for its scope.
class ScopedLock
{
public:
    explicit ScopedLock(Mutex& mutex);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* m_mutex;
};

/// Runs a release at scope end unless dismissed.
class ScopeGuard
{
public:
    explicit ScopeGuard(std::function<void()> release);
    ~ScopeGuard();
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void Dismiss() { m_dismissed = true; }

private:
    bool m_dismissed = false;
    std::function<void()> m_release;
};

/// Runs a function once, however many tasks call at the same time; later callers wait until it has run.
class Once
{
public:
    static constexpr uint32_t kMagic = 0xBEEF0001;

    Once() = default;
    ~Once();
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    void Call(const std::function<void()>& function);

private:
    uint32_t m_magic = kMagic;
    std::atomic<int32_t> m_done{0};
    std::atomic<SEM_ID> m_semaphore{nullptr};
};

void Sleep(uint32_t ms);

} // namespace mthread
