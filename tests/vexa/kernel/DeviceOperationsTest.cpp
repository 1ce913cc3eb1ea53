#include "FakeDevices.h"

#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/KernelInit.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

test::CountingTable* table = nullptr;

/// Records the register writes and reads of the FPGA and what the trigger map was asked.
class RecordingFpga : public test::QuietFpga
{
public:
    uint32_t Read32(uint32_t offset, int32_t&) override
    {
        reads.push_back(offset);
        return 7;
    }
    void Write32(uint32_t offset, uint32_t value, int32_t&) override { writes.push_back({offset, value}); }
    void ReadBlock32(uint32_t offset, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t&) override
    {
        reads.push_back(offset);
    }
    uint32_t GetHealthBits(uint32_t unit) const override { return 0x100 + unit; }

    struct Write
    {
        uint32_t offset;
        uint32_t value;
        bool operator==(const Write&) const = default;
    };
    std::vector<uint32_t> reads;
    std::vector<Write> writes;
};

class RecordingTriggerMap : public ThirdGenTriggerMap
{
public:
    ChipCode GetChipCode() const override { return ChipCode::ThirdGenTriggerMap; }
    RegisterReaderWriter& GetReaderWriter() override { return fpga->GetReaderWriter(); }
    void ClearDest(uint32_t, TriggerPinType::Enum, uint32_t, int32_t&, bool clearHardware) override
    {
        calls += clearHardware ? "clear;" : "relinquish;";
    }
    uint32_t SetDest(uint32_t, TriggerPinType::Enum, uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t, bool,
                     uint32_t holder, int32_t&) override
    {
        calls += "set;";
        return holder;
    }
    uint32_t ReserveDest(uint32_t, TriggerPinType::Enum, uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t, bool,
                         int32_t&) override
    {
        calls += "reserve;";
        return 42;
    }

    RecordingFpga* fpga = nullptr;
    std::string calls;
};

class SmartCamera : public test::QuietDevice
{
public:
    SmartCamera() { map.fpga = &fpga; }
    uint32_t GetChipCount() const override { return 2; }
    Chip* GetChipAt(uint32_t index) override { return index == 0 ? static_cast<Chip*>(&fpga) : &map; }
    ThirdGenFPGA* GetThirdGenFPGA() override { return &fpga; }
    ThirdGenTriggerMap* GetThirdGenTriggerMap() override { return &map; }

    RecordingFpga fpga;
    RecordingTriggerMap map;
};

class DeviceOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = test::LoadDriverOver<test::CountingTable>();
        ASSERT_NE(table, nullptr);
        handle = table->Add(&camera);
    }
    void TearDown() override { kpMain(kModuleEventUnload); }

    SmartCamera camera;
    VEXADeviceHandle handle;
};

TEST_F(DeviceOperations, ChipsAreFoundByTheirCode)
{
    int32_t status = 0;
    EXPECT_EQ(Kernel::IsChipPresent(handle, ChipCode::ThirdGenFPGA, status), 1u);
    EXPECT_EQ(status, 0);
    for (uint32_t absent : {0u, 39u, 0xFFFFFFFFu}) {
        status = 0;
        EXPECT_EQ(Kernel::IsChipPresent(handle, static_cast<ChipCode>(absent), status), 0u);
        EXPECT_EQ(status, kErrChipNotPresent) << absent;
    }
    status = 0;
    tMemBlockReferenceTemplate<uint32_t> block;
    Kernel::ReadBlock32(handle, ChipCode::BAR, 0x10, block, 4, status);
    EXPECT_EQ(status, kErrChipNotPresent);
    EXPECT_TRUE(camera.fpga.reads.empty()) << "nothing is read from a chip that is not there";
}

TEST_F(DeviceOperations, PerUnitRegistersAndHealthOfTheFpga)
{
    int32_t status = 0;
    Kernel::EnableDisableThirdGenCameraControlLineDriver(handle, 1, true, status);
    Kernel::EnableDisableThirdGenCameraControlLineDriver(handle, 0, false, status);
    EXPECT_EQ(camera.fpga.writes, (std::vector<RecordingFpga::Write>{{0x1328, 0x40000000}, {0x0328, 0x80000000}}));
    EXPECT_EQ(Kernel::GetMissedLineTriggerCount(handle, 1, status), 7u);
    EXPECT_EQ(camera.fpga.reads, (std::vector<uint32_t>{0x13B8}));
    EXPECT_EQ(Kernel::GetBoardHealthMonitor(handle, 1, status), 0x101u);
    EXPECT_TRUE(Kernel::ThirdGenIsIOBoardPresent(handle, status));
    EXPECT_EQ(status, 0);
}

TEST_F(DeviceOperations, DrivingATriggerClearsChangesOrReserves)
{
    int32_t status = 0;
    auto drive = [&](bool on, bool change, uint32_t holder) {
        return Kernel::ThirdGenDriveTrigger(handle, 0, TriggerPinType::IsoOutput, 1, on,
                                            ThirdGenTriggerSourceType::IsoInput, 0, false, change, holder, status);
    };
    EXPECT_EQ(drive(false, true, 9), 0u) << "a cleared destination has no holder, whatever was given";
    EXPECT_EQ(drive(true, true, 9), 9u);
    EXPECT_EQ(drive(true, false, 0), 42u);
    Kernel::ThirdGenRelinquishTriggerNoClear(handle, 0, TriggerPinType::IsoOutput, 1, status);
    EXPECT_EQ(camera.map.calls, "clear;set;reserve;relinquish;");
}

TEST_F(DeviceOperations, ObsoleteSerialOperationsAlwaysFailAndWritesAnswerOne)
{
    int32_t status = 0x3FF60010;
    SerialConfigStruct configuration;
    Kernel::obsolete_InitializeSerialPort(handle, 0, configuration, status);
    EXPECT_EQ(status, kErrUnknown) << "the error replaces a warning";
    status = kErrTimeout;
    Kernel::obsolete_UninitializeSerialPort(handle, 0, status);
    EXPECT_EQ(status, kErrTimeout);

    status = 0;
    EXPECT_EQ(Kernel::Write32(handle, ChipCode::ThirdGenFPGA, 0, 1, status), 1u);
}

TEST_F(DeviceOperations, ADeviceLessCallWithAnErrorIsNeverDispatched)
{
    int32_t status = kErrTimeout;
    VEXADeviceHandle found{0x1234};
    bool firstClaim = false;
    EXPECT_EQ(Kernel::GetDevice(0x01A2B3C4, GetDeviceMode::ActiveAndClaim, &found, firstClaim, status), 0u);
    EXPECT_EQ(status, kErrTimeout);
    EXPECT_EQ(found.id, 0x1234u);
    EXPECT_EQ(table->references, 0);
}

} // namespace
