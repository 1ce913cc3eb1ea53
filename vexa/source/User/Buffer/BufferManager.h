// The owner of the image memory that the driver allocates for callers and for acquisition units, and of the holds that
// keep it while the board or a worker may reach it: one record per allocation with the unit it was made for.
#pragma once

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Buffer/BufferHold.h"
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
    /// is not loaded. The buffer comes with its owner's hold.
    static void* AllocateBuffer(uint32_t size, bool onboard, AcqUnitServices* unit, int32_t& status);

    // The rule of driver memory. Memory that the board's transfers or a driver worker may write, or may read for a
    // caller, is held from before the first such access can start until after the last one can no longer happen:
    // - its owner holds it, the caller or the unit it was made for, until the caller disposes of it (FreeBuffer) or
    //   the unit closes (FreeBuffersOfAcqUnit); a session buffer that a larger one replaces stays the unit's;
    // - a session buffer that no call has handed to the caller yet is the unit's alone: its owner's hold goes however
    //   the unit closes (LeaveBuffersOfAcqUnit), since no caller can give it up;
    // - every list element holds the buffers it names, its address and its free address;
    // - a unit holds every buffer it programmed into the board, from before it locks them for the board until after
    //   it unlocks them, whatever happens to the list meanwhile;
    // - a queued request holds its destination (and an examine request its buffer) until it has run or is cancelled.
    // Whoever gives memory up only drops a hold. A buffer is freed once, with its last hold, and never while one is
    // left, so its address is not handed out again meanwhile. A call that would leave memory the board writes with
    // no hold is refused and changes nothing. Memory that the manager did not make is held by no one here and freed
    // by no one: the caller owns it, and whoever writes it stops before the call that gives it up returns. Every hold
    // is taken and dropped through this class. A list tells the manager under its own lock; the manager's lock comes
    // after it.

    /// Drops the owner's hold of a buffer that the manager allocated: true then, and for kOnboardBufferAddress; false
    /// for any other address and for a buffer whose owner's hold is gone, which changes nothing. A buffer that
    /// something else holds stays until the last of them lets go.
    static bool FreeBuffer(uintptr_t address);
    static bool FreeBuffer(const void* address) { return FreeBuffer(reinterpret_cast<uintptr_t>(address)); }
    /// A hold of the manager's buffer that `address` lies in; an empty hold for memory that the manager did not make
    /// (caller memory, onboard memory, null), or while no manager exists.
    static BufferHold Hold(uintptr_t address);
    static BufferHold Hold(const void* address);
    /// The bytes from `address` to the end of the manager's buffer that it lies in (the buffer's size, for the address
    /// the manager handed out); nothing for memory that the manager did not make.
    static std::optional<uint32_t> RoomFrom(const void* address);
    /// Drops the owner's hold of every buffer recorded for the unit of that interface id; true when that freed one. The
    /// unit's session buffer records go with them. A buffer that something else holds stays until it lets go.
    static bool FreeBuffersOfAcqUnit(uint32_t ownerInterfaceId);
    /// The unit closes without freeing its resources: what it handed to the caller stays the caller's to dispose of,
    /// and no longer counts as the unit's, so that no later unit of the same interface id frees it; the owner's hold
    /// of every session buffer that it never handed out goes. The unit's session buffer records go with it.
    static void LeaveBuffersOfAcqUnit(uint32_t ownerInterfaceId);
    /// The buffer at that address was made for the unit of that interface id, which still owns it.
    static bool IsMadeFor(uintptr_t address, uint32_t ownerInterfaceId);
    /// A session buffer just made, whose address no call has given the caller yet.
    static void NotYetHandedOut(const void* address);
    /// The caller was given the session buffer's address, and from now on may give it up or keep it past the unit.
    static void HandedOut(const void* address);
    /// The session buffer record of a mode that the manager keeps for a unit of that interface id, or null while no
    /// manager exists or no record can be made. Used under the unit's board hold.
    static SessionBuffer* FindSessionBuffer(uint32_t interfaceId, SessionBufferMode::Enum mode);
    /// The buffers that the manager made and has not freed yet, whether their owners gave them up or not; 0 without a
    /// manager.
    static size_t CountBuffers();

    ~BufferManager();
    BufferManager(const BufferManager&) = delete;
    BufferManager& operator=(const BufferManager&) = delete;

private:
    struct Record
    {
        uint32_t owner = 0;
        uint32_t size = 0;
        /// The holds besides the owner's: list elements, units that programmed it, queued requests.
        uint32_t holds = 0;
        /// Until the caller disposes of the buffer, its unit closes or a list frees it; the owner is 0 from then on.
        bool ownerHolds = true;
        /// A session buffer whose address no call has given the caller: the unit's alone.
        bool unitsAlone = false;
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
    friend class BufferHold;
    /// The owner's hold of the buffer at that address goes; false when it is unknown or its owner's hold is gone.
    bool DropOwnersHold(uintptr_t buffer);
    /// One hold of the buffer at that address goes.
    void DropHold(uintptr_t buffer);
    /// One hold and the owner's hold (when it is still there) of the buffer at that address go: the holder frees it.
    void DropHoldAndOwnersHold(uintptr_t buffer);
    /// Frees the record's memory and erases it when no hold is left; the owner whose hold went is handed back so that
    /// its session buffer record can be cleared once the lock is given back.
    uint32_t FreeIfUnheld(std::vector<Record>::iterator found, bool ownersHoldWent);
    /// Clears the owner's session buffer record of that buffer; called without the manager's lock.
    static void ForgetSessionBuffer(uint32_t owner, uintptr_t buffer);
    /// Drops the owner's hold of the unit's buffers that `drops` picks, freeing those that nothing else holds, and the
    /// unit's session buffer records; true when that freed one.
    template <typename Picks>
    static bool DropOwnersHoldsOfAcqUnit(uint32_t ownerInterfaceId, Picks drops);
    void SetUnitsAlone(const void* address, bool unitsAlone);
    static void FreeMemory(Record& record);

    static ModuleWidePointer<BufferManager> theManager;

    std::vector<Record> m_records;
    iSync* m_lock = nullptr;
    std::map<uint32_t, std::array<SessionBuffer, SessionBufferMode::kCount>> m_sessionBuffers;
};

/// The unit's one driver buffer of a mode for the grab and snap exports: the kept buffer when it holds `size` bytes,
/// else a new one of `size` bytes in its place. The one it replaces stays the unit's, valid for the pointer handed out
/// before, until the caller disposes of it or the unit closes. Null with the allocator's error.
void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, AcqUnitServices& unit, int32_t& status);
