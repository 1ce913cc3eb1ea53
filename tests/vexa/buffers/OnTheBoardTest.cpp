// The interrupt handler, the stop requests and the thread pool under a unit of the model board: the board's own
// access manager and the kernel's interrupt news, with the other parts the board fixture's stand-ins.
#include "tests/support/Environment.h"
#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/User/Board/InstallBoardParts.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include "vexa/VexaStatus.h"

#include <atomic>
#include <deque>
#include <thread>

namespace {

using namespace ExecutionState;

class OnTheBoard : public boardtest::BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The fixture's stand-ins for everything but what is under test here.
        InstallBoardParts();
        boardParts.createCameraAttributeList = nullptr;
        boardParts.createCameraActionList = nullptr;
        boardParts.createSerialConnection = nullptr;
        ThreadPool::Start();
        int32_t status = 0;
        holder = OpenUnit0(status);
        ASSERT_EQ(status, 0);
        unit = holder.GetAcqUnit();
    }
    void TearDown() override
    {
        holder = ScopedBoardReference();
        BoardTest::TearDown();
        ThreadPool::Stop();
    }

    std::deque<boardtest::TestBufferList> lists;
    ScopedBoardReference holder;
    VEXAAcqUnit* unit = nullptr;
};

TEST_F(OnTheBoard, ARunningRingsBuffersAreWaitedForAndItsStopRequestEndsWithTheStop)
{
    boardtest::TestBufferList& list = lists.emplace_back(3, boardtest::kImage, true);
    int32_t status = 0;
    unit->Configure(&list, ListDisposal::ByCaller, status);
    unit->ChangeExecutionState(Running, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(RunUntilTransfers(2));
    // The transfer news have reached the handler, which ends the wait for buffer 1 at once.
    BufferNumber second = 1;
    unit->WaitForBuffer(second, 2000, true, status);
    EXPECT_EQ(status, 0);
    for (uint32_t n = 0; n < 2; ++n) {
        size_t wrong = 0;
        for (uint32_t i = 0; i < boardtest::kImage; ++i)
            wrong += list.memory[n][i] != boardtest::Pixel(i % boardtest::kWidth, i / boardtest::kWidth, n);
        EXPECT_EQ(wrong, 0u) << "buffer " << n;
    }
    unit->ChangeExecutionState(Stopped, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit->GetExecutionState(), Stopped);
    // The stop request has let the board go: going down takes the hold at once.
    unit->ChangeExecutionState(Initialized, status);
    EXPECT_EQ(status, 0);
}

TEST_F(OnTheBoard, StoppingEndsTheBufferWaitOfAnotherThread)
{
    boardtest::TestBufferList& list = lists.emplace_back(3, boardtest::kImage, true);
    int32_t status = 0;
    unit->Configure(&list, ListDisposal::ByCaller, status);
    unit->ChangeExecutionState(Running, status);
    ASSERT_EQ(status, 0);

    // From here on each thread holds the board only for its calls, as the exports do.
    const uint32_t id = unit->GetInterfaceId();
    holder = ScopedBoardReference();
    std::atomic<bool> holding{false};
    std::atomic<int32_t> waited{1};
    std::thread waiter([&] {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(id);
        holding = true;
        int32_t own = 0;
        BufferNumber far = 50;
        reference.GetAcqUnit()->WaitForBuffer(far, 0xFFFFFFFF, true, own);
        waited = own;
    });
    ASSERT_TRUE(test::Eventually([&] { return holding.load(); }));
    {
        // Admitted once the waiter has given the board up to wait.
        ScopedBoardReference reference = VEXABoard::FindByPublicId(id);
        ASSERT_TRUE(RunUntilTransfers(1));
        EXPECT_EQ(waited, 1);
        reference.GetAcqUnit()->ChangeExecutionState(Stopped, status);
        EXPECT_EQ(status, 0);
    }
    waiter.join();
    EXPECT_EQ(waited, kErrBufferNotAvailable);
}

} // namespace
