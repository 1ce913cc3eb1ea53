// The board's interrupt thread against the board's lifetime: the thread calls the board's own operations while it
// serves, so it has ended before any part of the board goes.
#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/User/Board/VEXABoardZavenna.h"
#include "vexa/source/User/Interrupt/UserModeInterruptHandler.h"

#include "tests/support/Environment.h"

#include <memory>

namespace boardtest {
namespace {

/// The driver's interrupt service, made and ended with the handler that the board makes and deletes (the fixture's
/// stand-in). Called from the board's own constructor or destructor, the cast sees only the part of the board that is
/// there.
std::unique_ptr<UserModeInterruptHandler> service;
VEXABoard* closingBoard = nullptr;
bool boardWholeAtStart = false;
bool stopped = false;
bool boardWholeAtStop = false;

bool IsWhole(VEXABoard& board)
{
    return dynamic_cast<VEXABoardZavenna*>(&board) != nullptr;
}

BoardInterruptHandler* MakeHandlerWithService(VEXABoard& board, VEXADeviceHandle handle, int32_t& status)
{
    boardWholeAtStart = IsWhole(board);
    service = std::make_unique<UserModeInterruptHandler>(&board, handle, status);
    auto* handler = new TestInterruptHandler;
    handler->onDestroy = [made = &board] {
        stopped = true;
        boardWholeAtStop = IsWhole(*made);
        service.reset();
    };
    return handler;
}

/// Where the last release destroys the closed unit, under the board's hold: the service's thread is woken and queues
/// for that hold, so that it serves once the release gives the hold back and goes on to destroy the board.
void WakeTheServiceBehindTheHold(uint32_t)
{
    service->RequestUnitCheck(0);
    EXPECT_TRUE(test::Eventually([] { return closingBoard->GetAccessManager().PendingCount() == 1; }));
}

using InterruptService = BoardTest;

TEST_F(InterruptService, RunsOnlyWhileTheBoardIsWholeThoughItServesDuringTheLastRelease)
{
    boardParts.createInterruptHandler = &MakeHandlerWithService;
    boardParts.freeBuffersOfAcqUnit = &WakeTheServiceBehindTheHold;
    int32_t status = 0;
    {
        ScopedBoardReference opened = OpenUnit0(status);
        ASSERT_EQ(status, 0);
        closingBoard = opened.board();
        closingBoard->CloseAcqUnit(0, true, status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(closingBoard->IsDead());
    }
    EXPECT_TRUE(boardWholeAtStart);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(boardWholeAtStop);
}

} // namespace
} // namespace boardtest
