/*
 * Runs the interrupt unit and the acquisition transfer unit against an FPGA made of a register
 * map, so that a test can set a status word, call a handler and compare the register writes that
 * follow. The camera owns all three, and the units reach the FPGA and each other through it. The
 * primary resolver reads the status registers and records what it finds, the secondary resolver
 * reports it, and tests collect the report as user-mode information. Two tests leave the resolvers
 * aside and call the transfer unit directly, for lost frames and for stopping during a handler.
 */
#include "tests/vexa/kernel/FakeDevices.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/PhysMemMap.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitZavennaBased.h"
#include "vexa/source/Kernel/Units/AcqTrans/BufferNumbers.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitZavennaBased.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A negative status counts as an error. Tests pass this one in to act as the failure of an earlier
// call.
constexpr int32_t kSomeError = -1;
/// Unit 0's: its registers lie at their plain offsets.
constexpr uint32_t kLostFramesCounter = Registers::ThirdGenFPGA::LostFramesCount;
constexpr uint32_t kLostFrameInterrupt = Registers::ThirdGenFPGA::IntBits::kLostFrame;

/// An FPGA whose registers hold what a test puts there; status registers clear when read. Like the driver's
/// reader/writer it touches nothing once the status holds an error.
class ScriptedFpga : public test::QuietFpga
{
public:
    uint32_t Read32(uint32_t offset, int32_t& status) override
    {
        if (status < 0)
            return 0;
        // Only reads that get past the status check are logged, in order, so a test can tell which
        // register was read first and which was not read.
        reads.push_back(offset);
        // A register no test has set is created here and reads 0.
        const uint32_t value = registers[offset];
        // Reading takes the pending bits away, so a second resolver call finds nothing unless the
        // test sets the register again.
        if (offset == 0x258 || offset == 0x828)
            registers[offset] = 0;
        return value;
    }
    void Write32(uint32_t offset, uint32_t value, int32_t& status) override
    {
        if (status < 0)
            return;
        // Writes are logged but not stored, so a register goes on reading what the test put there.
        // The stop test depends on this to keep its engine busy.
        writes.push_back({offset, value});
    }
    // Line switches and the calls to latch, service and save health share one string, such as
    // "ext+3;ext-3;", so a test can check their order against each other.
    void EnableExtTrigInterrupt(uint32_t line, int32_t& status) override { Line("ext+", line, status); }
    void DisableExtTrigInterrupt(uint32_t line, int32_t& status) override { Line("ext-", line, status); }
    void EnableQLNKInterrupt(uint32_t line, int32_t& status) override { Line("qlnk+", line, status); }
    void DisableQLNKInterrupt(uint32_t line, int32_t& status) override { Line("qlnk-", line, status); }
    void EnableIsoInInterrupt(uint32_t line, int32_t& status) override { Line("isoin+", line, status); }
    void DisableIsoInInterrupt(uint32_t line, int32_t& status) override { Line("isoin-", line, status); }
    void EnableIsoOutInterrupt(uint32_t line, int32_t& status) override { Line("isoout+", line, status); }
    void DisableIsoOutInterrupt(uint32_t line, int32_t& status) override { Line("isoout-", line, status); }
    void LatchTrigChanged() override { lines += "latch;"; }
    void ServiceTrigChanged(UserModeInterrupt&) override { lines += "service;"; }
    void SaveBoardHealth(uint32_t unit) override { lines += "health" + std::to_string(unit) + ";"; }

    struct Write
    {
        uint32_t offset;
        uint32_t value;
        bool operator==(const Write&) const = default;
    };
    // Keeps the order of the writes to one register and drops those to others, so a test need not
    // know what else a call touches.
    std::vector<Write> WritesTo(uint32_t offset) const
    {
        std::vector<Write> found;
        for (const Write& write : writes)
            if (write.offset == offset)
                found.push_back(write);
        return found;
    }

    std::map<uint32_t, uint32_t> registers;
    std::vector<uint32_t> reads;
    std::vector<Write> writes;
    std::string lines;

private:
    // Adds nothing when the status already holds an error, so an entry shows that the switch was
    // called with a good status.
    void Line(const char* what, uint32_t line, int32_t& status)
    {
        if (status >= 0)
            lines += what + std::to_string(line) + ";";
    }
};

/// A transfer unit whose count block a test sets.
class CountedTransfer : public AcqTransUnitZavennaBased
{
public:
    using AcqTransUnitZavennaBased::AcqTransUnitZavennaBased;
    void SetCount(uint64_t count)
    {
        // The count is 64 bits wide with the high word first: 0x100000005 is stored as 1, then 5.
        CountBlockWords()[0] = static_cast<uint32_t>(count >> 32);
        CountBlockWords()[1] = static_cast<uint32_t>(count);
    }
};

// Stands in for the device that both units are built on. Only unit 0 has a transfer unit, and the
// FPGA is declared before the units so that it is destroyed after them.
class Camera : public test::QuietDevice
{
public:
    ThirdGenFPGA* GetThirdGenFPGA() override { return &fpga; }
    InterruptUnit* GetInterruptUnit() override
    {
        // Runs on the thread that asks, before it gets the pointer, so a callback that blocks
        // stops that thread at this point.
        if (onInterruptUnit)
            onInterruptUnit();
        return interrupts.get();
    }
    AcqTransUnit* GetAcqTransUnit(uint32_t unit) override { return unit == 0 ? transfer.get() : nullptr; }

    /// Runs whenever a unit asks for the interrupt unit: where a test holds a thread.
    std::function<void()> onInterruptUnit;

    ScriptedFpga fpga;
    std::unique_ptr<CountedTransfer> transfer;
    std::unique_ptr<InterruptUnitZavennaBased> interrupts;
};

class InterruptUnits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysMemMap::Initialize(status);
        camera.transfer = std::make_unique<CountedTransfer>(&camera, status);
        camera.interrupts = std::make_unique<InterruptUnitZavennaBased>(&camera, status);
        ASSERT_EQ(status, 0);
        // Drops whatever construction logged, so that tests compare only the accesses they cause
        // themselves.
        camera.fpga.writes.clear();
        camera.fpga.reads.clear();
    }
    void TearDown() override
    {
        // Both units go before the memory map they were built under is shut down.
        camera.interrupts.reset();
        camera.transfer.reset();
        PhysMemMap::Shutdown();
    }

    InterruptUnitZavennaBased& Unit() { return *camera.interrupts; }
    UserModeInterruptInfo Collect()
    {
        int32_t local = 0;
        return Unit().GetUserModeInterrupt().Collect(true, local);
    }

    int32_t status = 0;
    Camera camera;
};

TEST_F(InterruptUnits, TriggerLinesShareOneCountPerLine)
{
    // The result is the number of users after the call. Only the step from 0 to 1 switches the
    // line on and only the step from 1 to 0 switches it off, so the second claim adds nothing to
    // the log.
    EXPECT_EQ(Unit().EnableTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 3, 0, status), 1u);
    EXPECT_EQ(Unit().EnableTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 3, 0, status), 2u);
    EXPECT_EQ(camera.fpga.lines, "ext+3;");
    EXPECT_EQ(Unit().ReleaseTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 3, status), 1u);
    EXPECT_EQ(camera.fpga.lines, "ext+3;");
    int32_t failed = kSomeError;
    EXPECT_EQ(Unit().ReleaseTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 3, failed), 0u);
    EXPECT_EQ(camera.fpga.lines, "ext+3;ext-3;") << "the last release switches off whatever the status holds";
    // A release without a claim stays at 0 and does not switch the line off a second time.
    EXPECT_EQ(Unit().ReleaseTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 3, status), 0u);
    EXPECT_EQ(camera.fpga.lines, "ext+3;ext-3;");

    EXPECT_EQ(Unit().EnableTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 1, 0, failed), 0u);
    // A line out of range, or a pin type without this interrupt, gives a count of 0 and leaves the
    // status at 0, so a caller has to look at the count to notice the refusal.
    EXPECT_EQ(Unit().EnableTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, 9, 0, status), 0u)
        << "line 9 lies outside the nine external lines";
    EXPECT_EQ(Unit().EnableTrigChangedInterruptShared(TriggerPinType::CameraControl, 0, 0, status), 0u);
    EXPECT_EQ(Unit().EnableTrigChangedInterruptShared(TriggerPinType::IsoInput, 2, 0, status), 1u);
    EXPECT_EQ(camera.fpga.lines, "ext+3;ext-3;isoin+2;");
    EXPECT_EQ(status, 0);
}

TEST_F(InterruptUnits, FrameStartIsSwitchedByItsFirstAndLastUser)
{
    int32_t failed = kSomeError;
    EXPECT_EQ(Unit().EnableFrameStartInterrupt(0, 0, failed), 0u);
    EXPECT_TRUE(camera.fpga.writes.empty());
    EXPECT_EQ(Unit().EnableFrameStartInterrupt(0, 0, status), 1u);
    EXPECT_EQ(Unit().EnableFrameStartInterrupt(0, 0, status), 2u);
    EXPECT_EQ(Unit().EnableFrameStartInterrupt(0, 0, status), 3u);
    EXPECT_EQ(camera.fpga.WritesTo(0x250), (std::vector<ScriptedFpga::Write>{{0x250, 0x1000}}));

    // Drops all three claims at once with a single write. The register has separate bits for the
    // two directions, 0x1000 for on and 0x2000 for off.
    Unit().ReleaseAllInterrupts(status);
    EXPECT_EQ(camera.fpga.WritesTo(0x250), (std::vector<ScriptedFpga::Write>{{0x250, 0x1000}, {0x250, 0x2000}}));
    EXPECT_EQ(Unit().ReleaseFrameStartInterrupt(0, status), 0u) << "nothing is left to release";
    EXPECT_EQ(camera.fpga.WritesTo(0x250).size(), 2u);
}

TEST_F(InterruptUnits, ACountChangeIsArmedOnlyForATargetStillAhead)
{
    struct Case
    {
        uint64_t count;
        BufferNumber target;
        uint32_t armed;
    };
    // A count of 11 means that number 10 came last, so target 10 has passed and 11 is ahead. A
    // target 0x8000000 beyond the last still counts as ahead; one further counts as behind, like
    // 9. With a count of 0 the last number is 0xFFFFFFFF, so that target is not armed while 5 is.
    const Case cases[] = {
        {11, 10, 0},        {11, 11, 1},         {11, 10 + 0x8000000, 1}, {11, 10 + 0x8000001, 0},
        {11, 9, 0},         {11, 0xFFFFFFFE, 0}, {11, 0xFFFFFFFC, 1},     {0, 5, 1},
        {0, 0xFFFFFFFE, 1}, {0, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        camera.transfer->SetCount(c.count);
        EXPECT_EQ(Unit().EnableTICChangedInterrupt(0, c.target, 0, status), c.armed) << c.count << " " << c.target;
        EXPECT_EQ(Unit().EnableAICChangedInterrupt(0, c.target, 0, status), c.armed) << c.count << " " << c.target;
        // Only an armed interrupt holds a claim. Left in place, it would make the next armed case
        // return 2 instead of 1.
        if (c.armed) {
            Unit().ReleaseTICChangedInterrupt(0, status);
            Unit().ReleaseAICChangedInterrupt(0, status);
        }
    }
    EXPECT_EQ(status, 0);
}

TEST_F(InterruptUnits, SourcesStartWithTheFirstClaimAndStopWithTheLast)
{
    // The first claim writes the register; the second only raises the count, so one write is
    // expected for both.
    Unit().StartThemUp(status);
    Unit().StartThemUp(status);
    EXPECT_EQ(camera.fpga.WritesTo(0x250), (std::vector<ScriptedFpga::Write>{{0x250, 0x10001}}));
    Unit().ShutThemDown(status);
    EXPECT_EQ(camera.fpga.WritesTo(0x250).size(), 1u);
    Unit().ShutThemDown(status);
    // One call more than there were claims: the count must stay at 0 and the register must not be
    // written again.
    Unit().ShutThemDown(status);
    EXPECT_EQ(camera.fpga.WritesTo(0x250), (std::vector<ScriptedFpga::Write>{{0x250, 0x10001}, {0x250, 0x0022A2AA}}));
    EXPECT_EQ(Unit().GetStartCount(), 0u);
}

TEST_F(InterruptUnits, ThePrimaryStageRecordsAndTheSecondaryReports)
{
    // Two bits at once, 0x1000 and 0x40. The one write expected is 0x80, the bit above 0x40, just
    // as 0x400 further down is answered with 0x800: an error's source is switched off as soon as
    // it has been seen.
    camera.fpga.registers[0x258] = 0x1040;
    EXPECT_EQ(Unit().PrimaryResolver(), kBusInterruptRecognized);
    EXPECT_EQ(camera.fpga.WritesTo(0x250), (std::vector<ScriptedFpga::Write>{{0x250, 0x80}}));
    EXPECT_EQ(camera.fpga.lines, "health0;");
    EXPECT_EQ(Collect().acqUnit[0].frameStart, 0) << "nothing is reported at interrupt time";

    // A second interrupt comes before the secondary stage has run. Its record must add to the
    // first, so the frame start and the error are still reported, and one service call covers
    // both.
    camera.fpga.registers[0x258] = 0x10000;
    EXPECT_EQ(Unit().PrimaryResolver(), kBusInterruptRecognized);
    Unit().SecondaryResolver();
    UserModeInterruptInfo info = Collect();
    EXPECT_EQ(info.acqUnit[0].frameStart, 1);
    EXPECT_EQ(info.acqUnit[0].acquisitionError[1], 1);
    EXPECT_EQ(info.acqUnit[0].acquisitionEngineStopped, 1);
    EXPECT_EQ(info.acqUnit[0].primaryEngineStopped, 0) << "the transfer unit's stops are not primary";
    EXPECT_EQ(camera.fpga.lines, "health0;latch;health0;service;");

    Unit().SecondaryResolver();
    camera.fpga.lines.clear();
    // Both status registers were emptied by earlier reads, so the unit must disown this interrupt,
    // as a device on a shared line has to. Nothing is logged, and the old frame start is not
    // reported again.
    EXPECT_EQ(Unit().PrimaryResolver(), kBusInterruptNotRecognized);
    Unit().SecondaryResolver();
    info = Collect();
    EXPECT_EQ(info.acqUnit[0].frameStart, 0);
    EXPECT_EQ(camera.fpga.lines, "");

    camera.fpga.registers[0x258] = 0x400;
    Unit().PrimaryResolver();
    Unit().SecondaryResolver();
    EXPECT_EQ(camera.fpga.WritesTo(0x250).back(), (ScriptedFpga::Write{0x250, 0x800}));
    EXPECT_EQ(Collect().acqUnit[0].acquisitionError[4], 1) << "a lighting short circuit is condition 4";
}

TEST_F(InterruptUnits, ATransferDoneOutsideARunIsIgnored)
{
    // The DMA status shows a finished transfer although Run was not called. The interrupt is still
    // recognized, since its bit was read and cleared, but it must neither count a buffer nor start
    // another transfer.
    camera.fpga.registers[0x828] = 0x1;
    EXPECT_EQ(Unit().PrimaryResolver(), kBusInterruptRecognized);
    Unit().SecondaryResolver();
    for (uint32_t offset : camera.fpga.reads)
        EXPECT_TRUE(offset != 0x850 && offset != 0x858) << "the PIO word is read only in a run";
    EXPECT_TRUE(camera.fpga.WritesTo(0x818).empty()) << "no transfer is started";
    EXPECT_EQ(Collect().acqUnit[0].ticChanged, 0);
    EXPECT_EQ(camera.fpga.reads.front(), 0x828u) << "the DMA status comes first";
}

TEST_F(InterruptUnits, StopSwitchesEverySourceOffWhateverTheStatusHolds)
{
    // Stop's own writes do not change what this register reads, so the engine looks busy until
    // Stop gives up waiting.
    camera.fpga.registers[0x818] = 0x2;
    const auto began = std::chrono::steady_clock::now();
    int32_t failed = kErrBufferNotAvailable;
    // The FPGA above ignores a write made with a failed status, so the writes checked below show
    // that Stop works with a status of its own. The caller's error has to come back unchanged.
    camera.transfer->Stop(failed);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(10))
        << "an engine that stays busy is waited for, then given up";
    EXPECT_EQ(camera.fpga.WritesTo(0x250),
              (std::vector<ScriptedFpga::Write>{
                  {0x250, 0x800}, {0x250, 0x2000000}, {0x250, 0x200000}, {0x250, 0x80}, {0x250, 0x20}}));
    EXPECT_EQ(camera.fpga.WritesTo(0x820), (std::vector<ScriptedFpga::Write>{{0x820, 0x2}}));
    EXPECT_EQ(camera.fpga.WritesTo(0x818), (std::vector<ScriptedFpga::Write>{{0x818, 0x2}}));
    EXPECT_EQ(failed, kErrBufferNotAvailable);
}

TEST_F(InterruptUnits, StopWaitsForAHandlerThatIsRunningBeforeTheBuffersCanGo)
{
    camera.transfer->Run(status);
    ASSERT_EQ(status, 0);

    // The handler thread is held as soon as it asks for the interrupt unit, inside its run; Stop asks for it once
    // before it waits for handlers and once after.
    static thread_local bool isHandler = false;
    std::mutex lock;
    std::condition_variable changed;
    bool handlerHeld = false, releaseHandler = false, handlerDone = false;
    int stopAsks = 0;
    // The thread-local flag tells the two threads apart: requests from the stopping thread are
    // counted and let through, while the handler is parked here.
    camera.onInterruptUnit = [&] {
        std::unique_lock guard(lock);
        if (!isHandler) {
            ++stopAsks;
            changed.notify_all();
            return;
        }
        handlerHeld = true;
        changed.notify_all();
        // Waiting gives up the lock, so the stopping thread can enter the callback and be counted
        // while the handler is held.
        changed.wait(guard, [&] { return releaseHandler; });
    };
    std::thread handler([&] {
        isHandler = true;
        camera.transfer->SecondaryISR();
        std::lock_guard guard(lock);
        handlerDone = true;
    });
    {
        std::unique_lock guard(lock);
        // The stopper starts only once the handler is known to be inside. Otherwise Stop could
        // finish first and the test would show nothing. The ten seconds merely bound a failure.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return handlerHeld; }));
    }
    std::thread stopper([&] {
        int32_t own = 0;
        camera.transfer->Stop(own);
    });
    {
        std::unique_lock guard(lock);
        // The first request shows that Stop has begun; no second one within 100 ms shows that it
        // is waiting. A slow machine cannot make this check fail as long as Stop does wait.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return stopAsks >= 1; }));
        EXPECT_FALSE(changed.wait_for(guard, std::chrono::milliseconds(100), [&] { return stopAsks >= 2; }))
            << "Stop went on while a handler was running";
        // The flag is set under the lock before the joins below; without it the handler would wait
        // for good, and Stop with it.
        releaseHandler = true;
        changed.notify_all();
    }
    handler.join();
    stopper.join();
    EXPECT_TRUE(handlerDone);
    EXPECT_EQ(stopAsks, 2);
    // The callback refers to locals of this test, so it is removed before TearDown destroys the
    // units.
    camera.onInterruptUnit = nullptr;
}

TEST_F(InterruptUnits, TheLostFrameRingKeepsTheNewest128OldestFirst)
{
    // 130 losses go into a ring of 128, so the first two are overwritten. The FPGA's counter rises
    // by one each time, making every interrupt one loss. The loss at count n is listed as buffer
    // n, which leaves 2 as the oldest and 129 as the newest, while the stop count still says 130.
    for (uint64_t count = 0; count < 130; ++count) {
        camera.transfer->SetCount(count);
        camera.fpga.registers[kLostFramesCounter] = static_cast<uint32_t>(count + 1);
        camera.transfer->AcqUnitInterrupt(kLostFrameInterrupt);
    }
    EXPECT_EQ(camera.transfer->GetAcquisitionStopCount(status), 130u);
    BufferNumber lost[200] = {};
    ASSERT_EQ(camera.transfer->GetLostFrames(lost, 200, status), 128u);
    EXPECT_EQ(lost[0], 2u) << "the buffer after the last transferred one, from ring entry 2 on";
    EXPECT_EQ(lost[127], 129u);
    // The caller's array size limits the result even though the ring holds more.
    EXPECT_EQ(camera.transfer->GetLostFrames(lost, 5, status), 5u);
    int32_t failed = kSomeError;
    EXPECT_EQ(camera.transfer->GetLostFrames(lost, 5, failed), 0u);
}

// The count starts again from 0 at a reset, whatever the FPGA's counter holds, one interrupt may stand for more than
// one loss, and a board that has gone adds none.
TEST_F(InterruptUnits, TheLostFrameCountStartsFromTheResetAndListsEveryCountedLoss)
{
    // The reset takes 5 as the zero point. A later reading of 8 then means 8 - 5 = 3 losses from
    // one interrupt, each listed as buffer 7, the one due at a count of 7.
    camera.fpga.registers[kLostFramesCounter] = 5;
    camera.transfer->ResetAcquisition(status);
    EXPECT_EQ(camera.transfer->GetAcquisitionStopCount(status), 0u);
    camera.transfer->SetCount(7);
    camera.fpga.registers[kLostFramesCounter] = 8;
    camera.transfer->AcqUnitInterrupt(kLostFrameInterrupt);
    EXPECT_EQ(camera.transfer->GetAcquisitionStopCount(status), 3u);
    BufferNumber lost[8] = {};
    ASSERT_EQ(camera.transfer->GetLostFrames(lost, 8, status), 3u);
    EXPECT_EQ(lost[0], 7u);
    EXPECT_EQ(lost[2], 7u);
    EXPECT_EQ(status, 0);

    // Taken as a real counter value this would add 0xFFFFFFFF - 8 losses, so it has to be
    // recognized and skipped.
    camera.fpga.registers[kLostFramesCounter] = 0xFFFFFFFF; // what a board that has gone reads
    camera.transfer->AcqUnitInterrupt(kLostFrameInterrupt);
    EXPECT_EQ(camera.transfer->GetAcquisitionStopCount(status), 3u);
    EXPECT_EQ(camera.transfer->GetLostFrames(lost, 8, status), 3u);
}

TEST(BufferNumbers, ANumberExtendsToTheNearestCountWithItsLow28Bits)
{
    struct Case
    {
        uint64_t count;
        uint32_t number;
        uint64_t extended;
    };
    // The number gives the low 28 bits and the count decides the rest. From 0x0FFFFFFE, number 0
    // lies 2 ahead at 0x10000000; from 0x10000005, number 0x0FFFFFFF lies 6 back. At exactly half
    // the range the higher value wins, so 0x08000000 seen from 0x30000000 becomes 0x38000000,
    // while 0x08000001 falls back to 0x28000001.
    const Case cases[] = {
        {0x0FFFFFFE, 0, 0x10000000},          {0x10000005, 0x0FFFFFFF, 0x0FFFFFFF}, {17, 10, 10},
        {0x30000000, 0x08000001, 0x28000001}, {0x30000000, 0x08000000, 0x38000000}, {5, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BufferNumbers::Extend(c.count, c.number), c.extended) << std::hex << c.count << " " << c.number;
    // With nothing counted there is no last buffer, and the result is 0xFFFFFFFF. Otherwise it is
    // the count less one in 28 bits: 0x10000001 - 1 = 0x10000000, which wraps to 0.
    EXPECT_EQ(BufferNumbers::LastOf(0), 0xFFFFFFFFu);
    EXPECT_EQ(BufferNumbers::LastOf(0x10000001), 0u);
}

} // namespace
