// Kernel operations on a device: each finds the device, chip or unit that does the work and calls it. The dispatcher
// has referenced the device and holds its record's lock for the whole call.
#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/Interface/KernelOperations.h"
#include "vexa/source/Kernel/PhysMemBlockReference.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

namespace Kernel::Imp {

namespace {

VEXADevice& DeviceOf(VEXADeviceHandle handle)
{
    // The dispatcher ran this operation only because the handle's prolog found the device.
    return *static_cast<VEXADevice*>(handle);
}

AcqTransUnit& TransferUnit(VEXADeviceHandle handle, uint32_t unit)
{
    return *DeviceOf(handle).GetAcqTransUnit(unit);
}

SerialUnit& Serial(VEXADeviceHandle handle, uint32_t unit)
{
    return *DeviceOf(handle).GetSerialUnit(unit);
}

InterruptUnit& Interrupts(VEXADeviceHandle handle)
{
    return *DeviceOf(handle).GetInterruptUnit();
}

ThirdGenFPGA& Fpga(VEXADeviceHandle handle)
{
    return *DeviceOf(handle).GetThirdGenFPGA();
}

/// The device's first chip that answers the code, visiting them in their order; kErrChipNotPresent when none does.
Chip* FindChip(VEXADeviceHandle handle, ChipCode code, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    VEXADevice& device = DeviceOf(handle);
    if (static_cast<uint32_t>(code) < kChipCodeCount)
        for (uint32_t i = 0; i < device.GetChipCount(); ++i)
            if (Chip* chip = device.GetChipAt(i); chip != nullptr && chip->GetChipCode() == code)
                return chip;
    vexa::SetError(status, kErrChipNotPresent);
    return nullptr;
}

/// A block operation on the chip that the code names, when the device has it.
template <auto Block, typename T>
uint32_t OnChip(VEXADeviceHandle handle, ChipCode code, uint32_t offset, tMemBlockReferenceTemplate<T> block,
                uint32_t count, int32_t& status)
{
    if (Chip* chip = FindChip(handle, code, status))
        (chip->GetReaderWriter().*Block)(offset, block, count, status);
    return 0;
}

namespace FpgaRegisters = Registers::ThirdGenFPGA;

/// Words of a unit's QLNKAndControlLineOutputEnable that switch its camera-control-line driver.
constexpr uint32_t kControlLineDriverEnable = 0x40000000;
constexpr uint32_t kControlLineDriverDisable = 0x80000000;

constexpr uint32_t kWriteDone = 1;

} // namespace

// Device identification and acquisition.

uint32_t ReleaseDevice(VEXADeviceHandle handle, int32_t& status)
{
    VEXADeviceTable::singleton->ReleaseDevice(&DeviceOf(handle), status);
    return 0;
}

uint32_t GetConfigurationInfo(VEXADeviceHandle handle, ConfigurationInfo& info, int32_t& status)
{
    DeviceOf(handle).GetConfigurationInfo(info, status);
    return 0;
}

uint32_t GetRAMSize(VEXADeviceHandle handle, uint32_t unit, bool flag, uint32_t& size, int32_t& status)
{
    size = DeviceOf(handle).GetRAMSize(unit, flag, status);
    return 0;
}

uint32_t IsVideoPresent(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return DeviceOf(handle).IsVideoPresent(unit, status);
}

uint32_t GetPCILocation(VEXADeviceHandle handle, uint32_t& bus, uint32_t& device, uint32_t& function, int32_t&)
{
    VEXADevice& target = DeviceOf(handle);
    bus = target.GetBusLocation(0);
    device = target.GetBusLocation(1);
    function = target.GetBusLocation(2);
    return 0;
}

uint32_t GetTemperatureInfo(VEXADeviceHandle handle, TemperatureInfo& info, int32_t& status)
{
    DeviceOf(handle).GetTemperatureInfo(info, status);
    return 0;
}

uint32_t ConfigureBoard(VEXADeviceHandle handle, uint32_t unit, ImageSpec& spec, AcquisitionData& acquisition,
                        ConfigurationData& configuration, int32_t& status)
{
    DeviceOf(handle).ConfigureBoard(unit, spec, acquisition, configuration, status);
    return 0;
}

uint32_t ConfigureAcquisition(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    DeviceOf(handle).ConfigureAcquisition(unit, status);
    return 0;
}

uint32_t Run(VEXADeviceHandle handle, uint32_t unit, bool flag, int32_t& status)
{
    DeviceOf(handle).Run(unit, flag, status);
    return 0;
}

uint32_t Stop(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    DeviceOf(handle).Stop(unit, status);
    return 0;
}

uint32_t ResetAcquisition(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    DeviceOf(handle).ResetAcquisition(unit, status);
    return 0;
}

uint32_t UnconfigureBoard(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    DeviceOf(handle).UnconfigureBoard(unit, status);
    return 0;
}

uint32_t ThirdGenInitiateStop(VEXADeviceHandle handle, uint32_t unit, BufferNumber& last, int32_t& status)
{
    last = DeviceOf(handle).InitiateStop(unit, status);
    return 0;
}

// Buffers of the transfer unit.

uint32_t LockImageBuffers(VEXADeviceHandle handle, uint32_t unit, ImageSpec& spec, int32_t& status)
{
    TransferUnit(handle, unit).LockImageBuffers(spec, status);
    return 0;
}

uint32_t UnlockImageBuffers(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    TransferUnit(handle, unit).UnlockImageBuffers(status);
    return 0;
}

uint32_t ExtractBuffer(VEXADeviceHandle handle, uint32_t unit, BufferNumber wanted, BufferNumber& found,
                       uint32_t& index, OverwriteMode::Enum mode, int32_t& status)
{
    TransferUnit(handle, unit).ExtractBuffer(wanted, found, index, mode, status);
    return 0;
}

uint32_t ReleaseBuffer(VEXADeviceHandle handle, uint32_t unit, BufferNumber buffer, int32_t& status)
{
    TransferUnit(handle, unit).ReleaseBuffer(buffer, status);
    return 0;
}

uint32_t GetLastTransferredBufferNumEx(VEXADeviceHandle handle, uint32_t unit, BufferNumber& last, int32_t& status)
{
    last = TransferUnit(handle, unit).GetLastTransferredBufferNum(status);
    return 0;
}

uint32_t GetLastTransferredActiveBufferIndex(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return TransferUnit(handle, unit).GetLastTransferredActiveBufferIndex(status);
}

uint32_t GetLastAcquiredBufferNumEx(VEXADeviceHandle handle, uint32_t unit, BufferNumber& last, int32_t& status)
{
    last = TransferUnit(handle, unit).GetLastAcquiredBufferNum(status);
    return 0;
}

uint32_t GetLastAcquiredActiveBufferIndex(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return TransferUnit(handle, unit).GetLastAcquiredActiveBufferIndex(status);
}

uint32_t ProtectAndTransferOnboardBuffer(VEXADeviceHandle handle, uint32_t unit, BufferNumber wanted,
                                         BufferNumber& found, uint32_t& index, OverwriteMode::Enum mode,
                                         int32_t& status)
{
    AcqTransUnit& transfer = TransferUnit(handle, unit);
    transfer.ProtectOnboardBuffer(wanted, found, index, mode, status);
    // The protect step may have chosen another buffer than the one asked for.
    transfer.TransferOnboardBuffer(found, status);
    return 0;
}

uint32_t UnprotectOnboardBuffer(VEXADeviceHandle handle, uint32_t unit, BufferNumber buffer, int32_t& status)
{
    TransferUnit(handle, unit).UnprotectOnboardBuffer(buffer, status);
    return 0;
}

uint32_t GetAcquisitionStopCount(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return TransferUnit(handle, unit).GetAcquisitionStopCount(status);
}

uint32_t GetLostFrames(VEXADeviceHandle handle, uint32_t unit, BufferNumber* numbers, uint32_t maxCount,
                       int32_t& status)
{
    return TransferUnit(handle, unit).GetLostFrames(numbers, maxCount, status);
}

uint32_t GetVHAHeight(VEXADeviceHandle handle, uint32_t unit, uint32_t value, int32_t& status)
{
    return TransferUnit(handle, unit).GetVHAHeight(value, status);
}

uint32_t RedirectTransfer(VEXADeviceHandle handle, uint32_t unit, uint32_t target, void* address, uint32_t size,
                          bool physical, int32_t& status)
{
    // The device reaches memory only through the bus addresses that the platform hands out, so the address is
    // always the processor's and is always translated; the physical flag only marks the block as direct.
    tMemBlockReferenceExPartitioned buffer;
    buffer.assignExternalPointer(size, address, kMemAccessDefault, kMemAddressOriginUser, physical, status, nullptr);
    TransferUnit(handle, unit).RedirectTransfer(target, buffer, status);
    int32_t cleanup = 0;
    buffer.unassignExternalPointer(cleanup);
    return 0;
}

// Registers and chips.

uint8_t Read8(VEXADeviceHandle handle, ChipCode code, uint32_t offset, int32_t& status)
{
    return DeviceOf(handle).Read8(code, offset, status);
}

uint16_t Read16(VEXADeviceHandle handle, ChipCode code, uint32_t offset, int32_t& status)
{
    return DeviceOf(handle).Read16(code, offset, status);
}

uint32_t Read32(VEXADeviceHandle handle, ChipCode code, uint32_t offset, int32_t& status)
{
    return DeviceOf(handle).Read32(code, offset, status);
}

uint32_t Read64(VEXADeviceHandle handle, ChipCode code, uint32_t offset, u64& value, int32_t& status)
{
    value = DeviceOf(handle).Read64(code, offset, status);
    return kWriteDone;
}

uint32_t Write8(VEXADeviceHandle handle, ChipCode code, uint32_t offset, uint8_t value, int32_t& status)
{
    DeviceOf(handle).Write8(code, offset, value, status);
    return kWriteDone;
}

uint32_t Write16(VEXADeviceHandle handle, ChipCode code, uint32_t offset, uint16_t value, int32_t& status)
{
    DeviceOf(handle).Write16(code, offset, value, status);
    return kWriteDone;
}

uint32_t Write32(VEXADeviceHandle handle, ChipCode code, uint32_t offset, uint32_t value, int32_t& status)
{
    DeviceOf(handle).Write32(code, offset, value, status);
    return kWriteDone;
}

uint32_t Write64(VEXADeviceHandle handle, ChipCode code, uint32_t offset, u64 value, int32_t& status)
{
    DeviceOf(handle).Write64(code, offset, value, status);
    return kWriteDone;
}

uint32_t IsChipPresent(VEXADeviceHandle handle, ChipCode code, int32_t& status)
{
    return FindChip(handle, code, status) != nullptr ? 1 : 0;
}

uint32_t ReadBlock8(VEXADeviceHandle handle, ChipCode code, uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block,
                    uint32_t count, int32_t& status)
{
    return OnChip<&RegisterReaderWriter::ReadBlock8>(handle, code, offset, block, count, status);
}

uint32_t ReadBlock16(VEXADeviceHandle handle, ChipCode code, uint32_t offset,
                     tMemBlockReferenceTemplate<uint16_t> block, uint32_t count, int32_t& status)
{
    return OnChip<&RegisterReaderWriter::ReadBlock16>(handle, code, offset, block, count, status);
}

uint32_t ReadBlock32(VEXADeviceHandle handle, ChipCode code, uint32_t offset,
                     tMemBlockReferenceTemplate<uint32_t> block, uint32_t count, int32_t& status)
{
    return OnChip<&RegisterReaderWriter::ReadBlock32>(handle, code, offset, block, count, status);
}

uint32_t WriteBlock8(VEXADeviceHandle handle, ChipCode code, uint32_t offset, tMemBlockReferenceTemplate<uint8_t> block,
                     uint32_t count, int32_t& status)
{
    return OnChip<&RegisterReaderWriter::WriteBlock8>(handle, code, offset, block, count, status);
}

uint32_t WriteBlock16(VEXADeviceHandle handle, ChipCode code, uint32_t offset,
                      tMemBlockReferenceTemplate<uint16_t> block, uint32_t count, int32_t& status)
{
    return OnChip<&RegisterReaderWriter::WriteBlock16>(handle, code, offset, block, count, status);
}

uint32_t WriteBlock32(VEXADeviceHandle handle, ChipCode code, uint32_t offset,
                      tMemBlockReferenceTemplate<uint32_t> block, uint32_t count, int32_t& status)
{
    return OnChip<&RegisterReaderWriter::WriteBlock32>(handle, code, offset, block, count, status);
}

// The third-generation FPGA and the device's own steps.

uint32_t ConfigureThirdGenBasedROI(VEXADeviceHandle handle, uint32_t unit, uint32_t verticalDelay,
                                   uint32_t verticalDuration, uint32_t horizontalDelay, uint32_t horizontalDuration,
                                   uint32_t leadingSkip, uint32_t trailingSkip, int32_t& status)
{
    DeviceOf(handle).ConfigureROI(unit, verticalDelay, verticalDuration, horizontalDelay, horizontalDuration,
                                  leadingSkip, trailingSkip, status);
    return 0;
}

uint32_t ThirdGenGetCapabilities(VEXADeviceHandle handle, uint32_t unit, ThirdGenCapabilities& capabilities,
                                 int32_t& status)
{
    capabilities = Fpga(handle).GetCapabilities(unit, status);
    return 0;
}

uint32_t ConfigureThirdGenStaticPGState(VEXADeviceHandle handle, uint32_t unit, uint32_t state, int32_t& status)
{
    Fpga(handle).SetStaticPGState(unit, state, status);
    return 0;
}

uint32_t ConfigureThirdGenCameraControlLineSource(VEXADeviceHandle handle, uint32_t unit, bool flag,
                                                  ThirdGenPGData& data, int32_t& status)
{
    Fpga(handle).ConfigureCameraControlLineSource(unit, flag, data, status);
    return 0;
}

uint32_t ConfigureThirdGenPatternGeneration(VEXADeviceHandle handle, uint32_t unit, bool enable,
                                            const ThirdGenPGData& data, int32_t& status)
{
    if (enable)
        Fpga(handle).ConfigurePatternGeneration(unit, data, status);
    else
        Fpga(handle).StopPatternGeneration(unit, status);
    return 0;
}

uint32_t EnableDisableThirdGenCameraControlLineDriver(VEXADeviceHandle handle, uint32_t unit, bool enable,
                                                      int32_t& status)
{
    Fpga(handle).GetReaderWriter().Write32(FpgaRegisters::Unit(unit, FpgaRegisters::QLNKAndControlLineOutputEnable),
                                           enable ? kControlLineDriverEnable : kControlLineDriverDisable, status);
    return 0;
}

uint32_t GetMissedLineTriggerCount(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return Fpga(handle).GetReaderWriter().Read32(FpgaRegisters::Unit(unit, FpgaRegisters::PGMissedGateCount), status);
}

uint32_t GetBoardHealthMonitor(VEXADeviceHandle handle, uint32_t unit, int32_t&)
{
    return Fpga(handle).GetHealthBits(unit);
}

uint32_t SetExtTrigSignalling8352(VEXADeviceHandle handle, uint32_t line, bool flag, int32_t& status)
{
    Fpga(handle).SetExtTrigSignalling(line, flag, status);
    return 0;
}

bool ThirdGenIsIOBoardPresent(VEXADeviceHandle handle, int32_t& status)
{
    return Fpga(handle).IsIOBoardPresent(status);
}

uint32_t SetTriggerLineFilter(VEXADeviceHandle handle, TriggerPinType::Enum pinType, bool flag, int32_t& status)
{
    Fpga(handle).SetTriggerLineFilter(pinType, flag, status);
    return 0;
}

uint32_t ThirdGenEncoderControl(VEXADeviceHandle handle, ThirdGenEncoderControlInfo& info, int32_t& status)
{
    DeviceOf(handle).EncoderControl(info, status);
    return 0;
}

uint32_t ConfigureZavennaData(VEXADeviceHandle handle, const ZavennaConfigurationData& data, int32_t& status)
{
    DeviceOf(handle).ConfigureZavennaData(data, status);
    return 0;
}

uint32_t ZavennaSendSoftwareTrigger(VEXADeviceHandle handle, uint32_t value, int32_t& status)
{
    DeviceOf(handle).SendSoftwareTrigger(value, status);
    return 0;
}

// Trigger lines and pulses.

uint32_t GetQLNKState(VEXADeviceHandle handle, int32_t& status)
{
    return DeviceOf(handle).GetTrigState(TriggerPinType::Qlnk, status);
}

uint32_t GetExtTrigState(VEXADeviceHandle handle, int32_t& status)
{
    return DeviceOf(handle).GetTrigState(TriggerPinType::ExternalTrigger, status);
}

uint32_t GetTrigState(VEXADeviceHandle handle, TriggerPinType::Enum pinType, int32_t& status)
{
    return DeviceOf(handle).GetTrigState(pinType, status);
}

uint32_t ThirdGenDriveTrigger(VEXADeviceHandle handle, uint32_t unit, TriggerPinType::Enum pinType, uint32_t line,
                              bool drive, ThirdGenTriggerSourceType::Enum sourceType, uint32_t source, bool invert,
                              bool change, uint32_t holder, int32_t& status)
{
    ThirdGenTriggerMap& map = *DeviceOf(handle).GetThirdGenTriggerMap();
    if (!drive) {
        map.ClearDest(unit, pinType, line, status, true);
        return 0;
    }
    if (change)
        return map.SetDest(unit, pinType, line, sourceType, source, invert, holder, status);
    return map.ReserveDest(unit, pinType, line, sourceType, source, invert, status);
}

uint32_t ThirdGenRelinquishTriggerNoClear(VEXADeviceHandle handle, uint32_t unit, TriggerPinType::Enum pinType,
                                          uint32_t line, int32_t& status)
{
    DeviceOf(handle).GetThirdGenTriggerMap()->ClearDest(unit, pinType, line, status, false);
    return 0;
}

uint32_t ThirdGenControlPulse(VEXADeviceHandle handle, bool start, uint32_t unit, uint32_t counter, uint32_t delay,
                              uint32_t width, uint32_t gateMode, ThirdGenTriggerSourceType::Enum gateSourceType,
                              uint32_t gateSource, bool gatePolarity, TriggerPinType::Enum outputType, uint32_t output,
                              bool outputPolarity, bool firstMode, bool secondMode, int32_t& status)
{
    VEXADevice& device = DeviceOf(handle);
    if (start)
        device.StartPulse(unit, counter, delay, width, gateMode, gateSourceType, gateSource, gatePolarity, outputType,
                          output, outputPolarity, firstMode, secondMode, status);
    else
        device.StopPulse(unit, counter, outputType, output, status);
    return 0;
}

// The serial port of a unit.

uint32_t GetSerialToken(VEXADeviceHandle handle, uint32_t unit, const SerialConfigStruct& configuration,
                        int32_t& status)
{
    return Serial(handle, unit).GetToken(configuration, status);
}

uint32_t RelinquishSerialToken(VEXADeviceHandle handle, uint32_t unit, uint32_t token, int32_t& status)
{
    Serial(handle, unit).RelinquishToken(token, status);
    return 0;
}

uint32_t LockSerialPort(VEXADeviceHandle handle, uint32_t unit, uint32_t token, const SerialConfigStruct& configuration,
                        iSync::tKernelToken first, iSync::tKernelToken second, iSync::tKernelToken third,
                        int32_t& status)
{
    Serial(handle, unit).LockPort(token, configuration, first, second, third, status);
    return 0;
}

uint32_t UnlockSerialPort(VEXADeviceHandle handle, uint32_t unit, uint32_t token, int32_t& status)
{
    Serial(handle, unit).UnlockPort(token, status);
    return 0;
}

uint32_t ReadSerialPort(VEXADeviceHandle handle, uint32_t unit, char* buffer, uint32_t count, int32_t& status)
{
    return Serial(handle, unit).Read(buffer, count, status);
}

uint32_t WriteSerialPort(VEXADeviceHandle handle, uint32_t unit, const char* text, uint32_t count, int32_t& status)
{
    return Serial(handle, unit).Write(text, count, status);
}

uint32_t FlushSerialPortReadBuffer(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    Serial(handle, unit).FlushReadBuffer(status);
    return 0;
}

uint32_t FlushSerialPortWriteBuffer(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    Serial(handle, unit).FlushWriteBuffer(status);
    return 0;
}

uint32_t GetSerialPortNumBytesReceived(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return Serial(handle, unit).GetNumBytesReceived(status);
}

uint32_t obsolete_InitializeSerialPort(VEXADeviceHandle, uint32_t, const SerialConfigStruct&, int32_t& status)
{
    vexa::SetError(status, kErrUnknown);
    return 0;
}

uint32_t obsolete_UninitializeSerialPort(VEXADeviceHandle, uint32_t, int32_t& status)
{
    vexa::SetError(status, kErrUnknown);
    return 0;
}

// Interrupts.

uint32_t EnableUserModeInterrupt(VEXADeviceHandle handle, iSync::tKernelToken token, int32_t& status)
{
    Interrupts(handle).GetUserModeInterrupt().Enable(token, status);
    return 0;
}

uint32_t DisableUserModeInterrupt(VEXADeviceHandle handle, int32_t& status)
{
    Interrupts(handle).GetUserModeInterrupt().Disable(status);
    return 0;
}

uint32_t GetUserModeInterrupt(VEXADeviceHandle handle, bool clear, UserModeInterruptInfo& info, int32_t& status)
{
    info = Interrupts(handle).GetUserModeInterrupt().Collect(clear, status);
    return 0;
}

uint32_t EnableAICChangedInterrupt(VEXADeviceHandle handle, uint32_t unit, BufferNumber buffer, int32_t& status)
{
    return Interrupts(handle).EnableAICChangedInterrupt(unit, buffer, 0, status) != 0 ? 1 : 0;
}

uint32_t EnableTICChangedInterrupt(VEXADeviceHandle handle, uint32_t unit, BufferNumber buffer, int32_t& status)
{
    return Interrupts(handle).EnableTICChangedInterrupt(unit, buffer, 0, status) != 0 ? 1 : 0;
}

uint32_t ReleaseAICChangedInterrupt(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    Interrupts(handle).ReleaseAICChangedInterrupt(unit, status);
    return 0;
}

uint32_t ReleaseTICChangedInterrupt(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    Interrupts(handle).ReleaseTICChangedInterrupt(unit, status);
    return 0;
}

uint32_t EnableFrameStartInterrupt(VEXADeviceHandle handle, uint32_t unit, uint32_t value, int32_t& status)
{
    return Interrupts(handle).EnableFrameStartInterrupt(unit, value, status);
}

uint32_t ReleaseFrameStartInterrupt(VEXADeviceHandle handle, uint32_t unit, int32_t& status)
{
    return Interrupts(handle).ReleaseFrameStartInterrupt(unit, status);
}

uint32_t EnableTrigChangedInterrupt(VEXADeviceHandle handle, TriggerPinType::Enum pinType, uint32_t line,
                                    uint32_t value, int32_t& status)
{
    return Interrupts(handle).EnableTrigChangedInterruptShared(pinType, line, value, status);
}

uint32_t ReleaseTrigChangedInterrupt(VEXADeviceHandle handle, TriggerPinType::Enum pinType, uint32_t line,
                                     int32_t& status)
{
    return Interrupts(handle).ReleaseTrigChangedInterruptShared(pinType, line, status);
}

uint32_t EnableExtTrigChangedInterrupt(VEXADeviceHandle handle, uint32_t line, uint32_t value, int32_t& status)
{
    return Interrupts(handle).EnableTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, line, value, status);
}

uint32_t ReleaseExtTrigChangedInterrupt(VEXADeviceHandle handle, uint32_t line, int32_t& status)
{
    return Interrupts(handle).ReleaseTrigChangedInterruptShared(TriggerPinType::ExternalTrigger, line, status);
}

uint32_t EnableQLNKChangedInterrupt(VEXADeviceHandle handle, uint32_t line, uint32_t value, int32_t& status)
{
    return Interrupts(handle).EnableTrigChangedInterruptShared(TriggerPinType::Qlnk, line, value, status);
}

uint32_t ReleaseQLNKChangedInterrupt(VEXADeviceHandle handle, uint32_t line, int32_t& status)
{
    return Interrupts(handle).ReleaseTrigChangedInterruptShared(TriggerPinType::Qlnk, line, status);
}

} // namespace Kernel::Imp
