/*
 * Answers calls to hardware that a device lacks by reporting an error and doing nothing else. The
 * register, FPGA and trigger-map classes report through NoChip, the transfer and interrupt classes
 * through NoUnit, so the error code tells the caller which kind is absent. The bodies keep no
 * state and ignore their other arguments, so the calls need no order and can be repeated. A method
 * with a result still returns a fixed value, which means nothing without the status.
 */
#include "vexa/source/Kernel/Devices/AbsentUnits.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

namespace {

/// A missing chip answers as a chip the device lacks; a missing unit as hardware that does not answer.
void NoChip(int32_t& status)
{
    vexa::SetError(status, kErrChipNotPresent);
}

void NoUnit(int32_t& status)
{
    vexa::SetError(status, kErrHardwareNotResponding);
}

} // namespace

// The offset is ignored, so there is no range or alignment rule here: offset 0 and offset
// 0xFFFFFFFF get the same answer.
uint32_t AbsentReaderWriter::Read32(uint32_t, int32_t& status)
{
    NoChip(status);
    return 0;
}

void AbsentReaderWriter::Write32(uint32_t, uint32_t, int32_t& status)
{
    NoChip(status);
}

// The memory block is not touched, so the destination still holds whatever it held before. A
// caller has to look at the status before using the data; the wider block reads behave alike.
void AbsentReaderWriter::ReadBlock8(uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentReaderWriter::ReadBlock16(uint32_t, tMemBlockReferenceTemplate<uint16_t>, uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentReaderWriter::ReadBlock32(uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentReaderWriter::WriteBlock8(uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentReaderWriter::WriteBlock16(uint32_t, tMemBlockReferenceTemplate<uint16_t>, uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentReaderWriter::WriteBlock32(uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t& status)
{
    NoChip(status);
}

ThirdGenCapabilities AbsentFPGA::GetCapabilities(uint32_t, int32_t& status)
{
    NoChip(status);
    return {};
}

void AbsentFPGA::SetStaticPGState(uint32_t, uint32_t, int32_t& status)
{
    NoChip(status);
}

// The pattern data comes in by non-const reference but is left as the caller filled it.
void AbsentFPGA::ConfigureCameraControlLineSource(uint32_t, bool, ThirdGenPGData&, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::ConfigurePatternGeneration(uint32_t, const ThirdGenPGData&, int32_t& status)
{
    NoChip(status);
}

// Stopping is refused as well, unlike the Disable...Interrupt methods of this class, which accept
// the call silently. A shutdown path that stops pattern generation gets an error here.
void AbsentFPGA::StopPatternGeneration(uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::SetExtTrigSignalling(uint32_t, bool, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::SetTriggerLineFilter(TriggerPinType::Enum, bool, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::EnableExtTrigInterrupt(uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::EnableQLNKInterrupt(uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::EnableIsoInInterrupt(uint32_t, int32_t& status)
{
    NoChip(status);
}

void AbsentFPGA::EnableIsoOutInterrupt(uint32_t, int32_t& status)
{
    NoChip(status);
}

// Clearing a route also reports an error, although there is no route to clear.
void AbsentTriggerMap::ClearDest(uint32_t, TriggerPinType::Enum, uint32_t, int32_t& status, bool)
{
    NoChip(status);
}

uint32_t AbsentTriggerMap::SetDest(uint32_t, TriggerPinType::Enum, uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t,
                                   bool, uint32_t, int32_t& status)
{
    NoChip(status);
    // 0 cannot be taken for an owner token: ThirdGenTriggerMapChip reports 0 for a free
    // destination and starts its token counter at 1.
    return 0;
}

uint32_t AbsentTriggerMap::ReserveDest(uint32_t, TriggerPinType::Enum, uint32_t, ThirdGenTriggerSourceType::Enum,
                                       uint32_t, bool, int32_t& status)
{
    NoChip(status);
    return 0;
}

uint32_t AbsentTransferUnit::GetVHAHeight(uint32_t, int32_t& status)
{
    NoUnit(status);
    return 0;
}

// Neither output reference is written, so the buffer number and index keep the caller's values
// when this fails.
void AbsentTransferUnit::ExtractBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum, int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::ReleaseBuffer(BufferNumber, int32_t& status)
{
    NoUnit(status);
}

BufferNumber AbsentTransferUnit::GetLastTransferredBufferNum(int32_t& status)
{
    NoUnit(status);
    // The dedicated marker is returned instead of 0, so the result is distinguishable even where
    // the status is looked at late.
    return kNoBufferNumber;
}

BufferNumber AbsentTransferUnit::GetLastAcquiredBufferNum(int32_t& status)
{
    NoUnit(status);
    return kNoBufferNumber;
}

uint32_t AbsentTransferUnit::GetLastTransferredActiveBufferIndex(int32_t& status)
{
    NoUnit(status);
    // An index has no such marker here, so this 0 looks like a real index and only the status
    // tells them apart.
    return 0;
}

uint32_t AbsentTransferUnit::GetLastAcquiredActiveBufferIndex(int32_t& status)
{
    NoUnit(status);
    return 0;
}

void AbsentTransferUnit::ProtectOnboardBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum,
                                              int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::TransferOnboardBuffer(BufferNumber, int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::UnprotectOnboardBuffer(BufferNumber, int32_t& status)
{
    NoUnit(status);
}

uint32_t AbsentTransferUnit::GetAcquisitionStopCount(int32_t& status)
{
    NoUnit(status);
    return 0;
}

// The array is left unwritten, and the count of 0 keeps a caller that loops over the result from
// reading it.
uint32_t AbsentTransferUnit::GetLostFrames(BufferNumber*, uint32_t, int32_t& status)
{
    NoUnit(status);
    return 0;
}

void AbsentTransferUnit::RedirectTransfer(uint32_t, tMemBlockReferenceExPartitioned&, int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::ConfigureBoard(ImageSpec&, AcquisitionData&, ConfigurationData&, int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::ConfigureAcquisition(int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::Run(int32_t& status)
{
    NoUnit(status);
}

void AbsentTransferUnit::ResetAcquisition(int32_t& status)
{
    NoUnit(status);
}

void AbsentInterruptUnit::EnableTrigChanged(TriggerPinType::Enum, uint32_t, uint32_t, int32_t& status)
{
    NoUnit(status);
}

void AbsentInterruptUnit::EnableFrameStart(uint32_t, uint32_t, int32_t& status)
{
    NoUnit(status);
}

void AbsentInterruptUnit::EnableAICChanged(uint32_t, uint32_t, int32_t& status)
{
    NoUnit(status);
}

void AbsentInterruptUnit::EnableTICChanged(uint32_t, uint32_t, int32_t& status)
{
    NoUnit(status);
}

void AbsentInterruptUnit::StartThemUpInternal(int32_t& status)
{
    NoUnit(status);
}
