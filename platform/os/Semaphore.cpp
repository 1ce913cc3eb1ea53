#include "platform/os/Semaphore.h"

#include "platform/os/detail/ObjectTable.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <memory>

using namespace os::detail;

namespace {

enum class Kind
{
    Binary,
    Counting,
    Mutex,
};

struct Waiter
{
    TASK_ID task;
    int priority;
    bool granted = false;
    bool deleted = false;
};

struct Semaphore
{
    Kind kind;
    int options;
    int count = 0;     // binary and counting
    TASK_ID owner = 0; // mutex
    int depth = 0;     // mutex
    std::deque<Waiter*> waiters;
    std::condition_variable granted;
};

using Semaphores = ObjectTable<Semaphore, SEM_ID>;

// Never destroyed, like the kernel itself.
Semaphores& TheSemaphores()
{
    static Semaphores* semaphores = new Semaphores;
    return *semaphores;
}

constexpr int kKnownOptions = SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE;
constexpr int kMutexOnlyOptions = SEM_DELETE_SAFE | SEM_INVERSION_SAFE;

SEM_ID Create(Kind kind, int options, int count)
{
    const bool mutexOptions = (options & kMutexOnlyOptions) != 0;
    if ((options & ~kKnownOptions) != 0 || (mutexOptions && kind != Kind::Mutex) ||
        ((options & SEM_INVERSION_SAFE) && !(options & SEM_Q_PRIORITY)) || count < 0) {
        errno = EINVAL;
        return nullptr;
    }
    auto semaphore = std::make_shared<Semaphore>();
    semaphore->kind = kind;
    semaphore->options = options;
    semaphore->count = count;
    const KernelEntry entry;
    return TheSemaphores().Add(std::move(semaphore));
}

void Enqueue(Semaphore& semaphore, Waiter& waiter)
{
    auto place = semaphore.waiters.end();
    if (semaphore.options & SEM_Q_PRIORITY) {
        place = std::find_if(semaphore.waiters.begin(), semaphore.waiters.end(),
                             [&](const Waiter* queued) { return queued->priority > waiter.priority; });
    }
    semaphore.waiters.insert(place, &waiter);
}

/// Hands the semaphore to the first waiter; false when none waits.
bool GrantFirst(Semaphore& semaphore)
{
    if (semaphore.waiters.empty())
        return false;
    Waiter* waiter = semaphore.waiters.front();
    semaphore.waiters.pop_front();
    waiter->granted = true;
    if (semaphore.kind == Kind::Mutex) {
        semaphore.owner = waiter->task;
        semaphore.depth = 1;
    }
    semaphore.granted.notify_all();
    return true;
}

bool TakeAtOnce(Semaphore& semaphore, TASK_ID task)
{
    if (semaphore.kind == Kind::Mutex) {
        if (semaphore.owner != 0 && semaphore.owner != task)
            return false;
        semaphore.owner = task;
        ++semaphore.depth;
        return true;
    }
    if (semaphore.count == 0)
        return false;
    --semaphore.count;
    return true;
}

} // namespace

SEM_ID semBCreate(int options, SEM_B_STATE initialState)
{
    if (initialState != SEM_EMPTY && initialState != SEM_FULL) {
        errno = EINVAL;
        return nullptr;
    }
    return Create(Kind::Binary, options, initialState == SEM_FULL ? 1 : 0);
}

SEM_ID semCCreate(int options, int initialCount)
{
    return Create(Kind::Counting, options, initialCount);
}

SEM_ID semMCreate(int options)
{
    return Create(Kind::Mutex, options, 0);
}

STATUS semTake(SEM_ID handle, int timeout)
{
    return TheSemaphores().With(handle, [&](KernelEntry& entry, Semaphore& semaphore) {
        if (TakeAtOnce(semaphore, entry.Task()))
            return OK;
        if (timeout == NO_WAIT) {
            errno = EAGAIN;
            return ERROR;
        }

        Waiter waiter{entry.Task(), PriorityOf(entry.Task())};
        Enqueue(semaphore, waiter);
        entry.Block(semaphore.granted, DeadlineAfter(timeout), [&] { return waiter.granted; });
        if (!waiter.granted) {
            std::erase(semaphore.waiters, &waiter);
            errno = ETIMEDOUT;
            return ERROR;
        }
        if (waiter.deleted) {
            errno = EIDRM;
            return ERROR;
        }
        return OK;
    });
}

STATUS semGive(SEM_ID handle)
{
    return TheSemaphores().With(handle, [&](KernelEntry& entry, Semaphore& semaphore) {
        switch (semaphore.kind) {
        case Kind::Mutex:
            if (semaphore.owner != entry.Task()) {
                errno = EPERM;
                return ERROR;
            }
            if (--semaphore.depth == 0) {
                semaphore.owner = 0;
                GrantFirst(semaphore);
            }
            return OK;
        case Kind::Binary:
            if (!GrantFirst(semaphore))
                semaphore.count = 1;
            return OK;
        case Kind::Counting:
            if (GrantFirst(semaphore))
                return OK;
            if (semaphore.count == std::numeric_limits<int>::max()) {
                errno = EOVERFLOW;
                return ERROR;
            }
            ++semaphore.count;
            return OK;
        }
        return ERROR;
    });
}

STATUS semFlush(SEM_ID handle)
{
    return TheSemaphores().With(handle, [](KernelEntry&, Semaphore& semaphore) {
        if (semaphore.kind == Kind::Mutex) {
            errno = EPERM;
            return ERROR;
        }
        while (GrantFirst(semaphore))
            continue;
        return OK;
    });
}

STATUS semDelete(SEM_ID handle)
{
    return TheSemaphores().With(handle, [&](KernelEntry&, Semaphore& semaphore) {
        TheSemaphores().Remove(handle);
        for (Waiter* waiter : semaphore.waiters) {
            waiter->granted = true;
            waiter->deleted = true;
        }
        semaphore.waiters.clear();
        semaphore.granted.notify_all();
        return OK;
    });
}
