#include "qv/bxl/osdep/Thread.h"

#include "platform/os/Semaphore.h"
#include "platform/os/Task.h"
#include "platform/util/Text.h"
#include "qv/bxl/Exception.h"

#include <atomic>
#include <cerrno>

int qv_bxl_osdep_Thread_DisableStackProfiling = 0;

namespace qv::bxl::osdep {

namespace {

constexpr const char* kSource = "qv/bxl/osdep/Thread";
constexpr uint32_t kLineLevel = 256;

/// The platform priority of each level, lowest first.
constexpr std::array<int, Thread::kPriorityLevels> kPlatformPriorities = {255, 110, 107, 103, 100, 90, 80, 6, 0};
/// The order in which `getPriority` tries the levels.
constexpr std::array<uint32_t, Thread::kPriorityLevels> mappedPriorities = {0, 1, 2, 3, 4, 5, 6, 7, 8};

/// Counts the starts of this module's threads, to name their tasks.
std::atomic<uint32_t> threadCount = 0;

[[noreturn]] void ThrowPosixError()
{
    throw PosixError();
}

} // namespace

Thread::Thread() : m_priorities(kPlatformPriorities) {}

Thread::~Thread() = default;

void Thread::start(uint32_t stackSize)
{
    m_started = true;
    m_finished = false;
    m_completion = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    if (stackSize == 0) {
        TASK_DESC self;
        if (taskInfoGet(taskIdSelf(), &self) == ERROR) {
            const PosixError error;
            Undo();
            throw error;
        }
        stackSize = uint32_t(self.td_stackSize);
    }
    if (stackSize < kMinimumStack)
        stackSize = kMinimumStack;

    std::string name;
    do
        name = util::Printf("tQvBxl%u", unsigned(threadCount++));
    while (taskNameToId(name.c_str()) != ERROR);

    int options = VX_FP_TASK;
    if (qv_bxl_osdep_Thread_DisableStackProfiling)
        options |= VX_NO_STACK_FILL;
    const TASK_ID id = taskSpawn(name.c_str(), m_priorities[kDefaultPriorityLevel], options, stackSize, thread_func,
                                 reinterpret_cast<intptr_t>(this));
    if (id == ERROR) {
        const PosixError error;
        Undo();
        throw error;
    }
    m_taskId = id;
}

void Thread::Undo()
{
    if (m_completion)
        semDelete(m_completion);
    m_completion = nullptr;
    m_started = false;
}

int Thread::thread_func(intptr_t self, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        intptr_t)
{
    auto* thread = reinterpret_cast<Thread*>(self);
    int result = error::kGenericFailure;
    // Nothing may leave a task; an escaping exception counts as a failed body.
    try {
        result = thread->proc();
    } catch (...) {
    }
    semGive(thread->m_completion);
    return result;
}

void Thread::waitForCompletion()
{
    if (!m_completion)
        return;
    // The lock keeps the test and the wait together; the first waiter releases the others with the flush, since the
    // body signals only once.
    taskLock();
    if (!m_finished) {
        semTake(m_completion, WAIT_FOREVER);
        m_finished = true;
        semFlush(m_completion);
    }
    taskUnlock();
}

void Thread::cleanup()
{
    waitForCompletion();
    if (m_completion)
        semDelete(m_completion);
    m_completion = nullptr;
    m_started = false;
}

void Thread::setPriority(uint32_t level)
{
    if (level >= kPriorityLevels)
        throw exception::InvalidArgument(kSource, kLineLevel);
    setOSPriority(m_priorities[level]);
}

uint32_t Thread::getPriority() const
{
    const int current = getOSPriority();
    for (uint32_t level : mappedPriorities)
        if (m_priorities[level] <= current)
            return level;
    return mappedPriorities.back();
}

void Thread::setOSPriority(int priority)
{
    if (taskPrioritySet(m_taskId, priority) == ERROR)
        ThrowPosixError();
}

int Thread::getOSPriority() const
{
    int priority = 0;
    if (taskPriorityGet(m_taskId, &priority) == ERROR)
        ThrowPosixError();
    return priority;
}

int Thread::suspend()
{
    return taskSuspend(m_taskId);
}

int Thread::resume()
{
    return taskResume(m_taskId);
}

int Thread::setName(const char* name)
{
    return SetThreadName(m_taskId, nullptr, name);
}

void Thread::yield()
{
    taskDelay(0);
}

int SetThreadName(int taskId, void*, const char* name)
{
    return objNameSet(taskId, name);
}

} // namespace qv::bxl::osdep
