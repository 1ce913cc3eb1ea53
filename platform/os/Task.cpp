/*
 * Runs tasks as detached host threads and keeps a record of each in one map under one kernel lock.
 * taskSpawn inserts the record and starts RunTask, which copies entry and arguments out and calls
 * the entry; a thread-local object erases the record when the thread ends. The public calls that
 * work on records construct a KernelEntry, which holds the caller back while it is suspended or
 * another task owns preemption, and keeps the lock until it goes out of scope. The mutex is not
 * recursive, so nothing that runs under a KernelEntry may create another or call Self for an
 * unregistered thread.
 */
#include "platform/os/Task.h"

#include "platform/os/detail/Kernel.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace os::detail {

struct TaskRecord
{
    TASK_DESC description;
    FUNCPTR entry = nullptr;
    TaskArg arguments[10] = {};
};

namespace {

// What a thread that was not spawned runs at.
constexpr int kAdoptedPriority = 100;

// The host's limit on a thread name, terminator included.
constexpr size_t kHostNameLength = 16;

// One condition variable serves both resumption and freed preemption, so waiters are woken with
// notify_all and each tests its own condition again.
struct Kernel
{
    std::mutex lock;
    std::condition_variable changed; // preemption freed, a task resumed
    // 0 means that nobody holds preemption; the depth is then 0 too.
    TASK_ID preemptionOwner = 0;
    int preemptionDepth = 0;
    std::map<TASK_ID, std::unique_ptr<TaskRecord>> tasks;
    TASK_ID nextId = 1;
};

/// Never destroyed: threads may still end after the static objects are gone.
Kernel& TheKernel()
{
    static Kernel* kernel = new Kernel;
    return *kernel;
}

TASK_ID NewIdLocked(Kernel& kernel)
{
    while (kernel.tasks.contains(kernel.nextId) || kernel.nextId <= 0)
        kernel.nextId = kernel.nextId <= 0 ? 1 : kernel.nextId + 1;
    return kernel.nextId++;
}

/// Removes a thread's task when the thread ends.
struct ThreadTask
{
    // Stays 0 in a thread that never became a task, which then has no record to erase.
    TASK_ID id = 0;
    ~ThreadTask()
    {
        if (id == 0)
            return;
        Kernel& kernel = TheKernel();
        const std::scoped_lock guard(kernel.lock);
        kernel.tasks.erase(id);
        // A task that ends while it holds preemption would otherwise keep the other tasks out of
        // the kernel for good.
        if (kernel.preemptionOwner == id) {
            kernel.preemptionOwner = 0;
            kernel.preemptionDepth = 0;
            kernel.changed.notify_all();
        }
    }
};

thread_local ThreadTask t_task;

void NameHostThread(const std::string& name)
{
    char shortName[kHostNameLength] = {};
    // Copies at most 15 characters, and the zeroed array supplies the terminator:
    // "AlarmDispatcherTask" becomes "AlarmDispatcher". The host refuses a longer name instead of
    // cutting it.
    std::strncpy(shortName, name.c_str(), sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

TaskRecord* FindLocked(Kernel& kernel, TASK_ID task)
{
    const auto found = kernel.tasks.find(task);
    return found == kernel.tasks.end() ? nullptr : found->second.get();
}

void* RunTask(void* argument)
{
    const auto id = static_cast<TASK_ID>(reinterpret_cast<intptr_t>(argument));
    t_task.id = id;
    FUNCPTR entry = nullptr;
    TaskArg arguments[10];
    {
        // taskSpawn holds this lock until it is done, so the record is complete here. Entry and
        // arguments are copied so that the entry runs without the lock, which its own kernel calls
        // need.
        Kernel& kernel = TheKernel();
        const std::scoped_lock guard(kernel.lock);
        TaskRecord* record = FindLocked(kernel, id);
        entry = record->entry;
        std::copy(std::begin(record->arguments), std::end(record->arguments), arguments);
        NameHostThread(record->description.td_name);
    }
    entry(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], arguments[6],
          arguments[7], arguments[8], arguments[9]);
    return nullptr; // the task ends with its entry; t_task removes it
}

bool ValidPriority(int priority)
{
    return priority >= 0 && priority <= kLowestTaskPriority;
}

} // namespace

TASK_ID Self()
{
    if (t_task.id != 0)
        return t_task.id;
    // Takes the plain lock, not a KernelEntry, because the KernelEntry constructor itself calls
    // Self.
    Kernel& kernel = TheKernel();
    const std::scoped_lock guard(kernel.lock);
    const TASK_ID id = NewIdLocked(kernel);
    auto record = std::make_unique<TaskRecord>();
    record->description = {.td_id = id, .td_name = "tThread" + std::to_string(id), .td_priority = kAdoptedPriority};
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        // An adopted thread reports the stack size the host gave it; if the host cannot tell, the
        // size stays 0.
        pthread_attr_getstacksize(&attributes, &record->description.td_stackSize);
        pthread_attr_destroy(&attributes);
    }
    kernel.tasks.emplace(id, std::move(record));
    t_task.id = id;
    return id;
}

// Self may take the kernel lock to register the thread, so it must run before m_lock does; the
// declaration order of the members ensures this.
KernelEntry::KernelEntry() : m_self(Self()), m_lock(TheKernel().lock)
{
    Kernel& kernel = TheKernel();
    TaskRecord* self = FindLocked(kernel, m_self);
    // The predicate also records the state on each check, so a task held back only by preemption
    // shows as Ready. If task 3 owns preemption, task 5 waits here until the owner is 0 again. The
    // record pointer stays good during the wait, since only a task's own thread erases its record.
    kernel.changed.wait(m_lock, [&] {
        const bool suspended = self && self->description.td_suspended;
        if (self)
            self->description.td_status = suspended ? TaskState::Suspended : TaskState::Ready;
        return !suspended && (kernel.preemptionOwner == 0 || kernel.preemptionOwner == m_self);
    });
}

void KernelEntry::SetState(TaskState state)
{
    if (TaskRecord* self = FindLocked(TheKernel(), m_self))
        self->description.td_status = state;
}

// Gives up all nested locks at once and returns their count for RetakePreemption. After two
// taskLock calls, Block carries a depth of 2 across the wait, and two taskUnlock calls are still
// due afterwards.
int KernelEntry::ReleasePreemption()
{
    Kernel& kernel = TheKernel();
    if (kernel.preemptionOwner != m_self)
        return 0;
    const int depth = kernel.preemptionDepth;
    kernel.preemptionOwner = 0;
    kernel.preemptionDepth = 0;
    kernel.changed.notify_all();
    return depth;
}

void KernelEntry::RetakePreemption(int depth)
{
    if (depth == 0)
        return;
    Kernel& kernel = TheKernel();
    // Waiting releases the kernel lock, so another owner can finish first; Block may therefore
    // return later than its deadline.
    kernel.changed.wait(m_lock, [&] { return kernel.preemptionOwner == 0; });
    kernel.preemptionOwner = m_self;
    kernel.preemptionDepth = depth;
}

// The caller must hold the kernel lock. An unknown task counts as lowest, 255.
int PriorityOf(TASK_ID task)
{
    const TaskRecord* record = FindLocked(TheKernel(), task);
    return record ? record->description.td_priority : kLowestTaskPriority;
}

} // namespace os::detail

using namespace os::detail;

namespace {

/// The record of `task` (0: the caller), or null with errno ESRCH.
TaskRecord* Find(KernelEntry& entry, TASK_ID task)
{
    TaskRecord* record = FindLocked(TheKernel(), task == 0 ? entry.Task() : task);
    if (!record)
        errno = ESRCH;
    return record;
}

/// Enters the kernel and runs `call` (KernelEntry&, TASK_DESC&) on the task, or fails for an unknown task.
template <typename Call>
STATUS WithTask(TASK_ID task, Call call)
{
    // Held until `call` returns: the record may be erased by its own thread as soon as the lock is
    // free, so no reference to it may outlive this scope.
    KernelEntry entry;
    TaskRecord* record = Find(entry, task);
    return record ? call(entry, record->description) : ERROR;
}

STATUS Invalid()
{
    errno = EINVAL;
    return ERROR;
}

} // namespace

TASK_ID taskSpawn(const char* name, int priority, int options, size_t stackSize, FUNCPTR entry, TaskArg arg1,
                  TaskArg arg2, TaskArg arg3, TaskArg arg4, TaskArg arg5, TaskArg arg6, TaskArg arg7, TaskArg arg8,
                  TaskArg arg9, TaskArg arg10)
{
    if (!entry || !ValidPriority(priority))
        return Invalid();
    KernelEntry kernelEntry;
    Kernel& kernel = TheKernel();
    const TASK_ID id = NewIdLocked(kernel);
    auto record = std::make_unique<TaskRecord>();
    // A null or empty name becomes "t" and the id, such as "t12".
    record->description = {.td_id = id,
                           .td_name = name && *name ? name : "t" + std::to_string(id),
                           .td_priority = priority,
                           .td_options = options,
                           .td_stackSize = stackSize};
    record->entry = entry;
    const TaskArg arguments[] = {arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9, arg10};
    std::copy(std::begin(arguments), std::end(arguments), record->arguments);

    const long page = sysconf(_SC_PAGESIZE);
    // Raises the size to the minimum, then rounds up to whole pages: with 4096-byte pages, 1500000
    // becomes 367 pages, 1503232 bytes. The record keeps the size as asked for.
    const size_t size = (std::max(stackSize, kMinimumTaskStack) + page - 1) / page * page;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size);
    // No thread joins a task, so the host must free its resources when it ends.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    kernel.tasks.emplace(id, std::move(record));
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, RunTask, reinterpret_cast<void*>(intptr_t{id}));
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // No thread exists to erase this record. pthread_create returns its error, so errno is set
        // by hand.
        kernel.tasks.erase(id);
        errno = error;
        return ERROR;
    }
    return id;
}

TASK_ID taskIdSelf()
{
    return Self();
}

STATUS taskDelay(int ticks)
{
    // Negative counts must be caught here too, because DeadlineAfter would turn them into a wait
    // without end.
    if (ticks <= 0) {
        {
            KernelEntry entry; // a suspended task stops here
        }
        std::this_thread::yield();
        return OK;
    }
    KernelEntry entry;
    // Nobody notifies this condition and the predicate stays false, so only the deadline ends the
    // wait: 250 ticks are 250 ms. Block also lets go of the caller's preemption lock meanwhile.
    std::condition_variable never;
    entry.Block(
        never, DeadlineAfter(ticks), [] { return false; }, TaskState::Delayed);
    return OK;
}

STATUS taskPrioritySet(TASK_ID task, int priority)
{
    return WithTask(task, [&](KernelEntry&, TASK_DESC& description) {
        if (!ValidPriority(priority))
            return Invalid();
        description.td_priority = priority;
        return OK;
    });
}

STATUS taskPriorityGet(TASK_ID task, int* priority)
{
    return WithTask(task, [&](KernelEntry&, const TASK_DESC& description) {
        if (!priority)
            return Invalid();
        *priority = description.td_priority;
        return OK;
    });
}

STATUS taskSuspend(TASK_ID task)
{
    const STATUS status = WithTask(task, [](KernelEntry&, TASK_DESC& description) {
        // Only a flag, not a count: one taskResume undoes several suspensions.
        description.td_suspended = true;
        return OK;
    });
    // WithTask has released the lock by now, so the caller can enter again, find its own flag set
    // and wait.
    if (status == OK && (task == 0 || task == Self()))
        KernelEntry{}; // waits for taskResume
    return status;
}

STATUS taskResume(TASK_ID task)
{
    return WithTask(task, [](KernelEntry&, TASK_DESC& description) {
        description.td_suspended = false;
        TheKernel().changed.notify_all();
        return OK;
    });
}

STATUS taskLock()
{
    KernelEntry entry;
    Kernel& kernel = TheKernel();
    // The entry above returns only when preemption is free or already the caller's, so this never
    // takes it from another task.
    kernel.preemptionOwner = entry.Task();
    ++kernel.preemptionDepth;
    return OK;
}

STATUS taskUnlock()
{
    KernelEntry entry;
    Kernel& kernel = TheKernel();
    if (kernel.preemptionOwner != entry.Task()) {
        errno = EPERM;
        return ERROR;
    }
    if (--kernel.preemptionDepth == 0) {
        kernel.preemptionOwner = 0;
        kernel.changed.notify_all();
    }
    return OK;
}

STATUS objNameSet(TASK_ID task, const char* name)
{
    if (!name)
        return Invalid();
    return WithTask(task, [&](KernelEntry& entry, TASK_DESC& description) {
        description.td_name = name;
        // NameHostThread acts on the calling thread, so renaming another task changes its record
        // but not its host thread's name.
        if (description.td_id == entry.Task())
            NameHostThread(name);
        return OK;
    });
}

TASK_ID taskNameToId(const char* name)
{
    if (!name)
        return ERROR;
    KernelEntry entry;
    // The map is ordered by id, so of tasks 4 and 9 with the same name, 4 is found.
    for (const auto& [id, record] : TheKernel().tasks) {
        if (record->description.td_name == name)
            return id;
    }
    errno = ESRCH;
    return ERROR;
}

const char* taskName(TASK_ID task)
{
    // A copy for each thread, because the record's own string may change or vanish once the lock
    // is released.
    thread_local std::string name;
    KernelEntry entry;
    const TaskRecord* record = Find(entry, task);
    if (!record)
        return nullptr;
    name = record->description.td_name;
    return name.c_str();
}

STATUS taskInfoGet(TASK_ID task, TASK_DESC* description)
{
    return WithTask(task, [&](KernelEntry&, const TASK_DESC& found) {
        if (!description)
            return Invalid();
        *description = found;
        return OK;
    });
}

int taskIdListGet(TASK_ID ids[], int capacity)
{
    if (!ids)
        return 0;
    KernelEntry entry;
    int count = 0;
    for (const auto& [id, record] : TheKernel().tasks) {
        // A capacity of zero or less stops before the first write and gives 0.
        if (count >= capacity)
            break;
        ids[count++] = id;
    }
    return count;
}
