// The waits that a caller hands to its board's user-mode interrupt handler: each says whether waiting makes sense,
// what it arms and disarms, which interrupt news or unit step ends it, and whether a failed wait still succeeded.
// Wait objects live on the waiting caller's stack and are never deleted through the base.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Interrupt/InterruptInfo.h"

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "platform/ksl/Sync.h"

#include <cstdint>

class AcqUnitServices;

/// The line state a trigger wait waits for.
namespace TriggerWaitState {
enum Enum : uint32_t
{
    RisingEdge = 0,
    FallingEdge = 1,
    High = 2,
    Low = 3,
};
} // namespace TriggerWaitState

/// How an execution-state wait compares the unit's steps with its target.
namespace ExecutionStateWaitMode {
enum Enum : uint32_t
{
    /// Ends when a step enters the target.
    Entering = 0,
    /// Ends when a step leaves the target.
    Leaving = 1,
    /// Ends at once while the unit is in the target, else when a step enters it.
    IsIn = 2,
    /// Ends at once while the unit is not in the target, else when a step goes elsewhere.
    IsNotIn = 3,
};
} // namespace ExecutionStateWaitMode

/// Buffer numbers are ordered modulo 2^28.
namespace BufferNumberOrder {
inline constexpr uint32_t kModulus = 0x10000000;
inline constexpr uint32_t kHalfRange = 0x08000000;
inline constexpr uint32_t kMask = kModulus - 1;
/// `a` comes before `b`: none precedes every number; otherwise b is 1 to half the range ahead.
bool Precedes(BufferNumber a, BufferNumber b);
/// `last` has reached `target`, as a collected snapshot is judged.
bool ReachedWhenSatisfied(BufferNumber last, BufferNumber target);
/// `last` has reached `target`, as the last chance after a failed wait judges it.
bool ReachedAtLastChance(BufferNumber last, BufferNumber target);
} // namespace BufferNumberOrder

namespace UMIWaits {

class Wait
{
public:
    /// Whether to queue at all: arms what the wait needs, or answers false when the wait is already over or refused
    /// (the status then says which). Every kind refuses a unit that is not initialized (0xBFF6008A).
    virtual bool ShouldBeQueued(int32_t& status) = 0;
    /// Undoes what ShouldBeQueued armed.
    virtual void DisableInterrupt(int32_t& status) = 0;
    /// Whether a collected snapshot ends the wait; the result may then hold an error.
    virtual bool Satisfied(const UserModeInterruptInfo& info) = 0;
    /// Whether a step of the unit ends the wait.
    virtual bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) = 0;
    /// Whether a failed wait counts as success after all.
    virtual bool LastChance(int32_t status);

    AcqUnitServices* unit = nullptr;
    iSync* wakeUp = nullptr;
    uint32_t waitingThreadId = 0;
    int32_t result = 0;

protected:
    Wait() = default;
    ~Wait() = default;
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    /// The common refusal of a unit below initialized.
    bool UnitInitialized(int32_t& status) const;
    /// Stopping ends the wait with 0xBFF6001E, dropping to preinitialized with 0xBFF6008A.
    bool EndsOnStopOrTeardown(ExecutionState::Enum next);
    const UserModeInterruptInfo::AcqUnitData* UnitData(const UserModeInterruptInfo& info) const;
    /// Takes a negative acquisition error of the unit's record as the result.
    bool TookAcquisitionError(const UserModeInterruptInfo& info);
};

/// A buffer acquired: the last acquired number reaches the target.
class AICWait final : public Wait
{
public:
    explicit AICWait(BufferNumber target) : m_target(target) {}
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t& status) override;
    bool Satisfied(const UserModeInterruptInfo& info) override;
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;
    bool LastChance(int32_t status) override;

private:
    BufferNumber m_target;
};

/// A buffer transferred: as AICWait with the transferred count; a stop ends it only when the unit acquires into
/// system memory (onboard transfers go on after a stop).
class TICWait final : public Wait
{
public:
    explicit TICWait(BufferNumber target) : m_target(target) {}
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t& status) override;
    bool Satisfied(const UserModeInterruptInfo& info) override;
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;
    bool LastChance(int32_t status) override;

private:
    BufferNumber m_target;
};

/// A trigger line reaching a state.
class TriggerWait final : public Wait
{
public:
    TriggerWait(TriggerPinType::Enum pinType, uint32_t line, TriggerWaitState::Enum wanted,
                const TriggerLineFamily& family)
        : m_pinType(pinType), m_line(line), m_wanted(wanted), m_family(family)
    {}
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t& status) override;
    bool Satisfied(const UserModeInterruptInfo& info) override;
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;

private:
    TriggerPinType::Enum m_pinType;
    uint32_t m_line;
    uint32_t m_wanted;
    const TriggerLineFamily& m_family;
};

/// The unit reaching, leaving, being in or being out of an execution state.
class ExecutionStateWait final : public Wait
{
public:
    ExecutionStateWait(ExecutionState::Enum target, ExecutionStateWaitMode::Enum mode) : m_target(target), m_mode(mode)
    {}
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t&) override {}
    bool Satisfied(const UserModeInterruptInfo&) override { return false; }
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;

private:
    ExecutionState::Enum m_target;
    ExecutionStateWaitMode::Enum m_mode;
};

class FrameStartWait final : public Wait
{
public:
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t& status) override;
    bool Satisfied(const UserModeInterruptInfo& info) override;
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;
};

class PrimaryEngineStoppedWait final : public Wait
{
public:
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t&) override {}
    bool Satisfied(const UserModeInterruptInfo& info) override;
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;
};

class AcquisitionEngineStoppedWait final : public Wait
{
public:
    bool ShouldBeQueued(int32_t& status) override;
    void DisableInterrupt(int32_t&) override {}
    bool Satisfied(const UserModeInterruptInfo& info) override;
    bool StateChanging(ExecutionState::Enum entry, ExecutionState::Enum next) override;
};

} // namespace UMIWaits
