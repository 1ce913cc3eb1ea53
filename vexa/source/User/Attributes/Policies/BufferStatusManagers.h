// The managers of the attributes that report an acquisition's progress and the unit's buffers, and of the two that
// say where images go: on-board memory or system memory, and the on-board holding buffer.
#pragma once

#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Buffer/BufferManager.h"

namespace AttributeManagers {

using GetLastTransferredBufferIndex = UnitQuery<&AcqUnitAttributeOwner::GetLastTransferredBufferIndex>;
using GetLastTransferredBufferNum = UnitQuery<&AcqUnitAttributeOwner::GetLastTransferredBufferNum>;
using GetLastAcquiredBufferIndex = UnitQuery<&AcqUnitAttributeOwner::GetLastAcquiredBufferIndex>;
using GetLastAcquiredBufferNum = UnitQuery<&AcqUnitAttributeOwner::GetLastAcquiredBufferNum>;
using GetLastBufferIndex = UnitQuery<&AcqUnitAttributeOwner::GetLastBufferIndex>;
using GetLastBufferNum = UnitQuery<&AcqUnitAttributeOwner::GetLastBufferNum>;
using LostFrames = UnitQuery<&AcqUnitAttributeOwner::GetAcquisitionStopCount>;

/// Frames acquired so far: one more than the last acquired buffer number, read through that attribute's gate.
struct FrameCount : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// The public id of the unit's buffer list; 0xBFF6001A when it holds none.
struct CurrentBufList : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

struct NumBuffersInCurrentBufList : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

/// 1 while the unit runs (not while it is paused).
struct GetAcqInProgress : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const;
};

/// 1 once the unit's buffers are locked: board configured or beyond.
struct MemLocked : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const;
};

/// A 32-bit number for files and callers; the unit keeps the buffer it really uses apart, so no value written here is
/// ever taken for an address.
struct OnboardHoldingBufferPtr
{
    uint32_t value = 0;

    uint32_t Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&) { value = next; }
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& next, int32_t&) { value = next; }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The address (low 32 bits) or size of a session buffer of the unit, as the buffer manager keeps it. Writes are taken
/// and change nothing: files and the remote tool write these, and no written value is ever used as an address.
template <SessionBufferMode::Enum mode, bool address>
struct SessionBufferReport
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const
    {
        const SessionBuffer* kept = BufferManager::FindSessionBuffer(unit->GetInterfaceId(), mode);
        if (kept == nullptr)
            return 0;
        return address ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kept->address)) : kept->size;
    }
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// 0 selects on-board memory; 1 reads back while the images go to system memory.
struct AcquireToSystemMemory
{
    bool onboard = false;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const;
    /// A configured unit keeps the place its buffers were locked for.
    void WriteNow(AcqUnitAttributeOwner*, const uint32_t&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const uint32_t& value, int32_t&) { onboard = value == 0; }
    /// On-board acquisition needs on-board memory: 0xBFF600E9 where the unit has none.
    void Check(AcqUnitAttributeOwner* unit, int32_t& status) const;
};

} // namespace AttributeManagers
