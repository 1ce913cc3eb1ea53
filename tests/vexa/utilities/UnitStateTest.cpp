// The unit's execution state, its attribute stream file and its attribute keys, through the exports.
#include "tests/vexa/api/ExportFixture.h"

#include "tests/support/Environment.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace ExecutionState;

class UnitState : public apitest::ExportTest
{
protected:
    // Uses EXPECT because ASSERT can only be used in functions that return void. If the call
    // fails, the failure is recorded and the test goes on with whatever state holds, 0 if it was
    // not written.
    uint32_t State()
    {
        uint32_t state = 0;
        EXPECT_EQ(qvvexauGetExecutionState(sessionId, &state), 0);
        return state;
    }
};

TEST_F(UnitState, TheLadderIsWalkedToTheTarget)
{
    OpenSession();
    const uint32_t start = State();
    // A change to the state the unit is already in succeeds and leaves it there.
    EXPECT_EQ(qvvexauChangeExecutionState(sessionId, start), 0);
    EXPECT_EQ(State(), start);
    EXPECT_EQ(qvvexauChangeExecutionState(sessionId, Validated), 0);
    EXPECT_EQ(State(), uint32_t{Validated});
    // The target may also lie below the current state; the walk goes down as well as up.
    EXPECT_EQ(qvvexauChangeExecutionState(sessionId, Preinitialized), 0);
    EXPECT_EQ(State(), uint32_t{Preinitialized});
    // The id is unknown too, so the argument error shows that the pointer is checked before the
    // session.
    EXPECT_EQ(qvvexauGetExecutionState(0x7FFF0001, nullptr), kErrInvalidArgument);
    uint32_t state = 0;
    EXPECT_EQ(qvvexauGetExecutionState(0x7FFF0001, &state), kErrInvalidInterfaceOrSession);
}

TEST_F(UnitState, AttributesGoToAFileAndComeBack)
{
    OpenSession();
    // Attributes can be read back only in a state that allows editing; the end of this test shows
    // the refusal once the unit is Initialized.
    ASSERT_EQ(qvvexauChangeExecutionState(sessionId, Preinitialized), 0);
    // Writing any file here makes sure the folder exists. The exports see it as /c, while the
    // test's helpers use disk/c.
    test::WriteRootFile("disk/c/readme.txt", "");
    ASSERT_EQ(qvvexauWriteAttributes(sessionId, "/c/attributes.txt"), 0);
    const std::string text = test::ReadRootFile("disk/c/attributes.txt");
    // Two sections, each opening with its entry count.
    uint32_t boardCount = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%u\n", &boardCount), 1);
    EXPECT_GT(boardCount, 0u);
    uint32_t total = 0;
    ASSERT_EQ(qvvexauGetAttributeKeys(sessionId, nullptr, &total), 0);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    // At least one line for each key and one for each section's count: 50 keys need 52 lines or
    // more.
    EXPECT_GE(lines, size_t{total} + 2);

    EXPECT_EQ(qvvexauReadAttributes(sessionId, "/c/attributes.txt"), 0);
    EXPECT_EQ(qvvexauReadAttributes(sessionId, "/c/missing.txt"), kErrFileRead);
    // A missing folder is not created; the write fails.
    EXPECT_EQ(qvvexauWriteAttributes(sessionId, "/c/no-such-folder/attributes.txt"), kErrFileWrite);
    EXPECT_EQ(qvvexauWriteAttributes(sessionId, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauReadAttributes(sessionId, nullptr), kErrInvalidArgument);

    ASSERT_EQ(qvvexauChangeExecutionState(sessionId, Initialized), 0);
    // The same file was read without error above, so only the state can be the cause.
    EXPECT_EQ(qvvexauReadAttributes(sessionId, "/c/attributes.txt"), kErrCameraModelNotEditable);
}

TEST_F(UnitState, AWriteThatTheDiskCutsShortIsAFailure)
{
    OpenSession();
    ASSERT_EQ(qvvexauChangeExecutionState(sessionId, Preinitialized), 0);
    test::WriteRootFile("disk/c/readme.txt", "");
    // A disk that takes 16 bytes of any file, no more.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays, since a process without privileges
    // could not raise it again to restore the old value. With the signal ignored, a write past 16
    // bytes returns an error and does not end the process.
    const rlimit small{16, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const int32_t status = qvvexauWriteAttributes(sessionId, "/c/attributes.txt");
    // The limit holds for the whole process, so it is lifted before the status is checked;
    // otherwise the test framework's own files could be cut short too.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(status, kErrFileWrite);
}

TEST_F(UnitState, KeysListTheBoardFirstAndReportTheTotal)
{
    OpenSession();
    uint32_t total = 0;
    ASSERT_EQ(qvvexauGetAttributeKeys(sessionId, nullptr, &total), 0);
    ASSERT_GT(total, 3u);
    // One slot more than needed, all filled with 0xEE, so that a write past the given count shows
    // in the last slot.
    std::vector<VexaAttributeKey> keys(total + 1, VexaAttributeKey{0xEE, 0xEE});
    uint32_t count = total;
    ASSERT_EQ(qvvexauGetAttributeKeys(sessionId, keys.data(), &count), 0);
    EXPECT_EQ(count, total);
    EXPECT_EQ(keys[total].type, 0xEEu);
    std::set<uint32_t> ids;
    // Counts the places where an id is lower than the one before: ids 1, 5, 9, 2, 6 would give
    // one.
    uint32_t descents = 0;
    for (uint32_t i = 0; i < total; ++i) {
        EXPECT_GE(keys[i].type, 1u);
        EXPECT_LE(keys[i].type, 7u);
        ids.insert(keys[i].id);
        if (i > 0 && keys[i].id < keys[i - 1].id)
            ++descents;
    }
    // Board attributes then unit attributes, each in rising order: one step down where the unit's begin.
    EXPECT_LE(descents, 1u);
    EXPECT_EQ(ids.count(kAttrFrameTimeout), 1u);

    // Room for three keys with a fourth slot as a guard. The total is known to be above 3, so the
    // list is cut short; the call still succeeds, and count comes back as the full total, not as
    // the number of keys copied.
    std::vector<VexaAttributeKey> three(4, VexaAttributeKey{0xEE, 0xEE});
    count = 3;
    ASSERT_EQ(qvvexauGetAttributeKeys(sessionId, three.data(), &count), 0);
    EXPECT_EQ(count, total);
    EXPECT_EQ(three[2].id, keys[2].id);
    EXPECT_EQ(three[3].type, 0xEEu);
    EXPECT_EQ(qvvexauGetAttributeKeys(sessionId, three.data(), nullptr), kErrInvalidArgument);
}

} // namespace
