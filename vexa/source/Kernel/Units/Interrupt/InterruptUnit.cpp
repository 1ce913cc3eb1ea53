/*
 * Shares hardware interrupt sources between clients by counting users: the first use calls a
 * virtual enable of the derived class, the last release calls the matching disable. Counts are
 * kept per acquisition unit for frame start, transferred count and acquired count, and per pin
 * type and line for triggers. The count-changed waits go further and drop their own use again when
 * the target buffer has already been reached. A separate start count governs the device-wide start
 * and stop. Enabling and starting do nothing under a failed status, while releasing and shutting
 * down run regardless, so cleanup after an error still takes effect.
 */
#include "vexa/source/Kernel/Units/Interrupt/InterruptUnit.h"

#include "vexa/source/Kernel/Interface/DeviceLayer.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/Kernel/Units/AcqTrans/BufferNumbers.h"

#include "vexa/VexaStatus.h"

#include <cstring>

using namespace BufferNumbers;

namespace {

/// Lines with a trigger-change count, by pin type.
constexpr uint32_t numElems[InterruptUnit::kPinTypes] = {9, 7, 0, 3, 3, 0, 0};

// Gives kNone when there is no device or transfer unit. Reached then holds only for a kNone
// target, so a wait for a real buffer stays armed.
BufferNumber LastTransferred(VEXADevice* device, uint32_t unit, int32_t& status)
{
    AcqTransUnit* transfer = device != nullptr ? device->GetAcqTransUnit(unit) : nullptr;
    return transfer != nullptr ? transfer->GetLastTransferredBufferNum(status) : kNone;
}

BufferNumber LastAcquired(VEXADevice* device, uint32_t unit, int32_t& status)
{
    AcqTransUnit* transfer = device != nullptr ? device->GetAcqTransUnit(unit) : nullptr;
    return transfer != nullptr ? transfer->GetLastAcquiredBufferNum(status) : kNone;
}

/// Whether the count `current` has reached `target`.
bool Reached(BufferNumber current, BufferNumber target)
{
    // Nothing has been counted yet, so a wait for a numbered buffer or for the newest or oldest
    // one is still open.
    if (current == kNone)
        return target == kNone;
    if (target == kNone || target == kNewest || target == kOldest)
        return true;
    // The target is reached when it equals the current number or lies behind it modulo 2^28. With
    // current 7 and target 5 the distance is 0x0FFFFFFE, above half the range, so it is reached;
    // with current 5 and target 7 it is 2, so it is not. A distance of exactly kHalfRange counts
    // as still ahead.
    const uint32_t distance = (target - current) & kMask;
    return distance == 0 || distance > kHalfRange;
}

} // namespace

// The collector is built before this body runs and may already have failed the status. That case
// also frees the trigger counts, even when all of them were allocated.
InterruptUnit::InterruptUnit(VEXADevice* device, int32_t& status) : m_device(device), m_collector(device, status)
{
    bool allocated = true;
    for (uint32_t type = 0; type < kPinTypes && allocated; ++type) {
        // An array of no lines exists too; it takes one word so that the allocation names something.
        const size_t bytes = sizeof(uint32_t) * (numElems[type] != 0 ? numElems[type] : 1);
        m_trigCounts[type] = static_cast<uint32_t*>(_memNew(bytes, kMemAllocNonPaged));
        allocated = m_trigCounts[type] != nullptr;
        if (allocated)
            std::memset(m_trigCounts[type], 0, bytes);
    }
    if (!allocated)
        vexa::SetError(status, kErrOutOfMemory);
    if (vexa::Failed(status))
        FreeTrigCounts();
}

InterruptUnit::~InterruptUnit()
{
    FreeTrigCounts();
}

void InterruptUnit::FreeTrigCounts()
{
    for (uint32_t*& counts : m_trigCounts) {
        _memDelete(counts);
        counts = nullptr;
    }
}

uint32_t InterruptUnit::TrigCountElems(TriggerPinType::Enum type) const
{
    return type < kPinTypes ? numElems[type] : 0;
}

uint32_t* InterruptUnit::TrigCount(TriggerPinType::Enum type, uint32_t line)
{
    // Pin types with no lines fail the line test for every line, although they own a one-word
    // array.
    if (type >= kPinTypes || m_trigCounts[type] == nullptr || line >= numElems[type])
        return nullptr;
    return &m_trigCounts[type][line];
}

// The status is good when the enable is called, so a failure seen afterwards comes from that call.
// The count then goes 0, 1, 0, and the next caller tries the hardware again. Later users only
// raise the count.
uint32_t InterruptUnit::EnableIfFirstUser(uint32_t unit, uint32_t& count, EnableMember enable, uint32_t value,
                                          int32_t& status)
{
    if (vexa::Failed(status))
        return count;
    if (++count == 1)
        (this->*enable)(unit, value, status);
    if (vexa::Failed(status))
        --count;
    return count;
}

uint32_t InterruptUnit::ReleaseIfLastUser(uint32_t unit, uint32_t& count, DisableMember disable, int32_t& status)
{
    if (count == 1)
        (this->*disable)(unit, status);
    // A release without a matching enable stops here; decrementing would wrap the count to
    // 0xFFFFFFFF and the source would no longer be switched on for a first user.
    if (count == 0)
        return 0;
    return --count;
}

uint32_t InterruptUnit::EnableCountChangedInterrupt(uint32_t unit, uint32_t& count, EnableMember enable,
                                                    DisableMember disable, CountGetter current, BufferNumber target,
                                                    uint32_t value, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    // A failing enable keeps the count: the release that the caller sends takes it back.
    if (++count == 1)
        (this->*enable)(unit, value, status);
    if (target == kAlwaysArmed)
        return 1;
    // The count is read only after the source is on, so a buffer that arrives between arming and
    // reading is not missed. If the target is already reached, this use is taken back and the
    // caller has nothing to release. With one other waiter the count goes 1, 2, 1 and the source
    // stays on.
    if (!Reached(current(m_device, unit, status), target))
        return 1;
    if (--count == 0)
        (this->*disable)(unit, status);
    return 0;
}

uint32_t InterruptUnit::EnableTICChangedInterrupt(uint32_t unit, BufferNumber target, uint32_t value, int32_t& status)
{
    if (unit >= kMaxAcqUnits)
        return 0;
    return EnableCountChangedInterrupt(unit, m_ticCounts[unit], &InterruptUnit::EnableTICChanged,
                                       &InterruptUnit::DisableTICChanged, LastTransferred, target, value, status);
}

uint32_t InterruptUnit::EnableAICChangedInterrupt(uint32_t unit, BufferNumber target, uint32_t value, int32_t& status)
{
    if (unit >= kMaxAcqUnits)
        return 0;
    return EnableCountChangedInterrupt(unit, m_aicCounts[unit], &InterruptUnit::EnableAICChanged,
                                       &InterruptUnit::DisableAICChanged, LastAcquired, target, value, status);
}

void InterruptUnit::ReleaseTICChangedInterrupt(uint32_t unit, int32_t& status)
{
    if (unit < kMaxAcqUnits)
        ReleaseIfLastUser(unit, m_ticCounts[unit], &InterruptUnit::DisableTICChanged, status);
}

void InterruptUnit::ReleaseAICChangedInterrupt(uint32_t unit, int32_t& status)
{
    if (unit < kMaxAcqUnits)
        ReleaseIfLastUser(unit, m_aicCounts[unit], &InterruptUnit::DisableAICChanged, status);
}

uint32_t InterruptUnit::EnableFrameStartInterrupt(uint32_t unit, uint32_t value, int32_t& status)
{
    if (unit >= kMaxAcqUnits)
        return 0;
    return EnableIfFirstUser(unit, m_frameStartCounts[unit], &InterruptUnit::EnableFrameStart, value, status);
}

uint32_t InterruptUnit::ReleaseFrameStartInterrupt(uint32_t unit, int32_t& status)
{
    if (unit >= kMaxAcqUnits)
        return 0;
    return ReleaseIfLastUser(unit, m_frameStartCounts[unit], &InterruptUnit::DisableFrameStart, status);
}

// Follows the pattern of EnableIfFirstUser, which cannot be used here because the enable takes a
// pin type and a line. Under a failed status it returns 0, not the current count.
uint32_t InterruptUnit::EnableTrigChangedInterruptShared(TriggerPinType::Enum type, uint32_t line, uint32_t value,
                                                         int32_t& status)
{
    uint32_t* count = TrigCount(type, line);
    if (vexa::Failed(status) || count == nullptr)
        return 0;
    if (++*count == 1)
        EnableTrigChanged(type, line, value, status);
    if (vexa::Failed(status))
        --*count;
    return *count;
}

uint32_t InterruptUnit::ReleaseTrigChangedInterruptShared(TriggerPinType::Enum type, uint32_t line, int32_t& status)
{
    uint32_t* count = TrigCount(type, line);
    if (count == nullptr)
        return 0;
    if (*count == 1)
        DisableTrigChanged(type, line, status);
    if (*count == 0)
        return 0;
    return --*count;
}

void InterruptUnit::StartThemUp(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Later claims only raise the count; a failed start gives the claim back, so a later call can
    // try again.
    if (++m_startCount == 1) {
        StartThemUpInternal(status);
        if (vexa::Failed(status))
            --m_startCount;
    }
}

void InterruptUnit::ShutThemDown(int32_t& status)
{
    if (m_startCount.load() == 0)
        return;
    if (--m_startCount == 0)
        ShutThemDownInternal(status);
}

// Leaves the start count alone, so the sources begun by StartThemUp still need ShutThemDown.
void InterruptUnit::ReleaseAllInterrupts(int32_t& status)
{
    const uint32_t units = m_device != nullptr ? std::min(m_device->GetNumAcqUnits(), kMaxAcqUnits) : 0;
    const auto releaseAll = [&](uint32_t(&counts)[kMaxAcqUnits], DisableMember disable) {
        for (uint32_t unit = 0; unit < units; ++unit) {
            if (counts[unit] == 0)
                continue;
            // Forcing the count to 1 makes the normal release path see a last user: a count of 3
            // becomes 1, the source is disabled, and the count ends at 0. Sources with no users
            // are skipped and get no disable call.
            counts[unit] = 1;
            ReleaseIfLastUser(unit, counts[unit], disable, status);
        }
    };
    releaseAll(m_ticCounts, &InterruptUnit::DisableTICChanged);
    releaseAll(m_aicCounts, &InterruptUnit::DisableAICChanged);
    releaseAll(m_frameStartCounts, &InterruptUnit::DisableFrameStart);
    for (uint32_t type = 0; type < kPinTypes; ++type) {
        const auto pinType = static_cast<TriggerPinType::Enum>(type);
        for (uint32_t line = 0; line < TrigCountElems(pinType); ++line) {
            uint32_t* count = TrigCount(pinType, line);
            if (count == nullptr || *count == 0)
                continue;
            *count = 1;
            ReleaseTrigChangedInterruptShared(pinType, line, status);
        }
    }
}
