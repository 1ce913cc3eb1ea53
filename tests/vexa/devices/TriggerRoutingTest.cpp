/*
 * Routes sources to trigger outputs through the kernel calls and the chip object, then compares
 * the returned status, the map's ownership records and the level seen on the simulated board. Most
 * cases use a fixture that looks up the first board's device and its trigger map; a reservation
 * yields a token, and later changes to that route must present it. The remaining cases check the
 * source-code table without a device, and fit different products in processes of their own. Status
 * carries over from call to call, so it is set back to 0 after an expected error before the next
 * call is judged.
 */
#include "DeviceFixture.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include "vexa/source/Kernel/Chips/Registers.h"

#include <atomic>

namespace devicetest {
namespace {

using Source = ThirdGenTriggerSourceType::Enum;
using Pin = TriggerPinType::Enum;

class TriggerRouting : public DriverOnBoards
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lookup that fills the handle and the map
        // needs the boards and the loaded driver.
        DriverOnBoards::SetUp();
        FindFirstBoardChip(handle, map);
    }

    /// ThirdGenDriveTrigger: reserve (change false) or re-route with the holder's token (change true).
    uint32_t Drive(Pin pin, uint32_t line, Source source, uint32_t sourceLine, bool change, uint32_t holder,
                   int32_t& status)
    {
        // Fixed here are unit 0, the drive flag (true, so the call routes rather than clears) and
        // the invert flag (false). A test that needs to clear or invert makes the kernel call
        // itself.
        return Kernel::ThirdGenDriveTrigger(handle, 0, pin, line, true, source, sourceLine, false, change, holder,
                                            status);
    }

    VEXADeviceHandle handle{};
    ThirdGenTriggerMapChip* map = nullptr;
};

TEST_F(TriggerRouting, AnIsolatedInputRoutedToAnOutputShowsInTheTriggerState)
{
    int32_t status = 0;
    const uint32_t token =
        Drive(TriggerPinType::IsoOutput, 1, ThirdGenTriggerSourceType::IsoInput, 0, false, 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(token, 1u) << "the first owner token of a fresh map";

    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoOutput, status), 0u);
    Board().SetIsolatedInput(0, true);
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoInput, status), 0x1u);
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoOutput, status), 0x2u);
    EXPECT_TRUE(Board().IsolatedOutput(1));
    Board().SetIsolatedInput(0, false);
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoOutput, status), 0u);
    EXPECT_EQ(status, 0);

    // Inverted, the output is high while the input is low; clearing restores the idle route.
    Kernel::ThirdGenDriveTrigger(handle, 0, TriggerPinType::IsoOutput, 1, true, ThirdGenTriggerSourceType::IsoInput, 0,
                                 true, true, token, status);
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoOutput, status), 0x2u);
    // With the drive flag false the call clears the route. It succeeds with change false and
    // holder 0, so this way of clearing does not ask for the owner's token.
    Kernel::ThirdGenDriveTrigger(handle, 0, TriggerPinType::IsoOutput, 1, false, ThirdGenTriggerSourceType::Timing, 0,
                                 false, false, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Kernel::GetTrigState(handle, TriggerPinType::IsoOutput, status), 0u);
    EXPECT_EQ(map->CountDestsInUse(), 0u);
}

TEST_F(TriggerRouting, ADestinationHasOneOwnerAtATime)
{
    int32_t status = 0;
    const uint32_t first = Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 1, false, 0, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(Board().IsolatedOutput(0));

    struct Case
    {
        const char* what;
        bool change;
        uint32_t holder;
    };
    // All three cases aim at the destination that `first` owns. The value first + 1 is a non-zero
    // token that this test has not been given, which separates a wrong token from a missing one.
    const Case refused[] = {{"a second reservation", false, 0},
                            {"a change with another token", true, first + 1},
                            {"a change with no token", true, 0}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        status = 0;
        EXPECT_EQ(Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 0, c.change, c.holder, status),
                  0u);
        EXPECT_EQ(status, kErrTriggerLineInUse);
        EXPECT_TRUE(Board().IsolatedOutput(0)) << "the route stays as its owner set it";
    }

    // Cleared, the token is stale; a free destination takes token 0 and stays without an owner.
    status = 0;
    // The last argument asks for the hardware to be restored along with the record, so the output
    // drops. The kernel call further down frees the record alone.
    map->ClearDest(0, TriggerPinType::IsoOutput, 0, status, true);
    EXPECT_FALSE(Board().IsolatedOutput(0));
    Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 1, true, first, status);
    EXPECT_EQ(status, kErrTriggerLineInUse);
    status = 0;
    EXPECT_EQ(Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 1, true, 0, status), 0u);
    EXPECT_EQ(status, 0);
    // Being in use and having an owner are separate: the call above returned 0 and still took the
    // destination. A return of 0 therefore does not mean failure by itself; the status has to be
    // read as well.
    EXPECT_TRUE(map->IsDestInUse(0, TriggerPinType::IsoOutput, 0, status));
    EXPECT_TRUE(Board().IsolatedOutput(0));

    // Clearing without restore frees the route and leaves the hardware as it is.
    Kernel::ThirdGenRelinquishTriggerNoClear(handle, 0, TriggerPinType::IsoOutput, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::IsoOutput, 0, status));
    EXPECT_TRUE(Board().IsolatedOutput(0));
    map->ClearDest(0, TriggerPinType::IsoOutput, 0, status, true);
    EXPECT_EQ(status, kErrTriggerLineInUse) << "a destination not in use";

    // The output that the route left high outlasts the driver, which undrives only the routes it holds: the board
    // goes back to the idle route for the tests after this one.
    status = 0;
    // The destination has to be reserved again first, since ClearDest on a free one only reports
    // an error, as just shown, and would leave the output high.
    Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 1, false, 0, status);
    map->ClearDest(0, TriggerPinType::IsoOutput, 0, status, true);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Board().IsolatedOutput(0));
}

TEST(TriggerMapSources, CodesFollowTheSourceTable)
{
    struct Case
    {
        uint32_t unit;
        Source type;
        uint32_t line;
        uint32_t code;
    };
    const Case cases[] = {
        {0, ThirdGenTriggerSourceType::Timing, 1, 0x01},
        {1, ThirdGenTriggerSourceType::Timing, 1, 0x01},
        {1, ThirdGenTriggerSourceType::Timing, 2, 0xC2},
        {0, ThirdGenTriggerSourceType::Timing, 11, 0x0B},
        {1, ThirdGenTriggerSourceType::PatternGenerator, 3, 0xD3},
        {0, ThirdGenTriggerSourceType::ExternalTrigger, 3, 0x83},
        {0, ThirdGenTriggerSourceType::IsoInput, 1, 0xA1},
        {0, ThirdGenTriggerSourceType::Source9, 2, 0xB2},
        {0, static_cast<Source>(10), 0, ThirdGenTriggerMapChip::kNoSource},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThirdGenTriggerMapChip::GetSource(c.unit, c.type, c.line), c.code)
            << "unit " << c.unit << " type " << c.type << " line " << c.line;
}

/// Which products have the special outputs 11 to 13 (trigger-delay gate and the two strobes).
class SpecialOutputsOfProduct : public ::testing::TestWithParam<std::pair<uint32_t, bool>>
{};

TEST_P(SpecialOutputsOfProduct, AreReservableOnlyWhereTheBoardHasThem)
{
    // The product of platform.ini is fitted once for the life of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    const auto [product, present] = GetParam();
    // The file must exist before the load event below, which brings the driver up on the board it
    // describes. The product is written in decimal, so 0x9560 becomes 38240.
    test::WriteRootFile("platform.ini", "[board]\nproduct = " + std::to_string(product) + "\n");
    ASSERT_EQ(VEXADeviceZavenna::registration, 1);
    VEXADeviceTable::SetFactory(&DeviceTable::Create);
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    int32_t status = 0;
    VEXADeviceHandle handle{0};
    bool first = false;
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveOrFailed, &handle, first, status);
    ASSERT_EQ(status, 0);
    for (uint32_t special : {11u, 12u, 13u}) {
        status = 0;
        Kernel::ThirdGenDriveTrigger(handle, 0, TriggerPinType::SpecialOut, special, true,
                                     ThirdGenTriggerSourceType::Timing, 0, false, false, 0, status);
        // A special output that the board lacks answers with the same code as one that is taken,
        // so a caller cannot tell the two apart from the status.
        EXPECT_EQ(status, present ? 0 : kErrTriggerLineInUse) << "special output " << special;
    }
    kpMain(kModuleEventUnload);
}

INSTANTIATE_TEST_SUITE_P(Products, SpecialOutputsOfProduct,
                         ::testing::Values(std::pair{0x9560u, true}, std::pair{0x1702u, true}, std::pair{0x1792u, true},
                                           std::pair{0x1701u, false}, std::pair{0x7312u, false}));

TEST_F(TriggerRouting, APulseThatFindsItsOutputTakenGivesBackItsGateAndLeavesTheOtherOwnersRoute)
{
    int32_t status = 0;
    const uint32_t other = Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 1, false, 0, status);
    ASSERT_EQ(status, 0);

    const uint32_t gate = 5; // counter 0's gate
    // Counter 0's gate is free at this point, so the refusal comes from output 0, which `other`
    // holds. By then the start may already have the gate, and a failed start must not keep it, or
    // the counter could not be started again.
    Device(handle).StartPulse(0, 0, 10, 20, 0, ThirdGenTriggerSourceType::IsoInput, 1, false, TriggerPinType::IsoOutput,
                              0, false, true, false, status);
    EXPECT_EQ(status, kErrTriggerLineInUse);
    status = 0;
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::SpecialOut, gate, status)) << "the gate is given back";

    // The stop that follows a failed start clears nothing that the counter does not hold.
    Device(handle).StopPulse(0, 0, TriggerPinType::IsoOutput, 0, status);
    EXPECT_EQ(status, 0);
    // The token shows that the ownership record survived, and the level in the next check shows
    // that the hardware route did too.
    EXPECT_EQ(map->GetOwner(0, TriggerPinType::IsoOutput, 0), other);
    EXPECT_TRUE(Board().IsolatedOutput(0));

    // A pulse on a free output holds both routes until it stops.
    Device(handle).StartPulse(0, 0, 10, 20, 0, ThirdGenTriggerSourceType::IsoInput, 1, false, TriggerPinType::IsoOutput,
                              1, false, true, false, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(map->IsDestInUse(0, TriggerPinType::SpecialOut, gate, status));
    EXPECT_TRUE(map->IsDestInUse(0, TriggerPinType::IsoOutput, 1, status));
    Device(handle).StopPulse(0, 0, TriggerPinType::IsoOutput, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::SpecialOut, gate, status));
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::IsoOutput, 1, status));
}

TEST_F(TriggerRouting, ReleasingTheDeviceUndrivesEveryRoute)
{
    int32_t status = 0;
    VEXADeviceHandle claimed{0};
    bool first = false;
    // The release needs a claim to give up, so the device is claimed here on a second handle.
    // `map` was found through the first handle but sees the release, as both lead to the same
    // device, and the device object is still usable afterwards.
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &claimed, first, status);
    ASSERT_EQ(status, 0);
    Drive(TriggerPinType::IsoOutput, 0, ThirdGenTriggerSourceType::Timing, 1, false, 0, status);
    // The two routes differ in pin type and in idle level, low for the isolated output and high
    // for camera control, so the release has to restore each to its own level rather than write
    // zeros.
    Drive(TriggerPinType::CameraControl, 2, ThirdGenTriggerSourceType::Timing, 0, false, 0, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(map->CountDestsInUse(), 2u);
    Kernel::ReleaseDevice(claimed, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(map->CountDestsInUse(), 0u);
    EXPECT_FALSE(Board().IsolatedOutput(0));
    // A camera-control line returns to its idle level, high.
    EXPECT_EQ(Device(claimed).Read32(ChipCode::ThirdGenTriggerMap, 0x020 + 8 * 2, status), 1u);
}

TEST_F(TriggerRouting, ThePatternGeneratorStartsOnOneSoftwareEdgeAndHoldsItsStartRouteUntilStopped)
{
    int32_t status = 0;
    ThirdGenPGData program;
    program.initialState = 0x3;
    Kernel::ConfigureThirdGenPatternGeneration(handle, 0, true, program, status);
    ASSERT_EQ(status, 0);
    // The start route occupies special output 4 for as long as the generator is configured. That
    // reservation is what makes the second start below fail, and the stop gives it back.
    EXPECT_TRUE(map->IsDestInUse(0, TriggerPinType::SpecialOut, 4, status));
    EXPECT_EQ(Device(handle).Read32(ChipCode::ThirdGenFPGA, 0x3A0, status) & 0xFF, 0x3u);

    Kernel::ConfigureThirdGenPatternGeneration(handle, 0, true, program, status);
    EXPECT_EQ(status, kErrTriggerLineInUse) << "a second start without a stop";
    status = 0;
    Kernel::ConfigureThirdGenPatternGeneration(handle, 0, false, program, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::SpecialOut, 4, status));
}

/// The FPGA's registers, except that the count of counter gates is the test's.
class GateCountingFpga final : public ChipReaderWriter
{
public:
    // Keeps a reference only, so the wrapped chip access must outlive this object.
    explicit GateCountingFpga(ChipReaderWriter& fpga) : m_fpga(fpga) {}
    uint32_t Read32(uint32_t offset, int32_t& status) override
    {
        const uint32_t value = m_fpga.Read32(offset, status);
        // Only the low byte is replaced and the other bits stay as the FPGA gave them: a register
        // value of 0xAB02 with gates at 4 reads as 0xAB04.
        return offset == Registers::ThirdGenFPGA::NumUserCountersAndEncoders ? (value & ~0xFFu) | gates.load() : value;
    }
    // The remaining accesses pass straight through, so writes reach the real registers, and a
    // narrower read of the count register would return the real count.
    uint8_t Read8(uint32_t offset, int32_t& status) override { return m_fpga.Read8(offset, status); }
    uint16_t Read16(uint32_t offset, int32_t& status) override { return m_fpga.Read16(offset, status); }
    void Write8(uint32_t offset, uint8_t value, int32_t& status) override { m_fpga.Write8(offset, value, status); }
    void Write16(uint32_t offset, uint16_t value, int32_t& status) override { m_fpga.Write16(offset, value, status); }
    void Write32(uint32_t offset, uint32_t value, int32_t& status) override { m_fpga.Write32(offset, value, status); }

    // Must stay at or below 0xFF, as it is ORed in without a mask. It starts at 2, the count that
    // the test's first case reports again, so that case covers an unchanged count.
    std::atomic<uint32_t> gates{2};

private:
    ChipReaderWriter& m_fpga;
};

TEST_F(TriggerRouting, RefreshingTheCounterGatesFollowsTheCountTheFpgaReports)
{
    auto* fpga = Device(handle).GetChip<ThirdGenFPGAChip>();
    ASSERT_NE(fpga, nullptr);
    GateCountingFpga counting(fpga->Access());
    int32_t status = 0;
    // A separate map on the same bus, reading through `counting`. It reads the count again at each
    // refresh, so `counting` is declared first and destroyed last.
    ThirdGenTriggerMapChip gates(Device(handle).GetTraits(), *Device(handle).GetBus(), counting, status);
    ASSERT_EQ(status, 0);
    auto reserve = [&](uint32_t counter, int32_t& result) {
        return gates.ReserveDest(0, TriggerPinType::SpecialOut, ThirdGenSpecialOuts::CounterGate_x[counter],
                                 ThirdGenTriggerSourceType::Timing, 1, false, result);
    };
    struct Case
    {
        uint32_t reported;
        uint32_t present; // gates the map has afterwards
    };
    // Counts above the six gate registers have no further routes; a count that did not change keeps the map.
    for (const Case c : {Case{2, 2}, Case{4, 4}, Case{1, 1}, Case{9, 6}, Case{0, 0}}) {
        SCOPED_TRACE(c.reported);
        counting.gates = c.reported;
        gates.RefreshCounterGates(status);
        ASSERT_EQ(status, 0);
        // All six gates are tried, the missing ones too. With a reported count of 4, gates 0 to 3
        // can be reserved and 4 and 5 are refused; with 9, all six can.
        for (uint32_t counter = 0; counter < 6; ++counter) {
            int32_t result = 0;
            const uint32_t owner = reserve(counter, result);
            EXPECT_EQ(result, counter < c.present ? 0 : kErrTriggerLineInUse) << "gate " << counter;
            // A token of 0 means the reservation was refused and there is nothing to clear. A gate
            // left reserved would be refused in the next round with the same code as a missing
            // gate and spoil that case.
            if (owner != 0)
                gates.ClearDest(0, TriggerPinType::SpecialOut, ThirdGenSpecialOuts::CounterGate_x[counter], result,
                                true);
        }
    }

    // Nothing happens with an error held.
    counting.gates = 3;
    status = kErrTriggerLineInUse;
    gates.RefreshCounterGates(status);
    status = 0;
    // The last case left the map with no gates, while the FPGA now reports 3. Had the refresh run,
    // gate 0 could be reserved. Status was set to 0 just before, so the refusal comes from the map
    // and not from the error held earlier.
    EXPECT_EQ(reserve(0, status), 0u);
    EXPECT_EQ(status, kErrTriggerLineInUse);
}

} // namespace
} // namespace devicetest
