/*
 * Runs requests through the thread pool to check which worker takes them, when the pool grows and
 * what its end waits for, then runs a unit's stop requests on the module's pool. A Gate keeps its
 * worker inside Perform until the test opens it, which lets a test decide how many workers are
 * busy. For a stop request the queueing thread holds the board, learns the worker's thread id,
 * transfers the hold to it and lets go; the worker then makes its waits and calls on the unit. The
 * tests keep the requests themselves, so each must outlive its run.
 */
#include "FakeUnit.h"

#include "tests/support/Environment.h"

#include "vexa/source/User/ThreadPool/StopRequests.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

/// A request that records the thread it runs on and blocks until it is let go.
class Gate final : public ThreadPoolRequest
{
public:
    // With false, Perform runs straight through.
    explicit Gate(bool blocks = true) : m_blocked(blocks) {}
    void Perform() override
    {
        {
            std::unique_lock lock(m_mutex);
            // Set before started, so that a test that has seen started can read the thread id.
            thread = tThreadUtility::getCurrentThreadId();
            started = true;
            m_changed.notify_all();
            // The predicate makes the order irrelevant: a gate opened before Perform gets here
            // does not block at all.
            m_changed.wait(lock, [&] { return !m_blocked; });
        }
        // The last touch: a test may end the request's life once it sees this.
        done = true;
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_blocked = false;
        m_changed.notify_all();
    }

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> thread{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_blocked;
};

TEST(ThreadPools, ARequestArrivingWhileEveryWorkerIsBusyStartsAnother)
{
    // The requests outlive the pool, whose end waits for its workers.
    Gate first, second, third;
    ThreadPool pool;
    EXPECT_EQ(pool.GetWorkerCount(), 2u);
    int32_t status = 0;
    pool.Enqueue(&first, true, status);
    pool.Enqueue(&second, true, status);
    ASSERT_TRUE(test::Eventually([&] { return first.started && second.started; }));
    EXPECT_EQ(pool.GetWorkerCount(), 2u);
    // Both initial workers are held by closed gates, so the third request can start only on a new
    // worker.
    pool.Enqueue(&third, true, status);
    ASSERT_TRUE(test::Eventually([&] { return third.started.load(); }));
    EXPECT_EQ(pool.GetWorkerCount(), 3u);
    EXPECT_EQ((std::set<uint32_t>{first.thread, second.thread, third.thread}).size(), 3u);
    EXPECT_EQ(status, 0);
    // The pool is destroyed first at the end of the scope and joins its workers; a gate left
    // closed would block that for good.
    for (Gate* gate : {&first, &second, &third})
        gate->Open();
}

TEST(ThreadPools, AnIdleWorkerTakesTheNextRequest)
{
    ThreadPool pool;
    int32_t status = 0;
    for (int i = 0; i < 10; ++i) {
        Gate quick(false);
        pool.Enqueue(&quick, true, status);
        // The gate dies at the end of each round, so the worker must have finished with it by
        // then.
        ASSERT_TRUE(test::Eventually([&] { return quick.done.load(); }));
        // The worker counts itself idle just after Perform returns.
        ASSERT_TRUE(test::Eventually([&] { return pool.GetWorkerCount() == 2u; }));
    }
    EXPECT_EQ(status, 0);
}

TEST(ThreadPools, ANullRequestEndsOneWorker)
{
    Gate first, second;
    ThreadPool pool;
    int32_t status = 0;
    // Of the two workers, the one that takes the null request ends. Enqueued with false, the later
    // requests do not bring in a replacement, so the second must wait for the first.
    pool.Enqueue(nullptr, false, status);
    pool.Enqueue(&first, false, status);
    pool.Enqueue(&second, false, status);
    ASSERT_TRUE(test::Eventually([&] { return first.started.load(); }));
    // One worker is left, and it is busy.
    EXPECT_FALSE(second.started);
    first.Open();
    ASSERT_TRUE(test::Eventually([&] { return second.started.load(); }));
    EXPECT_EQ(second.thread.load(), first.thread.load());
    second.Open();
}

TEST(ThreadPools, DestructionWaitsForTheRequestsInProgress)
{
    Gate slow;
    std::atomic<bool> destroyed{false};
    // The pool lives on a thread of its own, because its destructor blocks until the gate is
    // opened from here.
    std::thread owner([&] {
        ThreadPool pool;
        int32_t status = 0;
        pool.Enqueue(&slow, true, status);
        // Without this the scope could end before a worker had started the request.
        while (!slow.started)
            std::this_thread::yield();
        // Leaving the scope joins the workers.
    });
    ASSERT_TRUE(test::Eventually([&] { return slow.started.load(); }));
    EXPECT_FALSE(slow.done);
    slow.Open();
    owner.join();
    destroyed = true;
    // Joining the owner means that the pool's destructor has returned, and it may do so only after
    // the request in progress is done.
    EXPECT_TRUE(slow.done);
}

TEST(ThreadPools, TheModulesPoolQueuesOnlyWhileItRuns)
{
    int32_t status = 0;
    Gate quick(false);
    ThreadPool::QueueRequest(&quick, status);
    // Without a running pool the request is not queued and the caller gets an error.
    EXPECT_EQ(status, kKslStatusInvalidHandle);

    ThreadPool::Start();
    status = kErrTimeout;
    // With an error already held the call leaves the status alone, so only the next call, made
    // with 0, is checked for success.
    ThreadPool::QueueRequest(&quick, status);
    EXPECT_EQ(status, kErrTimeout);
    status = 0;
    ThreadPool::QueueRequest(&quick, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(test::Eventually([&] { return quick.done.load(); }));
    ThreadPool::Stop();
}

class StopRequests : public ::testing::Test
{
protected:
    void SetUp() override { ThreadPool::Start(); }
    void TearDown() override { ThreadPool::Stop(); }

    /// Queues the request as a unit's Run does and hands the board to its worker; returns when the worker is done.
    void RunOnWorker(UnitStopRequestBase& request)
    {
        int32_t status = 0;
        unit.access.Acquire();
        ThreadPool::QueueRequest(&request, status);
        ASSERT_EQ(status, 0);
        // Returns the worker's thread id, not the end of the run: the worker still needs the board
        // from this thread.
        const uint32_t worker = request.WaitForCompletion();
        EXPECT_NE(worker, 0u);
        EXPECT_NE(worker, tThreadUtility::getCurrentThreadId());
        // Transferred before the release, so that the hold goes to the worker and not to some
        // other thread.
        unit.access.TransferHold(worker);
        unit.access.Release();
        // The id returns to 0 when the worker is through; only then may the request be reused or
        // destroyed.
        ASSERT_TRUE(test::Eventually([&] { return request.GetWorkerThreadId() == 0; }));
    }

    test::FakeUnit unit;
};

TEST_F(StopRequests, AStopRequestStopsTheUnitWhenItsEngineStops)
{
    int32_t status = 0;
    StopRequest request(&unit, status);
    unit.state = ExecutionState::Running;
    std::atomic<bool> heldWhileWaiting{false};
    // Runs inside the wait on the worker, so the current thread id is the worker's and shows that
    // the transferred hold arrived.
    unit.stopWait = [&](int32_t&) { heldWhileWaiting = unit.access.HeldBy(tThreadUtility::getCurrentThreadId()); };
    RunOnWorker(request);
    EXPECT_TRUE(heldWhileWaiting);
    EXPECT_EQ(unit.calls, (std::vector<std::string>{"stop wait", "state 268435456"}));
    EXPECT_EQ(unit.state, ExecutionState::Stopped);
}

TEST_F(StopRequests, AUnitStoppedOrTakenDownMeanwhileIsLeftAsItIs)
{
    for (int32_t ending : {kErrBufferNotAvailable, kErrUnitNotInitialized}) {
        int32_t status = 0;
        StopRequest request(&unit, status);
        unit.calls.clear();
        unit.state = ExecutionState::Running;
        // Both codes say that the unit was stopped or taken down by someone else, so no state
        // change may follow the wait.
        unit.stopWait = [&](int32_t& waitStatus) { waitStatus = ending; };
        RunOnWorker(request);
        EXPECT_EQ(unit.calls, std::vector<std::string>{"stop wait"});
    }
    // The request is reused for the next run.
    int32_t status = 0;
    StopRequest request(&unit, status);
    unit.stopWait = nullptr;
    // Here the wait succeeds, but the unit is already Stopped, and the request must not stop it a
    // second time.
    unit.state = ExecutionState::Stopped;
    unit.calls.clear();
    RunOnWorker(request);
    EXPECT_EQ(unit.calls, std::vector<std::string>{"stop wait"});
}

TEST_F(StopRequests, AStopTriggerWaitsForTheLastBufferBeforeTheUnitStops)
{
    int32_t status = 0;
    StopTriggerRequest request(&unit, status);
    // The request reads the last acquired number once the trigger has come and waits for that
    // buffer, hence "buffer wait 41".
    unit.lastAcquired = 41;
    RunOnWorker(request);
    EXPECT_EQ(unit.calls, (std::vector<std::string>{"stop trigger wait", "buffer wait 41", "stop on trigger"}));

    unit.calls.clear();
    // If the last buffer does not arrive, the stop on trigger is left out. The same request object
    // serves for this second run.
    unit.bufferWait = [](int32_t& waitStatus) { waitStatus = kKslStatusTimeout; };
    RunOnWorker(request);
    EXPECT_EQ(unit.calls, (std::vector<std::string>{"stop trigger wait", "buffer wait 41"}));
}

} // namespace
