// The owner of the image memory that the driver allocates for callers and for acquisition units: one record per
// allocation with the interface id of the unit it was made for, freed by address or all of a unit at once.
#pragma once

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Sync.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class BufferManager
{
public:
    /// As BufferListContainer::Initialize, for theManager.
    static void Initialize(int32_t& status);
    /// Frees the platform blocks left (kernel allocations are the kernel's) and clears theManager.
    static void Shutdown();
    static BufferManager* GetManager() { return theManager.Get(); }
    /// The place of theManager, from the module's start-up to its teardown (ModuleWide.h).
    static void BuildModuleWide() { theManager.Build(); }
    static void DestroyModuleWide() { theManager.Destroy(); }

    /// A buffer of `size` bytes recorded for the unit (which may be null), or kOnboardBufferAddress when `onboard`
    /// asks for onboard memory. Null with the allocator's error, or with an error held; 0xBFF60003 while the module
    /// is not loaded.
    static void* AllocateBuffer(uint32_t size, bool onboard, AcqUnitServices* unit, int32_t& status);
    // A buffer of the manager is held by its owner, the caller or the unit it was made for, until the caller disposes
    // of it or the unit closes, and by every list element that lists it, whatever the element's release flag and
    // whichever unit made it. It is freed once, with its last hold, and never while one is left, so its address is not
    // handed out again meanwhile. An element whose release flag is set gives up the owner's hold too when its list
    // goes: the list frees the buffer. Memory that the manager did not make is held by no one. A list tells the
    // manager under its own lock; the manager's lock comes after it.

    /// Drops the owner's hold of a buffer that the manager allocated: true then, and for kOnboardBufferAddress; false
    /// for any other address and for a buffer whose owner's hold is gone, which changes nothing. A buffer that a list
    /// holds stays for that list.
    static bool FreeBuffer(uintptr_t address);
    static bool FreeBuffer(const void* address) { return FreeBuffer(reinterpret_cast<uintptr_t>(address)); }
    /// The bytes from `address` to the end of the manager's buffer that it lies in (the buffer's size, for the address
    /// the manager handed out); nothing for memory that the manager did not make.
    static std::optional<uint32_t> RoomFrom(const void* address);

    /// One more list element holds the manager's buffer that `listed` lies in. The address of that buffer, which the
    /// element hands back to drop the hold; 0 when the manager made none there and nothing is held.
    static uintptr_t AddListHold(uintptr_t listed);
    /// An element holds the buffer no longer; the buffer is freed when that was its last hold.
    static void DropListHold(uintptr_t buffer);
    /// An element that frees its buffer (release flag) goes with its list: its hold and the owner's are dropped, and
    /// the buffer is freed when no other list holds it.
    static void DropListAndOwnerHolds(uintptr_t buffer);
    /// Drops the owner's hold of every buffer recorded for the unit of that interface id; true when that freed one. The
    /// unit's session buffer records go with them. A buffer that a list still holds stays for that list.
    static bool FreeBuffersOfAcqUnit(uint32_t ownerInterfaceId);
    /// The session buffer record of a mode that the manager keeps for a unit of that interface id, or null while no
    /// manager exists or no record can be made. Used under the unit's board hold.
    static SessionBuffer* FindSessionBuffer(uint32_t interfaceId, SessionBufferMode::Enum mode);

    ~BufferManager();
    BufferManager(const BufferManager&) = delete;
    BufferManager& operator=(const BufferManager&) = delete;

private:
    struct Record
    {
        uint32_t owner = 0;
        uint32_t size = 0;
        /// The list elements that hold the buffer.
        uint32_t listHolds = 0;
        /// Until the caller disposes of the buffer, its unit closes or a list frees it; the owner is 0 from then on.
        bool ownerHolds = true;
        bool kernelAllocated = false;
        tMemBlockReferenceBase block;
        PhysMemBlock physical;

        void* Address() const;
    };

    explicit BufferManager(int32_t& status);
    /// The record of the buffer that starts at the address, or the end; under the lock.
    std::vector<Record>::iterator FindRecord(uintptr_t address);
    /// The record of the buffer that the address lies in, or the end; under the lock.
    std::vector<Record>::iterator FindRecordAround(uintptr_t address);
    /// Drops one list hold and, with `ownersHold`, the owner's hold of the buffer at that address, and frees it when no
    /// hold is left. False when the buffer is unknown or lacks a hold that was to be dropped, which changes nothing.
    bool DropHolds(uintptr_t buffer, bool listHold, bool ownersHold);
    static void FreeMemory(Record& record);

    static ModuleWidePointer<BufferManager> theManager;

    std::vector<Record> m_records;
    iSync* m_lock = nullptr;
    std::map<uint32_t, std::array<SessionBuffer, SessionBufferMode::kCount>> m_sessionBuffers;
};

/// The unit's one driver buffer of a mode for the grab and snap exports: the kept buffer when it holds `size` bytes,
/// else a new one of `size` bytes in its place (the old one freed). Null with the allocator's error.
void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, AcqUnitServices& unit, int32_t& status);
