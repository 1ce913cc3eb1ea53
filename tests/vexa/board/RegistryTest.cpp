// Opening, resolving and closing boards through the registry, on the model board and on boards without a device.
#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/User/Board/VEXABoardZavenna.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <atomic>
#include <optional>
#include <thread>

namespace boardtest {
namespace {

using Registry = BoardTest;

TEST_F(Registry, TheFirstBoardOpensBySerialNumberWithNoFilesAndGetsCounterOne)
{
    // The id counter starts at 0 when the module loads and lives as long as the module, here the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    int32_t status = 0;
    ScopedBoardReference opened = OpenUnit0(status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(opened);
    VEXAAcqUnit* unit = opened.GetAcqUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetExecutionState(), ExecutionState::Preinitialized);
    // The counter sits above the low eight bits: 0x80000101 is the top bit, counter 1 shifted left
    // by 8, and bit 0. The session id below differs only in having bit 1 set as well.
    EXPECT_EQ(unit->GetInterfaceId(), 0x80000101u);
    EXPECT_EQ(opened.board()->OpenSessionId(0, status), 0x80000103u);
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 1u);
    EXPECT_TRUE(opened.board()->IsSessionIdOf(0x80000103u));
    EXPECT_FALSE(opened.board()->IsSessionIdOf(0x80000101u));
}

TEST_F(Registry, BoardIndexZeroOpensTheModelAndAnIndexPastTheDevicesIsRefused)
{
    // The model is the only device, so 1 is the first index past the end; the other is the largest
    // index there is.
    for (uint32_t index : {1u, 0xFFFFFFFFu}) {
        int32_t status = 0;
        EXPECT_FALSE(VEXABoard::OpenByBoardIndex(index, 0, status));
        EXPECT_EQ(status, kErrInvalidInterfaceOrSession) << index;
    }
    int32_t status = 0;
    ScopedBoardReference opened = VEXABoard::OpenByBoardIndex(0, 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(opened.board()->GetConfigurationInfo().serialNumber, kSerial);
}

TEST_F(Registry, TheCounterWrapsToZeroAfterItsLastValue)
{
    // Puts the counter one short of its last value. The first open gets 0x7FFFFF, which shifted
    // left by 8 with the top bit and bit 0 gives 0xFFFFFF01. The second wraps to 0 and gives
    // 0x80000001.
    PublicId::SetWatermarkForTest(0x7FFFFE);
    int32_t status = 0;
    ScopedBoardReference last = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 0, status);
    ScopedBoardReference wrapped = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(last.GetAcqUnit()->GetInterfaceId(), 0xFFFFFF01u);
    EXPECT_EQ(wrapped.GetAcqUnit()->GetInterfaceId(), 0x80000001u);
    EXPECT_EQ(PublicId::Watermark(), 0u);
    EXPECT_EQ(VEXABoard::FindByPublicId(0x80000003u).board(), wrapped.board());
}

TEST_F(Registry, IdsThatDifferOnlyInTheFlagBitsResolveAndAClosedUnitDoesNot)
{
    int32_t status = 0;
    // The reference is a temporary and is gone at the end of this statement. The board stays open
    // without it, because its unit has not been closed.
    const uint32_t id = OpenUnit0(status).GetAcqUnit()->GetInterfaceId();
    ASSERT_EQ(status, 0);
    // Flips bit 0, bit 1 and the top bit in turn. None of them takes part in the lookup, so each
    // variant finds unit 0 of the same board.
    for (uint32_t variant : {id, id ^ 0x1u, id ^ 0x2u, id ^ 0x80000000u}) {
        ScopedBoardReference found = VEXABoard::FindByPublicId(variant);
        ASSERT_TRUE(found) << std::hex << variant;
        EXPECT_EQ(found.unit(), 0u);
    }
    // Unit 1 was never opened.
    EXPECT_FALSE(VEXABoard::FindByPublicId(id | 1u << PublicIdBits::kUnitShift));
    {
        // The block ends this reference before the lookups below, so they run with no hold left on
        // the closed board.
        ScopedBoardReference found = VEXABoard::FindByPublicId(id);
        found.board()->CloseAcqUnit(0, true, status);
    }
    EXPECT_FALSE(VEXABoard::FindByPublicId(id));
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
}

// A refused second open must not disturb the first: its unit keeps its state, its id still
// resolves, and the count stays at 1.
TEST_F(Registry, OpeningAnOpenUnitAgainFailsAndLeavesTheFirstOpen)
{
    int32_t status = 0;
    ScopedBoardReference first = OpenUnit0(status);
    ScopedBoardReference second = OpenUnit0(status);
    EXPECT_EQ(status, kErrDeviceInUse);
    EXPECT_FALSE(second);
    EXPECT_TRUE(VEXABoard::FindByPublicId(first.GetAcqUnit()->GetInterfaceId()));
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 1u);
    EXPECT_EQ(first.GetAcqUnit()->GetExecutionState(), ExecutionState::Preinitialized);
}

TEST_F(Registry, AUnitNumberBeyondTheBoardsUnitsIsRefused)
{
    int32_t status = 0;
    EXPECT_FALSE(VEXABoard::OpenBySerialNumber(kSerial, 1, status));
    EXPECT_EQ(status, kErrBadAcqUnitNumber);
    // The board it created is retired with the failed open.
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
}

// Unlike an open by serial number, an open by type does not look for an existing board, so two
// opens give two boards with different counters.
TEST_F(Registry, InterfaceTypeOpensMakeANewBoardEachTime)
{
    int32_t status = 0;
    ScopedBoardReference a = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 0, status);
    ScopedBoardReference b = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(a.board(), b.board());
    EXPECT_NE(a.board()->GetPublicId().Counter(), b.board()->GetPublicId().Counter());
    EXPECT_EQ(a.board()->GetDeviceHandle(), Globals::SpecialNonExistantDeviceId);
    // A board without a device has no trigger lines.
    EXPECT_EQ(a.board()->GetTriggerState(TriggerPinType::ExternalTrigger, status), 0u);
    EXPECT_EQ(status, kErrBadTriggerLine);
    EXPECT_EQ(a.board()->GetNumIOPins(TriggerPinType::CameraControl), 0u);
}

TEST_F(Registry, TheSmartCameraClassAcceptsItsFamiliesAndNoOther)
{
    const struct
    {
        uint32_t type;
        int32_t status;
    } cases[] = {{0x17F2, 0}, {0x1702, 0}, {0x9560, 0}, {0x17F3, kErrUnknownBoard}, {0x1802, kErrUnknownBoard}};
    for (const auto& c : cases) {
        int32_t status = 0;
        ScopedBoardReference opened = VEXABoard::OpenByInterfaceType(c.type, 0, status);
        EXPECT_EQ(status, c.status) << std::hex << c.type;
        EXPECT_EQ(static_cast<bool>(opened), c.status == 0);
    }
}

// The count is read as the room in the array and written as the number of types. A null array asks
// for the total, a room of 0 writes nothing and returns 0, and a room of 5 gets the single row. A
// null count is an error.
TEST_F(Registry, SupportedInterfaceTypesAreTheTableRows)
{
    uint32_t types[5] = {};
    uint32_t count = 0;
    int32_t status = 0;
    VEXABoard::GetSupportedInterfaceTypes(nullptr, &count, status);
    EXPECT_EQ(count, 1u);
    count = 0;
    VEXABoard::GetSupportedInterfaceTypes(types, &count, status);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(types[0], 0u);
    count = 5;
    VEXABoard::GetSupportedInterfaceTypes(types, &count, status);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(types[0], 0x17F2u);
    EXPECT_EQ(status, 0);
    VEXABoard::GetSupportedInterfaceTypes(types, nullptr, status);
    EXPECT_EQ(status, kErrInvalidArgument);
}

TEST_F(Registry, ABoardClosedWhileReferencedIsDeadUntilReleasedOrRevived)
{
    int32_t status = 0;
    ScopedBoardReference opened = OpenUnit0(status);
    VEXABoard* board = opened.board();
    board->CloseAcqUnit(0, true, status);
    // Closing the last unit takes the board out of the count at once, but this test's reference
    // keeps the object alive.
    EXPECT_TRUE(board->IsDead());
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
    // An open by the same serial number revives it and destroys the closed unit.
    ScopedBoardReference again = OpenUnit0(status);
    ASSERT_EQ(status, 0);
    // The same address shows that the dead board was taken up again and that no second one was
    // made.
    EXPECT_EQ(again.board(), board);
    EXPECT_FALSE(board->IsDead());
    EXPECT_EQ(again.GetAcqUnit()->GetExecutionState(), ExecutionState::Preinitialized);
}

TEST_F(Registry, TheLastReleaseOfADeadBoardDestroysItAndTheDeviceCanBeOpenedAgain)
{
    int32_t status = 0;
    uint32_t counter = 0;
    {
        // The block drops the only reference after the close, and that release destroys the board.
        // With a reference still held, the next open would revive it and keep its counter.
        ScopedBoardReference opened = OpenUnit0(status);
        counter = opened.board()->GetPublicId().Counter();
        opened.board()->CloseAcqUnit(0, true, status);
    }
    ScopedBoardReference again = OpenUnit0(status);
    ASSERT_EQ(status, 0);
    // A new board, so a new counter: the old one was destroyed and gave its device back.
    EXPECT_NE(again.board()->GetPublicId().Counter(), counter);
}

// Recreates on one thread the race in which another open takes the unit between the making of a
// board and the maker's own claim. The loser must report the device as in use and leave the
// winner's board alive.
TEST_F(Registry, AFailedOpenDoesNotRetireABoardWhoseUnitAnotherOpenWon)
{
    int32_t status = 0;
    // Lives outside the creator, so the winner's reference lasts beyond the open that loses.
    std::optional<ScopedBoardReference> winner;
    // The creator plays the other open: it takes unit 0 of the board it has just made.
    ScopedBoardReference loser = VEXABoard::Open(
        0, [](const VEXABoard&) { return false; },
        [&winner](int32_t& s) {
            VEXABoard* made = VEXABoard::CreateByInterfaceType(VEXABoardZavenna::kInterfaceType, s);
            // The predicate accepts only the board just made, and no creator is passed, so this
            // inner open can only take that board. Back in the outer open, unit 0 is already
            // taken.
            winner.emplace(VEXABoard::Open(
                0, [made](const VEXABoard& b) { return &b == made; }, nullptr, s));
            return made;
        },
        status);
    EXPECT_EQ(status, kErrDeviceInUse);
    EXPECT_FALSE(loser);
    ASSERT_TRUE(winner.has_value() && *winner);
    EXPECT_FALSE(winner->board()->IsDead());
    ASSERT_NE(winner->GetAcqUnit(), nullptr);
    EXPECT_EQ(winner->GetAcqUnit()->GetExecutionState(), ExecutionState::Preinitialized);
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 1u);
    EXPECT_TRUE(VEXABoard::FindByPublicId(winner->GetAcqUnit()->GetInterfaceId()));
}

TEST_F(Registry, ABoardThatAFailedOpenMadeGoesWithTheRegistryFree)
{
    boardParts.createInterruptHandler = [](VEXABoard&, VEXADeviceHandle, int32_t&) -> BoardInterruptHandler* {
        auto* handler = new TestInterruptHandler;
        // Runs while the board is being destroyed and asks the registry for its count from a
        // second thread. If the destroying thread held the registry's lock here, the join would
        // not return. A call on the same thread would not show this as clearly, since that thread
        // could be the lock's owner.
        handler->onDestroy = [] { std::thread([] { VEXABoard::GetNumOpenedInterfaces(); }).join(); };
        return handler;
    };
    int32_t status = 0;
    // The type is known, so a board is made; unit 5 is then refused, and the board has to go
    // again.
    EXPECT_FALSE(VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 5, status));
    EXPECT_EQ(status, kErrBadAcqUnitNumber);
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
}

TEST_F(Registry, CloseAllClosesTheLiveBoards)
{
    int32_t status = 0;
    uint32_t id = 0;
    {
        ScopedBoardReference opened = OpenUnit0(status);
        id = opened.GetAcqUnit()->GetInterfaceId();
        // Both references end with this block. The boards stay open without them, as the count of
        // 2 shows, and CloseAll has no holder to wait for.
        ScopedBoardReference other = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 1, status);
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 2u);
    VEXABoard::CloseAll();
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
    EXPECT_FALSE(VEXABoard::FindByPublicId(id));
}

TEST_F(Registry, CloseAllWaitsForAHolderWithoutKeepingTheRegistryFromIt)
{
    int32_t status = 0;
    ScopedBoardReference held = OpenUnit0(status);
    ASSERT_EQ(status, 0);
    VEXABoard* board = held.board();
    const uint32_t id = held.GetAcqUnit()->GetInterfaceId();
    // On its own thread, because it has to wait until this one gives up its reference.
    std::thread closer([] { VEXABoard::CloseAll(); });
    // CloseAll has taken its reference and waits for this thread's hold.
    ASSERT_TRUE(test::Eventually([board] { return board->GetReferenceCount() > 1; }));
    // While CloseAll waits, the registry still answers: the board is counted and its id resolves.
    // Neither call would return if the wait kept the registry locked.
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 1u);
    EXPECT_TRUE(VEXABoard::FindByPublicId(id));
    // Gives up the hold that CloseAll is waiting for; joining before this would block for good.
    held = ScopedBoardReference();
    closer.join();
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
}

// One thread looks up the latest id over and over while the other opens and closes boards, so a
// lookup can land before, during or after a close.
TEST_F(Registry, OpensFindsAndClosesRacingOnTwoThreadsLeaveTheRegistryClean)
{
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> id{0};
    std::thread finder([&] {
        while (!stop) {
            // The reference keeps the board alive for the length of this block, even when the
            // other thread closes the unit meanwhile.
            if (ScopedBoardReference found = VEXABoard::FindByPublicId(id)) {
                int32_t status = 0;
                // The attribute is read only to use the unit while it may be closing; its value
                // and status are not checked.
                found.GetAcqUnit()->GetAttributeValue<uint32_t>(kAttrRowPixels, status);
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        int32_t status = 0;
        ScopedBoardReference opened = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 0, status);
        ASSERT_EQ(status, 0);
        // Published before the close, so the finder has a chance to catch the board while it is
        // still open.
        id = opened.GetAcqUnit()->GetInterfaceId();
        opened.board()->CloseAcqUnit(0, true, status);
    }
    stop = true;
    // Once the finder has ended, none of its references is left, and the count below depends only
    // on what the loop opened and closed.
    finder.join();
    EXPECT_EQ(VEXABoard::GetNumOpenedInterfaces(), 0u);
}

} // namespace
} // namespace boardtest
