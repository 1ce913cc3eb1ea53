// A board and an acquisition unit as the trigger, drive, pulse and encoder objects see them, over the driver loaded
// on the simulated board. The board's line counts and pulse-generator count are the test's to choose; the lines the
// device has are those of the simulated board.
#pragma once

#include "tests/vexa/triggers/StillOwner.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTrigger.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include "vexa/source/Kernel/Chips/ThirdGenTriggerMapChip.h"
#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "platform/board/Boards.h"
#include "platform/board/TriggerRoutes.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace trigtest {

constexpr uint32_t kFirstSerial = 0x01A2B3C4;

struct Lines
{
    uint32_t external = 0;
    uint32_t qlnk = 0;
    uint32_t isoInputs = 2;
    uint32_t isoOutputs = 2;
};

class TestUnit;

/// The smart camera's board: its lines, capability word and pulse generators as the test chooses.
class TestBoard final : public StillOwner, public TriggerBoardHost
{
public:
    TestBoard(VEXADeviceHandle device, Lines lines, uint32_t pulseGenerators, uint32_t capabilities);
    ~TestBoard();

    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetNumIOPins(TriggerPinType::Enum pinType) const override;
    VEXADeviceHandle GetDeviceHandle() const override { return device; }
    EncoderManager* GetEncoderManager() override { return encoder.get(); }
    bool AreEncoderPhasePinsPresent() const override { return phasePins; }
    PulseImp* CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status) override;
    void ReleasePulse(uint32_t pulseNumber) override { slotUsed.at(pulseNumber) = false; }

    VEXADeviceHandle device;
    Lines lines;
    std::vector<bool> slotUsed;
    bool phasePins = true;
    std::unique_ptr<EncoderManager> encoder;
    TestUnit* units[2] = {};
};

class TestUnit final : public StillOwner, public TriggerUnitHost
{
public:
    TestUnit(TestBoard& board, uint32_t number, const Values& extra = {});
    ~TestUnit();

    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetUnitNumber() const override { return unitNumber; }
    TriggerBoardHost& GetTriggerBoard() override { return board; }

    TestBoard& board;
};

/// The driver loaded over the simulated board, with one board and one unit on it.
class OnTheBoard : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Builds the board and unit; a test that wants other lines or generators calls it again first.
    void Make(Lines lines = {}, uint32_t pulseGenerators = 4, uint32_t capabilities = 0x7, const Values& extra = {});

    ThirdGenTriggerMapChip& Map();
    /// Whether a destination of unit 0 is claimed on the device's trigger map.
    bool InUse(TriggerPinType::Enum type, uint32_t number)
    {
        int32_t status = 0;
        const bool inUse = Map().IsDestInUse(0, type, number, status);
        EXPECT_EQ(status, 0);
        return inUse;
    }
    static board::BoardModel& Model() { return *board::Boards()[0]; }
    /// The route register of the simulated board at `offset`.
    static uint32_t Route(uint32_t offset) { return Model().Read32(offset); }

    VEXADeviceHandle handle{};
    std::unique_ptr<TestBoard> board;
    std::unique_ptr<TestUnit> unit;
};

} // namespace trigtest
