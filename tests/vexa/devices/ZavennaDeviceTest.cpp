/*
 * Checks a Zavenna device on the simulated board at two levels. The fixture's cases make kernel
 * calls on a handle and read the FPGA registers, the trigger map or the returned data to see the
 * effect. The stop and release cases build the device object themselves from the device tree,
 * using subclasses that bring about a busy DMA engine at a chosen moment. Those cases must keep an
 * order: PhysMemMap is initialized before the device is created and shut down only after it is
 * destroyed.
 */
#include "DeviceFixture.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/PhysMemMap.h"

namespace devicetest {
namespace {

class ZavennaDevice : public DriverOnBoards
{
protected:
    void SetUp() override
    {
        DriverOnBoards::SetUp();
        FindFirstBoardChip(handle, map);
    }

    // The status is dropped, so a failed read shows up only as an unexpected value in the
    // comparison.
    uint32_t Register(uint32_t offset)
    {
        int32_t status = 0;
        return Kernel::Read32(handle, ChipCode::ThirdGenFPGA, offset, status);
    }

    VEXADeviceHandle handle{};
    ThirdGenTriggerMapChip* map = nullptr;
};

constexpr uint32_t kStrobe5V = 12;

TEST_F(ZavennaDevice, SendsFrontEndWordsAndRoutesTheStrobeFromTimingSignal11)
{
    int32_t status = 0;
    ZavennaConfigurationData data;
    // The mask says which fields of the structure to apply; 0x2 and 0x4 cover the gain and the
    // brightness set below. Fields without their bit are ignored, which lets the later calls reuse
    // the same structure.
    data.changeMask = 0x2 | 0x4;
    data.gain = 0x40;
    data.brightness = 0x5;
    Kernel::ConfigureZavennaData(handle, data, status);
    ASSERT_EQ(status, 0);
    // Both words go out through one register, so reading it back shows only the last one sent.
    EXPECT_EQ(Register(0x4C0) & 0xFFFFFF, 0x2E0C5u) << "the brightness word, written after the gain";

    data.changeMask = 0x20;
    data.strobe5VMode = 2;
    Kernel::ConfigureZavennaData(handle, data, status);
    ASSERT_EQ(status, 0);
    const uint32_t token = map->GetOwner(0, TriggerPinType::SpecialOut, kStrobe5V);
    EXPECT_NE(token, 0u);
    // Bit 31 carries the inversion and the low bits the source code, 0x0B for timing signal 11.
    // Mode 2 sets the bit; mode 1 below gives plain 0x0B.
    EXPECT_EQ(Register(0x500 + 0x1A8), 0x8000000Bu) << "timing signal 11, inverted";

    // Routed again with the same token, then released.
    data.strobe5VMode = 1;
    Kernel::ConfigureZavennaData(handle, data, status);
    // An unchanged token shows that the existing reservation was re-routed and not released and
    // taken anew.
    EXPECT_EQ(map->GetOwner(0, TriggerPinType::SpecialOut, kStrobe5V), token);
    EXPECT_EQ(Register(0x500 + 0x1A8), 0x0Bu);
    data.strobe5VMode = 0;
    Kernel::ConfigureZavennaData(handle, data, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::SpecialOut, kStrobe5V, status));
}

TEST_F(ZavennaDevice, ExposureAndTriggerDelayChangesMarkTheExposureCounter)
{
    int32_t status = 0;
    ZavennaConfigurationData data;
    data.changeMask = 0x8 | 0x80;
    data.exposureWidth = 500;
    data.triggerDelay = 7;
    Kernel::ConfigureZavennaData(handle, data, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Register(0x890), 500u);
    // The delay is stored as one less than requested, 7 becoming 6, while the exposure width of
    // 500 is stored as it is.
    EXPECT_EQ(Register(0x870), 6u);
    EXPECT_EQ(Register(0x880) & 0x10000, 0x10000u);
}

TEST_F(ZavennaDevice, ASoftwareTriggerNeedsAConfiguredDestination)
{
    int32_t status = 0;
    Kernel::ZavennaSendSoftwareTrigger(handle, 0, status);
    // No line is occupied here: the same code also reports that no destination has been configured
    // for the trigger.
    EXPECT_EQ(status, kErrTriggerLineInUse);
}

TEST_F(ZavennaDevice, CallsOnAnAcquisitionUnitTheBoardLacksAreRefused)
{
    int32_t status = 0;
    VEXADeviceHandle claimed{0};
    bool first = false;
    // The device is claimed first, so that the refusals below come from the unit number, 1, and
    // not from a missing claim.
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveAndClaim, &claimed, first, status);
    ASSERT_EQ(status, 0);
    Kernel::Run(claimed, 1, false, status);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    status = 0;
    BufferNumber last = 0;
    Kernel::ThirdGenInitiateStop(claimed, 1, last, status);
    EXPECT_EQ(status, kErrHardwareNotResponding);
    status = 0;
    SerialConfigStruct serial;
    Kernel::GetSerialToken(claimed, 1, serial, status);
    EXPECT_EQ(status, kErrNoSerialPort);
    status = 0;
    Kernel::ReleaseDevice(claimed, status);
    EXPECT_EQ(status, 0);
}

TEST_F(ZavennaDevice, TheEncoderCountsItsPositionInTheConfiguredDirection)
{
    int32_t status = 0;
    ThirdGenEncoderControlInfo info;
    info.command = 0; // configure: both phases active high, filter on
    info.phaseAPolarity = 1;
    info.phaseBPolarity = 1;
    info.filterEnabled = true;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Register(0x330) & 0xC000, 0xC000u);
    Board().MoveEncoder(5);
    // Command 9 reads the position into the structure; the configure command before it left the
    // counter running from 0.
    info.command = 9;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    EXPECT_EQ(info.position, 5u);

    // Inverting one phase reverses the count; a reset starts from 0 again.
    info.command = 2;
    info.phaseAPolarity = 0;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    // Command 7 is the reset. Without it the three reversed steps would count down from 5 and give
    // 2.
    info.command = 7;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    Board().MoveEncoder(3);
    info.command = 9;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    EXPECT_EQ(status, 0);
    // The position is unsigned, so three steps below 0 wrap around to 2^64 - 3.
    EXPECT_EQ(info.position, static_cast<u64>(-3));

    // A command outside the set does nothing.
    info.command = 10;
    // A marker value: it would be overwritten if the unknown command were taken for a read.
    info.position = 77;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info.position, 77u);
}

/// A device whose Stop fails as a busy DMA engine makes it fail.
class StopFailsDevice final : public VEXADeviceZavenna
{
public:
    using VEXADeviceZavenna::VEXADeviceZavenna;
    void Stop(uint32_t unit, int32_t& status) override
    {
        // The real stop runs first, so the hardware is stopped and only the reported result is a
        // failure.
        VEXADeviceZavenna::Stop(unit, status);
        vexa::SetError(status, kErrDmaBusy);
        ++stops;
    }
    int stops = 0;
};

TEST(ZavennaDeviceShutdown, AFailingStopLeavesTheLaterCleanUpToRun)
{
    iDeviceTree* tree = iDeviceTree::getDeviceTree();
    iDeviceQueryResult* found = tree->queryDevices(nullptr, kDevQueryAll, 0);
    ASSERT_EQ(found->getCount(), 1u);
    iDevice* kslDevice = found->getDevice(0); // the device's own reference from here
    tree->releaseQueryResult(found);

    int32_t status = 0;
    PhysMemMap::Initialize(status); // for the transfer unit's count block
    auto device = std::make_unique<StopFailsDevice>(kslDevice, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(device->Acquire(status), 1u);
    ASSERT_EQ(status, 0);
    board::BoardModel& model = *board::Boards()[0];
    constexpr uint32_t kIntEnable = 0x250;
    ASSERT_NE(model.Read32(kIntEnable), 0u) << "the claim switched the unit's interrupts on";
    ThirdGenTriggerMapChip* map = device->GetChip<ThirdGenTriggerMapChip>();
    ASSERT_NE(map, nullptr);
    // The route and the interrupts are both confirmed to be on before the release, so the checks
    // for 0 after it cannot pass merely because nothing was ever switched on.
    map->ReserveDest(0, TriggerPinType::IsoOutput, 1, ThirdGenTriggerSourceType::Timing, 1, false, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(model.IsolatedOutput(1));

    device->Release(status);
    EXPECT_EQ(device->stops, 1);
    EXPECT_EQ(status, 0) << "nothing is reported";
    EXPECT_EQ(model.Read32(kIntEnable), 0u) << "interrupts switched off after the failed stop";
    EXPECT_EQ(map->CountDestsInUse(), 0u);
    EXPECT_FALSE(model.IsolatedOutput(1)) << "the route undriven";
    // The device goes before the memory map that holds its count block. `map` belongs to the
    // device and must not be used past this point.
    device.reset();
    PhysMemMap::Shutdown();
}

/// A device whose DMA engine is still armed when it stops, as when the handler queued the next transfer just
/// before the stop; it counts the resets and what each answered.
class ArmedAtStopDevice final : public VEXADeviceZavenna
{
public:
    using VEXADeviceZavenna::VEXADeviceZavenna;
    void ArmDma()
    {
        // A status of its own keeps the outcome of this write out of the status of the stop in
        // progress.
        int32_t own = 0;
        FpgaAccess()->Write32(Registers::ThirdGenFPGA::ZavennaDMA::DMAControl,
                              Registers::ThirdGenFPGA::ZavennaDMA::DMAControlBits::kStart, own);
    }
    void Reset(uint32_t unit, int32_t& status) { IssueReset(unit, status); }
    int resets = 0;
    int32_t lastResetStatus = 0;

protected:
    bool RequiresReset(uint32_t unit, int32_t& status) override
    {
        // The stop asks this question before it decides on a reset, so arming here puts the start
        // between the halt and that decision. The base class then finds the engine armed and
        // answers from the register.
        ArmDma();
        return VEXADeviceZavenna::RequiresReset(unit, status);
    }
    void IssueReset(uint32_t unit, int32_t& status) override
    {
        VEXADeviceZavenna::IssueReset(unit, status);
        // Records the status as the reset left it, before the stop can discard it.
        lastResetStatus = status;
        ++resets;
    }
};

TEST(ZavennaDeviceStop, AResetThatFindsTheDmaEngineBusySaysSoButAStopStillSucceeds)
{
    iDeviceTree* tree = iDeviceTree::getDeviceTree();
    iDeviceQueryResult* found = tree->queryDevices(nullptr, kDevQueryAll, 0);
    ASSERT_EQ(found->getCount(), 1u);
    iDevice* kslDevice = found->getDevice(0);
    tree->releaseQueryResult(found);

    int32_t status = 0;
    PhysMemMap::Initialize(status);
    auto device = std::make_unique<ArmedAtStopDevice>(kslDevice, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(device->Acquire(status), 1u);
    ASSERT_EQ(status, 0);

    // Asked on its own, the reset reports the busy engine and is issued all the same.
    device->ArmDma();
    // The expected error is kept in a separate variable, so that `status` is still 0 when it is
    // handed to the stop.
    int32_t resetStatus = 0;
    device->Reset(0, resetStatus);
    EXPECT_EQ(resetStatus, kErrDmaBusy);
    EXPECT_EQ(device->resets, 1);

    // In a stop it is not the caller's: the unit has stopped.
    device->Stop(0, status);
    EXPECT_EQ(device->resets, 2) << "the armed engine needs the reset";
    EXPECT_EQ(device->lastResetStatus, kErrDmaBusy);
    EXPECT_EQ(status, 0);

    device->Release(status);
    device.reset();
    PhysMemMap::Shutdown();
}

} // namespace
} // namespace devicetest
