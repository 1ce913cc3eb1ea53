#include "DeviceFixture.h"

namespace devicetest {
namespace {

class ZavennaDevice : public DriverOnBoards
{
protected:
    void SetUp() override
    {
        DriverOnBoards::SetUp();
        int32_t status = 0;
        handle = Find(kFirstSerial, status);
        ASSERT_EQ(status, 0);
        map = Device(handle).GetChip<ThirdGenTriggerMapChip>();
        ASSERT_NE(map, nullptr);
    }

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
    data.changeMask = 0x2 | 0x4;
    data.gain = 0x40;
    data.brightness = 0x5;
    Kernel::ConfigureZavennaData(handle, data, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Register(0x4C0) & 0xFFFFFF, 0x2E0C5u) << "the brightness word, written after the gain";

    data.changeMask = 0x20;
    data.strobe5VMode = 2;
    Kernel::ConfigureZavennaData(handle, data, status);
    ASSERT_EQ(status, 0);
    const uint32_t token = map->GetOwner(0, TriggerPinType::SpecialOutput, kStrobe5V);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(Register(0x500 + 0x1A8), 0x8000000Bu) << "timing signal 11, inverted";

    // Routed again with the same token, then released.
    data.strobe5VMode = 1;
    Kernel::ConfigureZavennaData(handle, data, status);
    EXPECT_EQ(map->GetOwner(0, TriggerPinType::SpecialOutput, kStrobe5V), token);
    EXPECT_EQ(Register(0x500 + 0x1A8), 0x0Bu);
    data.strobe5VMode = 0;
    Kernel::ConfigureZavennaData(handle, data, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(map->IsDestInUse(0, TriggerPinType::SpecialOutput, kStrobe5V, status));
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
    EXPECT_EQ(Register(0x870), 6u);
    EXPECT_EQ(Register(0x880) & 0x10000, 0x10000u);
}

TEST_F(ZavennaDevice, ASoftwareTriggerNeedsAConfiguredDestination)
{
    int32_t status = 0;
    Kernel::ZavennaSendSoftwareTrigger(handle, 0, status);
    EXPECT_EQ(status, kErrTriggerLineInUse);
}

TEST_F(ZavennaDevice, CallsOnAnAcquisitionUnitTheBoardLacksAreRefused)
{
    int32_t status = 0;
    VEXADeviceHandle claimed{0};
    bool first = false;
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
    info.command = 9;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    EXPECT_EQ(info.position, 5u);

    // Inverting one phase reverses the count; a reset starts from 0 again.
    info.command = 2;
    info.phaseAPolarity = 0;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    info.command = 7;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    Board().MoveEncoder(3);
    info.command = 9;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info.position, static_cast<u64>(-3));

    // A command outside the set does nothing.
    info.command = 10;
    info.position = 77;
    Kernel::ThirdGenEncoderControl(handle, info, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info.position, 77u);
}

} // namespace
} // namespace devicetest
