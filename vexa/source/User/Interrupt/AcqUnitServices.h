// What the buffer lists, the buffer manager, the interrupt handler with its waits and the thread pool's requests use
// of a board and of its acquisition units. The board classes and the acquisition units implement these faces; the
// code here never sees more of them.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

class AcqUnitServices;

/// The arbitration of the threads that work on one board: re-entrant holds, admitted first come first served. A
/// holder may suspend its holds while it waits and resume them after, and may hand the board to a named thread,
/// returning only when that thread has finished with it.
class BoardAccess
{
public:
    virtual void Acquire() = 0;
    virtual void Release() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void TransferHold(uint32_t threadId) = 0;

protected:
    ~BoardAccess() = default;
};

class BoardServices
{
public:
    virtual BoardAccess& GetBoardAccess() = 0;
    virtual uint32_t GetNumAcqUnits() const = 0;
    /// The open unit of that number, or null.
    virtual AcqUnitServices* FindAcqUnitServices(uint32_t unitNumber) = 0;
    /// One bit per line of the pin type, set while the line is high.
    virtual uint32_t GetTriggerState(TriggerPinType::Enum pinType, int32_t& status) = 0;
    /// Counted per pin type and line: each enable needs its release.
    virtual void EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) = 0;
    virtual void ReleaseTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) = 0;
    /// The device reaches memory above 4 GB (the 64-bit addressing flag of its configuration record).
    virtual bool CanAddressAbove4GB() const = 0;

protected:
    ~BoardServices() = default;
};

/// One driver-allocated buffer that a unit keeps for the grab and snap exports (mode 1 grabs, mode 0 snaps). Only
/// this record says where the buffer is; the attributes that show it only report it.
struct SessionBuffer
{
    void* address = nullptr;
    uint32_t size = 0;
};

namespace SessionBufferMode {
enum Enum : uint32_t
{
    Snap = 0,
    Grab = 1,
};
inline constexpr uint32_t kCount = 2;
} // namespace SessionBufferMode

class AcqUnitServices : public AcqUnitAttributeOwner
{
public:
    virtual BoardServices& GetBoardServices() = 0;

    // The kernel's buffer-count and frame-start interrupts of this unit.
    virtual void EnableAICChangedInterrupt(BufferNumber target, int32_t& status) = 0;
    virtual void ReleaseAICChangedInterrupt(int32_t& status) = 0;
    virtual void EnableTICChangedInterrupt(BufferNumber target, int32_t& status) = 0;
    virtual void ReleaseTICChangedInterrupt(int32_t& status) = 0;
    virtual void EnableFrameStartInterrupt(int32_t& status) = 0;
    virtual void ReleaseFrameStartInterrupt(int32_t& status) = 0;
    /// kNoBufferNumber while none has been acquired or transferred.
    virtual BufferNumber GetLastAcquiredBufferNum(int32_t& status) = 0;
    virtual BufferNumber GetLastTransferredBufferNum(int32_t& status) = 0;
    /// The error that the interrupt handler found for the running acquisition.
    virtual void SetAcquisitionError(int32_t error) = 0;

    // What the stop requests of the thread pool do with the unit.
    virtual void QueueStopWait(uint32_t timeoutMs, int32_t& status) = 0;
    virtual void QueueStopTriggerWait(uint32_t timeoutMs, int32_t& status) = 0;
    virtual void WaitForBuffer(BufferNumber& number, uint32_t timeoutMsPerBuffer, bool mustExist, int32_t& status) = 0;
    virtual void StopOnTrigger() = 0;

    /// The image height that the kernel recorded for a buffer-list element.
    virtual uint32_t GetVHAHeight(uint32_t elementIndex, int32_t& status) = 0;
    virtual SessionBuffer& GetSessionBuffer(SessionBufferMode::Enum mode) = 0;

protected:
    ~AcqUnitServices() = default;
};

/// An attribute of the unit, read through its own rules; 0xBFF60056 and T{} when the map has no entry of that type.
template <typename T>
T GetUnitAttribute(AcqUnitAttributeOwner& unit, uint32_t id, int32_t& status)
{
    if (vexa::Failed(status))
        return T{};
    TypedAttribute<T>* attribute = unit.GetAttributeMap().LookupTyped<T>(id);
    if (attribute == nullptr) {
        vexa::SetError(status, kErrAttributeNotSupported);
        return T{};
    }
    return attribute->Get(status);
}
