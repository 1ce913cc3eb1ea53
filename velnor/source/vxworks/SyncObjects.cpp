/*
 * Wraps kernel semaphores as locks, counters and events, which differ in the semaphore they create
 * and share SemaphoreObject::Take for their waits. The scope classes release on leaving a block,
 * also when an exception passes through. Once works on a bare semaphore, given back by a
 * ScopeGuard.
 */
#include "velnor/source/vxworks/SyncObjects.h"

#include "platform/os/Clock.h"
#include "platform/os/Log.h"
#include "platform/os/Task.h"

#include <algorithm>
#include <cstdlib>

namespace mthread {
namespace {

constexpr int kMilliSecondsPerSecond = 1000;
constexpr int kMutexOptions = SEM_Q_PRIORITY | SEM_INVERSION_SAFE;

// What a timed wait reports when the clock rate is wrong, one text for each kind of semaphore.
constexpr const char kMutexAssertion[] =
    "Assertion failed: 1000 == CLOCKS_PER_SEC, file ./source/vxworks/sync_objects, line 86\n";
constexpr const char kSemaphoreAssertion[] =
    "Assertion failed: 1000 == CLOCKS_PER_SEC, file ./source/vxworks/sync_objects, line 115\n";
constexpr const char kEventAssertion[] =
    "Assertion failed: 1000 == CLOCKS_PER_SEC, file ./source/vxworks/sync_objects, line 145\n";

} // namespace

SemaphoreObject::~SemaphoreObject()
{
    semDelete(m_semaphore);
}

// Timed waits count milliseconds as ticks, which holds only at 1000 ticks per second.
bool SemaphoreObject::Take(uint32_t timeoutMs)
{
    if (timeoutMs == kWaitForever)
        return semTake(m_semaphore, WAIT_FOREVER) == OK;
    // Limited waits come here, a limit of 0 included, so at another clock rate even a mere try
    // ends the program.
    if (sysClkRateGet() != kMilliSecondsPerSecond) {
        logMsg("%s", m_assertion);
        std::abort();
    }
    return semTake(m_semaphore, static_cast<int>(std::min<uint32_t>(timeoutMs, kLongestTimedWait))) == OK;
}

void SemaphoreObject::Give()
{
    semGive(m_semaphore);
}

// The holder may take the recursive kind again and must give it as often; with the other kind a
// second Lock by the holder blocks.
Mutex::Mutex(bool recursive)
    : SemaphoreObject(recursive ? semMCreate(kMutexOptions) : semBCreate(SEM_Q_PRIORITY, SEM_FULL), kMutexAssertion)
{}

RecursiveMutex::RecursiveMutex() : SemaphoreObject(semMCreate(kMutexOptions), kMutexAssertion) {}

Semaphore::Semaphore(int initialCount) : SemaphoreObject(semCCreate(SEM_Q_FIFO, initialCount), kSemaphoreAssertion) {}

Event::Event() : SemaphoreObject(semBCreate(SEM_Q_PRIORITY, SEM_EMPTY), kEventAssertion) {}

ScopedLock::ScopedLock(Mutex& mutex) : m_mutex(&mutex)
{
    m_mutex->Lock(kWaitForever);
}

ScopedLock::~ScopedLock()
{
    m_mutex->Unlock();
}

ScopeGuard::ScopeGuard(std::function<void()> release) : m_release(std::move(release)) {}

ScopeGuard::~ScopeGuard()
{
    if (!m_dismissed && m_release)
        m_release();
}

Once::~Once()
{
    if (SEM_ID semaphore = m_semaphore.load())
        semDelete(semaphore);
}

void Once::Call(const std::function<void()>& function)
{
    if (m_magic != kMagic) {
        logMsg("Catastrophic: mthread::Once magic number is incorrect.\nExpected %x, got %x\n", kMagic, m_magic);
        return;
    }
    if (m_done.load(std::memory_order_seq_cst) != 0)
        return;

    SEM_ID semaphore = m_semaphore.load();
    if (semaphore == nullptr) {
        SEM_ID created = semBCreate(SEM_Q_PRIORITY, SEM_FULL);
        SEM_ID expected = nullptr;
        // Two first callers may both create a semaphore. The loser deletes its own and uses the
        // winner's, which the failed exchange left in expected.
        if (m_semaphore.compare_exchange_strong(expected, created)) {
            semaphore = created;
        } else {
            semDelete(created);
            semaphore = expected;
        }
    }

    semTake(semaphore, WAIT_FOREVER);
    ScopeGuard give([semaphore] { semGive(semaphore); });
    // Checked again because another caller may have finished during the wait. If function throws,
    // m_done stays 0 and the next caller runs it. The function must not use the same Once, whose
    // semaphore is held here.
    if (m_done.load(std::memory_order_seq_cst) == 0) {
        function();
        m_done.store(1, std::memory_order_seq_cst);
    }
}

void Sleep(uint32_t ms)
{
    // The 64-bit product cannot wrap. Fractions are dropped: 10 ms at 60 ticks per second is 600 /
    // 1000, so 0 ticks.
    const uint64_t ticks = static_cast<uint64_t>(sysClkRateGet()) * ms / kMilliSecondsPerSecond;
    taskDelay(static_cast<int>(std::min<uint64_t>(ticks, kLongestTimedWait)));
}

} // namespace mthread
