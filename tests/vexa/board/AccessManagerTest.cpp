// The access manager through threads that hold, wait, suspend and hand over one board.
#include "vexa/source/User/Board/AccessManager.h"

#include "tests/support/Environment.h"

#include "platform/ksl/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class AccessManagerTest : public ::testing::Test
{
protected:
    int32_t status = 0;
    AccessManager manager{status};
    std::mutex orderLock;
    std::vector<int> order;

    void Note(int event)
    {
        std::lock_guard guard(orderLock);
        order.push_back(event);
    }
    std::vector<int> Order()
    {
        std::lock_guard guard(orderLock);
        return order;
    }
};

TEST_F(AccessManagerTest, NestedHoldsOfOneThreadNeverWaitAndReturnTheRecord)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
    for (int i = 0; i < 3; ++i)
        manager.Acquire();
    EXPECT_EQ(manager.HoldsOfCurrentThread(), 3u);
    EXPECT_EQ(manager.FreeRecordCount(), 99u);
    for (int i = 0; i < 3; ++i)
        manager.Release();
    EXPECT_EQ(manager.HoldsOfCurrentThread(), 0u);
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
    // A release with nothing held changes nothing.
    manager.Release();
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
}

TEST_F(AccessManagerTest, WaitersAreAdmittedInArrivalOrder)
{
    manager.Acquire();
    std::atomic<int> queued{0};
    std::thread b([&] {
        ++queued;
        manager.Acquire();
        Note(2);
        manager.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return manager.FreeRecordCount() == 98; }));
    std::thread c([&] {
        manager.Acquire();
        Note(3);
        manager.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return manager.FreeRecordCount() == 97; }));
    Note(1);
    manager.Release();
    b.join();
    c.join();
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
}

TEST_F(AccessManagerTest, ASuspendedHolderLetsAWaiterInAndResumesAfterIt)
{
    manager.Acquire();
    std::atomic<bool> inside{false};
    std::atomic<bool> leave{false};
    std::thread b([&] {
        manager.Acquire();
        inside = true;
        while (!leave)
            std::this_thread::yield();
        Note(2);
        manager.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return manager.FreeRecordCount() == 98; }));
    manager.Suspend();
    ASSERT_TRUE(test::Eventually([&] { return inside.load(); }));
    std::thread resume([&] {
        // Resuming waits for b's release.
        leave = true;
    });
    manager.Resume();
    Note(3);
    resume.join();
    b.join();
    EXPECT_EQ(Order(), (std::vector<int>{2, 3}));
    EXPECT_EQ(manager.HoldsOfCurrentThread(), 1u);
    manager.Release();
}

TEST_F(AccessManagerTest, TransferToAWaitingThreadLetsItInAndTheGiverContinuesAfterItsRelease)
{
    manager.Acquire();
    std::atomic<uint32_t> id{0};
    std::thread b([&] {
        id = tThreadUtility::getCurrentThreadId();
        manager.Acquire();
        Note(1);
        manager.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return manager.FreeRecordCount() == 98; }));
    manager.TransferHold(id);
    Note(2);
    b.join();
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(manager.HoldsOfCurrentThread(), 1u);
    manager.Release();
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
}

TEST_F(AccessManagerTest, TransferToAThreadWithoutARecordMakesTheBoardItsOwnUntilItReleases)
{
    manager.Acquire();
    std::atomic<uint32_t> id{0};
    std::atomic<bool> go{false};
    std::atomic<uint32_t> holdsInside{0};
    std::thread b([&] {
        id = tThreadUtility::getCurrentThreadId();
        while (!go)
            std::this_thread::yield();
        // The handed-over hold is taken as its own: no wait, no further hold.
        manager.Acquire();
        holdsInside = manager.HoldsOfCurrentThread();
        Note(1);
        manager.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return id.load() != 0; }));
    std::thread starter([&] {
        // The giver blocks in TransferHold; let the target run once the hand-over is in place.
        ASSERT_TRUE(test::Eventually([&] { return manager.FreeRecordCount() == 98; }));
        go = true;
    });
    manager.TransferHold(id);
    Note(2);
    starter.join();
    b.join();
    EXPECT_EQ(holdsInside.load(), 1u);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    manager.Release();
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
}

TEST_F(AccessManagerTest, TransferToASuspendedThreadPutsItsHoldsBackAtOnce)
{
    std::atomic<uint32_t> id{0};
    std::atomic<int> phase{0};
    std::thread b([&] {
        id = tThreadUtility::getCurrentThreadId();
        manager.Acquire();
        manager.Suspend();
        phase = 1;
        while (phase != 2)
            std::this_thread::yield();
        // The transfer already put the record back: Resume finds nothing to resume.
        manager.Resume();
        Note(1);
        manager.Release();
    });
    ASSERT_TRUE(test::Eventually([&] { return phase.load() == 1; }));
    manager.Acquire();
    std::thread release([&] {
        ASSERT_TRUE(test::Eventually([&] { return manager.FreeRecordCount() == 98; }));
        phase = 2;
    });
    manager.TransferHold(id);
    Note(2);
    release.join();
    b.join();
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    manager.Release();
    EXPECT_EQ(manager.FreeRecordCount(), 100u);
}

TEST_F(AccessManagerTest, TheHundredAndFirstHolderGetsANewRecord)
{
    std::vector<std::thread> holders;
    std::atomic<int> suspended{0};
    std::atomic<bool> done{false};
    // Suspended holders keep their records, so 101 are in use at once.
    for (int i = 0; i < 101; ++i)
        holders.emplace_back([&] {
            manager.Acquire();
            manager.Suspend();
            ++suspended;
            while (!done)
                std::this_thread::yield();
            manager.Resume();
            manager.Release();
        });
    ASSERT_TRUE(test::Eventually([&] { return suspended.load() == 101; }));
    EXPECT_EQ(manager.FreeRecordCount(), 0u);
    done = true;
    for (auto& thread : holders)
        thread.join();
    // Records are reused, never given back to the allocator.
    EXPECT_EQ(manager.FreeRecordCount(), 101u);
}

} // namespace
