// Tasks: threads with a name, a priority and a stack size that the kernel keeps, as the modules expect of a task.
//
// Priorities run from 0 (highest) to 255 (lowest). They are recorded and reported but the host's scheduler does not
// follow them. Any thread is a task: one that was not spawned gets an id and the name "tThread<id>" when it first asks.
#pragma once

#include "platform/os/Kernel.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// A task id: positive; 0 names the calling task where a call takes an id.
using TASK_ID = int;

/// An argument of a task's entry, wide enough for a pointer.
using TaskArg = intptr_t;
using FUNCPTR = int (*)(TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg);

/// Options of taskSpawn; recorded only.
inline constexpr int VX_FP_TASK = 0x01000000;
inline constexpr int VX_NO_STACK_FILL = 0x0100;

inline constexpr int kLowestTaskPriority = 255;

/// Below this a stack is raised, since host code needs more than a small target stack.
inline constexpr size_t kMinimumTaskStack = 1024 * 1024;

/// What a task is doing.
enum class TaskState
{
    Ready,
    Pended,  ///< waiting on a semaphore or a message queue
    Delayed, ///< in taskDelay
    Suspended,
};

/// What taskInfoGet tells of a task.
struct TASK_DESC
{
    TASK_ID td_id = 0;
    std::string td_name;
    int td_priority = 0;
    int td_options = 0;
    size_t td_stackSize = 0; ///< as asked for; the stack itself is at least kMinimumTaskStack
    bool td_suspended = false;
    TaskState td_status = TaskState::Ready;
};

/// Starts `entry` with the ten arguments on a new task. The name is kept whole. ERROR for a null entry or a
/// priority outside 0 to 255.
TASK_ID taskSpawn(const char* name, int priority, int options, size_t stackSize, FUNCPTR entry, TaskArg arg1 = 0,
                  TaskArg arg2 = 0, TaskArg arg3 = 0, TaskArg arg4 = 0, TaskArg arg5 = 0, TaskArg arg6 = 0,
                  TaskArg arg7 = 0, TaskArg arg8 = 0, TaskArg arg9 = 0, TaskArg arg10 = 0);

TASK_ID taskIdSelf();

/// Waits `ticks` clock ticks; 0 only lets other tasks run.
STATUS taskDelay(int ticks);

STATUS taskPrioritySet(TASK_ID task, int priority);
STATUS taskPriorityGet(TASK_ID task, int* priority);

/// A suspended task stops at its next kernel call (at once when it suspends itself) until it is resumed.
STATUS taskSuspend(TASK_ID task);
STATUS taskResume(TASK_ID task);

/// Locks preemption: no other task enters the kernel until the matching taskUnlock. Locks nest. A task that blocks in
/// the kernel while it holds the lock gives it up until it runs again, so a test and a wait under the lock cannot be
/// separated by another task's give.
STATUS taskLock();
STATUS taskUnlock();

/// Renames a task; the name is kept whole.
STATUS objNameSet(TASK_ID task, const char* name);

/// The first task with that name, or ERROR.
TASK_ID taskNameToId(const char* name);

/// The task's name, valid until the calling thread asks again; null for an unknown task.
const char* taskName(TASK_ID task);

STATUS taskInfoGet(TASK_ID task, TASK_DESC* description);

/// Fills at most `capacity` ids of the living tasks, in the order of their ids, and returns how many.
int taskIdListGet(TASK_ID ids[], int capacity);
