#include "qv/bxl/osdep/Thread.h"
#include "platform/os/Semaphore.h"
#include "platform/os/Task.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/osdep/Event.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using qv::bxl::osdep::Event;
using qv::bxl::osdep::Thread;

namespace {

/// Runs until it is told to stop.
class Worker : public Thread
{
public:
    ~Worker() override
    {
        stop.set();
        waitForCompletion();
        cleanup();
    }

    Event stop{true, false};
    std::atomic<bool> ran = false;

protected:
    int proc() override
    {
        ran = true;
        stop.wait();
        return 3;
    }
};

TASK_DESC Describe(int task)
{
    TASK_DESC description;
    EXPECT_EQ(taskInfoGet(task, &description), OK);
    return description;
}

/// Holds its name until the semaphore is given.
int Squat(intptr_t semaphore, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    semTake(reinterpret_cast<SEM_ID>(semaphore), WAIT_FOREVER);
    return 0;
}

} // namespace

TEST(Thread, StartsANamedTaskAtTheDefaultPriorityWithAtLeastTheSmallestStack)
{
    // Threads are numbered through the life of the process: a first thread shows which number is next.
    unsigned next = 0;
    {
        Worker first;
        first.start(0);
        const std::string name = Describe(first.taskId()).td_name;
        ASSERT_TRUE(name.starts_with("tQvBxl")) << name;
        next = unsigned(std::stoul(name.substr(6))) + 1;
    }
    const auto named = [&](unsigned offset) { return "tQvBxl" + std::to_string(next + offset); };

    // A task that already has the next name makes the thread take the one after.
    const SEM_ID release = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    ASSERT_NE(taskSpawn(named(0).c_str(), 100, 0, 0x8000, Squat, reinterpret_cast<intptr_t>(release)), ERROR);
    Worker worker;
    worker.start(20000);
    ASSERT_TRUE(test::Eventually([&] { return worker.ran.load(); }));
    const auto description = Describe(worker.taskId());
    EXPECT_EQ(description.td_name, named(1));
    EXPECT_EQ(description.td_stackSize, 0x8000u);
    EXPECT_EQ(description.td_options & VX_FP_TASK, VX_FP_TASK);
    EXPECT_EQ(worker.getPriority(), 4u);
    EXPECT_EQ(worker.getOSPriority(), 100);

    Worker large;
    large.start(65536);
    EXPECT_EQ(Describe(large.taskId()).td_stackSize, 65536u);
    EXPECT_EQ(Describe(large.taskId()).td_name, named(2));

    EXPECT_EQ(worker.setName("tRenamed"), OK);
    EXPECT_EQ(taskNameToId("tRenamed"), worker.taskId());
    semGive(release);
}

TEST(Thread, MapsPriorityLevelsBothWays)
{
    Worker worker;
    worker.start(0);
    EXPECT_THROW(worker.setPriority(9), qv::bxl::exception::InvalidArgument);
    worker.setPriority(8);
    EXPECT_EQ(worker.getOSPriority(), 0);
    const std::pair<int, uint32_t> levels[] = {{105, 3}, {100, 4}, {255, 0}, {1, 8}, {110, 1}, {6, 7}};
    for (const auto& [priority, level] : levels) {
        worker.setOSPriority(priority);
        EXPECT_EQ(worker.getPriority(), level) << priority;
    }
    EXPECT_THROW(worker.setOSPriority(256), qv::bxl::osdep::PosixError);
}

TEST(Thread, EveryWaiterReturnsWhenTheBodyEndsAndCleanupIsSafeTwice)
{
    Worker worker;
    worker.start(0);
    std::atomic<int> returned = 0;
    std::atomic<TASK_ID> ids[2] = {0, 0};
    std::vector<std::thread> waiters;
    for (auto& id : ids)
        waiters.emplace_back([&] {
            id = taskIdSelf();
            worker.waitForCompletion();
            ++returned;
        });
    // Both wait on the body's one signal before it comes.
    ASSERT_TRUE(test::Eventually([&] {
        for (const auto& id : ids)
            if (id == 0 || Describe(id).td_status != TaskState::Pended)
                return false;
        return true;
    }));
    worker.stop.set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(returned, 2);
    worker.waitForCompletion();
    worker.cleanup();
    worker.cleanup();
    worker.waitForCompletion();
}

TEST(Thread, SuspendAndResumeAnswerThePlatformsResults)
{
    Worker worker;
    worker.start(0);
    EXPECT_EQ(worker.suspend(), OK);
    EXPECT_TRUE(Describe(worker.taskId()).td_suspended);
    EXPECT_EQ(worker.resume(), OK);
    EXPECT_FALSE(Describe(worker.taskId()).td_suspended);
    Thread::yield();
}

TEST(Thread, AFailedStartLeavesNothingToWaitForOrCleanUp)
{
    class Unstartable : public Worker
    {
    public:
        Unstartable() { m_priorities[kDefaultPriorityLevel] = kLowestTaskPriority + 1; }
    };
    Unstartable thread;
    EXPECT_THROW(thread.start(0), qv::bxl::osdep::PosixError);
    EXPECT_EQ(thread.taskId(), 0);
    thread.waitForCompletion();
    thread.cleanup();
    EXPECT_FALSE(thread.ran);
}
