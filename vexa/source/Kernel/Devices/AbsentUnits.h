// What a device answers for a chip or unit it does not have (its start-up ended before they were made, or the
// acquisition unit does not exist): every operation is refused, so that no kernel call reaches memory that is not
// there.
#pragma once

#include "vexa/source/Kernel/Interface/DeviceLayer.h"

// Has no fields and no link to a device, so one can be held by value wherever a reference to a
// register accessor must be handed out.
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

// Methods that carry a status and ask for work fail with it. Those without a status parameter
// cannot report anything, so they return a neutral value or do nothing. The Disable methods ignore
// their status on purpose of the pairing with Enable: see the note there.
class AbsentFPGA final : public ThirdGenFPGA
{
public:
    ChipCode GetChipCode() const override { return ChipCode::ThirdGenFPGA; }
    // The interface returns a reference, which cannot be null, so a real object has to stand
    // behind it. Register calls made through it are then refused one by one with a status.
    RegisterReaderWriter& GetReaderWriter() override { return m_access; }
    ThirdGenCapabilities GetCapabilities(uint32_t, int32_t& status) override;
    void SetStaticPGState(uint32_t, uint32_t, int32_t& status) override;
    void ConfigureCameraControlLineSource(uint32_t, bool, ThirdGenPGData&, int32_t& status) override;
    void ConfigurePatternGeneration(uint32_t, const ThirdGenPGData&, int32_t& status) override;
    void StopPatternGeneration(uint32_t, int32_t& status) override;
    // There is no status to fail with, so no health bit is shown as set.
    uint32_t GetHealthBits(uint32_t) const override { return 0; }
    void SetExtTrigSignalling(uint32_t, bool, int32_t& status) override;
    // A plain "no" is a complete answer, so the status stays as it was and a caller that only
    // probes for the board sees no error.
    bool IsIOBoardPresent(int32_t&) override { return false; }
    void SetTriggerLineFilter(TriggerPinType::Enum, bool, int32_t& status) override;
    void EnableExtTrigInterrupt(uint32_t, int32_t& status) override;
    // Enabling is refused, so no interrupt can be on and there is nothing to undo. Leaving the
    // status alone lets clean-up code run through without an error: Enable fails, Disable then
    // changes nothing. The other Disable methods follow the same rule.
    void DisableExtTrigInterrupt(uint32_t, int32_t&) override {}
    void EnableQLNKInterrupt(uint32_t, int32_t& status) override;
    void DisableQLNKInterrupt(uint32_t, int32_t&) override {}
    void EnableIsoInInterrupt(uint32_t, int32_t& status) override;
    void DisableIsoInInterrupt(uint32_t, int32_t&) override {}
    void EnableIsoOutInterrupt(uint32_t, int32_t& status) override;
    void DisableIsoOutInterrupt(uint32_t, int32_t&) override {}
    void LatchTrigChanged() override {}
    // The interrupt record is passed by reference and stays unchanged, so the caller must not
    // expect it to be filled in.
    void ServiceTrigChanged(UserModeInterrupt&) override {}
    void SaveBoardHealth(uint32_t) override {}

private:
    // Lives as long as this object, so a reference obtained from GetReaderWriter must not be kept
    // beyond it.
    AbsentReaderWriter m_access;
};

// Holds no routes and no owners. Reserving, setting and clearing all fail, and the two methods
// that return an owner token return 0.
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
    // Separate from the accessor of AbsentFPGA, so neither object depends on the other's lifetime.
    AbsentReaderWriter m_access;
};

// Takes the place of an acquisition unit, so callers can use an AcqTransUnit without testing for
// null. Everything that takes a status fails with it; only the acquisition mode gets a normal
// answer.
class AbsentTransferUnit final : public AcqTransUnit
{
public:
    /// The acquisition mode of the units of this driver.
    static constexpr uint32_t kAcquisitionMode = 2;

    AbsentTransferUnit() : AcqTransUnit(0) {}
    // Answers with the usual mode because the method has no status to refuse with. A caller
    // therefore cannot detect the missing unit by asking for the mode.
    uint32_t GetAcquisitionMode() override { return kAcquisitionMode; }
    uint32_t GetVHAHeight(uint32_t, int32_t& status) override;
    void ExtractBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum, int32_t& status) override;
    void ReleaseBuffer(BufferNumber, int32_t& status) override;
    BufferNumber GetLastTransferredBufferNum(int32_t& status) override;
    BufferNumber GetLastAcquiredBufferNum(int32_t& status) override;
    uint32_t GetLastTransferredActiveBufferIndex(int32_t& status) override;
    uint32_t GetLastAcquiredActiveBufferIndex(int32_t& status) override;
    void ProtectOnboardBuffer(BufferNumber, BufferNumber&, uint32_t&, OverwriteMode::Enum, int32_t& status) override;
    void TransferOnboardBuffer(BufferNumber, int32_t& status) override;
    void UnprotectOnboardBuffer(BufferNumber, int32_t& status) override;
    uint32_t GetAcquisitionStopCount(int32_t& status) override;
    uint32_t GetLostFrames(BufferNumber*, uint32_t, int32_t& status) override;
    void RedirectTransfer(uint32_t, tMemBlockReferenceExPartitioned&, int32_t& status) override;
    void ConfigureBoard(ImageSpec&, AcquisitionData&, ConfigurationData&, int32_t& status) override;
    void ConfigureAcquisition(int32_t& status) override;
    void Run(int32_t& status) override;
    void ResetAcquisition(int32_t& status) override;
};

// Enabling and starting fail, while disabling and shutting down succeed without effect. This lets
// a device be torn down in the usual way even though its interrupts never started.
class AbsentInterruptUnit final : public InterruptUnit
{
public:
    // Both arguments go straight to the base class, so an error the base reports during
    // construction reaches the caller through the same status.
    AbsentInterruptUnit(VEXADevice* device, int32_t& status) : InterruptUnit(device, status) {}
    void EnableTrigChanged(TriggerPinType::Enum, uint32_t, uint32_t, int32_t& status) override;
    void DisableTrigChanged(TriggerPinType::Enum, uint32_t, int32_t&) override {}
    void EnableFrameStart(uint32_t, uint32_t, int32_t& status) override;
    void DisableFrameStart(uint32_t, int32_t&) override {}
    void EnableAICChanged(uint32_t, uint32_t, int32_t& status) override;
    void DisableAICChanged(uint32_t, int32_t&) override {}
    void EnableTICChanged(uint32_t, uint32_t, int32_t& status) override;
    void DisableTICChanged(uint32_t, int32_t&) override {}
    // Nothing was started, as StartThemUpInternal is refused, so shutting down has nothing to
    // reverse and must not add an error.
    void ShutThemDownInternal(int32_t&) override {}
    void StartThemUpInternal(int32_t& status) override;
};
