// Binary, counting and mutex semaphores. Waits are in clock ticks (WAIT_FOREVER, NO_WAIT); a failed call returns
// ERROR with errno: EAGAIN (not available at NO_WAIT), ETIMEDOUT, EIDRM (deleted while waiting), EINVAL (no such
// semaphore), EPERM (a mutex given by a task that does not hold it, or flushed).
#pragma once

#include "platform/os/Kernel.h"

struct SemaphoreHandle;
/// The id of a semaphore; a deleted id is refused, never reused.
using SEM_ID = SemaphoreHandle*;

/// Options. Waiting tasks are served in order of arrival or of priority.
inline constexpr int SEM_Q_FIFO = 0x0;
inline constexpr int SEM_Q_PRIORITY = 0x1;
/// Recorded only: a task is not deleted from outside here, and priorities do not rule the host's scheduler.
inline constexpr int SEM_DELETE_SAFE = 0x4;
inline constexpr int SEM_INVERSION_SAFE = 0x8;

enum SEM_B_STATE
{
    SEM_EMPTY = 0,
    SEM_FULL = 1,
};

/// Null for bad options: SEM_INVERSION_SAFE needs SEM_Q_PRIORITY, and only a mutex takes it or SEM_DELETE_SAFE.
SEM_ID semBCreate(int options, SEM_B_STATE initialState);
SEM_ID semCCreate(int options, int initialCount);
/// A mutex semaphore: held by one task, which may take it again and gives it as often.
SEM_ID semMCreate(int options);

STATUS semTake(SEM_ID semaphore, int timeout);
/// Hands the semaphore to the first waiting task, or makes it available.
STATUS semGive(SEM_ID semaphore);
/// Releases every task waiting on a binary or counting semaphore, without making it available.
STATUS semFlush(SEM_ID semaphore);
/// Deletes the semaphore; its waiting tasks return ERROR with EIDRM.
STATUS semDelete(SEM_ID semaphore);
