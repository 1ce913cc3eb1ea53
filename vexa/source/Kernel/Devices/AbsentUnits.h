// What a device answers for a chip or unit it does not have (its start-up ended early, or the unit's code is not
// installed): every operation is refused, so that no kernel call reaches memory that is not there.
#pragma once

#include "vexa/source/Kernel/Devices/FunctionalUnits.h"

class AbsentReaderWriter final : public RegisterReaderWriter
{
public:
    uint32_t Read32(uint32_t offset, int32_t& status) override;
    void Write32(uint32_t offset, uint32_t value, int32_t& status) override;
    void ReadBlock8(uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t, int32_t& status) override;
    void ReadBlock16(uint32_t, tMemBlockReferenceTemplate<uint16_t>, uint32_t, int32_t& status) override;
    void ReadBlock32(uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t& status) override;
    void WriteBlock8(uint32_t, tMemBlockReferenceTemplate<uint8_t>, uint32_t, int32_t& status) override;
    void WriteBlock16(uint32_t, tMemBlockReferenceTemplate<uint16_t>, uint32_t, int32_t& status) override;
    void WriteBlock32(uint32_t, tMemBlockReferenceTemplate<uint32_t>, uint32_t, int32_t& status) override;
};

class AbsentFPGA final : public ThirdGenFPGA
{
public:
    ChipCode GetChipCode() const override { return ChipCode::ThirdGenFPGA; }
    RegisterReaderWriter& GetReaderWriter() override { return m_access; }
    ThirdGenCapabilities GetCapabilities(uint32_t, int32_t& status) override;
    void SetStaticPGState(uint32_t, uint32_t, int32_t& status) override;
    void ConfigureCameraControlLineSource(uint32_t, bool, ThirdGenPGData&, int32_t& status) override;
    void ConfigurePatternGeneration(uint32_t, const ThirdGenPGData&, int32_t& status) override;
    void StopPatternGeneration(uint32_t, int32_t& status) override;
    uint32_t GetHealthBits(uint32_t) const override { return 0; }
    void SetExtTrigSignalling(uint32_t, bool, int32_t& status) override;
    bool IsIOBoardPresent(int32_t&) override { return false; }
    void SetTriggerLineFilter(TriggerPinType::Enum, bool, int32_t& status) override;

private:
    AbsentReaderWriter m_access;
};

class AbsentTriggerMap final : public ThirdGenTriggerMap
{
public:
    ChipCode GetChipCode() const override { return ChipCode::ThirdGenTriggerMap; }
    RegisterReaderWriter& GetReaderWriter() override { return m_access; }
    void ClearDest(uint32_t, TriggerPinType::Enum, uint32_t, int32_t& status, bool) override;
    uint32_t SetDest(uint32_t, TriggerPinType::Enum, uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t, bool,
                     uint32_t, int32_t& status) override;
    uint32_t ReserveDest(uint32_t, TriggerPinType::Enum, uint32_t, ThirdGenTriggerSourceType::Enum, uint32_t, bool,
                         int32_t& status) override;

private:
    AbsentReaderWriter m_access;
};

class AbsentTransferUnit final : public AcqTransUnitThirdGen
{
public:
    AbsentTransferUnit() : AcqTransUnitThirdGen(0) {}
    void LockImageBuffers(ImageSpec&, int32_t& status) override;
    void UnlockImageBuffers(int32_t& status) override;
    void ExtractBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum, int32_t& status) override;
    void ReleaseBuffer(BufferNumber, int32_t& status) override;
    BufferNumber GetLastTransferredBufferNum(int32_t& status) override;
    uint32_t GetLastTransferredActiveBufferIndex(int32_t& status) override;
    BufferNumber GetLastAcquiredBufferNum(int32_t& status) override;
    uint32_t GetLastAcquiredActiveBufferIndex(int32_t& status) override;
    void ProtectOnboardBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum, int32_t& status) override;
    void TransferOnboardBuffer(BufferNumber, int32_t& status) override;
    void UnprotectOnboardBuffer(BufferNumber, int32_t& status) override;
    uint32_t GetAcquisitionStopCount(int32_t& status) override;
    uint32_t GetLostFrames(BufferNumber*, uint32_t, int32_t& status) override;
    uint32_t GetVHAHeight(uint32_t, int32_t& status) override;
    void RedirectTransfer(uint32_t, tMemBlockReferenceExPartitioned&, int32_t& status) override;
    void ConfigureBoard(ImageSpec&, AcquisitionData&, ConfigurationData&, int32_t& status) override;
    void ConfigureAcquisition(int32_t& status) override;
    void Run(int32_t& status) override;
    void Stop(int32_t&) override {}
    void UnconfigureBoard(int32_t&) override {}
    void ResetAcquisition(int32_t& status) override;
    BufferNumber GetLastAcquiredBufferNumFromHardware(int32_t& status) override;
};

class AbsentUserModeInterrupt final : public UserModeInterrupt
{
public:
    void Enable(iSync::tKernelToken, int32_t& status) override;
    void Disable(int32_t&) override {}
    UserModeInterruptInfo Collect(bool, int32_t& status) override;
};

class AbsentInterruptUnit final : public InterruptUnitThirdGen
{
public:
    UserModeInterrupt& GetUserModeInterrupt() override { return m_collector; }
    uint32_t EnableAICChangedInterrupt(uint32_t, BufferNumber, uint32_t, int32_t& status) override;
    uint32_t EnableTICChangedInterrupt(uint32_t, BufferNumber, uint32_t, int32_t& status) override;
    void ReleaseAICChangedInterrupt(uint32_t, int32_t&) override {}
    void ReleaseTICChangedInterrupt(uint32_t, int32_t&) override {}
    uint32_t EnableFrameStartInterrupt(uint32_t, uint32_t, int32_t& status) override;
    uint32_t ReleaseFrameStartInterrupt(uint32_t, int32_t&) override { return 0; }
    uint32_t EnableTrigChangedInterruptShared(TriggerPinType::Enum, uint32_t, uint32_t, int32_t& status) override;
    uint32_t ReleaseTrigChangedInterruptShared(TriggerPinType::Enum, uint32_t, int32_t&) override { return 0; }
    void StartThemUp(int32_t& status) override;
    void ShutThemDown(int32_t&) override {}
    void ReleaseAllInterrupts(int32_t&) override {}
    void EnableAcqUnitInterrupts(uint32_t, int32_t& status) override;
    void DisableAcqUnitInterrupts(uint32_t, int32_t&) override {}

private:
    AbsentUserModeInterrupt m_collector;
};

/// The refusals of one device.
struct AbsentUnits
{
    AbsentFPGA fpga;
    AbsentTriggerMap triggerMap;
    AbsentTransferUnit transferUnit;
    AbsentInterruptUnit interruptUnit;
};
