// What an acquisition-unit attribute needs of the unit it belongs to: the execution state that its access words are
// compared with, the steps down that a change asks for, and the unit's other attributes.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

class AttributeMap;
class ZavennaAttributeOwner;

/// The unit's execution states, one bit each, as the attributes' access words use them.
namespace ExecutionState {
enum Enum : uint32_t
{
    Unpreinitialized = 0x1,
    Preinitialized = 0x10,
    Initialized = 0x100,
    Validated = 0x1000,
    BoardConfigured = 0x8000,
    AcquisitionConfigured = 0x20000,
    Running = 0x100000,
    Paused = 0x1000000,
    Stopped = 0x10000000,
};
} // namespace ExecutionState

/// Access words of the default table.
namespace AttributeAccess {
inline constexpr uint32_t kAlways = 0xFFFFFFFF;
inline constexpr uint32_t kNever = 0;
inline constexpr uint32_t kBeforeInitialization = ExecutionState::Unpreinitialized | ExecutionState::Preinitialized;
/// Every state below running.
inline constexpr uint32_t kBelowRunning = kBeforeInitialization | ExecutionState::Initialized |
                                          ExecutionState::Validated | ExecutionState::BoardConfigured |
                                          ExecutionState::AcquisitionConfigured;
} // namespace AttributeAccess

class AcqUnitAttributeOwner
{
public:
    virtual uint32_t GetExecutionState() const = 0;
    /// Steps the unit up or down to `state`; the unit serialises its own changes.
    virtual void ChangeExecutionState(uint32_t state, int32_t& status) = 0;
    virtual AttributeMap& GetAttributeMap() = 0;
    virtual uint32_t GetUnitNumber() const = 0;
    virtual uint32_t GetInterfaceId() const = 0;
    /// Null for a unit that is not third-generation.
    virtual const ThirdGenCapabilities* GetThirdGenCapabilities() const { return nullptr; }
    /// The camera-head face of the unit; null for a unit without a camera head.
    virtual ZavennaAttributeOwner* GetZavenna() { return nullptr; }

protected:
    ~AcqUnitAttributeOwner() = default;
};
