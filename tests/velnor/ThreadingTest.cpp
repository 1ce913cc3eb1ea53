/*
 * Runs the thread wrapper, the run-once guard and the waitable objects against real tasks. The
 * thread tests hand a runnable to a BasicThread and, between the events started and release, look
 * at the live task through the task API. A test has to wait for started before it uses the task
 * id, and has to signal release before a join without limit can return. The later tests drive the
 * sync objects directly and bring in other threads where ownership matters.
 */
#include "platform/os/Task.h"
#include "tests/support/Environment.h"
#include "velnor/source/vxworks/BasicThread.h"
#include "velnor/source/vxworks/SyncObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class Body : public mthread::Runnable
{
public:
    int32_t Run() override
    {
        // Stored before started is signalled, so whoever has waited for started reads the id of
        // the running task.
        task = taskIdSelf();
        started.Signal();
        release.Wait();
        // Differs from the -1 that a thread without a result reports.
        return 42;
    }

    mthread::Event started;
    mthread::Event release;
    std::atomic<TASK_ID> task{0};
};

class Quick : public mthread::Runnable
{
public:
    int32_t Run() override { return ++runs; }
    std::atomic<int32_t> runs{0};
};

TEST(BasicThread, RunsTargetAndReportsItsResult)
{
    // Declared before the thread and so destroyed after it: the task uses this object until Run
    // returns.
    Body body;
    mthread::BasicThread thread(&body, "tNetvarTest");
    EXPECT_EQ(thread.GetName(), "tNetvarTest");
    ASSERT_TRUE(thread.Start(200000));
    ASSERT_TRUE(body.started.Wait());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start()); // already running

    TASK_DESC description;
    ASSERT_EQ(taskInfoGet(body.task, &description), OK);
    EXPECT_EQ(description.td_name, "tNetvarTest");
    EXPECT_EQ(description.td_stackSize, 200000u);
    // No priority was set, and the task gets 100, the same value that SetPriority(1) leads to in
    // the next test.
    EXPECT_EQ(description.td_priority, 100);

    EXPECT_FALSE(thread.Join(10)); // still running: the wait times out
    body.release.Signal();
    // True when the join waited, false when the body had already ended: either way it is over afterwards.
    thread.JoinForever();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetExitCode(), 42);
    EXPECT_FALSE(thread.Join(0)); // ended: false at once
}

TEST(BasicThread, SmallStackIsRaisedAndPriorityScaleIsReversed)
{
    Body body;
    mthread::BasicThread thread(&body);
    EXPECT_EQ(thread.GetName(), "Unnamed Thread");
    // The two scales run in opposite directions: 1 becomes task priority 100, and 100 becomes 1,
    // where VxWorks treats the lower number as more urgent.
    EXPECT_TRUE(thread.SetPriority(1));
    EXPECT_EQ(thread.GetPriority(), 100);
    // Asks for a stack of 0 bytes and gets 0x10000, while the 200000 of the test above was taken
    // unchanged.
    ASSERT_TRUE(thread.Start(0));
    ASSERT_TRUE(body.started.Wait());
    TASK_DESC description;
    ASSERT_EQ(taskInfoGet(body.task, &description), OK);
    EXPECT_EQ(description.td_stackSize, 0x10000u);

    // Set while the task runs, so the new value must reach the task itself and not just the
    // wrapper's own record.
    EXPECT_TRUE(thread.SetPriority(100));
    EXPECT_EQ(thread.GetPriority(), 1);
    int priority = 0;
    ASSERT_EQ(taskPriorityGet(body.task, &priority), OK);
    EXPECT_EQ(priority, 1);
    body.release.Signal();
}

TEST(BasicThread, WithoutTargetEndsWithMinusOneAndCanStartAgain)
{
    mthread::BasicThread thread;
    ASSERT_TRUE(thread.Start());
    thread.JoinForever();
    EXPECT_TRUE(test::Eventually([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(thread.GetExitCode(), -1);
    EXPECT_TRUE(thread.Start());
}

// A body that ends before Start returns must still be joinable, and a thread object destroyed as soon as its task
// ends must not be touched by that task afterwards.
TEST(BasicThread, ShortRunsNeitherHangNorOutliveTheirObject)
{
    Quick quick;
    // One round could miss the race between Start returning and the body ending. The unique_ptr
    // destroys the thread right after its join.
    for (int round = 0; round < 200; ++round) {
        auto thread = std::make_unique<mthread::BasicThread>(&quick);
        ASSERT_TRUE(thread->Start());
        thread->JoinForever();
        EXPECT_FALSE(thread->IsRunning());
    }
    EXPECT_EQ(quick.runs.load(), 200);
}

// A delete-on-exit thread counts as running and cannot be started again, so the flag is set while it runs.
TEST(BasicThread, DeleteOnExitFreesItself)
{
    class Counted : public mthread::BasicThread
    {
    public:
        Counted(Body& body, std::atomic<int>& gone) : BasicThread(&body), m_gone(gone) {}
        // Counts in a variable of the test, because the object can no longer be asked once it is
        // gone.
        ~Counted() override { ++m_gone; }

    private:
        std::atomic<int>& m_gone;
    };
    Body body;
    std::atomic<int> gone{0};
    auto* thread = new Counted(body, gone);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(body.started.Wait());
    thread->SetDeleteOnExit();
    EXPECT_TRUE(thread->GetDeleteOnExit());
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_FALSE(thread->Start());
    EXPECT_FALSE(thread->Join(0));
    EXPECT_EQ(thread->GetExitCode(), -1);
    // The pointer may dangle from here on, so what follows looks at the counter alone.
    body.release.Signal();
    EXPECT_TRUE(test::Eventually([&] { return gone.load() == 1; }));
}

TEST(BasicThread, AdoptedTaskIsNeitherStartedNorJoined)
{
    // The wrapper did not create this task, so it refuses to start or join it and ignores the
    // delete-on-exit flag.
    auto adopted = mthread::BasicThread::AdoptCurrentTask();
    EXPECT_FALSE(adopted->IsRunning());
    EXPECT_FALSE(adopted->Start());
    EXPECT_FALSE(adopted->Join(0));
    EXPECT_EQ(adopted->GetExitCode(), -1);
    adopted->SetDeleteOnExit();
    EXPECT_FALSE(adopted->GetDeleteOnExit());
}

TEST(Once, RunsOnceUnderContention)
{
    mthread::Once once;
    std::atomic<int> calls{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] { once.Call([&] { ++calls; }); });
    for (std::thread& caller : callers)
        caller.join();
    // A late call, after the eight racing ones are over, must not run the function either.
    once.Call([&] { ++calls; });
    EXPECT_EQ(calls.load(), 1);
}

TEST(SyncObjects, TimedWaitsAndCounts)
{
    // Two permits: the first two waits take them, the third times out, and the Post pays for the
    // last.
    mthread::Semaphore semaphore(2);
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(5));
    semaphore.Post();
    EXPECT_TRUE(semaphore.Wait(mthread::kWaitForever));

    mthread::Event event;
    EXPECT_FALSE(event.Wait(0));
    // Nobody is waiting yet; the signal is kept for the next Wait.
    event.Signal();
    EXPECT_TRUE(event.Wait(0));

    mthread::Mutex binary;
    EXPECT_TRUE(binary.Lock());
    EXPECT_FALSE(binary.Lock(0)); // not recursive
    binary.Unlock();

    mthread::Mutex recursive(true);
    EXPECT_TRUE(recursive.Lock());
    EXPECT_TRUE(recursive.Lock(0));
    recursive.Unlock();
    recursive.Unlock();
    {
        mthread::ScopedLock hold(recursive);
        // Starts as true, so false can only come from the refused lock.
        std::atomic<bool> other{true};
        std::thread([&] { other = recursive.Lock(0); }).join();
        EXPECT_FALSE(other.load());
    }
    // Succeeds only if the owner's unlocks have released all its levels.
    std::thread([&] {
        EXPECT_TRUE(recursive.Lock(0));
        recursive.Unlock();
    }).join();

    mthread::RecursiveMutex plain;
    EXPECT_TRUE(plain.Lock());
    EXPECT_TRUE(plain.Lock(1));
    plain.Unlock();
    plain.Unlock();
}

} // namespace
