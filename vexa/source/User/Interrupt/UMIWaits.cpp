#include "vexa/source/User/Interrupt/UMIWaits.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

namespace BufferNumberOrder {

namespace {

uint32_t Distance(BufferNumber from, BufferNumber to)
{
    return (to - from) % kModulus;
}

} // namespace

bool Precedes(BufferNumber a, BufferNumber b)
{
    if (b == kNoBufferNumber)
        return false;
    if (a == kNoBufferNumber)
        return true;
    const uint32_t ahead = Distance(a, b);
    return ahead >= 1 && ahead <= kHalfRange;
}

bool ReachedWhenSatisfied(BufferNumber last, BufferNumber target)
{
    return !Precedes(last, target);
}

bool ReachedAtLastChance(BufferNumber last, BufferNumber target)
{
    if (target == kNoBufferNumber)
        return true;
    return last != kNoBufferNumber && Distance(target, last) <= kHalfRange;
}

} // namespace BufferNumberOrder

namespace UMIWaits {

namespace {

/// A release after the wait runs with its own status, so that it also runs after a failed wait, and is merged.
template <typename Release>
void ReleaseMerged(int32_t& status, Release&& release)
{
    int32_t own = 0;
    release(own);
    vexa::MergeStatus(status, own);
}

bool IsTimeoutOrStop(int32_t status)
{
    return status == kKslStatusTimeout || status == kErrBufferNotAvailable;
}

} // namespace

bool Wait::LastChance(int32_t)
{
    return false;
}

bool Wait::UnitInitialized(int32_t& status) const
{
    if (unit->GetExecutionState() >= ExecutionState::Initialized)
        return true;
    vexa::SetError(status, kErrUnitNotInitialized);
    return false;
}

bool Wait::EndsOnStopOrTeardown(ExecutionState::Enum next)
{
    if (next == ExecutionState::Stopped) {
        result = kErrBufferNotAvailable;
        return true;
    }
    if (next == ExecutionState::Preinitialized) {
        result = kErrUnitNotInitialized;
        return true;
    }
    return false;
}

const UserModeInterruptInfo::AcqUnitData* Wait::UnitData(const UserModeInterruptInfo& info) const
{
    return UMIInfo::UnitData(info, unit->GetUnitNumber());
}

bool Wait::TookAcquisitionError(const UserModeInterruptInfo& info)
{
    const int32_t error = UMIInfo::GetHighestPriorityAcquisitionError(info, unit->GetUnitNumber());
    if (error >= 0)
        return false;
    result = error;
    return true;
}

bool AICWait::ShouldBeQueued(int32_t& status)
{
    if (!UnitInitialized(status))
        return false;
    unit->EnableAICChangedInterrupt(m_target, status);
    return true;
}

void AICWait::DisableInterrupt(int32_t& status)
{
    ReleaseMerged(status, [&](int32_t& own) { unit->ReleaseAICChangedInterrupt(own); });
}

bool AICWait::Satisfied(const UserModeInterruptInfo& info)
{
    const auto* data = UnitData(info);
    if (data != nullptr && data->aicChanged != 0 &&
        BufferNumberOrder::ReachedWhenSatisfied(data->lastAcquiredBufferNumber, m_target))
        return true;
    return TookAcquisitionError(info);
}

bool AICWait::StateChanging(ExecutionState::Enum, ExecutionState::Enum next)
{
    return EndsOnStopOrTeardown(next);
}

bool AICWait::LastChance(int32_t status)
{
    if (!IsTimeoutOrStop(status))
        return false;
    int32_t own = 0;
    return BufferNumberOrder::ReachedAtLastChance(unit->GetLastAcquiredBufferNum(own), m_target);
}

bool TICWait::ShouldBeQueued(int32_t& status)
{
    if (!UnitInitialized(status))
        return false;
    unit->EnableTICChangedInterrupt(m_target, status);
    return true;
}

void TICWait::DisableInterrupt(int32_t& status)
{
    ReleaseMerged(status, [&](int32_t& own) { unit->ReleaseTICChangedInterrupt(own); });
}

bool TICWait::Satisfied(const UserModeInterruptInfo& info)
{
    const auto* data = UnitData(info);
    if (data != nullptr && data->ticChanged != 0 &&
        BufferNumberOrder::ReachedWhenSatisfied(data->lastTransferredBufferNumber, m_target))
        return true;
    return TookAcquisitionError(info);
}

bool TICWait::StateChanging(ExecutionState::Enum, ExecutionState::Enum next)
{
    if (next == ExecutionState::Stopped) {
        // Transfers from onboard memory go on after a stop.
        if (GetUnitAttribute<uint32_t>(*unit, kAttrAcquireToSystemMemory, result) == 0)
            return false;
        result = kErrBufferNotAvailable;
        return true;
    }
    return EndsOnStopOrTeardown(next);
}

bool TICWait::LastChance(int32_t status)
{
    if (!IsTimeoutOrStop(status))
        return false;
    int32_t own = 0;
    return BufferNumberOrder::ReachedAtLastChance(unit->GetLastTransferredBufferNum(own), m_target);
}

bool TriggerWait::ShouldBeQueued(int32_t& status)
{
    if (!UnitInitialized(status))
        return false;
    // The snapshot keeps a fixed number of lines per family; a line past them could never be watched.
    if (m_line >= m_family.lines) {
        vexa::SetError(status, kErrBadTriggerLine);
        return false;
    }
    const uint32_t levels = unit->GetBoardServices().GetTriggerState(m_pinType, status);
    if (vexa::Failed(status))
        return false;
    const bool high = ((levels >> m_line) & 1u) != 0;
    if ((m_wanted == TriggerWaitState::High && high) || (m_wanted == TriggerWaitState::Low && !high))
        return false;
    unit->GetBoardServices().EnableTrigChangedInterrupt(m_pinType, m_line, status);
    return true;
}

void TriggerWait::DisableInterrupt(int32_t& status)
{
    ReleaseMerged(status,
                  [&](int32_t& own) { unit->GetBoardServices().ReleaseTrigChangedInterrupt(m_pinType, m_line, own); });
}

bool TriggerWait::Satisfied(const UserModeInterruptInfo& info)
{
    if (!m_family.changed(info))
        return false;
    if (m_family.storm(info, m_line)) {
        vexa::SetError(result, kErrTriggerStorm);
        return true;
    }
    const uint32_t edges = m_family.edges(info, m_line);
    const bool high = m_family.state(info, m_line);
    switch (m_wanted) {
    case TriggerWaitState::RisingEdge:
        if (edges >= 2 || (edges == 1 && high))
            return true;
        // One edge that left the line low was a falling one: the rising edge is the next change to high.
        if (edges == 1)
            m_wanted = TriggerWaitState::High;
        return false;
    case TriggerWaitState::FallingEdge:
        if (edges >= 2 || (edges == 1 && !high))
            return true;
        if (edges == 1)
            m_wanted = TriggerWaitState::Low;
        return false;
    case TriggerWaitState::High: return high || edges > 0;
    case TriggerWaitState::Low: return !high || edges > 0;
    default: return true;
    }
}

bool TriggerWait::StateChanging(ExecutionState::Enum, ExecutionState::Enum next)
{
    if (next != ExecutionState::Preinitialized)
        return false;
    result = kErrUnitNotInitialized;
    return true;
}

bool ExecutionStateWait::ShouldBeQueued(int32_t& status)
{
    if (!UnitInitialized(status))
        return false;
    const uint32_t state = unit->GetExecutionState();
    if (m_mode == ExecutionStateWaitMode::IsIn && state == m_target)
        return false;
    if (m_mode == ExecutionStateWaitMode::IsNotIn && state != m_target)
        return false;
    return true;
}

bool ExecutionStateWait::StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next)
{
    switch (m_mode) {
    case ExecutionStateWaitMode::Entering:
    case ExecutionStateWaitMode::IsIn:
        if (next == m_target)
            return true;
        break;
    case ExecutionStateWaitMode::IsNotIn:
        if (next != m_target)
            return true;
        break;
    case ExecutionStateWaitMode::Leaving:
        if (entry == m_target)
            return true;
        break;
    }
    if (next != ExecutionState::Preinitialized)
        return false;
    result = kErrUnitNotInitialized;
    return true;
}

bool FrameStartWait::ShouldBeQueued(int32_t& status)
{
    if (!UnitInitialized(status))
        return false;
    unit->EnableFrameStartInterrupt(status);
    return true;
}

void FrameStartWait::DisableInterrupt(int32_t& status)
{
    // Released with a status of its own: a failed wait must not leave the interrupt armed.
    ReleaseMerged(status, [&](int32_t& own) { unit->ReleaseFrameStartInterrupt(own); });
}

bool FrameStartWait::Satisfied(const UserModeInterruptInfo& info)
{
    const auto* data = UnitData(info);
    if (data != nullptr && data->frameStart != 0)
        return true;
    return TookAcquisitionError(info);
}

bool FrameStartWait::StateChanging(ExecutionState::Enum, ExecutionState::Enum next)
{
    return EndsOnStopOrTeardown(next);
}

bool PrimaryEngineStoppedWait::ShouldBeQueued(int32_t& status)
{
    return UnitInitialized(status);
}

bool PrimaryEngineStoppedWait::Satisfied(const UserModeInterruptInfo& info)
{
    if (TookAcquisitionError(info))
        return true;
    const auto* data = UnitData(info);
    return data != nullptr && data->primaryEngineStopped != 0;
}

bool PrimaryEngineStoppedWait::StateChanging(ExecutionState::Enum, ExecutionState::Enum next)
{
    return EndsOnStopOrTeardown(next);
}

bool AcquisitionEngineStoppedWait::ShouldBeQueued(int32_t& status)
{
    return UnitInitialized(status);
}

bool AcquisitionEngineStoppedWait::Satisfied(const UserModeInterruptInfo& info)
{
    if (TookAcquisitionError(info))
        return true;
    const auto* data = UnitData(info);
    return data != nullptr && data->acquisitionEngineStopped != 0;
}

bool AcquisitionEngineStoppedWait::StateChanging(ExecutionState::Enum, ExecutionState::Enum next)
{
    return EndsOnStopOrTeardown(next);
}

} // namespace UMIWaits
