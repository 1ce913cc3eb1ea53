/*
 * Runs an object's Run in a kernel task and lets other tasks wait for its end. Start spawns the
 * task, which runs the body, stores the result, clears the task id and flushes the semaphore on
 * which Join waits. Join reads the id under taskLock and IsRunning reads it under the mutex, so
 * Start and the ending task change it under both. Object and task each hold a share of the Impl.
 */
#include "velnor/source/vxworks/BasicThread.h"

#include "platform/os/Log.h"
#include "platform/os/Semaphore.h"
#include "platform/os/Task.h"
#include "velnor/source/vxworks/SyncObjects.h"

#include <algorithm>
#include <cstdlib>

namespace mthread {

namespace {

constexpr int kDefaultPriority = 100;
constexpr int kPriorityScaleTop = 101;
constexpr int kSpawnOptions = VX_FP_TASK | VX_NO_STACK_FILL;
constexpr uint32_t kMinimumStack = 0x10000;
constexpr TASK_ID kNoTask = -1;

void AssertThat(bool condition, const char* report)
{
    if (condition)
        return;
    logMsg("%s", report);
    std::abort();
}

} // namespace

struct BasicThread::Impl
{
    // The semaphore done starts empty and is only flushed, not given, so no leftover signal can
    // satisfy a later Join.
    Impl() : done(semBCreate(SEM_Q_PRIORITY, SEM_EMPTY)), lock(semMCreate(SEM_Q_PRIORITY | SEM_INVERSION_SAFE)) {}
    ~Impl()
    {
        semDelete(done);
        semDelete(lock);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    TASK_ID m_taskId = kNoTask;
    SEM_ID done;
    SEM_ID lock;
    std::string name = "Unnamed Thread";
    bool m_bDeleteOnExit = false;
    bool m_bAdopted = false;
    int32_t result = 0;
    int priority = kDefaultPriority;
    Runnable* target = nullptr;
};

namespace {

class ImplLock
{
public:
    explicit ImplLock(const BasicThread::Impl& impl) : m_lock(impl.lock) { semTake(m_lock, WAIT_FOREVER); }
    ~ImplLock() { semGive(m_lock); }
    ImplLock(const ImplLock&) = delete;
    ImplLock& operator=(const ImplLock&) = delete;

private:
    SEM_ID m_lock;
};

// The spawned task's entry: the thread object and its own share of the Impl, which it frees.
int TaskEntry(TaskArg thread, TaskArg impl, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg)
{
    std::unique_ptr<std::shared_ptr<BasicThread::Impl>> share(
        reinterpret_cast<std::shared_ptr<BasicThread::Impl>*>(impl));
    return BasicThreadProc(reinterpret_cast<BasicThread*>(thread), *share);
}

} // namespace

int BasicThreadProc(BasicThread* thread, const std::shared_ptr<BasicThread::Impl>& impl)
{
    {
        // Start stores the task id under this lock, so the id is in place before the body can end.
        ImplLock started(*impl);
    }
    int32_t result = -1;
    try {
        result = thread->Run();
    } catch (...) {
        // No exception leaves a task; the run counts as failed.
    }
    // The task's own share keeps impl alive past the delete. The task id stays set, because the
    // destructor checks that the deletion comes from this very task.
    if (impl->m_bDeleteOnExit) {
        delete thread;
        return 0;
    }
    ImplLock lock(*impl);
    // The result goes in before the id is cleared, so whoever sees the thread stopped reads this
    // run's result. Once flushed, a joiner may destroy the thread object, so only impl is used
    // from here on.
    impl->result = result;
    taskLock();
    impl->m_taskId = kNoTask;
    semFlush(impl->done);
    taskUnlock();
    return 0;
}

BasicThread::BasicThread(Runnable* target, const std::string& name) : m_pImpl(std::make_shared<Impl>())
{
    m_pImpl->target = target;
    m_pImpl->name = name;
}

BasicThread::BasicThread(const std::string& name) : BasicThread(nullptr, name) {}

BasicThread::BasicThread() : BasicThread(nullptr) {}

BasicThread::~BasicThread()
{
    // Only its own task may destroy a marked object. Any other caller aborts, even if the thread
    // was never started, as the id is then still -1.
    if (m_pImpl->m_bDeleteOnExit)
        AssertThat(taskIdSelf() == m_pImpl->m_taskId,
                   "Assertion failed: !(m_pImpl->m_bDeleteOnExit) || taskIdSelf() == m_pImpl->m_taskId, file "
                   "./source/vxworks/BasicThread, line 171\n");
    // An adopted task was not started here, and would fail JoinForever's own-task check when
    // destroying its object.
    if (!m_pImpl->m_bAdopted && !m_pImpl->m_bDeleteOnExit)
        JoinForever();
}

int32_t BasicThread::Run()
{
    return m_pImpl->target != nullptr ? m_pImpl->target->Run() : -1;
}

bool BasicThread::Start(uint32_t stackSize)
{
    if (m_pImpl->m_bAdopted || IsRunning())
        return false;
    JoinForever();

    ImplLock lock(*m_pImpl);
    // This heap copy of the shared_ptr travels as a task argument: TaskEntry frees it, or the
    // unique_ptr does when the spawn fails.
    auto share = std::make_unique<std::shared_ptr<Impl>>(m_pImpl);
    const TASK_ID task =
        taskSpawn(m_pImpl->name.c_str(), m_pImpl->priority, kSpawnOptions, std::max(stackSize, kMinimumStack),
                  TaskEntry, reinterpret_cast<TaskArg>(this), reinterpret_cast<TaskArg>(share.get()));
    if (task == ERROR)
        return false;
    share.release();
    taskLock();
    m_pImpl->m_taskId = task;
    taskUnlock();
    taskPrioritySet(task, m_pImpl->priority);
    return true;
}

bool BasicThread::Join(uint32_t ticks)
{
    if (m_pImpl->m_bAdopted || m_pImpl->m_bDeleteOnExit)
        return false;
    // With task switching off, the run cannot end between the id check and the wait; otherwise the
    // flush could be missed and an unlimited wait would not return. The kernel still lets other
    // tasks run while semTake blocks.
    taskLock();
    ScopeGuard unlock([] { taskUnlock(); });
    if (m_pImpl->m_taskId == kNoTask)
        return false;
    // Without the cut, 0xFFFFFFFF ticks would become -1, which is WAIT_FOREVER.
    const int timeout = ticks == 0 ? WAIT_FOREVER : static_cast<int>(std::min<uint32_t>(ticks, kLongestTimedWait));
    return semTake(m_pImpl->done, timeout) == OK;
}

bool BasicThread::JoinForever()
{
    taskLock();
    const bool own = m_pImpl->m_taskId != kNoTask && taskIdSelf() == m_pImpl->m_taskId;
    taskUnlock();
    AssertThat(!own,
               "Assertion failed: taskIdSelf() != m_pImpl->m_taskId, file ./source/vxworks/BasicThread, line 186\n");
    return Join(0);
}

bool BasicThread::SetPriority(int priority)
{
    ImplLock lock(*m_pImpl);
    // Kernel priorities fall as urgency rises: 100 becomes 1, and 1 becomes 100, the default.
    m_pImpl->priority = kPriorityScaleTop - priority;
    if (m_pImpl->m_taskId != kNoTask)
        taskPrioritySet(m_pImpl->m_taskId, m_pImpl->priority);
    return true;
}

int BasicThread::GetPriority() const
{
    ImplLock lock(*m_pImpl);
    return m_pImpl->priority;
}

bool BasicThread::IsRunning() const
{
    if (m_pImpl->m_bAdopted)
        return false;
    // A marked object is deleted when its run ends, so it counts as running. Start therefore
    // refuses it, and SetDeleteOnExit has to come after Start.
    if (m_pImpl->m_bDeleteOnExit)
        return true;
    ImplLock lock(*m_pImpl);
    return m_pImpl->m_taskId != kNoTask;
}

int32_t BasicThread::GetExitCode() const
{
    if (m_pImpl->m_bDeleteOnExit || m_pImpl->m_bAdopted)
        return -1;
    ImplLock lock(*m_pImpl);
    return m_pImpl->result;
}

std::string BasicThread::GetName() const
{
    return m_pImpl->name;
}

void BasicThread::SetName(const std::string& name)
{
    m_pImpl->name = name;
}

void BasicThread::SetDeleteOnExit()
{
    if (!m_pImpl->m_bAdopted)
        m_pImpl->m_bDeleteOnExit = true;
}

bool BasicThread::GetDeleteOnExit() const
{
    return m_pImpl->m_bDeleteOnExit;
}

std::unique_ptr<BasicThread> BasicThread::AdoptCurrentTask()
{
    auto thread = std::make_unique<BasicThread>();
    thread->m_pImpl->m_taskId = taskIdSelf();
    thread->m_pImpl->m_bAdopted = true;
    return thread;
}

} // namespace mthread
