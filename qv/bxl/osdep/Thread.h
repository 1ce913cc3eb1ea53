// A thread whose body a subclass supplies, run on a platform task of its own with a priority on nine levels.
#pragma once

#include <array>
#include <cstdint>

struct SemaphoreHandle;

namespace qv::bxl::osdep {

/// Its owner stops the body by its own means, then calls `waitForCompletion` and `cleanup` before the object goes;
/// the destructor neither stops the task nor releases anything.
class Thread
{
public:
    /// Level 0 is the lowest priority and level 8 the highest.
    static constexpr uint32_t kPriorityLevels = 9;
    static constexpr uint32_t kDefaultPriorityLevel = 4;
    /// A smaller stack is raised to this.
    static constexpr uint32_t kMinimumStack = 0x8000;

    Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    /// A stack size of 0 takes the calling task's. Raises `PosixError`, and then leaves nothing behind, so that
    /// waiting and `cleanup` return at once.
    void start(uint32_t stackSize);
    /// Blocks until the body has returned; any number of threads may wait at once.
    void waitForCompletion();
    /// Waits, then releases the completion signal. A second call does nothing more.
    void cleanup();

    /// Raises `InvalidArgument` for a level above 8.
    void setPriority(uint32_t level);
    uint32_t getPriority() const;
    /// The platform's own numbers, 0 the highest; both raise `PosixError` when the platform refuses.
    void setOSPriority(int priority);
    int getOSPriority() const;

    /// The platform's results, unchanged.
    int suspend();
    int resume();
    int setName(const char* name);

    /// Lets other ready tasks of the same priority run.
    static void yield();

    int taskId() const noexcept { return m_taskId; }

protected:
    /// The body; its result is the task's.
    virtual int proc() = 0;

    /// The platform priority of each level; a subclass may give its levels other numbers before it starts.
    std::array<int, kPriorityLevels> m_priorities;

private:
    /// The task entry: runs the body, then signals its end.
    static int thread_func(intptr_t self, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t);
    void Undo();

    int m_taskId = 0;
    SemaphoreHandle* m_completion = nullptr;
    bool m_finished = false;
    bool m_started = false;
};

/// Names a task; the thread handle is not used on this platform. Answers 0 or -1.
int SetThreadName(int taskId, void* threadHandle, const char* name);

} // namespace qv::bxl::osdep

/// When not 0, new tasks are spawned without their stacks being filled.
extern "C" int qv_bxl_osdep_Thread_DisableStackProfiling;
