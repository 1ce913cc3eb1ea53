/*
 * Gives third-generation boards their trigger-changed interrupts and makes their pulse
 * implementations, trigger drive and encoder counter. Pulse implementations and encoder counters
 * come from the factory pointers in boardParts, and a factory that is null simply yields no
 * object. The constructor reads the number of pulse slots from the board, CreatePulseImp claims
 * one in m_slotUsed, and ReleasePulse gives it back.
 */
#include "vexa/source/User/Board/VEXABoardThirdGen.h"

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/KernelCall.h"

#include <algorithm>
#include <new>

namespace {

/// The register's low byte counts the pulse generators.
constexpr uint32_t kPulseSlotCountMask = 0xFF;

} // namespace

VEXABoardThirdGen::VEXABoardThirdGen(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen,
                                     int32_t& status)
    : VEXABoard(handle, configuration, firstOpen, status)
{
    // Only the low byte is kept: a register value of 0x0304 gives 4 slots.
    m_pulseSlots =
        Kernel::Read32(handle, ChipCode::ThirdGenFPGA, Registers::ThirdGenFPGA::NumUserCountersAndEncoders, status) &
        kPulseSlotCountMask;
}

void VEXABoardThirdGen::EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    // Checked before the kernel call, so no interrupt is requested for a pin this board does not
    // have.
    if (!IsPinValid(pinType, line))
        return vexa::SetError(status, kErrBadTriggerLine);
    Kernel::EnableTrigChangedInterrupt(GetDeviceHandle(), pinType, line, 0, status);
}

void VEXABoardThirdGen::ReleaseTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status)
{
    if (!IsPinValid(pinType, line))
        return vexa::SetError(status, kErrBadTriggerLine);
    Kernel::ReleaseTrigChangedInterrupt(GetDeviceHandle(), pinType, line, status);
}

// Takes the lowest free slot and marks it used only once the implementation exists, so no failure
// path has a slot to give back.
PulseImp* VEXABoardThirdGen::CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    // The register byte can be as high as 255 but m_slotUsed has 6 entries, so a count of 8 is cut
    // to 6.
    const uint32_t usable = std::min(m_pulseSlots, kMaxPulseSlots);
    uint32_t slot = 0;
    while (slot < usable && m_slotUsed[slot])
        ++slot;
    // Also taken when the board reports 0 slots, because the search then ends at once.
    if (slot == usable) {
        vexa::SetError(status, kErrTriggerLineInUse);
        return nullptr;
    }
    PulseImp* pulse = nullptr;
    if (boardParts.createThirdGenPulseImp != nullptr)
        pulse = boardParts.createThirdGenPulseImp(GetAcqUnit(unit), GetDeviceHandle(), config, slot, status);
    // No factory, no object and a failed status all end here. An object built under a failed
    // status is deleted, since the caller only gets null.
    if (pulse == nullptr || vexa::Failed(status)) {
        vexa::SetError(status, kErrOutOfMemory);
        if (pulse != nullptr && boardParts.deletePulseImp != nullptr)
            boardParts.deletePulseImp(pulse);
        return nullptr;
    }
    m_slotUsed[slot] = true;
    return pulse;
}

// A slot beyond the array is ignored, and freeing a slot that is already free changes nothing.
void VEXABoardThirdGen::ReleasePulse(uint32_t slot)
{
    if (slot < kMaxPulseSlots)
        m_slotUsed[slot] = false;
}

// Returns null when memory runs out and has no status to report it, so the caller must test the
// result.
TriggerDrive* VEXABoardThirdGen::CreatePrototypeTriggerDrive()
{
    return new (std::nothrow) TriggerDriveThirdGen(this, GetDeviceHandle());
}

EncoderCounter* VEXABoardThirdGen::CreateEncoderCounter(int32_t& status)
{
    TypedAttribute<uint32_t>* capabilities = GetAttributeMap().LookupTyped<uint32_t>(kAttrBoardCapabilities);
    if (capabilities == nullptr) {
        vexa::SetError(status, kErrAttributeNotSupported);
        return nullptr;
    }
    // A board without the encoder bit returns null with no error set here, so null alone does not
    // mean failure. Capabilities of 0x6 pass (0x6 & 0x2 is 2), while 0x4 stops here.
    if ((capabilities->Get(status) & kCapabilityEncoder) == 0 || vexa::Failed(status))
        return nullptr;
    if (boardParts.createEncoderCounter == nullptr || GetEncoderManager() == nullptr)
        return nullptr;
    EncoderCounter* counter = boardParts.createEncoderCounter(*GetEncoderManager());
    if (counter == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return counter;
}
