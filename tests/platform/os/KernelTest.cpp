/*
 * Exercises tasks, ticks, semaphores and message queues, with the test's own thread calling the
 * kernel like any other task. Calls report failure through ERROR or a null handle, and many checks
 * read the reason from errno. Most multi-task tests spawn a task, poll with test::Eventually until
 * it is seen to be pended, suspended or under way, and only then act on it, because acting earlier
 * would test a different path. Data shared with a task is passed as a TaskArg or kept static,
 * since entries that are lambdas without captures can reach nothing else.
 */
#include "platform/os/Clock.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Semaphore.h"
#include "platform/os/Task.h"
#include "platform/os/Timestamp.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A task that no longer exists is reported as Ready, so waiting for Pended or Suspended cannot
// succeed by mistake once the task has ended.
TaskState StateOf(TASK_ID task)
{
    TASK_DESC description;
    return taskInfoGet(task, &description) == OK ? description.td_status : TaskState::Ready;
}

// The information call fails once a task has ended, which the tests use to wait for its end.
bool Exists(TASK_ID task)
{
    TASK_DESC description;
    return taskInfoGet(task, &description) == OK;
}

/// A task that takes a semaphore and records what it got.
struct Taker
{
    SEM_ID semaphore;
    int timeout = WAIT_FOREVER;
    // Means that the take has not returned yet. Tests wait for this to change from 1, which is
    // neither OK nor ERROR.
    std::atomic<int> result{1};
    std::atomic<int> error{0};

    static int Run(TaskArg self, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg)
    {
        // The object is passed as a bare number, so it has to outlive the task.
        auto& taker = *reinterpret_cast<Taker*>(self);
        const STATUS status = semTake(taker.semaphore, taker.timeout);
        // Stored before the result, because tests wait for the result and then read the error. It
        // is also read here because errno belongs to each thread separately.
        taker.error = errno;
        taker.result = status;
        return 0;
    }

    TASK_ID Spawn(int priority = 100)
    {
        return taskSpawn("tTaker", priority, 0, 0, &Taker::Run, reinterpret_cast<TaskArg>(this));
    }
};

// Adds its value to the list only when the take succeeded, so the size of the list counts
// successful takes. The mutex is needed because a flush can wake several of these tasks at once.
int Record(TaskArg order, TaskArg mutex, TaskArg value, TaskArg semaphore, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg,
           TaskArg)
{
    if (semTake(reinterpret_cast<SEM_ID>(semaphore), WAIT_FOREVER) == OK) {
        const std::scoped_lock guard(*reinterpret_cast<std::mutex*>(mutex));
        reinterpret_cast<std::vector<int>*>(order)->push_back(static_cast<int>(value));
    }
    return 0;
}

} // namespace

TEST(Tasks, KeepFullNamesRecordPrioritiesAndEndWithTheirEntry)
{
    static std::atomic<intptr_t> seen{0};
    static std::atomic<bool> release{false};
    const auto entry = [](TaskArg first, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg,
                          TaskArg last) {
        // The first and the tenth argument, 40 and 2, add up to 42, which shows that both ends of
        // the argument list arrive.
        seen = first + last;
        // Keeps the task alive while the test looks at it, until release is set.
        while (!release)
            taskDelay(1);
        return 0;
    };
    const TASK_ID task =
        taskSpawn("QVSXTCOR Reactor Thread", 120, VX_FP_TASK, 20000, entry, 40, 0, 0, 0, 0, 0, 0, 0, 0, 2);
    ASSERT_GT(task, 0);
    ASSERT_TRUE(test::Eventually([] { return seen == 42; }));

    EXPECT_EQ(taskNameToId("QVSXTCOR Reactor Thread"), task);
    EXPECT_STREQ(taskName(task), "QVSXTCOR Reactor Thread");
    TASK_DESC description;
    ASSERT_EQ(taskInfoGet(task, &description), OK);
    EXPECT_EQ(description.td_priority, 120);
    EXPECT_EQ(description.td_options, VX_FP_TASK);
    EXPECT_EQ(description.td_stackSize, 20000u);

    int priority = 0;
    EXPECT_EQ(taskPrioritySet(task, 7), OK);
    EXPECT_EQ(taskPriorityGet(task, &priority), OK);
    EXPECT_EQ(priority, 7);
    // Priorities run from 0 to 255, so 256 here and -1 below are just outside.
    EXPECT_EQ(taskPrioritySet(task, 256), ERROR);
    EXPECT_EQ(taskSpawn("tBad", -1, 0, 0, entry), ERROR);
    EXPECT_EQ(taskSpawn("tBad", 100, 0, 0, nullptr), ERROR);

    // A task has one name at a time: after this the long name finds it, uncut, and the old name
    // finds nothing.
    EXPECT_EQ(objNameSet(task, "a longer name than the host keeps for a thread"), OK);
    EXPECT_EQ(taskNameToId("a longer name than the host keeps for a thread"), task);
    EXPECT_EQ(taskNameToId("QVSXTCOR Reactor Thread"), ERROR);
    TASK_ID ids[64];
    const int count = taskIdListGet(ids, 64);
    EXPECT_NE(std::find(ids, ids + count, task), ids + count);
    // The thread running the test was not spawned as a task, yet it has an id too, and the same
    // one each time it asks.
    EXPECT_NE(std::find(ids, ids + count, taskIdSelf()), ids + count);
    EXPECT_EQ(taskIdSelf(), taskIdSelf());

    release = true;
    EXPECT_TRUE(test::Eventually([&] { return !Exists(task); }));
    // An id whose task has ended is refused with ESRCH.
    EXPECT_EQ(taskPriorityGet(task, &priority), ERROR);
    EXPECT_EQ(errno, ESRCH);
}

TEST(Tasks, ASuspendedTaskStopsAtItsNextKernelCallUntilResumed)
{
    static std::atomic<int> rounds{0};
    const TASK_ID task =
        taskSpawn("tCounter", 100, 0, 0,
                  [](TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg) {
                      // This task never ends and goes on counting after the test has returned,
                      // which is why the counter is static.
                      for (;;) {
                          ++rounds;
                          taskDelay(0);
                      }
                      return 0;
                  });
    ASSERT_TRUE(test::Eventually([] { return rounds > 0; }));
    EXPECT_EQ(taskSuspend(task), OK);
    // Suspending only asks: the task runs on to its next kernel call, here taskDelay. The counter
    // can be sampled only after the state has changed.
    ASSERT_TRUE(test::Eventually([&] { return StateOf(task) == TaskState::Suspended; }));
    const int stopped = rounds;
    EXPECT_EQ(StateOf(task), TaskState::Suspended);
    EXPECT_EQ(rounds, stopped);
    EXPECT_EQ(taskResume(task), OK);
    // More than ten further rounds show that the task is really running again and not just
    // finishing the round it was stopped in.
    EXPECT_TRUE(test::Eventually([&] { return rounds > stopped + 10; }));
}

TEST(Clock, TicksAtAThousandPerSecond)
{
    // At this rate one tick is one millisecond, so the delay of 30 below lasts at least 30 ms.
    EXPECT_EQ(sysClkRateGet(), 1000);
    const uint64_t before = tick64Get();
    const uint32_t narrow = tickGet();
    EXPECT_EQ(taskDelay(30), OK);
    EXPECT_GE(tick64Get() - before, 30u);
    // Unsigned subtraction gives the right distance even if the 32-bit counter wraps between the
    // two readings.
    EXPECT_GE(tickGet() - narrow, 30u);
}

TEST(Clock, TheTimestampCountsNanosecondsOnTheSameClock)
{
    EXPECT_EQ(qvTimestampFreq(), 1'000'000'000u);
    const uint64_t before = qvTimestamp64();
    EXPECT_EQ(taskDelay(20), OK);
    // Twenty ticks are 20 ms, or 20,000,000 nanoseconds.
    EXPECT_GE(qvTimestamp64() - before, 20'000'000u);
}

TEST(Semaphores, BinaryHoldsOneGiveAndTimesOut)
{
    const SEM_ID semaphore = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(semGive(semaphore), OK);
    // The semaphore is full already, so this give succeeds without adding anything, and only one
    // of the two takes below gets it.
    EXPECT_EQ(semGive(semaphore), OK);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), OK);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), ERROR);
    // An empty semaphore gives EAGAIN when the caller does not wait and ETIMEDOUT when a wait has
    // run out.
    EXPECT_EQ(errno, EAGAIN);

    const uint64_t before = tick64Get();
    EXPECT_EQ(semTake(semaphore, 25), ERROR);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(tick64Get() - before, 25u);

    EXPECT_EQ(semDelete(semaphore), OK);
    EXPECT_EQ(semGive(semaphore), ERROR);
    EXPECT_EQ(errno, EINVAL);

    // The value 2 is neither SEM_EMPTY nor SEM_FULL. The next two are refused for their options:
    // inversion safety is not accepted for a binary semaphore, nor for a mutex that queues in FIFO
    // order.
    EXPECT_EQ(semBCreate(SEM_Q_FIFO, static_cast<SEM_B_STATE>(2)), nullptr);
    EXPECT_EQ(semBCreate(SEM_Q_PRIORITY | SEM_INVERSION_SAFE, SEM_FULL), nullptr);
    EXPECT_EQ(semMCreate(SEM_Q_FIFO | SEM_INVERSION_SAFE), nullptr);
}

TEST(Semaphores, AGiveGoesToTheWaiterOfHighestPriorityAndAFlushReleasesAll)
{
    const SEM_ID semaphore = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    std::mutex lock;
    std::vector<int> order;
    std::vector<TASK_ID> tasks;
    // A lower number is a higher priority. The task with 50 arrives second of three, so it comes
    // first only if priority decides: order of arrival would pick 200, and the latest arrival
    // would be 120.
    for (const int priority : {200, 50, 120}) {
        tasks.push_back(taskSpawn("tWaiter", priority, 0, 0, &Record, reinterpret_cast<TaskArg>(&order),
                                  reinterpret_cast<TaskArg>(&lock), priority, reinterpret_cast<TaskArg>(semaphore)));
        // Each task must be waiting before the next is spawned, or the order of arrival would be
        // left to chance.
        ASSERT_TRUE(test::Eventually([&] { return StateOf(tasks.back()) == TaskState::Pended; }));
    }
    EXPECT_EQ(semGive(semaphore), OK);
    // The task with priority 50 has to be gone before the flush, so that its entry is certain to
    // be the first in the list.
    ASSERT_TRUE(test::Eventually([&] { return !Exists(tasks[1]); }));
    EXPECT_EQ(semFlush(semaphore), OK);
    ASSERT_TRUE(test::Eventually([&] { return !Exists(tasks[0]) && !Exists(tasks[2]); }));
    EXPECT_EQ(order.front(), 50);
    // The order of the other two is not checked, as the flush lets both go at once.
    EXPECT_EQ(order.size(), 3u);
    // A flush releases without leaving the semaphore available.
    EXPECT_EQ(semTake(semaphore, NO_WAIT), ERROR);
    semDelete(semaphore);
}

TEST(Semaphores, CountingCountsEveryGive)
{
    const SEM_ID semaphore = semCCreate(SEM_Q_FIFO, 2);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), OK);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), OK);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), ERROR);
    // Three gives are kept although the count started at 2, so the initial count is not a maximum.
    for (int give = 0; give < 3; ++give)
        EXPECT_EQ(semGive(semaphore), OK);
    for (int take = 0; take < 3; ++take)
        EXPECT_EQ(semTake(semaphore, NO_WAIT), OK);
    EXPECT_EQ(semTake(semaphore, NO_WAIT), ERROR);
    EXPECT_EQ(semCCreate(SEM_Q_FIFO, -1), nullptr);
    semDelete(semaphore);
}

TEST(Semaphores, AMutexBelongsToItsHolderUntilTheLastGive)
{
    const SEM_ID mutex = semMCreate(SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(semTake(mutex, WAIT_FOREVER), OK);
    // Taken twice by the same task, so it takes two gives to free it.
    EXPECT_EQ(semTake(mutex, WAIT_FOREVER), OK);

    Taker taker{mutex};
    const TASK_ID task = taker.Spawn();
    ASSERT_TRUE(test::Eventually([&] { return StateOf(task) == TaskState::Pended; }));
    // Goes from two holds to one: the taker stays pended and its result is still 1. The next give
    // frees the mutex and the taker gets it.
    EXPECT_EQ(semGive(mutex), OK);
    EXPECT_EQ(StateOf(task), TaskState::Pended);
    EXPECT_EQ(taker.result, 1);
    EXPECT_EQ(semGive(mutex), OK);
    ASSERT_TRUE(test::Eventually([&] { return taker.result != 1; }));
    EXPECT_EQ(taker.result, OK);

    // The taker ended while holding it; nobody else may give it.
    EXPECT_EQ(semGive(mutex), ERROR);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(semFlush(mutex), ERROR);
    // Unlike giving and flushing, deleting is allowed for a task that does not hold the mutex.
    EXPECT_EQ(semDelete(mutex), OK);
}

TEST(Semaphores, DeletingReleasesTheWaitersWithAnError)
{
    const SEM_ID semaphore = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    Taker taker{semaphore};
    const TASK_ID task = taker.Spawn();
    // The taker has to be waiting before the delete. If it came later it would find a semaphore
    // that is already gone, which is a different error from the EIDRM checked below.
    ASSERT_TRUE(test::Eventually([&] { return StateOf(task) == TaskState::Pended; }));
    EXPECT_EQ(semDelete(semaphore), OK);
    ASSERT_TRUE(test::Eventually([&] { return taker.result != 1; }));
    EXPECT_EQ(taker.result, ERROR);
    EXPECT_EQ(taker.error, EIDRM);
}

TEST(Semaphores, ATaskThatPendsUnderTaskLockLetsOthersRunAndGetsTheLockBack)
{
    // The protocol of a manual-reset event: test a flag and pend under taskLock, so that a flush that follows the
    // setting of the flag cannot fall between the two.
    static std::atomic<bool> signalled{false};
    static std::atomic<bool> setterStarted{false};
    static SEM_ID event = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    ASSERT_EQ(taskLock(), OK);
    // Locked twice on purpose, to see that the depth comes back and not just the lock.
    ASSERT_EQ(taskLock(), OK);
    const TASK_ID setter =
        taskSpawn("tSetter", 100, 0, 0,
                  [](TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg) {
                      setterStarted = true;
                      signalled = true;
                      semFlush(event);
                      return 0;
                  });
    ASSERT_GT(setter, 0);
    // The setter marks its start without a kernel call, so it gets this far even while the lock is
    // held. Its flush then has to wait.
    ASSERT_TRUE(test::Eventually([] { return setterStarted.load(); }));
    // The setter cannot flush while this task holds preemption, so the flag may be set but the flush is still to come.
    EXPECT_EQ(semTake(event, 10 * sysClkRateGet()), OK);
    // The take gave up the lock while it was pended, which let the flush through. Had it kept the
    // lock, the take would have run out after ten seconds.
    EXPECT_TRUE(signalled);
    // The lock came back with its depth: another task's kernel call waits until both unlocks.
    EXPECT_EQ(taskUnlock(), OK);
    EXPECT_EQ(taskUnlock(), OK);
    // A third unlock has nothing left to undo, so the depth that came back was exactly two.
    EXPECT_EQ(taskUnlock(), ERROR);
    EXPECT_TRUE(test::Eventually([&] { return !Exists(setter); }));
}

TEST(MessageQueues, CopyMessagesInOrderWithUrgentOnesFirst)
{
    // Room for three messages of up to eight bytes each.
    const MSG_Q_ID queue = msgQCreate(3, 8, MSG_Q_FIFO);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(msgQSend(queue, "first", 5, NO_WAIT, MSG_PRI_NORMAL), OK);
    // Exactly at the limit: six letters, a zero byte and an x are eight bytes, and the zero does
    // not end the message.
    EXPECT_EQ(msgQSend(queue, "second\0x", 8, NO_WAIT, MSG_PRI_NORMAL), OK);
    EXPECT_EQ(msgQSend(queue, "urgent", 6, NO_WAIT, MSG_PRI_URGENT), OK);
    EXPECT_EQ(msgQSend(queue, "full", 4, NO_WAIT, MSG_PRI_NORMAL), ERROR);
    EXPECT_EQ(errno, EAGAIN);
    // Nine bytes are one too many. The queue is also full at this point, so the size is judged
    // before the room.
    EXPECT_EQ(msgQSend(queue, "too long!", 9, NO_WAIT, MSG_PRI_NORMAL), ERROR);
    EXPECT_EQ(errno, EMSGSIZE);
    EXPECT_EQ(msgQNumMsgs(queue), 3);

    char buffer[8];
    // The urgent message was sent last but comes out first. The result is the length of the
    // message, not of the buffer.
    EXPECT_EQ(msgQReceive(queue, buffer, sizeof buffer, NO_WAIT), 6);
    EXPECT_EQ(std::string(buffer, 6), "urgent");
    EXPECT_EQ(msgQReceive(queue, buffer, sizeof buffer, NO_WAIT), 5);
    EXPECT_EQ(std::string(buffer, 5), "first");
    // The message is cut to the three bytes that fit and the rest is dropped: the receive after
    // this one finds the queue empty.
    EXPECT_EQ(msgQReceive(queue, buffer, 3, NO_WAIT), 3);
    EXPECT_EQ(std::string(buffer, 3), "sec");
    EXPECT_EQ(msgQReceive(queue, buffer, sizeof buffer, 5), ERROR);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(msgQDelete(queue), OK);
    EXPECT_EQ(msgQNumMsgs(queue), ERROR);
}

TEST(MessageQueues, AWaitingReceiverGetsTheNextMessageAndADeletedQueueEndsTheWait)
{
    static MSG_Q_ID queue = msgQCreate(1, 16, MSG_Q_PRIORITY);
    // Here -2 means that nothing has come back yet, since it is neither a length nor ERROR.
    static std::atomic<int> received{-2};
    static std::atomic<int> error{0};
    static char text[16];
    const auto receive = [](TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg) {
        const int count = msgQReceive(queue, text, sizeof text, WAIT_FOREVER);
        // Stored before received, because the test waits for received to change and then reads the
        // error and the text.
        error = errno;
        received = count;
        return 0;
    };
    TASK_ID task = taskSpawn("tReceiver", 100, 0, 0, receive);
    ASSERT_TRUE(test::Eventually([&] { return StateOf(task) == TaskState::Pended; }));
    EXPECT_EQ(msgQSend(queue, "hello", 5, WAIT_FOREVER, MSG_PRI_NORMAL), OK);
    ASSERT_TRUE(test::Eventually([] { return received != -2; }));
    EXPECT_EQ(received, 5);
    EXPECT_EQ(std::string(text, 5), "hello");

    // Set back before the second task starts, or the wait below would see the old length and pass
    // at once.
    received = -2;
    task = taskSpawn("tReceiver", 100, 0, 0, receive);
    ASSERT_TRUE(test::Eventually([&] { return StateOf(task) == TaskState::Pended; }));
    EXPECT_EQ(msgQDelete(queue), OK);
    ASSERT_TRUE(test::Eventually([] { return received != -2; }));
    EXPECT_EQ(received, ERROR);
    EXPECT_EQ(error, EIDRM);
}

TEST(Kernel, ContendedObjectsLoseNoGiveAndNoMessage)
{
    constexpr int kTasks = 4;
    constexpr int kRounds = 500;
    static SEM_ID mutex = semMCreate(SEM_Q_PRIORITY | SEM_INVERSION_SAFE);
    static SEM_ID done = semCCreate(SEM_Q_FIFO, 0);
    static MSG_Q_ID queue = msgQCreate(4, sizeof(int), MSG_Q_FIFO);
    // A plain int guarded by the mutex alone, so that a failure of the mutex can show as lost
    // increments.
    static int counter = 0;
    static std::atomic<long> received{0};

    const auto increment = [](TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg,
                              TaskArg) {
        for (int round = 0; round < kRounds; ++round) {
            semTake(mutex, WAIT_FOREVER);
            // Taken a second time so that nested holds are tested under contention too.
            semTake(mutex, WAIT_FOREVER);
            ++counter;
            semGive(mutex);
            semGive(mutex);
            const int value = round;
            // The queue holds only four messages, so senders often have to wait for a consumer.
            msgQSend(queue, reinterpret_cast<const char*>(&value), sizeof value, WAIT_FOREVER, MSG_PRI_NORMAL);
        }
        semGive(done);
        return 0;
    };
    const auto consume = [](TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg, TaskArg) {
        // Four tasks send 500 messages each, 2,000 in all, so each of the two consumers takes
        // 1,000. Any lost message would leave a consumer waiting.
        for (int message = 0; message < kRounds * kTasks / 2; ++message) {
            int value = 0;
            if (msgQReceive(queue, reinterpret_cast<char*>(&value), sizeof value, WAIT_FOREVER) == sizeof value)
                received += value;
        }
        semGive(done);
        return 0;
    };
    for (int task = 0; task < kTasks; ++task)
        ASSERT_GT(taskSpawn("tIncrement", 100 + task, 0, 0, increment), 0);
    for (int task = 0; task < 2; ++task)
        ASSERT_GT(taskSpawn("tConsume", 100, 0, 0, consume), 0);
    // One give comes from each of the six tasks when its work is finished, so the totals are read
    // only after all six. Each wait may take up to a minute.
    for (int task = 0; task < kTasks + 2; ++task)
        ASSERT_EQ(semTake(done, 60 * sysClkRateGet()), OK);

    EXPECT_EQ(counter, kTasks * kRounds);
    // Each sender's values 0 to 499 add up to 124,750, so four senders make 499,000.
    EXPECT_EQ(received, long{kTasks} * kRounds * (kRounds - 1) / 2);
    EXPECT_EQ(msgQNumMsgs(queue), 0);
    // The mutex can be had at once, so each task gave it back as often as it took it.
    EXPECT_EQ(semTake(mutex, NO_WAIT), OK);
}
