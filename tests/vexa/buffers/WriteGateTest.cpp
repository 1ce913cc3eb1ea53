#include "tests/support/Environment.h"

#include "vexa/source/User/Buffer/WriteGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

/// What the threads of a case have got to: how many calls of the gate's lock have begun, and whether the close has
/// returned.
struct Progress
{
    std::mutex mutex;
    std::condition_variable changed;
    int lockCalls = 0;
    bool closeReturned = false;

    template <typename Change>
    void Note(Change&& change)
    {
        {
            const std::lock_guard guard(mutex);
            change();
        }
        changed.notify_all();
    }
    template <typename Reached>
    bool WaitUntil(Reached&& reached)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, test::kPatience, reached);
    }
};

Progress* progress = nullptr;

/// A mutex that tells the case each time a call of lock begins, before that call may wait.
class WatchedLock
{
public:
    void lock()
    {
        progress->Note([] { ++progress->lockCalls; });
        m_mutex.lock();
    }
    void unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// The closing thread gets as far as taking the gate's lock while the writer holds its pass: the close may not return
// before the write is over, and once it has returned the closer sees the whole write and no new write may begin.
TEST(WriteGate, ACloseWaitsForTheWriteInProgressAndNoWriteBeginsAfterIt)
{
    Progress watched;
    progress = &watched;
    BasicWriteGate<WatchedLock> gate;
    std::vector<uint8_t> memory(4096, 0);
    bool closerSawTheWholeWrite = false;
    std::optional<std::thread> closer;
    {
        const auto pass = gate.Enter();
        ASSERT_TRUE(pass);
        closer.emplace([&] {
            gate.Close();
            closerSawTheWholeWrite = std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0xA5; });
            watched.Note([&] { watched.closeReturned = true; });
        });
        // The writer's own Enter was the first call of the lock; the second is the closer's.
        const bool closing = watched.WaitUntil([&] { return watched.lockCalls >= 2 || watched.closeReturned; });
        std::fill(memory.begin(), memory.end(), uint8_t{0xA5});
        const std::lock_guard guard(watched.mutex);
        EXPECT_TRUE(closing);
        EXPECT_FALSE(watched.closeReturned) << "the close returned while a write was in progress";
    }
    closer->join();
    EXPECT_TRUE(watched.closeReturned);
    EXPECT_TRUE(closerSawTheWholeWrite);
    EXPECT_TRUE(gate.IsClosed());
    EXPECT_FALSE(gate.Enter());
    progress = nullptr;
}

} // namespace
