/*
 * Answers buffer and progress reads from the unit's state at the moment of the call, so two reads
 * may differ. The frame count and the element count go through other attributes of the same unit
 * and take over their failures. The memory choice alone has a setting of its own, and its check
 * builds on its read.
 */
#include "vexa/source/User/Attributes/Policies/BufferStatusManagers.h"

#include "vexa/VexaAttributes.h"

namespace AttributeManagers {

namespace {

/// The memory-size query the unit's on-board memory answers to.
constexpr uint32_t kRamSizeSelector = 0;

} // namespace

uint32_t FrameCount::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // Unsigned addition wraps: a last number of 0xFFFFFFFF gives 0 frames, and 0 gives 1.
    return ReadAttribute<uint32_t>(unit, kAttrLastAcquiredBufferNum, status) + 1;
}

uint32_t CurrentBufList::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const CurrentBufferListInfo list = unit->GetCurrentBufferList();
    if (!list.held) {
        vexa::SetError(status, kErrNoBufferList);
        return 0;
    }
    return list.publicId;
}

uint32_t NumBuffersInCurrentBufList::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const uint32_t id = ReadAttribute<uint32_t>(unit, kAttrCurrentBufList, status);
    uint32_t count = 0;
    // A failure already in status on entry also skips the lookup.
    if (id == 0 || vexa::Failed(status) || !unit->GetBufferListElementCount(id, count)) {
        vexa::SetError(status, kErrNoBufferList);
        return 0;
    }
    return count;
}

uint32_t GetAcqInProgress::Read(AcqUnitAttributeOwner* unit, int32_t&) const
{
    return unit->GetExecutionState() == ExecutionState::Running ? 1 : 0;
}

uint32_t MemLocked::Read(AcqUnitAttributeOwner* unit, int32_t&) const
{
    // Relies on the numeric order of ExecutionState.
    return unit->GetExecutionState() >= ExecutionState::BoardConfigured ? 1 : 0;
}

uint32_t AcquireToSystemMemory::Read(AcqUnitAttributeOwner* unit, int32_t&) const
{
    if (onboard)
        return 0;
    const CurrentBufferListInfo list = unit->GetCurrentBufferList();
    return list.held && list.containsOnboardBuffer ? 0 : 1;
}

void AcquireToSystemMemory::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // Only a read of 0, from the setting or from an on-board buffer in the held list, needs the
    // memory size.
    if (vexa::Failed(status) || Read(unit, status) == 1)
        return;
    if (unit->GetRAMSize(kRamSizeSelector, status) == 0)
        vexa::SetError(status, kErrNoOnboardMemory);
}

} // namespace AttributeManagers
