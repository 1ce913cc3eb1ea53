// Starting and waiting for an acquisition through the exports, with the fixture's handler answering the waits.
#include "tests/vexa/api/ExportFixture.h"

#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include <deque>
#include <vector>

namespace apitest {
namespace {

using namespace ExecutionState;

uint32_t Ignore(uint32_t, int32_t, uint32_t, void*)
{
    return 0;
}

class AcquisitionExports : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        OpenSession();
        holder = VEXABoard::FindByPublicId(sessionId);
        ASSERT_TRUE(holder);
        unit = holder.GetAcqUnit();
        handler = boardtest::LastHandler();
    }
    void TearDown() override
    {
        holder = ScopedBoardReference();
        ExportTest::TearDown();
    }

    void Attach(uint32_t elements, bool loop)
    {
        boardtest::TestBufferList& list = lists.emplace_back(elements, kImage, loop);
        int32_t status = 0;
        unit->Configure(&list, ListDisposal::ByCaller, status);
        ASSERT_EQ(status, 0);
    }

    /// Lists live as long as the fixture, so that the unit lets them go first.
    std::deque<boardtest::TestBufferList> lists;
    ScopedBoardReference holder;
    VEXAAcqUnit* unit = nullptr;
    boardtest::TestInterruptHandler* handler = nullptr;
};

TEST_F(AcquisitionExports, AnAsynchronousStartWhoseCallbackCannotBeRegisteredStopsAgain)
{
    for (bool loop : {false, true}) {
        Attach(2, loop);
        // With no pool to run the callback's request on, its registration fails.
        ThreadPool::Stop();
        EXPECT_EQ(imgSessionAcquire(sessionId, 1, &Ignore), kErrInvalidArgument) << loop;
        EXPECT_EQ(unit->GetExecutionState(), Stopped);
        ThreadPool::Start();
        int32_t status = 0;
        unit->ChangeExecutionState(Initialized, status);
    }
    // Without a callback nothing is registered, and the acquisition goes on.
    Attach(2, false);
    EXPECT_EQ(imgSessionAcquire(sessionId, 1, nullptr), 0);
    EXPECT_EQ(unit->GetExecutionState(), Running);
    EXPECT_EQ(imgSessionStopAcquisition(sessionId), 0);
}

// The synchronous start waits one frame timeout at a time, never the product of the list's length and the frame
// timeout: that product passes 32 bits for a long timeout and would become the value that means no limit.
TEST_F(AcquisitionExports, TheSynchronousWaitTakesOneFrameTimeoutAtATime)
{
    const struct
    {
        uint32_t elements, frameTimeout;
        int32_t waitResult;
        std::vector<uint32_t> limits;
        int32_t status;
    } cases[] = {
        {2, 1000, 0, {1000}, 0},
        {2, 0x80000000, 0, {0x80000000}, 0},
        {3, 0x7FFFFFFF, 0, {0x7FFFFFFF}, 0},
        // No buffer came in the first frame timeout: the camera stands still, and the wait ends there.
        {3, 0x80000000, kErrTimeout, {0x80000000}, kErrTimeout},
    };
    for (const auto& c : cases) {
        Attach(c.elements, false);
        boardtest::Set(*unit, kAttrFrameTimeout, c.frameTimeout);
        handler->stateWaitLimits.clear();
        handler->stateWaitResult = c.waitResult;
        EXPECT_EQ(imgSessionAcquire(sessionId, 0, nullptr), c.status) << c.elements << " x " << c.frameTimeout;
        EXPECT_EQ(handler->stateWaitLimits, c.limits) << c.elements << " x " << c.frameTimeout;
        EXPECT_EQ(unit->GetExecutionState(), Stopped);
    }
    handler->stateWaitResult = 0;
}

} // namespace
} // namespace apitest
