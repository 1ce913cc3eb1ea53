/*
 * Puts a board and a unit, both built from attribute values, on top of the driver loaded on the
 * simulated board, so that trigger, pulse and encoder objects can run against them. Setup loads
 * the module, gets the device by serial and builds the board before the unit; the unit then enters
 * itself in the board's table and adds its scaler to the board's encoder manager. Teardown goes
 * the other way, because the unit's destructor still uses the board.
 */
#include "TriggerFixture.h"

namespace trigtest {

TestBoard::TestBoard(VEXADeviceHandle device_, Lines lines_, uint32_t pulseGenerators, uint32_t capabilities)
    : device(device_), lines(lines_), slotUsed(pulseGenerators, false)
{
    Build(
        {{kAttrBoardCapabilities, Stored<uint32_t>(capabilities)}, {kAttrRelinquishWithoutClear, Stored<uint32_t>(0)}});
    int32_t status = 0;
    encoder = std::make_unique<EncoderManager>(this, device, status);
    // Without the encoder capability the manager still exists, only without this counter, so a
    // unit can add its scaler either way.
    if ((capabilities & BoardCapability::kEncoder) != 0)
        encoder->SetCounter(new EncoderCounterThirdGen(encoder.get()), status);
    EXPECT_EQ(status, 0);
}

TestBoard::~TestBoard()
{
    // The manager was given a pointer to this board, so it goes while the board is still whole.
    encoder.reset();
}

uint32_t TestBoard::GetNumIOPins(TriggerPinType::Enum pinType) const
{
    switch (pinType) {
    case TriggerPinType::ExternalTrigger: return lines.external;
    case TriggerPinType::Qlnk: return lines.qlnk;
    case TriggerPinType::IsoInput: return lines.isoInputs;
    case TriggerPinType::IsoOutput: return lines.isoOutputs;
    default: return 0;
    }
}

PulseImp* TestBoard::CreatePulseImp(const PulseConfig& config, uint32_t unitNumber, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    // Takes the lowest free generator: with slots used, free, used the scan stops at 1. With none
    // free, or a board of zero generators, slot reaches the size and the call fails.
    uint32_t slot = 0;
    while (slot < slotUsed.size() && slotUsed[slot])
        ++slot;
    if (slot == slotUsed.size()) {
        vexa::SetError(status, kErrTriggerLineInUse);
        return nullptr;
    }
    // The unit table has two entries, so unitNumber must be 0 or 1, and that unit must have been
    // built already.
    auto* imp = new ThirdGenPulseImp(units[unitNumber], device, config, slot, status);
    if (vexa::Failed(status)) {
        delete imp;
        return nullptr;
    }
    // Marked only after construction succeeded, so a failed pulse leaves its slot free.
    // ReleasePulse clears the mark by the same number.
    slotUsed[slot] = true;
    return imp;
}

TestUnit::TestUnit(TestBoard& board_, uint32_t number, const Values& extra) : board(board_)
{
    unitNumber = number;
    Values values = {
        {kAttrScanType, Stored<uint32_t>(0)},         {kAttrControlFlagC4, Stored<uint32_t>(0)},
        {kAttrCaptureFollowsPg, Stored<uint32_t>(0)}, {kAttrPgGate, Stored<uint32_t>(0)},
        {kAttrPgGatePolarity, Stored<uint32_t>(0)},
    };
    // An extra value replaces the default of the same attribute; others are added.
    for (const auto& [id, prototype] : extra)
        values[id] = prototype;
    Build(values);
    board.units[number] = this;
    int32_t status = 0;
    board.encoder->SetScaler(new EncoderScalerThirdGen(board.encoder.get(), number), status);
    EXPECT_EQ(status, 0);
}

TestUnit::~TestUnit()
{
    int32_t status = 0;
    board.encoder->DestroyScaler(unitNumber, status);
    board.units[unitNumber] = nullptr;
}

void OnTheBoard::SetUp()
{
    // The device classes register when the module loads; a test program links them in by name.
    ASSERT_EQ(VEXADeviceZavenna::registration, 1);
    VEXADeviceTable::SetFactory(&DeviceTable::Create);
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    int32_t status = 0;
    bool first = true;
    Kernel::GetDevice(kFirstSerial, GetDeviceMode::ActiveOrFailed, &handle, first, status);
    ASSERT_EQ(status, 0);
    // The defaults give no external and no Qlnk lines, so a test that needs them calls Make again.
    Make();
}

void OnTheBoard::TearDown()
{
    // The pulse list is a singleton: pulses left in it would outlast the board and unit they were
    // created on.
    PulseList::Instance().RemoveAll();
    unit.reset();
    board.reset();
    kpMain(kModuleEventUnload);
}

void OnTheBoard::Make(Lines lines, uint32_t pulseGenerators, uint32_t capabilities, const Values& extra)
{
    // The old unit must go before its board is replaced, since its destructor reaches into the
    // board's encoder manager and unit table.
    unit.reset();
    board = std::make_unique<TestBoard>(handle, lines, pulseGenerators, capabilities);
    unit = std::make_unique<TestUnit>(*board, 0, extra);
}

ThirdGenTriggerMapChip& OnTheBoard::Map()
{
    auto* device = dynamic_cast<VEXADeviceZavenna*>(static_cast<VEXADevice*>(handle));
    return *device->GetChip<ThirdGenTriggerMapChip>();
}

} // namespace trigtest
