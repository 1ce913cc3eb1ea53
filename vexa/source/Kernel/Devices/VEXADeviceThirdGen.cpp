/*
 * Drives third-generation hardware through one acquisition: ConfigureBoard, ConfigureAcquisition,
 * Run, InitiateStop, Stop and UnconfigureBoard share the work between the FPGA chip, the unit's
 * transfer unit and the interrupt unit. Those parts are looked up again in each step and may be
 * missing, which the steps either report in the status or skip over. Configuring and starting do
 * nothing when the status already holds an error, whereas Stop and UnconfigureBoard go on
 * regardless, so that they can clean up after a failure. Pulse generation runs beside this path
 * and remembers in m_pulses which trigger routes a counter holds, so that StopPulse gives back
 * what StartPulse took. Derived devices hook in through the virtual RequiresReset and IssueReset,
 * which Stop calls.
 */
#include "vexa/source/Kernel/Devices/VEXADeviceThirdGen.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/AcqTrans/AcqTransUnitThirdGen.h"
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnitThirdGen.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Thread.h"

#include <cstring>

namespace {

using namespace Registers::ThirdGenFPGA;
using Registers::ThirdGenFPGA::Unit;

constexpr uint32_t kMaxClockFrequency = 85000000;
constexpr uint32_t kUnknownRevision = 0xFFFFFFFF;
constexpr uint32_t kResetSettleMs = 10;
// Indexed by a trigger's action and combined with OR in SetThirdGenTriggerMode. Action 3 gives 4
// and action 4 gives 8, while action 0 adds no bit.
constexpr uint32_t triggerModeBits[] = {0, 1, 2, 4, 8};
constexpr uint32_t kActionStartDelayed = 3;
constexpr uint32_t kActionStopAfter = 4;

constexpr uint32_t kGateModeFree = 2;

constexpr uint32_t kEncoderFilter = 0xC000;
constexpr uint32_t kQuadPhaseA = 0x200;
constexpr uint32_t kQuadPhaseB = 0x100;
constexpr uint32_t kQuadCountingMode = 0x10;
constexpr uint32_t kQuadResetPosition = 0x2;
// The union of the four quadrature bits above: 0x200 + 0x100 + 0x10 + 0x2 = 0x312. A new bit that
// command 0 has to set must be added here too, or the masking in EncoderControl drops it.
constexpr uint32_t kQuadConfigureMask = 0x312;
constexpr uint32_t kPolarityActiveHigh = 1;

} // namespace

// The cast gives null when the device's interrupt unit is of another kind, so callers have to test
// the result.
InterruptUnitThirdGen* VEXADeviceThirdGen::ThirdGenInterrupts()
{
    return dynamic_cast<InterruptUnitThirdGen*>(GetGlobalUnit<InterruptUnit>());
}

ChipReaderWriter* VEXADeviceThirdGen::FpgaAccess()
{
    ThirdGenFPGAChip* fpga = Fpga();
    return fpga != nullptr ? &fpga->Access() : nullptr;
}

// The caller's status is left alone, and a missing FPGA gives 0, the same answer as a read in
// which no bit is set.
uint32_t VEXADeviceThirdGen::GetTrigState(TriggerPinType::Enum pinType, int32_t&) const
{
    // The reads have statuses of their own and change nothing, so the device stays as it was.
    ThirdGenFPGAChip* fpga = const_cast<VEXADeviceThirdGen*>(this)->Fpga();
    return fpga != nullptr ? fpga->ReadLineStates(pinType) : 0;
}

// Fills the block from the device traits plus two PCI attributes. Values that this level does not
// know get placeholders, such as -1 for the sensor code, and a derived device replaces them after
// calling this method.
void VEXADeviceThirdGen::GetConfigurationInfo(ConfigurationInfo& info, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const DeviceTraits& traits = GetTraits();
    tStatus own = 0;
    info.boardIdentifier = traits.productNumber;
    info.serialNumber = GetSerialNumber();
    info.releaseState = static_cast<int32_t>(kUnknownRevision);
    info.revision = static_cast<int32_t>(kUnknownRevision);
    info.maxClockFrequency = kMaxClockFrequency;
    info.reserved28 = 0;
    info.boardSpecificInfo = 0;
    info.busType = traits.word12;
    // Copying at most size - 1 characters leaves the last zero byte in place, so a name that is
    // too long is cut but still terminated.
    std::memset(info.boardName, 0, sizeof info.boardName);
    std::strncpy(info.boardName, GetBoardName(), sizeof info.boardName - 1);
    info.numExternalTriggerLines = traits.numExternalTriggerLines;
    info.numQlnkLines = traits.numQlnkLines;
    info.reserved100 = info.reserved104 = info.reserved108 = 0;
    info.deviceAttribute9 = GetKSLDevice()->getAttribute(kDevAttrPciSubsystemVendorId, &own);
    // Cleared between the two reads, so that an error of the first is not handed to the second.
    // Neither error reaches the caller.
    own = 0;
    info.deviceAttribute10 = GetKSLDevice()->getAttribute(kDevAttrPciSubsystemId, &own);
    info.reserved120 = 0;
    info.numIsoInputs = traits.numIsoInputs;
    info.numIsoOutputs = traits.numIsoOutputs;
    info.traitsWord40 = traits.word40;
    info.traitsWord44 = traits.word44;
    info.numAcqUnits = traits.numAcqUnits;
    info.addressing64Bit = traits.addressing64Bit;
    info.sensorCode = -1;
    info.deferredStatus = 0;
}

// A result of 0 stands for both no video and no FPGA; the status tells the two apart.
uint32_t VEXADeviceThirdGen::IsVideoPresent(uint32_t unit, int32_t& status)
{
    ThirdGenFPGAChip* fpga = Fpga();
    if (fpga == nullptr) {
        vexa::SetError(status, kErrChipNotPresent);
        return 0;
    }
    return fpga->IsVideoPresent(unit, status) ? 1 : 0;
}

// Sets up the transfer unit first and the FPGA second, handing both the same status. If either
// reports an error, the transfer unit is unconfigured again before the method returns.
void VEXADeviceThirdGen::ConfigureBoard(uint32_t unit, ImageSpec& spec, AcquisitionData& acquisition,
                                        ConfigurationData& configuration, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ThirdGenFPGAChip* fpga = Fpga();
    AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit);
    // When both parts are missing, the error for the missing chip is the one reported.
    if (fpga == nullptr || transfer == nullptr)
        return vexa::SetError(status, fpga == nullptr ? kErrChipNotPresent : kErrHardwareNotResponding);
    transfer->ConfigureBoard(spec, acquisition, configuration, status);
    fpga->ConfigureBoard(unit, spec, acquisition, configuration, status);
    if (vexa::Failed(status))
        transfer->UnconfigureBoard(status);
}

void VEXADeviceThirdGen::ConfigureAcquisition(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit))
        transfer->ConfigureAcquisition(status);
    else
        vexa::SetError(status, kErrHardwareNotResponding);
}

// Starts the receiving side before the source: interrupts, then the transfer unit, then the FPGA.
// The optional video check comes ahead of all three, so a missing signal leaves nothing to undo.
void VEXADeviceThirdGen::Run(uint32_t unit, bool checkVideo, int32_t& status)
{
    if (!vexa::Failed(status) && checkVideo && IsVideoPresent(unit, status) == 0)
        vexa::SetError(status, kErrNoVideo);
    if (vexa::Failed(status))
        return;
    ThirdGenFPGAChip* fpga = Fpga();
    AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit);
    InterruptUnitThirdGen* interrupts = ThirdGenInterrupts();
    if (fpga == nullptr || transfer == nullptr || interrupts == nullptr)
        return vexa::SetError(status, fpga == nullptr ? kErrChipNotPresent : kErrHardwareNotResponding);
    interrupts->EnableAcqUnitInterrupts(unit, status);
    if (vexa::Failed(status))
        return;
    transfer->Run(status);
    fpga->Run(unit, status);
    // The status is tested once, after both starts, so this cleanup covers a failure of the
    // transfer unit as well as one of the FPGA.
    if (vexa::Failed(status)) {
        transfer->Stop(status);
        interrupts->DisableAcqUnitInterrupts(unit, status);
    }
}

// Does not look at the incoming status, because Run's callers may need it after an error. Parts
// that are missing are skipped without an error.
void VEXADeviceThirdGen::Stop(uint32_t unit, int32_t& status)
{
    if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit))
        transfer->Stop(status);
    if (InterruptUnitThirdGen* interrupts = ThirdGenInterrupts())
        interrupts->DisableAcqUnitInterrupts(unit, status);
    ThirdGenFPGAChip* fpga = Fpga();
    if (fpga == nullptr)
        return;
    // The unit stops whatever the reset finds: what the test and the reset answer is not the caller's.
    int32_t resetStatus = 0;
    if (RequiresReset(unit, resetStatus)) {
        // The health data is saved ahead of the reset, so that it is taken from the state the
        // reset is about to change.
        fpga->SaveBoardHealth(unit, status);
        IssueReset(unit, resetStatus);
    }
    int32_t own = 0;
    // Datapath control is cleared whether or not a reset took place. The read that follows pushes
    // the posted write through to the board before the method returns, and its value is not used.
    fpga->Access().Write32(Unit(unit, DatapathControl), 0, own);
    ReadHelper(fpga->Access(), Unit(unit, DatapathControl));
}

// Undoes ConfigureBoard in the opposite order, the FPGA before the transfer unit.
void VEXADeviceThirdGen::UnconfigureBoard(uint32_t unit, int32_t& status)
{
    if (ThirdGenFPGAChip* fpga = Fpga())
        fpga->UnconfigureBoard(unit, status);
    if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit))
        transfer->UnconfigureBoard(status);
}

void VEXADeviceThirdGen::ResetAcquisition(uint32_t unit, int32_t& status)
{
    if (AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit))
        transfer->ResetAcquisition(status);
    else
        vexa::SetError(status, kErrHardwareNotResponding);
}

// Releases the transfer unit's buffer before asking the FPGA to stop, and hands on the buffer
// number that the FPGA answers. With a part missing, the result is kNoBufferNumber and the status
// says which.
BufferNumber VEXADeviceThirdGen::InitiateStop(uint32_t unit, int32_t& status)
{
    ThirdGenFPGAChip* fpga = Fpga();
    AcqTransUnit* transfer = GetAcqUnitUnit<AcqTransUnit>(unit);
    if (fpga == nullptr || transfer == nullptr) {
        vexa::SetError(status, fpga == nullptr ? kErrChipNotPresent : kErrHardwareNotResponding);
        return kNoBufferNumber;
    }
    transfer->ReleaseBuffer(0, status);
    return fpga->InitiateStop(unit, status);
}

// The query exists on the third-generation transfer unit, so a unit of another kind is reported
// with the same error as a missing one.
BufferNumber VEXADeviceThirdGen::GetLastAcquiredBufferNumFromHardware(uint32_t unit, int32_t& status)
{
    if (auto* transfer = dynamic_cast<AcqTransUnitThirdGen*>(GetAcqUnitUnit<AcqTransUnit>(unit)))
        return transfer->GetLastAcquiredBufferNumFromHardware(status);
    vexa::SetError(status, kErrHardwareNotResponding);
    return kNoBufferNumber;
}

void VEXADeviceThirdGen::UndriveAllTriggers(int32_t&)
{
    if (ThirdGenTriggerMapChip* map = TriggerMap())
        map->UndriveAll();
}

// A stop bit still set in the arming register calls for a reset. Without an FPGA the answer is
// false, since there is nothing to reset.
bool VEXADeviceThirdGen::RequiresReset(uint32_t unit, int32_t&)
{
    ChipReaderWriter* access = FpgaAccess();
    return access != nullptr && (ReadHelper(*access, Unit(unit, Arming)) & ArmingBits::kStop) != 0;
}

// The read-back makes sure the reset has reached the board before the sleep begins, so the full 10
// ms count as settling time. The calling thread is blocked meanwhile.
void VEXADeviceThirdGen::IssueReset(uint32_t unit, int32_t&)
{
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return;
    int32_t own = 0;
    access->Write32(Unit(unit, Arming), ArmingBits::kReset, own);
    ReadHelper(*access, Unit(unit, Arming));
    tThreadUtility::sleep(kResetSettleMs);
}

// Folds the whole trigger list into one mode word. Triggers with actions 1 and 4, for example,
// give 1 | 8 = 9, and the second of them also writes its parameter to StopFrames.
void VEXADeviceThirdGen::SetThirdGenTriggerMode(uint32_t unit, const AcquisitionData& acquisition, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return vexa::SetError(status, kErrChipNotPresent);
    // Errors in reading the list stay in this local status. A null list is treated like an empty
    // one.
    int32_t sizeStatus = 0;
    const uint32_t count = acquisition.triggers.getCount(&sizeStatus);
    const TriggerConfiguration* triggers = count != 0 ? acquisition.triggers.getPointer(&sizeStatus) : nullptr;
    uint32_t bits = 0;
    for (uint32_t i = 0; triggers != nullptr && i < count; ++i) {
        const TriggerConfiguration& trigger = triggers[i];
        // Keeps the table index within 0 to 4; a trigger with a higher action is passed over
        // without an error.
        if (trigger.action >= std::size(triggerModeBits))
            continue;
        if (trigger.action == kActionStartDelayed && acquisition.controlFlagC4)
            continue;
        // There is one StopFrames register for the unit, so with several such triggers the last
        // one in the list decides the value.
        if (trigger.action == kActionStopAfter)
            access->Write32(Unit(unit, StopFrames), trigger.actionParameter, status);
        bits |= triggerModeBits[trigger.action];
    }
    // Written even when no trigger added a bit, because the 0 clears a mode left by an earlier
    // configuration.
    access->Write32(Unit(unit, TriggerMode), bits, status);
}

void VEXADeviceThirdGen::ConfigureROI(uint32_t unit, uint32_t verticalDelay, uint32_t verticalDuration,
                                      uint32_t horizontalDelay, uint32_t horizontalDuration, uint32_t leadingSkip,
                                      uint32_t trailingSkip, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (ThirdGenFPGAChip* fpga = Fpga())
        fpga->ConfigureROI(unit, verticalDelay, verticalDuration, horizontalDelay, horizontalDuration, leadingSkip,
                           trailingSkip, status);
    else
        vexa::SetError(status, kErrChipNotPresent);
}

// Test the returned pointer and not `map`: `map` is filled in before the checks and can be set
// although the call failed.
ChipReaderWriter* VEXADeviceThirdGen::PulseChips(uint32_t counter, ThirdGenTriggerMapChip*& map, int32_t& status)
{
    ChipReaderWriter* access = FpgaAccess();
    map = TriggerMap();
    if (access == nullptr || map == nullptr) {
        vexa::SetError(status, kErrChipNotPresent);
        return nullptr;
    }
    // StartPulse and StopPulse index m_pulses and the register tables with the counter and rely on
    // this check for the range.
    if (counter >= kUserCounterCount) {
        vexa::SetError(status, kErrInvalidArgument);
        return nullptr;
    }
    return access;
}

// Disarms the counter, programs it, reserves its gate and output routes, and arms it last, so it
// cannot fire before its routes stand. The two owner tokens are kept in m_pulses for StopPulse.
void VEXADeviceThirdGen::StartPulse(uint32_t unit, uint32_t counter, uint32_t delay, uint32_t width, uint32_t gateMode,
                                    ThirdGenTriggerSourceType::Enum gateSourceType, uint32_t gateSource,
                                    bool gatePolarity, TriggerPinType::Enum outputType, uint32_t output,
                                    bool outputPolarity, bool firstMode, bool secondMode, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ThirdGenTriggerMapChip* map = nullptr;
    ChipReaderWriter* access = PulseChips(counter, map, status);
    if (access == nullptr)
        return;
    const uint32_t controlRegister = UserCounterControl::Cx_Offset[counter];
    const uint32_t gate = ThirdGenSpecialOuts::CounterGate_x[counter];
    // Disarming comes before the new mode, delay and width, so that the counter does not run on a
    // mixture of old and new settings.
    access->Write32(controlRegister, CounterControlBits::kDisarm, status);
    // The two flags are independent: firstMode picks train or single, secondMode picks retriggered
    // or triggered once. True and false, for instance, give kTrain | kTriggeredOnce.
    uint32_t control = (secondMode ? CounterControlBits::kRetriggered : CounterControlBits::kTriggeredOnce) |
                       (firstMode ? CounterControlBits::kTrain : CounterControlBits::kSingle);
    // Free mode leaves both unit bits out. Otherwise unit 0 gets its own bit and any other number
    // is treated as unit 1.
    if (gateMode != kGateModeFree)
        control |= unit == 0 ? CounterControlBits::kUnit0 : CounterControlBits::kUnit1;
    access->Write32(controlRegister, control, status);
    access->Write32(UserCounterDelay::Cx_Offset[counter], delay, status);
    access->Write32(UserCounterWidth::Cx_Offset[counter], width, status);

    PulseRoutes& routes = m_pulses[counter];
    // The map answers with an owner token, and 0 is taken to mean that nothing was reserved. The
    // cleanup below relies on that.
    const uint32_t gateOwner =
        map->ReserveDest(unit, TriggerPinType::SpecialOut, gate, gateSourceType, gateSource, gatePolarity, status);
    const uint32_t outputOwner =
        map->ReserveDest(unit, outputType, output, ThirdGenTriggerSourceType::Source1, counter, outputPolarity, status);
    if (vexa::Failed(status)) {
        // Give back what this call took, and nothing that another owner holds.
        int32_t own = 0;
        // The clearing uses a status of its own because the caller's already holds the error that
        // has to be reported.
        if (gateOwner != 0)
            map->ClearDest(unit, TriggerPinType::SpecialOut, gate, own, true);
        own = 0;
        if (outputOwner != 0)
            map->ClearDest(unit, outputType, output, own, true);
        return;
    }
    // Recorded once both reservations have succeeded, so the entry does not name a route that was
    // just given back.
    routes = {gateOwner, outputOwner, outputType, output, unit};
    const uint32_t armed = ReadHelper(*access, controlRegister);
    // Keeps the unit selection written above and adds the arm bit; the other bits read back are
    // masked off.
    access->Write32(controlRegister, (armed & CounterControlBits::kUnitMask) | CounterControlBits::kArm, status);
    // A gate on Timing source 0 is pulsed from here: it is switched to source 1 and back to 0.
    // This has to follow the arming, so that the counter is ready when the gate changes. The token
    // shows the map that the caller owns the route.
    if (gateSourceType == ThirdGenTriggerSourceType::Timing && gateSource == 0)
        for (uint32_t level : {1u, 0u})
            map->SetDest(unit, TriggerPinType::SpecialOut, gate, ThirdGenTriggerSourceType::Timing, level, gatePolarity,
                         gateOwner, status);
}

void VEXADeviceThirdGen::StopPulse(uint32_t unit, uint32_t counter, TriggerPinType::Enum outputType, uint32_t output,
                                   int32_t& status)
{
    ThirdGenTriggerMapChip* map = nullptr;
    ChipReaderWriter* access = PulseChips(counter, map, status);
    if (access == nullptr)
        return;
    const uint32_t controlRegister = UserCounterControl::Cx_Offset[counter];
    const uint32_t value = access->Read32(controlRegister, status);
    // The unit bits are preserved and the remaining bits are replaced by the disarm command.
    access->Write32(controlRegister, (value & CounterControlBits::kUnitMask) | CounterControlBits::kDisarm, status);
    // Only the routes that this counter holds are cleared: another owner's stay.
    PulseRoutes& routes = m_pulses[counter];
    const uint32_t gate = ThirdGenSpecialOuts::CounterGate_x[counter];
    // The output route goes if it is the one recorded for this counter and the map still shows the
    // recorded token as its owner. The second test matters when the route has changed hands since
    // StartPulse.
    if (routes.outputOwner != 0 && routes.outputType == outputType && routes.output == output &&
        map->GetOwner(unit, outputType, output) == routes.outputOwner)
        map->ClearDest(unit, outputType, output, status, true);
    if (routes.gateOwner != 0 && map->GetOwner(unit, TriggerPinType::SpecialOut, gate) == routes.gateOwner)
        map->ClearDest(unit, TriggerPinType::SpecialOut, gate, status, true);
    // With the record emptied, a second StopPulse disarms the counter again but leaves the trigger
    // map alone.
    routes = {};
}

// Carries out one encoder command from 0 to 9; a higher number returns without an error. Command 0
// sets filter, polarities and counting mode and resets the position in one go, while 2, 3, 4, 6
// and 7 handle one of these at a time.
void VEXADeviceThirdGen::EncoderControl(ThirdGenEncoderControlInfo& info, int32_t& status)
{
    if (vexa::Failed(status) || info.command > 9)
        return;
    ChipReaderWriter* access = FpgaAccess();
    if (access == nullptr)
        return vexa::SetError(status, kErrChipNotPresent);
    // Read-modify-write that touches the masked bits alone. A mask of 0x200 with bits 0 clears
    // phase A and keeps the rest of the register.
    auto modify = [&](uint32_t reg, uint32_t mask, uint32_t bits) {
        const uint32_t value = access->Read32(reg, status);
        access->Write32(reg, (value & ~mask) | (bits & mask), status);
    };
    // Limits the table index to 0 or 1: an acquisition unit of 5 is handled as 1.
    const uint32_t scaler = info.scalerAcqUnit < 2 ? info.scalerAcqUnit : 1;
    const uint32_t clearScaler = QuadratureControlBits::ClearScaler_AcqUnitx[scaler];
    const uint32_t clearScalerMask = QuadratureControlBits::ClearScalerMask_AcqUnitx[scaler];
    const uint32_t phaseA = info.phaseAPolarity != kPolarityActiveHigh ? kQuadPhaseA : 0;
    const uint32_t phaseB = info.phaseBPolarity != kPolarityActiveHigh ? kQuadPhaseB : 0;
    const uint32_t counting = info.countingMode != 0 ? kQuadCountingMode : 0;
    switch (info.command) {
    case 0:
        modify(TriggerLineFiltering, kEncoderFilter, info.filterEnabled ? kEncoderFilter : 0);
        // With phase A at polarity 1, phase B at 0 and a counting mode set, the bits are 0x2 |
        // 0x100 | 0x10 = 0x112. Bit 0x200 is in the mask but not in that value, so it is cleared.
        modify(QuadratureControl, kQuadConfigureMask, kQuadResetPosition | phaseA | phaseB | counting);
        break;
    case 1:
    case 5:
        access->Write32(Unit(scaler, QuadratureScaleValue), info.divideFactor, status);
        // The scaler is cleared after the new divide factor is in place, so that it starts over
        // with that factor. Command 8 clears it and keeps the factor.
        modify(QuadratureControl, clearScalerMask, clearScaler);
        break;
    case 2: modify(QuadratureControl, kQuadPhaseA, phaseA); break;
    case 3: modify(QuadratureControl, kQuadPhaseB, phaseB); break;
    case 4: modify(TriggerLineFiltering, kEncoderFilter, info.filterEnabled ? kEncoderFilter : 0); break;
    case 6: modify(QuadratureControl, kQuadCountingMode, counting); break;
    case 7: modify(QuadratureControl, kQuadResetPosition, kQuadResetPosition); break;
    case 8: modify(QuadratureControl, clearScalerMask, clearScaler); break;
    case 9: {
        const uint32_t low = access->Read32(QuadratureCounterValueLow, status);
        const uint32_t high = access->Read32(QuadratureCounterValueHigh, status);
        // The high word is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 0x100000005.
        info.position = u64(high) << 32 | low;
        break;
    }
    default: break;
    }
}
