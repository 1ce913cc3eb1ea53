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
        unit->Configure(&list, false, status);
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

TEST_F(AcquisitionExports, TheSynchronousWaitLimitIsEveryElementsTimeOutAndSaturates)
{
    const struct
    {
        uint32_t elements, frameTimeout, limit;
    } cases[] = {{2, 1000, 2000}, {2, 0x80000000, 0xFFFFFFFF}, {3, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        Attach(c.elements, false);
        boardtest::Set(*unit, kAttrFrameTimeout, c.frameTimeout);
        handler->stateWaitLimits.clear();
        EXPECT_EQ(imgSessionAcquire(sessionId, 0, nullptr), 0);
        EXPECT_EQ(handler->stateWaitLimits, std::vector<uint32_t>{c.limit}) << c.frameTimeout;
        EXPECT_EQ(unit->GetExecutionState(), Stopped);
    }
}

} // namespace
} // namespace apitest
