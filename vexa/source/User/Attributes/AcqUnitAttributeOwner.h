// What an acquisition-unit attribute needs of the unit it belongs to: the execution state that its access words are
// compared with, the steps down that a change asks for, the unit's other attributes, and the unit's buffers, triggers,
// tap geometry and board that some attributes report or change.
#pragma once

#include "vexa/shared/Rect.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

class AttributeMap;
class EncoderManagerInterface;
class ZavennaAttributeOwner;

using QVVEXAShared::Rect;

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
/// Running, paused and stopped: only while an acquisition has buffer numbers to report.
inline constexpr uint32_t kWhileAcquiring = ExecutionState::Running | ExecutionState::Paused | ExecutionState::Stopped;
} // namespace AttributeAccess

/// What a trigger makes the unit do.
namespace TriggerAction {
enum Enum : uint32_t
{
    None = 0,
    StartOfAcquisition = 1,
    BufferList = 2,
    Buffer = 3,
    EndOfAcquisition = 4,
};
} // namespace TriggerAction

/// The buffer list that the unit holds now, read under a reference of its own.
struct CurrentBufferListInfo
{
    bool held = false;
    uint32_t publicId = 0;
    /// Some element is a buffer in the board's own memory rather than in system memory.
    bool containsOnboardBuffer = false;
};

class AcqUnitAttributeOwner
{
public:
    /// The empty board map of a unit without a board is built before the module's first event and destroyed after
    /// its last.
    static void BuildNoBoardMap();
    static void DestroyNoBoardMap();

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
    // What follows has the answers of a unit that lacks the part: no board attributes, no encoder, no buffer list,
    // no triggers, and the tap geometry of a one-tap camera, whose fits change nothing. A unit with the part
    // answers from it.

    /// The attributes of the unit's board.
    virtual AttributeMap& GetBoardAttributeMap();
    /// The encoder arbiter of the unit's board, shared by its units; null where the board has none.
    virtual EncoderManagerInterface* GetEncoderManager() { return nullptr; }

    // The acquisition's progress; each reports the unit's own errors (no acquisition configured, for one). A unit
    // that cannot tell answers 0 with 0xBFF60001.
    virtual uint32_t GetLastTransferredBufferIndex(int32_t& status);
    virtual uint32_t GetLastTransferredBufferNum(int32_t& status);
    virtual uint32_t GetLastAcquiredBufferIndex(int32_t& status);
    virtual uint32_t GetLastAcquiredBufferNum(int32_t& status);
    virtual uint32_t GetLastBufferIndex(int32_t& status);
    virtual uint32_t GetLastBufferNum(int32_t& status);
    virtual uint32_t GetAcquisitionStopCount(int32_t& status);

    // Buffers.
    virtual CurrentBufferListInfo GetCurrentBufferList() { return {}; }
    /// The element count of the buffer list with that public id; false when no list has it.
    virtual bool GetBufferListElementCount(uint32_t, uint32_t&) { return false; }
    /// Selector 0: bytes of the unit's on-board memory.
    virtual uint32_t GetRAMSize(uint32_t, int32_t&) { return 0; }

    // Acquisition triggers.
    virtual uint32_t GetAcquisitionTriggerCount() const { return 0; }
    virtual bool HasTriggerAction(TriggerAction::Enum) const { return false; }

    // Tap geometry: the unit's tap-geometry object answers these.
    /// Replaces the tap-geometry object by one of `kind`; 0xBFF60073 for a kind that does not exist (any but the
    /// one-tap kind 0 where the unit has no tap geometry of its own).
    virtual void SetTapDemystify(uint32_t kind, int32_t& status);
    /// The taps (0 to 8) that the unit's camera defines.
    virtual uint32_t CountTapValidRects() { return 1; }
    /// Each answers the fitted rectangle, or all zeros with an error in the status when none fits.
    virtual Rect GetFittedAcqWindow(const Rect& window, int32_t&) { return window; }
    virtual Rect FitAcqWindow(const Rect& requested, const Rect&, uint32_t, uint32_t, int32_t&) { return requested; }
    virtual Rect FitRect(const Rect& requested, const Rect&, uint32_t, uint32_t, bool, bool, int32_t&)
    {
        return requested;
    }

protected:
    ~AcqUnitAttributeOwner() = default;
};
