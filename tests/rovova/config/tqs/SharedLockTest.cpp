/*
 * Checks how the scoped shared lock asks a store for access, repeats the question until it is
 * granted or the time is up, and reports completion when its scope ends. The first two tests drive
 * it through a fake configuration with a scripted queue of answers; the last opens the real store
 * twice to see one client keep another waiting. In the script 0 means not yet, 1 means granted and
 * 0x80004005 is a failure, while an empty script keeps refusing.
 */
#include "FakeConfiguration.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/SharedLock.h"
#include "qv/rovova/config/tqs/TQSAccess.h"

#include <gtest/gtest.h>

using namespace qv::tagger::config::tqs;

namespace {

/// A holder of the fake's own reference, which the fake does not free.
ItqsSynchronizedConfigurationPtr Holder(test::FakeConfiguration& fake)
{
    return ItqsSynchronizedConfigurationPtr(&fake);
}

} // namespace

TEST(SharedLock, AsksUntilGrantedAndCompletesAtTheEndOfItsScope)
{
    struct Case
    {
        std::deque<int32_t> answers;
        int32_t timeoutMs;
        bool granted;
        int asks;
    };
    // The 25 ms case expects exactly three asks, so it depends on how long the lock pauses between
    // them. Zero and negative timeouts still ask once before giving up.
    const Case cases[] = {
        {{1}, 10000, true, 1}, {{0, 0, 1}, 10000, true, 3}, {{}, 25, false, 3}, {{}, 0, false, 1}, {{}, -5, false, 1},
    };
    for (const Case& c : cases) {
        test::FakeConfiguration fake;
        fake.answers = c.answers;
        const auto holder = Holder(fake);
        if (c.granted) {
            {
                SharedLock lock(holder, c.timeoutMs);
                EXPECT_EQ(fake.completions, 0);
            }
            EXPECT_EQ(fake.completions, 1);
        } else {
            try {
                SharedLock lock(holder, c.timeoutMs);
                ADD_FAILURE() << "granted after " << c.timeoutMs;
            } catch (const qv::bxl::exception::Timeout& e) {
                EXPECT_EQ(e.getErrorCode(), int32_t(0x8ABC7003));
                EXPECT_EQ(e.line, 44u);
            }
            EXPECT_EQ(fake.completions, 0);
        }
        EXPECT_EQ(fake.asks, c.asks) << c.timeoutMs;
    }
}

TEST(SharedLock, AStoreFailureEndsTheWaitAndACompletionFailureIsDropped)
{
    test::FakeConfiguration fake;
    fake.answers = {0, int32_t(0x80004005), 1};
    const auto holder = Holder(fake);
    try {
        SharedLock lock(holder, 10000);
        FAIL() << "granted";
    } catch (const TQSException& e) {
        EXPECT_EQ(e.getErrorCode(), int32_t(0x80004005));
        EXPECT_STREQ(e.what(), "A CtqsException was encountered (0x80004005)");
        EXPECT_EQ(e.line, 36u);
    }
    // The 0 and the failure were consumed; the 1 behind them is not asked for.
    EXPECT_EQ(fake.asks, 2);

    fake.answers = {1};
    fake.completeResult = int32_t(0x80004005);
    // The failure arises while the lock is being destroyed, where an escaping exception would by
    // default end the program.
    EXPECT_NO_THROW({ SharedLock lock(holder, 10); });
    EXPECT_EQ(fake.completions, 1);
}

TEST(SharedLock, AnotherClientOfTheStoreWaitsUntilTheHolderIsDone)
{
    TQSAccessInitialize();
    {
        // The store's objects go before the store does.
        StorageInterfaces first = openStorageInterfaces(qv::bxl::WideString());
        StorageInterfaces second = openStorageInterfaces(qv::bxl::WideString());
        {
            SharedLock held(*first.synchronized, 200);
            EXPECT_THROW(SharedLock(*second.synchronized, 200), qv::bxl::exception::Timeout);
            // The client that holds the lock can take it again, even with no time to wait.
            SharedLock again(*first.synchronized, 0);
        }
        // Granted on the first ask, so both locks of the first client were given up with their
        // scope.
        EXPECT_NO_THROW(SharedLock(*second.synchronized, 0));
    }
    TQSAccessFinalize();
}
