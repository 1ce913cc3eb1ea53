// Signal waits through the exports: which signals exist, the old numbers, and callbacks on the thread pool.
#include "tests/vexa/api/ExportFixture.h"

#include "tests/support/Environment.h"

#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace apitest {
namespace {

using SignalWaitExports = ExportTest;

TEST_F(SignalWaitExports, OnlyKnownSignalsAreWaitedFor)
{
    OpenSession();
    EXPECT_EQ(imgSessionWaitSignal(sessionId, 20, kImgSignalHigh, 0), kErrBadSignalType);
    EXPECT_EQ(imgSessionWaitSignal(sessionId, 0xFFFFFFFF, kImgSignalHigh, 0), kErrBadSignalType);
    EXPECT_EQ(imgSessionWaitSignal(sessionId, 16, kImgSignalHigh, 0), kErrBadSignalType)
        << "16 is a status signal with no wait";
    // 12 is the old number of a line, not a status identifier, so the pair is refused as a bad
    // type. A line number out of range gives the trigger line error instead.
    EXPECT_EQ(imgSessionWaitSignal2(sessionId, kImgSignalStatus, 12, kImgSignalHigh, 0), kErrBadSignalType);
    EXPECT_EQ(imgSessionWaitSignal2(sessionId, kImgSignalEncoder, 0, kImgSignalHigh, 0), kErrBadSignalType);
    // Lines that the board does not have.
    EXPECT_EQ(imgSessionWaitSignal2(sessionId, kImgSignalQlnk, 7, kImgSignalHigh, 0), kErrBadTriggerLine);
    EXPECT_EQ(imgSessionWaitSignal2(sessionId, kImgSignalIsoIn, 99, kImgSignalHigh, 0), kErrBadTriggerLine);
    EXPECT_EQ(imgSessionWaitSignal2(sessionId, kImgSignalSoftware, 0, kImgSignalHigh, 0), kErrBadTriggerLine);
}

TEST_F(SignalWaitExports, AnAsynchronousWaitNeedsACallbackAndAWaitableType)
{
    OpenSession();
    // Session 0 is invalid too, yet the missing callback is what gets reported, so the callback
    // must be checked before the session.
    EXPECT_EQ(imgSessionWaitSignalAsync2(0, kImgSignalStatus, kImgAcquisitionDone, kImgSignalHigh, nullptr, nullptr),
              kErrInvalidArgument);
    EXPECT_EQ(imgSessionWaitSignalAsync(0, 8, kImgSignalHigh, nullptr, nullptr), kErrInvalidArgument);
    auto never = [](uint32_t, int32_t, uint32_t, uint32_t, void*) -> uint32_t {
        ADD_FAILURE() << "nothing was queued";
        return 0;
    };
    EXPECT_EQ(imgSessionWaitSignalAsync2(0, kImgSignalStatus, kImgAcquisitionDone, kImgSignalHigh, never, nullptr),
              kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionWaitSignalAsync2(sessionId, kImgSignalEncoder, 0, kImgSignalHigh, never, nullptr),
              kErrBadSignalType);
    // The old form hands its callback one signal number where the new form hands it a type and an
    // identifier, so it needs a function of its own.
    auto neverOld = [](uint32_t, int32_t, uint32_t, void*) -> uint32_t {
        ADD_FAILURE() << "nothing was queued";
        return 0;
    };
    // 17 is the first number past the old range. It is refused by the call itself, whereas a line
    // that the board lacks is reported through the callback.
    EXPECT_EQ(imgSessionWaitSignalAsync(sessionId, 17, kImgSignalHigh, neverOld, nullptr), kErrBadSignalType);
}

struct Call
{
    uint32_t session;
    int32_t status;
    uint32_t signal;
    void* userData;
};

// The callback appends on a pool thread while the test reads, so both must hold this lock. Nothing
// empties the vector, so the exact count checked below holds only while a single test uses
// RecordOldForm.
std::mutex callsLock;
std::vector<Call> calls;

uint32_t RecordOldForm(uint32_t session, int32_t status, uint32_t signal, void* userData)
{
    std::lock_guard guard(callsLock);
    calls.push_back({session, status, signal, userData});
    return 1;
}

// Locks for the length of one poll only, so the callback can get in between two polls. The caller
// must not hold callsLock, as std::mutex cannot be locked twice by one thread.
size_t CallCount()
{
    std::lock_guard guard(callsLock);
    return calls.size();
}

TEST_F(SignalWaitExports, TheOldFormCallbackSeesTheOldNumberAndAFailedWaitEndsIt)
{
    OpenSession();
    int tag = 0;
    // QLNK line 4 is old number 12; the board has no such line, so the wait fails and is not armed again.
    ASSERT_EQ(imgSessionWaitSignalAsync(sessionId, 12, kImgSignalHigh, &RecordOldForm, &tag), 0);
    ASSERT_TRUE(test::Eventually([] { return CallCount() >= 1; }));
    // Taken only after the polling has ended, because CallCount locks the same mutex.
    std::lock_guard guard(callsLock);
    ASSERT_EQ(calls.size(), 1u) << "a callback that answers 1 is not called again after a failed wait";
    EXPECT_EQ(calls[0].session, sessionId);
    EXPECT_EQ(calls[0].status, kErrBadTriggerLine);
    EXPECT_EQ(calls[0].signal, 12u);
    EXPECT_EQ(calls[0].userData, &tag);
}

std::atomic<int> newFormCalls{0};

// Runs on pool threads, possibly several at once, so it counts through an atomic that it reaches
// by the user data.
uint32_t CountNewForm(uint32_t, int32_t status, uint32_t type, uint32_t identifier, void* userData)
{
    EXPECT_EQ(status, kErrBadSignalType);
    EXPECT_EQ(type, uint32_t{kImgSignalStatus});
    EXPECT_EQ(identifier, 12u);
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    return 1;
}

TEST_F(SignalWaitExports, ABadIdentifierReachesTheCallbackAsTheWaitsStatus)
{
    OpenSession();
    // Each call returns 0 because the request was queued; the bad identifier shows only when the
    // wait runs. The synchronous form returns the same error directly.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(
            imgSessionWaitSignalAsync2(sessionId, kImgSignalStatus, 12, kImgSignalHigh, &CountNewForm, &newFormCalls),
            0);
    EXPECT_TRUE(test::Eventually([] { return newFormCalls.load() == 4; }));
}

TEST_F(SignalWaitExports, AWaitThatCannotBeQueuedLeavesNothingBehind)
{
    OpenSession();
    // Without a pool nothing can be queued; the request made for it is freed again.
    ThreadPool::Stop();
    auto never = [](uint32_t, int32_t, uint32_t, uint32_t, void*) -> uint32_t {
        ADD_FAILURE() << "nothing was queued";
        return 0;
    };
    // The arguments are valid here, so the refusal comes from the stopped pool. The check is an
    // EXPECT and not an ASSERT so that a failure still reaches the restart below.
    EXPECT_EQ(
        imgSessionWaitSignalAsync2(sessionId, kImgSignalStatus, kImgAcquisitionDone, kImgSignalHigh, never, nullptr),
        kErrInvalidArgument);
    // The pool is reached through static functions, so a stop would outlast this test and later
    // tests could not queue their waits.
    ThreadPool::Start();
}

} // namespace
} // namespace apitest
