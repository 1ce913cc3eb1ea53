/*
 * Opens events, locks and semaphores from parameter blocks and checks what they do when waited on,
 * set, reset and closed, then checks the 32-bit atomic counters. An acquire is judged by two
 * results: the count it returns, 1 when the object was obtained and 0 when not, and the status it
 * writes. The status also works as an input, because a call that finds an error already in it does
 * nothing. For that reason the tests set it back to 0 after an expected failure before they go on
 * using it. Locks belong to a thread, so those checks run on short-lived threads that are joined
 * at once.
 */
#include "platform/ksl/Sync.h"
#include "platform/ksl/Thread.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Makes the smart pointer end a handle with syncClose instead of delete, also when a failed ASSERT
// leaves the test early.
struct Closer
{
    void operator()(iSync* sync) const { syncClose(sync); }
};
using Sync = std::unique_ptr<iSync, Closer>;

// For blocks that are expected to be good. The checks do not stop the test: after a failed open
// the failure is recorded and the null pointer still goes back to the caller.
Sync Open(const iSync::tParam& param)
{
    tStatus status = 0;
    Sync sync(syncOpen(param, &status));
    EXPECT_EQ(status, 0);
    EXPECT_NE(sync, nullptr);
    return sync;
}

} // namespace

TEST(Sync, AWaitThatRunsOutReportsTheTimeOut)
{
    for (const tSyncKind kind : {kSyncKindAutoResetEvent, kSyncKindManualResetEvent}) {
        const Sync event = Open(SyncParamEvent(kind, kSyncAttrTimedWait));
        const Sync semaphore = Open(SyncParamSemaphore(0));
        // Nothing sets the event and the semaphore starts at 0, so neither acquire can succeed and
        // both must run out.
        for (iSync* sync : {event.get(), semaphore.get()}) {
            tStatus status = 0;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(sync->acquire(30, &status), 0u);
            EXPECT_EQ(status, -50550);
            // Only a lower bound is checked, since a busy machine may wake the thread later than
            // asked. The steady clock keeps changes of the wall clock out of the measurement.
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
            // Without this the poll would be skipped because of the first timeout and would still
            // leave a timeout in the status, so the checks below would prove nothing.
            status = 0;
            EXPECT_EQ(sync->acquire(0, &status), 0u);
            EXPECT_EQ(status, kKslStatusTimeout);
        }
    }
}

TEST(Sync, AnAutoResetEventLetsOneWaiterThroughAndAManualOneAllUntilReset)
{
    const Sync autoReset = Open(SyncParamEvent(kSyncKindAutoResetEvent));
    autoReset->release();
    // An event is either set or not. This second set finds it set already and adds nothing, so
    // only one of the two waits below gets through.
    autoReset->post(kSyncPostSet, 1);
    tStatus status = 0;
    EXPECT_EQ(autoReset->acquire(0, &status), 1u) << "a set while nobody waits releases the next wait";
    EXPECT_EQ(autoReset->acquire(0, &status), 0u) << "two sets are one";
    status = 0;
    autoReset->release();
    // A reset takes back a set that no wait has used up yet.
    autoReset->reset();
    EXPECT_EQ(autoReset->acquire(0, &status), 0u);

    status = 0;
    // The last argument opens the event already set. A wait on a manual-reset event does not use
    // up the set, so both acquires return 1.
    const Sync manual = Open(SyncParamEvent(kSyncKindManualResetEvent, 0, true));
    EXPECT_EQ(manual->acquire(0, &status), 1u);
    EXPECT_EQ(manual->acquire(0, &status), 1u);
    manual->reset(&status);
    EXPECT_EQ(manual->acquire(0, &status), 0u);
}

TEST(Sync, AWaiterIsWokenBySetFromAnotherThread)
{
    const Sync event = Open(SyncParamEvent(kSyncKindAutoResetEvent));
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        tStatus status = 0;
        through = event->acquire(kSyncWaitForever, &status) == 1 && status == 0;
    });
    // It does not matter whether the waiter is already waiting: a set that comes first is kept for
    // its acquire. A lost wake-up would show as a join that never returns.
    event->post(kSyncPostSet, 1);
    waiter.join();
    EXPECT_TRUE(through);
}

TEST(Sync, ATokenOpensAHandleToTheSameEventWhileTheEventLives)
{
    const Sync event = Open(SyncParamEvent(kSyncKindAutoResetEvent, kSyncAttrTokenSettable | kSyncAttrTimedWait));
    tStatus status = 0;
    const iSync::tKernelToken token = event->getKernelToken(&status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(event->getKernelToken().word[0], token.word[0]) << "one token per event";

    Sync kernelSide(syncOpen(SyncParamFromToken(token), &status));
    ASSERT_NE(kernelSide, nullptr);
    // Set through the second handle and taken through the first, which shows that both stand for
    // one event.
    kernelSide->post(kSyncPostSet, 1, &status);
    EXPECT_EQ(event->acquire(0, &status), 1u);
    EXPECT_EQ(status, 0);

    // Flipping one bit makes sure that the word differs from the real one. Word 0 stays right, so
    // the refusal shows that word 1 is compared too.
    iSync::tKernelToken forged = token;
    forged.word[1] ^= 1;
    EXPECT_EQ(syncOpen(SyncParamFromToken(forged), &status), nullptr);
    EXPECT_EQ(status, kKslStatusInvalidHandle);

    status = 0;
    const Sync lock = Open(SyncParamLock());
    lock->getKernelToken(&status);
    EXPECT_EQ(status, kKslStatusBadState) << "only events have tokens";
}

TEST(Sync, ATokenNamesNothingOnceItsEventIsClosed)
{
    Sync event = Open(SyncParamEvent(kSyncKindManualResetEvent));
    const iSync::tKernelToken token = event->getKernelToken();
    // This is the reset of the smart pointer, not of the event: it closes the only handle. The
    // token is a plain copy and remains, but no longer leads anywhere.
    event.reset();
    tStatus status = 0;
    EXPECT_EQ(syncOpen(SyncParamFromToken(token), &status), nullptr);
    EXPECT_EQ(status, kKslStatusInvalidHandle);
}

TEST(Sync, ALockIsRecursiveForItsHolderAndKeepsOthersOut)
{
    const Sync lock = Open(SyncParamLock(kSyncKindMutex, kSyncAttrRecursive));
    tStatus status = 0;
    ASSERT_EQ(lock->acquire(kSyncWaitForever, &status), 1u);
    // The holder now has the lock twice and must release it twice before another thread can get
    // it.
    ASSERT_EQ(lock->acquire(kSyncWaitForever, &status), 1u);
    std::thread([&] {
        tStatus other = 0;
        EXPECT_EQ(lock->acquire(20, &other), 0u);
        EXPECT_EQ(other, kKslStatusTimeout);
        // The timeout just seen would otherwise turn the release into a call that does nothing.
        other = 0;
        lock->release(&other);
        EXPECT_EQ(other, kKslStatusBadState) << "a thread that does not hold it cannot release it";
    }).join();
    lock->release(&status);
    std::thread([&] { EXPECT_EQ(lock->acquire(0, nullptr), 0u) << "still held once"; }).join();
    lock->release(&status);
    std::thread([&] {
        // The lock belongs to the thread that took it, so this thread has to give it back itself
        // before it ends.
        EXPECT_EQ(lock->acquire(0, nullptr), 1u);
        lock->release();
    }).join();
    EXPECT_EQ(status, 0);
}

TEST(Sync, ASemaphoreCountsUpToItsMaximum)
{
    // Starts at 1 with a maximum of 2. The first post makes it 2; the second would make it 3, so
    // it is refused and the count stays 2. Two acquires then succeed and the third finds 0.
    const Sync semaphore = Open(SyncParamSemaphore(1, 2));
    tStatus status = 0;
    semaphore->post(kSyncPostSet, 1, &status);
    semaphore->post(kSyncPostSet, 1, &status);
    EXPECT_EQ(status, kKslStatusOutOfRange);
    status = 0;
    EXPECT_EQ(semaphore->acquire(0, &status), 1u);
    EXPECT_EQ(semaphore->acquire(0, &status), 1u);
    EXPECT_EQ(semaphore->acquire(0, &status), 0u);
}

TEST(Sync, RefusesBlocksItDoesNotKnowAndCallsOnceTheStatusHoldsAnError)
{
    iSync::tParam unknownKind = SyncParamLock(7);
    iSync::tParam wrongVersion = SyncParamLock();
    wrongVersion.word[kSyncWordVersion] = 2;
    // The last block is of the right kind and version but starts at 3, above its own maximum of 2.
    for (const auto& param : {unknownKind, wrongVersion, SyncParamSemaphore(3, 2)}) {
        tStatus status = 0;
        EXPECT_EQ(syncOpen(param, &status), nullptr);
        EXPECT_EQ(status, kKslStatusBadParameter);
    }
    // The block itself is good here, so the null result comes from the status alone, and the -1
    // must be left as it was.
    tStatus failed = -1;
    EXPECT_EQ(syncOpen(SyncParamLock(), &failed), nullptr);
    EXPECT_EQ(failed, -1);
    const Sync event = Open(SyncParamEvent(kSyncKindAutoResetEvent, 0, true));
    EXPECT_EQ(event->acquire(0, &failed), 0u) << "nothing is taken";
    // The event was opened set, and this wait still finds it so: the refused acquire did not use
    // it up. A null status is accepted and counts as no earlier error.
    EXPECT_EQ(event->acquire(0, nullptr), 1u);
}

TEST(SyncAtomic, PostOperationsGiveThePreviousValue)
{
    tSyncAtomicU32 count(1);
    // The value goes from 1 to 0 and back to 1 while the old value is returned each time; the
    // prefix form then returns the new value, 2.
    EXPECT_EQ(count--, 1u);
    EXPECT_EQ(count++, 0u);
    EXPECT_EQ(++count, 2u);
    count = 0;
    EXPECT_EQ(--count, 0xFFFFFFFFu);
    tSyncAtomicI32 signed32(INT32_MAX);
    // Going past either end wraps round: 0 becomes 0xFFFFFFFF above, and INT32_MAX becomes
    // INT32_MIN, which a plain int would not guarantee.
    EXPECT_EQ(++signed32, INT32_MIN);
}
