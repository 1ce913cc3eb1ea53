// Inside the kernel: one lock over every kernel object, the preemption lock of taskLock, and blocking.
#pragma once

#include "platform/os/Task.h"
#include "platform/os/detail/Ticks.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace os::detail {

struct TaskRecord;

/// The calling task's id, made on first use for a thread that was not spawned. Call it without the kernel lock.
TASK_ID Self();

class KernelEntry
{
public:
    /// Takes the kernel lock once no other task holds preemption and the caller is not suspended.
    KernelEntry();

    std::unique_lock<std::mutex>& Lock() { return m_lock; }
    TASK_ID Task() const { return m_self; }

    /// Waits on `condition` until `ready()` or the deadline; false on time-out. A preemption lock of the caller is
    /// given up meanwhile and taken back before the call returns.
    template <typename Ready>
    bool Block(std::condition_variable& condition, std::optional<Clock::time_point> deadline, Ready ready,
               TaskState state = TaskState::Pended)
    {
        SetState(state);
        const int depth = ReleasePreemption();
        bool ok = true;
        if (deadline)
            ok = condition.wait_until(m_lock, *deadline, ready);
        else
            condition.wait(m_lock, ready);
        RetakePreemption(depth);
        SetState(TaskState::Ready);
        return ok;
    }

private:
    void SetState(TaskState state);
    int ReleasePreemption();
    void RetakePreemption(int depth);

    TASK_ID m_self;
    std::unique_lock<std::mutex> m_lock;
};

/// Ids of kernel objects travel in handle-sized words but are never dereferenced.
template <typename Handle>
Handle ToHandle(uint32_t id)
{
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(id));
}

template <typename Handle>
uint32_t FromHandle(Handle handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

/// The priority that queues a waiting task.
int PriorityOf(TASK_ID task);

} // namespace os::detail
