// The unit's waits, trigger gate and tap geometry through a unit whose buffer numbers a test sets, and the
// third-generation unit's count block and regions of interest on the model board.
#include "tests/vexa/board/BoardFixture.h"
#include "tests/vexa/board/UnitWithoutHardware.h"
#include "tests/vexa/kernel/FakeDevices.h"

#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Board/InstallBoardParts.h"
#include "vexa/source/User/Board/ROI.h"
#include "vexa/source/User/Board/SerialConnection.h"
#include "vexa/source/User/Board/VEXAAcqUnitZavenna.h"
#include "vexa/source/User/Board/VEXABoardZavenna.h"
#include "vexa/source/User/Buffer/AcqUnitLookup.h"
#include "vexa/source/User/TapDemystify/TapDemystifyLayouts.h"

#include "vexa/VexaAttributes.h"
#include "vexa/vexa.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace boardtest {
namespace {

using namespace ExecutionState;

/// A unit without hardware whose steps past preinitialized only move the state, and whose last buffers a test sets.
class ScriptedUnit final : public UnitWithoutHardware
{
public:
    using UnitWithoutHardware::UnitWithoutHardware;

    using VEXAAcqUnit::StagedFrames;

    // Starts with no buffer at all. The number stays where a test or the hook from
    // OneBufferPerWait puts it, so a wait sees progress just when the script makes some.
    BufferNumber lastTransferred = kNoBufferNumber;
    BufferNumber lastAcquired = kNoBufferNumber;

    // The waits learn the unit's position through these two overrides. They leave the status
    // alone, so an error a test sees comes from the wait itself.
    BufferNumber GetLastTransferredBufferNum(int32_t&) override { return lastTransferred; }
    BufferNumber GetLastAcquiredBufferNum(int32_t&) override { return lastAcquired; }
    // Empty steps leave the status unchanged, so ChangeExecutionState sees them succeed and can
    // climb to Running without hardware.
    void Validate(int32_t&) override {}
    void ConfigureBoard(int32_t&) override {}
    void ConfigureAcquisition(int32_t&) override {}
    void Run(int32_t&) override {}
    void Stop(int32_t&) override {}
    void UnconfigureBoard(int32_t&) override {}
    void Unvalidate(int32_t&) override {}
};

// Holds an open board, its interrupt handler double and a scripted unit that rests at
// Preinitialized. A test moves the unit on with Reach, scripts the handler's answers and then
// reads which waits the handler was asked for.
class Services : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        int32_t status = 0;
        holder = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 1, status);
        ASSERT_EQ(status, 0);
        handler = LastHandler();
        unit = std::make_unique<ScriptedUnit>(holder.board(), status);
        unit->ChangeExecutionState(Preinitialized, status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the unit may not
        // exist yet.
        if (unit) {
            int32_t status = 0;
            unit->ChangeExecutionState(Unpreinitialized, status);
        }
        // The unit was built on the raw board pointer, so it has to go before the holder gives up
        // its reference.
        unit.reset();
        holder = ScopedBoardReference();
        BoardTest::TearDown();
    }

    // Climbs or descends to the state and checks where the unit ended up, not the status. A failed
    // ASSERT_EQ returns from this helper alone; the calling test goes on.
    void Reach(Enum state)
    {
        int32_t status = 0;
        unit->ChangeExecutionState(state, status);
        ASSERT_EQ(unit->GetExecutionState(), state);
    }

    /// What a handler's wait runs when `count` more buffers are still to arrive, one in each wait.
    std::function<void()> OneBufferPerWait(uint32_t& count)
    {
        // The count is captured by reference, so the caller's variable has to live as long as the
        // hook is installed, and the caller can see how many buffers are left.
        return [this, &count] {
            if (count == 0)
                return;
            --count;
            // Both numbers move together, so the same hook serves waits on transferred and on
            // acquired buffers. Numbering begins at 0: from no buffer the first call gives 0, the
            // second 1.
            unit->lastTransferred = unit->lastAcquired =
                unit->lastTransferred == kNoBufferNumber ? 0 : unit->lastTransferred + 1;
        };
    }

    ScopedBoardReference holder;
    TestInterruptHandler* handler = nullptr;
    std::unique_ptr<ScriptedUnit> unit;
};

TEST_F(Services, ABufferStillToComeIsWaitedForWithTheTimeOutOfOneBufferAtATime)
{
    Reach(Running);
    const struct
    {
        // Numbers run round a 28-bit circle. After 0x0FFFFFFF comes 0, so wanting 1 there means a
        // buffer two ahead, not one long past. With no buffer yet, both the last and the next
        // resolve to buffer 0, the first that can come.
        BufferNumber last, wanted, target;
    } cases[] = {
        {9, BufferRequest::kNext, 10},
        {9, 12, 12},
        {kNoBufferNumber, BufferRequest::kLast, 0},
        {kNoBufferNumber, BufferRequest::kNext, 0},
        {kNoBufferNumber, 4, 4},
        {0x0FFFFFFF, 1, 1},
        // However far ahead, a wait never grows into one without a limit.
        {0, 0x07FFFFFF, 0x07FFFFFF},
    };
    for (const auto& c : cases) {
        handler->bufferWaits.clear();
        unit->lastTransferred = c.last;
        int32_t status = 0;
        // The handler's answer is enough: lastTransferred does not move during the call, yet a
        // single wait and a status of 0 are expected. The time-out handed on stays 100 ms even
        // when the wanted buffer is millions ahead.
        unit->WaitForBufferTransferred(c.wanted, 100, true, status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(handler->bufferWaits.size(), 1u) << c.wanted;
        EXPECT_EQ(handler->bufferWaits[0].target, c.target);
        EXPECT_EQ(handler->bufferWaits[0].timeoutMs, 100u) << std::hex << c.wanted;
        EXPECT_FALSE(handler->bufferWaits[0].acquired);
    }
}

// Each buffer that comes gives the wait another time-out; a time-out in which none comes ends it, and the wait never
// takes more time-outs than there were buffers to come.
TEST_F(Services, AWaitEndsAtTheFirstTimeOutInWhichNoBufferCame)
{
    Reach(Running);
    const struct
    {
        const char* what;
        // The waits column follows from these. From 9 with two buffers to come, waits one and two
        // bring 10 and 11 and the third brings nothing, so 3. From 9 to 12 there are three buffers
        // to come, so the limit is 3. With none yet, buffer 1 is the second to come, so the limit
        // is 2.
        BufferNumber last, wanted;
        uint32_t buffersThatCome;
        size_t waits;
    } cases[] = {
        {"a ring that stands still", 9, 40, 0, 1},
        {"two buffers, then none", 9, 40, 2, 3},
        {"a buffer in every time-out, the wanted one late", 9, 12, 100, 3},
        {"none yet, a buffer in every time-out", kNoBufferNumber, 1, 100, 2},
    };
    // The handler reports a time-out for every wait, even one in which the hook moved the buffer
    // number. The unit can therefore tell progress from standstill only by reading the number
    // again.
    handler->bufferWaitResult = kKslStatusTimeout;
    for (const auto& c : cases) {
        handler->bufferWaits.clear();
        unit->lastTransferred = c.last;
        // A copy, because the hook counts it down while the table is constant.
        uint32_t toCome = c.buffersThatCome;
        handler->onBufferWait = OneBufferPerWait(toCome);
        int32_t status = 0;
        unit->WaitForBufferTransferred(c.wanted, 100, true, status);
        // The time-out is reported even in the third case, where buffer 12 arrives during the last
        // permitted wait.
        EXPECT_EQ(status, kKslStatusTimeout) << c.what;
        EXPECT_EQ(handler->bufferWaits.size(), c.waits) << c.what;
        for (const auto& wait : handler->bufferWaits)
            EXPECT_EQ(wait.timeoutMs, 100u) << c.what;
    }
    // The hook refers to toCome, which ended with the loop body, so it must not run again.
    handler->onBufferWait = nullptr;
    handler->bufferWaitResult = 0;
}

TEST_F(Services, ABufferThatHasComeIsNotWaitedFor)
{
    // In Stopped a buffer that has not come is refused, so a status of 0 below shows that the unit
    // recognised the buffer as present.
    Reach(Stopped);
    // The last and the oldest are there once any buffer is, however far the numbers have gone.
    for (BufferNumber last : {5u, 0x08000005u, 0x0FFFFFF0u})
        for (BufferNumber wanted : {BufferRequest::kLast, BufferRequest::kOldest, BufferNumber{5}}) {
            // A fixed number is tried only where it is itself the last one. On the 28-bit circle 5
            // lies exactly half way round from 0x08000005 and is 21 ahead of 0x0FFFFFF0, so it
            // would not simply count as past there.
            if (wanted == 5 && last != 5)
                continue;
            unit->lastTransferred = last;
            int32_t status = 0;
            unit->WaitForBufferTransferred(wanted, 0xFFFFFFFF, true, status);
            EXPECT_EQ(status, 0) << std::hex << last << " " << wanted;
        }
    EXPECT_TRUE(handler->bufferWaits.empty());
}

TEST_F(Services, AStoppedUnitRefusesABufferThatWillNotComeAndARunningOneWaits)
{
    // Buffer 11 is two beyond this one. The same request is made in both states, so the state
    // alone decides between refusal and wait.
    unit->lastTransferred = 9;
    Reach(Stopped);
    int32_t status = 0;
    unit->WaitForBufferTransferred(11, 100, true, status);
    EXPECT_EQ(status, kErrBufferNotAvailable);
    EXPECT_TRUE(handler->bufferWaits.empty());
    Reach(Running);
    // The status still holds the refusal, which would otherwise be taken for the result of the
    // second wait.
    status = 0;
    unit->WaitForBufferTransferred(11, 100, true, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handler->bufferWaits.size(), 1u);
}

TEST_F(Services, TheAcquiredWaitFollowsTheCountTheUnitIsSetTo)
{
    Reach(Running);
    // The two positions differ so that the target shows which one was used: next after transferred
    // 1 is 2, next after acquired 3 is 4.
    unit->lastAcquired = 3;
    unit->lastTransferred = 1;
    int32_t status = 0;
    unit->WaitForBufferAcquired(BufferRequest::kNext, 10, false, status);
    // Until this attribute is set, even the wait for an acquired buffer goes by the transferred
    // count.
    Set(*unit, kAttrWaitOnAcquiredCount, 1);
    unit->WaitForBufferAcquired(BufferRequest::kNext, 10, false, status);
    ASSERT_EQ(handler->bufferWaits.size(), 2u);
    EXPECT_FALSE(handler->bufferWaits[0].acquired);
    EXPECT_EQ(handler->bufferWaits[0].target, 2u);
    EXPECT_TRUE(handler->bufferWaits[1].acquired);
    EXPECT_EQ(handler->bufferWaits[1].target, 4u);
}

TEST_F(Services, AStateWaitThatTimesOutAfterTheEngineStoppedSucceedsWithTheAcquisitionError)
{
    handler->stateWaitResult = kErrTimeout;
    // With the engine stopped, the handler's time-out no longer counts as a failure. The result is
    // then the stored acquisition error, which is 0 in the first call and kErrAcquisitionError2 in
    // the second.
    handler->engineStopped = true;
    int32_t status = 0;
    unit->WaitForExecutionState(ExecutionStateWaitMode::IsIn, 100, status);
    EXPECT_EQ(status, 0);
    unit->SetAcquisitionError(kErrAcquisitionError2);
    unit->WaitForExecutionState(ExecutionStateWaitMode::IsIn, 100, status);
    EXPECT_EQ(status, kErrAcquisitionError2);
    handler->engineStopped = false;
    // Clears the stored error, so that the last call can only fail through the time-out of an
    // engine that still runs.
    unit->SetAcquisitionError(0);
    status = 0;
    unit->WaitForExecutionState(ExecutionStateWaitMode::IsIn, 100, status);
    EXPECT_EQ(status, kErrTimeout);
}

// The wait for the end of a pass over the list: one time-out per buffer of the list as long as buffers come, and a
// time-out in which none came ends it.
TEST_F(Services, AWaitForTheListEndsAtTheFirstTimeOutInWhichNoBufferCame)
{
    Reach(Running);
    const struct
    {
        const char* what;
        // The list length caps the number of time-outs: with 3 buffers and one in each time-out,
        // the wait gives up after 3 although 100 could come. With 8 buffers of which two arrive,
        // the third time-out is the empty one.
        uint32_t buffers, buffersThatCome;
        size_t waits;
        int32_t status;
    } cases[] = {
        {"a camera that sends nothing", 8, 0, 1, kErrTimeout},
        {"two buffers, then none", 8, 2, 3, kErrTimeout},
        {"a buffer in every time-out, never the stop", 3, 100, 3, kErrTimeout},
        {"the engine stopped in the last time-out", 3, 100, 3, 0},
    };
    handler->stateWaitResult = kErrTimeout;
    for (const auto& c : cases) {
        handler->stateWaitLimits.clear();
        // Each case begins before the first buffer, so progress left by the previous case cannot
        // count.
        unit->lastTransferred = unit->lastAcquired = kNoBufferNumber;
        uint32_t toCome = c.buffersThatCome;
        // Runs inside each state wait. It relies on the handler having recorded the current limit
        // before calling the hook: for the last case the size reaches 3 in the third wait, and
        // only then does the engine count as stopped. For the other cases the flag stays false.
        handler->onStateWait = [&, buffer = OneBufferPerWait(toCome)] {
            handler->engineStopped = c.status == 0 && handler->stateWaitLimits.size() == c.waits;
            buffer();
        };
        int32_t status = 0;
        unit->WaitForListAcquired(c.buffers, 100, status);
        EXPECT_EQ(status, c.status) << c.what;
        // Compares the number of waits and the limit of each one together: c.waits entries, all
        // 100.
        EXPECT_EQ(handler->stateWaitLimits, std::vector<uint32_t>(c.waits, 100)) << c.what;
    }
    // The hook refers to variables of the loop body, so it is removed before anything else can
    // wait.
    handler->onStateWait = nullptr;
    handler->engineStopped = false;
    handler->stateWaitResult = 0;
}

TEST_F(Services, TriggersChangeOnlyWhileTheUnitIsNotAcquiring)
{
    // Taken once and read after every change, so the counts below belong to the unit's own list
    // and not to a copy.
    const AcquisitionTriggerList* triggers = unit->GetTriggerList();
    Reach(Validated);
    int32_t status = 0;
    unit->ConfigureTriggerTimed(TriggerPinType::IsoInput, 0, TriggerAction::Buffer, 1, 0.0, 0, status);
    EXPECT_EQ(status, 0);
    // An accepted trigger change drops the unit from Validated back to Initialized, so the
    // settings have to be validated again before they are used.
    EXPECT_EQ(unit->GetExecutionState(), Initialized);
    EXPECT_EQ(triggers->Count(), 1u);
    // In Running the change is refused outright: the error is set, the trigger stays in the list
    // and the unit keeps its state.
    Reach(Running);
    unit->ClearTriggers(status);
    EXPECT_EQ(status, kErrAcquisitionInProgress);
    EXPECT_EQ(triggers->Count(), 1u);
    EXPECT_EQ(unit->GetExecutionState(), Running);
}

TEST_F(Services, TheFramesStagedInMemoryFollowTheListAndNeverWrap)
{
    // The fixture gives the unit 64 MiB; a frame here is width x height one-byte pixels.
    const struct
    {
        bool toSystemMemory, loop;
        // A 640 x 480 frame takes 307200 bytes, so 64 MiB hold 218. Looping over a list of 3 gives
        // 72 whole passes, or 216 frames; maxFrames caps the passes, so 1 leaves 3 frames. A list
        // of 300 does not fit: that stages 0 frames when the target is system memory and is an
        // error when it is not.
        uint32_t count, width, height, maxFrames, staged;
        int32_t status;
    } cases[] = {
        {true, false, 3, 640, 480, 1, 3, 0},
        {true, true, 3, 640, 480, 100, 72 * 3, 0},
        {true, true, 3, 640, 480, 1, 3, 0},
        {true, true, 300, 640, 480, 100, 0, 0},
        {false, false, 3, 640, 480, 1, 3, 0},
        {false, false, 300, 640, 480, 1, 0, kErrOnboardMemoryTooSmall},
        // Frames of 2^32 bytes are not frames of none.
        {true, true, 1, 0x10000, 0x10000, 100, 0, 0},
        {false, false, 1, 0x10000, 0x10000, 1, 0, kErrOnboardMemoryTooSmall},
    };
    for (const auto& c : cases) {
        Set(*unit, kAttrMaxOnboardFrames, c.maxFrames);
        ImageSpec spec;
        spec.bufferListFlag = c.toSystemMemory;
        spec.loop = c.loop;
        spec.bufferCount = c.count;
        AcquisitionData data;
        data.quads[0].rect.width = c.width;
        data.quads[0].rect.height = c.height;
        TapData tap;
        // The region and the tap bounds are given the same size, and with one byte per pixel and
        // scales of 1 the frame is width x height bytes. For 0x10000 x 0x10000 that is 2^32, which
        // 32-bit arithmetic would turn into 0.
        tap.quadBounds = QVVEXAShared::Rect(0, 0, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height));
        tap.bytesPerPixel = tap.hScale = tap.vScale = 1;
        int32_t status = 0;
        EXPECT_EQ(unit->StagedFrames(spec, data, tap, status), c.staged) << c.count << " x " << c.width;
        EXPECT_EQ(status, c.status) << c.count << " x " << c.width;
    }
}

TEST_F(Services, ATapKindTheFactoryRefusesKeepsTheGeometryInPlace)
{
    const TapDemystify* before = unit->GetTapDemystify();
    ASSERT_NE(before, nullptr);
    int32_t status = 0;
    unit->SetTapDemystify(99, status);
    EXPECT_EQ(status, kErrBadTapDemystifyType);
    // The same pointer shows that the old geometry was neither replaced nor dropped when the
    // factory failed.
    EXPECT_EQ(unit->GetTapDemystify(), before);
    status = 0;
    unit->SetTapDemystify(2, status);
    EXPECT_EQ(status, 0);
    // The concrete type is checked, since a pointer that merely differs would not show which
    // layout the kind selected.
    EXPECT_NE(dynamic_cast<const TapDemystifyTopBottom*>(unit->GetTapDemystify()), nullptr);
}

TEST_F(Services, TheSerialLinkNeedsAPortAndARegisteredConnection)
{
    char buffer[4] = {};
    uint32_t count = sizeof(buffer);
    int32_t status = 0;
    unit->SerialRead(buffer, count, 10, false, status);
    EXPECT_EQ(status, kErrNoSerialPort);
    // The port is checked before the connection. Once it is present, the lookup of the connection
    // is the next thing that can fail.
    Set(*unit, kAttrSerialPortPresent, 1);
    status = 0;
    unit->SerialWrite(buffer, count, 10, status);
    // No connection is registered for the unit.
    EXPECT_EQ(status, kErrSerialResponse);
}

/// The fixture's table with the settings of a camera serial link, which the smart camera has not.
DefaultAttributeTable (*fixtureTable)() = nullptr;
// The board parts take a plain function pointer, which cannot carry captures, so the table to
// extend comes through fixtureTable. The rows are built once, at the first call; fixtureTable has
// to be set before that, and later changes to it have no effect.
DefaultAttributeTable SerialLinkTable()
{
    static const std::vector<DefaultAttributeEntry> rows = [] {
        using Word = AttributeManagers::Simple<uint32_t, AttributeValidators::True<uint32_t>>;
        std::vector<DefaultAttributeEntry> settings;
        // Walks the ids as consecutive numbers from the baud divisor to RTS and gives each a plain
        // 32-bit attribute that starts at 0 and accepts any value.
        for (uint32_t id = kAttrSerialBaudDivisor; id <= kAttrSerialRts; ++id)
            settings.push_back({id, AcqUnitAttribute<uint32_t, Word>::Create(Word{0, {}}, 0xFFFFFFFF, 0xFFFFFFFF)});
        return Overlay(fixtureTable(), std::move(settings));
    }();
    return rows;
}

using SerialLink = BoardTest;

TEST_F(SerialLink, AUnitWhoseOwnConnectionTheExportClosedGoesOnWithoutIt)
{
    // The driver's own serial connections, with the fixture's handler and table.
    const BoardParts fixture = boardParts;
    // Fills in the whole set of parts, which is why the fixture's parts were copied first. The
    // handler factory and the table are then put back, and the serial connections remain the
    // driver's.
    InstallBoardParts();
    boardParts.createInterruptHandler = fixture.createInterruptHandler;
    fixtureTable = fixture.defaultAcqUnitTable;
    boardParts.defaultAcqUnitTable = &SerialLinkTable;
    int32_t status = 0;
    // Opened only after the parts are in place, because the unit is made from them.
    ScopedBoardReference holder = OpenUnit0(status);
    ASSERT_EQ(status, 0);
    VEXAAcqUnit* unit = holder.GetAcqUnit();
    const uint32_t id = unit->GetSerialConnectionId();
    ASSERT_NE(id, 0u);
    // Closes the connection through the exported call, behind the unit's back: the unit still
    // carries the id, but a lookup of it now finds nothing.
    EXPECT_EQ(qvvexauSerialConnectionClose(id), 0);
    EXPECT_EQ(SerialConnection::Find(id), nullptr);

    Set(*unit, kAttrSerialPortPresent, 1);
    // With a port present this step needs the link. It fails and leaves the unit at
    // Preinitialized, so the climb can be tried again below.
    unit->ChangeExecutionState(Initialized, status);
    EXPECT_EQ(status, kErrSerialResponse);
    EXPECT_EQ(unit->GetExecutionState(), Preinitialized);
    char bytes[4] = {};
    uint32_t count = sizeof bytes;
    status = 0;
    unit->SerialWrite(bytes, count, 10, status);
    EXPECT_EQ(status, kErrSerialResponse);

    // Without a link the unit climbs; its way down and its end skip the connection that is gone.
    Set(*unit, kAttrSerialPortPresent, 0);
    status = 0;
    unit->ChangeExecutionState(Initialized, status);
    EXPECT_EQ(status, 0);
    // Takes the unit down while its connection id no longer leads anywhere; a status of 0 shows
    // that the missing connection is not treated as an error.
    holder.board()->CloseAcqUnit(0, true, status);
    EXPECT_EQ(status, 0);
    holder = ScopedBoardReference();
    InstallAcqUnitLookup(nullptr);
}

/// A device whose stop after the buffer in flight fails, and that counts the engine stops it is asked for.
class FailingStopDevice final : public test::QuietDevice
{
public:
    // Reports the failure through the status and names no buffer, so the unit has no last buffer
    // to wait for.
    BufferNumber InitiateStop(uint32_t, int32_t& status) override
    {
        vexa::SetError(status, kErrHardwareNotResponding);
        return kNoBufferNumber;
    }
    // Leaves the status alone, so the error from InitiateStop is the only one the device produces.
    void Stop(uint32_t, int32_t&) override { ++stops; }
    ThirdGenFPGA* GetThirdGenFPGA() override { return &fpga; }

    test::QuietFpga fpga;
    std::atomic<int> stops{0};
};

/// A third-generation unit on a scripted device, without a board.
class BoardlessUnit final : public VEXAAcqUnitThirdGen
{
public:
    BoardlessUnit(VEXADeviceHandle handle, int32_t& status) : VEXAAcqUnitThirdGen(nullptr, handle, 0, status) {}
    GateSource GetASMGateSource(int32_t&) const override { return {}; }
};

// Loads the driver over a device table and registers the failing device there, so a unit can be
// built on the handle alone.
class ScriptedStop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::CountingTable* table = test::LoadDriverOver<test::CountingTable>();
        ASSERT_NE(table, nullptr);
        // The table gets a pointer to a member of the fixture. The member outlives TearDown, so
        // the device still exists while the driver unloads.
        handle = table->Add(&device);
    }
    void TearDown() override { kpMain(kModuleEventUnload); }

    FailingStopDevice device;
    VEXADeviceHandle handle;
};

TEST_F(ScriptedStop, AStopWhoseBufferInFlightFailsStillStopsTheEngine)
{
    int32_t status = 0;
    BoardlessUnit unit(handle, status);
    // Drops whatever the constructor left, so that the status below comes from the stop alone.
    status = 0;
    unit.Stop(status);
    // Two things have to hold together: the engine stop is still issued after the first step
    // failed, and the first error survives it.
    EXPECT_EQ(status, kErrHardwareNotResponding);
    EXPECT_EQ(device.stops, 1);
}

using ThirdGen = BoardTest;

TEST_F(ThirdGen, TheCountBlockGivesTheLastTransferredBufferHighWordFirst)
{
    int32_t status = 0;
    ScopedBoardReference holder = OpenUnit0(status);
    auto* unit = static_cast<VEXAAcqUnitThirdGen*>(holder.GetAcqUnit());
    // The test writes straight into the memory from which the unit reads its count, in place of
    // the hardware.
    auto* words = static_cast<uint32_t*>(unit->GetTransferCountBlock().userAddress);
    ASSERT_NE(words, nullptr);
    const struct
    {
        // The words form a 64-bit count of buffers, and the last number is the count less one,
        // kept to 28 bits. Count 10 gives 9; 0x10000001 gives 0x10000000, which wraps to 0; high
        // word 1 with low word 0 gives 0xFFFFFFFF, kept as 0x0FFFFFFF. A count of 0 means no
        // buffer, not buffer -1.
        uint32_t high, low;
        BufferNumber last;
    } cases[] = {{0, 0, kNoBufferNumber}, {0, 1, 0}, {0, 0x10000001, 0}, {0, 10, 9}, {1, 0, 0x0FFFFFFF}};
    for (const auto& c : cases) {
        words[0] = c.high;
        words[1] = c.low;
        EXPECT_EQ(unit->GetLastTransferredBufferNum(status), c.last);
        // This unit answers for acquired buffers from the same block, so both numbers agree.
        EXPECT_EQ(unit->GetLastAcquiredBufferNum(status), c.last);
    }
    words[0] = words[1] = 0;
}

TEST_F(ThirdGen, TheTransferWindowCountsWholeWordsAndTheBytesSkippedAtEitherEnd)
{
    // At 2 bytes per pixel the region covers bytes 6 to 26 of a line. Whole 8-byte words from 0 to
    // 32 enclose it: 4 words, with 6 bytes skipped in front and 32 - 26 = 6 behind.
    const TransferWindow w = ThirdGenBasedROI::ComputeTransferWindow(QVVEXAShared::Rect(3, 7, 10, 20), 2);
    EXPECT_EQ(w.top, 7u);
    EXPECT_EQ(w.height, 20u);
    EXPECT_EQ(w.firstQword, 0u);
    EXPECT_EQ(w.qwordCount, 4u);
    EXPECT_EQ(w.leadingBytes, 6u);
    EXPECT_EQ(w.trailingBytes, 6u);
}

TEST_F(ThirdGen, ARegionBeyondTheWindowFieldsIsRefusedAndANarrowOneIsWidened)
{
    int32_t status = 0;
    ScopedBoardReference holder = OpenUnit0(status);
    VEXAAcqUnit* unit = holder.GetAcqUnit();
    ROI* roi = unit->GetROI();
    ASSERT_NE(roi, nullptr);
    roi->Validate(QVVEXAShared::Rect(0, 0, 640, 0xFFFFFE), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(roi->GetRect().height, 0xFFFFFE);
    // One line more than the largest height that is accepted. The refusal leaves the previous
    // region in place, as the unchanged height shows.
    roi->Validate(QVVEXAShared::Rect(0, 0, 640, 0xFFFFFF), status);
    EXPECT_EQ(status, kErrRegionOutOfRange);
    EXPECT_EQ(roi->GetRect().height, 0xFFFFFE);

    // 64 bytes at 2 bytes per pixel make a minimum of 32 pixels. A width of 16 grows to 32 with
    // the left edge kept at 4; a width of 40 is 80 bytes and stays as it is.
    Set(*unit, kAttrMinTransferWidthBytes, 64);
    Set(*unit, kAttrBytesPerPixel, 2);
    EXPECT_EQ(roi->Evaluate(QVVEXAShared::Rect(4, 0, 16, 10)), QVVEXAShared::Rect(4, 0, 32, 10));
    EXPECT_EQ(roi->Evaluate(QVVEXAShared::Rect(4, 0, 40, 10)), QVVEXAShared::Rect(4, 0, 40, 10));
}

/// A smart-camera unit whose EEPROM a test writes.
class EepromUnit final : public VEXAAcqUnitZavenna
{
public:
    // The base constructor runs before the words are stored, and a virtual call made from it would
    // not reach the override below. The scripted EEPROM therefore takes effect only once the unit
    // is fully built.
    EepromUnit(VEXABoardZavenna* board, std::map<uint32_t, uint16_t> words_, int32_t& status)
        : VEXAAcqUnitZavenna(board, Globals::SpecialNonExistantDeviceId, 0, status), words(std::move(words_))
    {}
    uint16_t ReadEEPROMWord(uint32_t offset) const override
    {
        const auto found = words.find(offset);
        // A word the test did not write reads as 0xFFFF, which for the sensor offset gives 0.
        return found == words.end() ? 0xFFFF : found->second;
    }
    std::map<uint32_t, uint16_t> words;
};

TEST_F(ThirdGen, TheSensorOffsetIsRoundedToTheTransferAlignment)
{
    int32_t status = 0;
    ScopedBoardReference holder = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 1, status);
    auto* board = static_cast<VEXABoardZavenna*>(holder.board());
    const struct
    {
        // The horizontal offset goes to the nearest multiple of 8, and a tie goes down: 13 gives
        // 16, 12 gives 8, 11 gives 8. The value 0xFFFF stands for no offset and is not rounded.
        // The vertical offset 3 is kept as written.
        uint16_t eeprom, offset;
    } cases[] = {{13, 16}, {12, 8}, {11, 8}, {0xFFFF, 0}, {16, 16}};
    for (const auto& c : cases) {
        EepromUnit unit(board, {{ZavennaBasedROI::kEepromOffsetX, c.eeprom}, {ZavennaBasedROI::kEepromOffsetY, 3}},
                        status);
        unit.ChangeExecutionState(Preinitialized, status);
        ASSERT_EQ(status, 0);
        auto* roi = static_cast<ZavennaBasedROI*>(unit.GetROI());
        EXPECT_EQ(roi->OffsetX(), c.offset) << c.eeprom;
        EXPECT_EQ(roi->OffsetY(), 3);
        // A region is kept in sensor coordinates.
        roi->Validate(QVVEXAShared::Rect(0, 0, 8, 8), status);
        // The region was requested at 0, 0, so its stored corner is exactly the sensor offset.
        EXPECT_EQ(roi->GetRect().left, c.offset);
        EXPECT_EQ(roi->GetRect().top, 3);
        // The unit lives for one pass of the loop and is brought down before its destructor runs,
        // while the holder still keeps the board.
        unit.ChangeExecutionState(Unpreinitialized, status);
    }
}

/// The maximum frame rate reads the unit's own trigger list: only a per-buffer trigger delayed in milliseconds
/// stretches the frame.
TEST_F(ThirdGen, OnlyABufferTriggerDelayedInMillisecondsLowersTheMaximumFrameRate)
{
    int32_t status = 0;
    ScopedBoardReference holder = VEXABoard::OpenByInterfaceType(VEXABoardZavenna::kInterfaceType, 1, status);
    EepromUnit unit(static_cast<VEXABoardZavenna*>(holder.board()), {}, status);
    unit.ChangeExecutionState(Preinitialized, status);
    ASSERT_EQ(status, 0);
    // Looks the attribute up and reads it anew on each call, so the rate reflects the triggers
    // configured at that moment.
    const auto maxRate = [&] { return unit.GetAttributeMap().LookupTyped<double>(kAttrMaxFrameRate)->Get(status); };
    const auto trigger = [&](uint32_t action, uint32_t units) {
        // Clearing first leaves exactly one trigger, so an earlier case cannot influence the rate.
        unit.ClearTriggers(status);
        unit.ConfigureTriggerTimed(TriggerPinType::IsoInput, 0, action, 1, 50.0, units, status);
        // A failure here returns from the lambda only; the test itself continues.
        ASSERT_EQ(status, 0);
    };

    EXPECT_DOUBLE_EQ(maxRate(), 60.0) << "no trigger";
    trigger(TriggerAction::Buffer, TriggerDelayUnits::Milliseconds);
    // A delay of 50 ms allows 1000 / 50 = 20 frames a second. The delay sets the frame period and
    // is not added to the 1/60 s of a free-running frame, which would give 15.
    EXPECT_NEAR(maxRate(), 20.0, 1e-9);
    // The same 50.0 is passed as before, so only the unit of the delay can account for the
    // different rate.
    trigger(TriggerAction::Buffer, TriggerDelayUnits::EncoderCounts);
    EXPECT_DOUBLE_EQ(maxRate(), 60.0) << "a delay in encoder counts is no time";
    trigger(TriggerAction::EndOfAcquisition, TriggerDelayUnits::Milliseconds);
    EXPECT_DOUBLE_EQ(maxRate(), 60.0) << "a trigger that paces no frame";
    EXPECT_EQ(status, 0);
    unit.ChangeExecutionState(Unpreinitialized, status);
}

} // namespace
} // namespace boardtest
