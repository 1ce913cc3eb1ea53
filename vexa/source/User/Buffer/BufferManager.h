// The owner of the image memory that the driver allocates for callers and for acquisition units: one record per
// allocation with the interface id of the unit it was made for, freed by address or all of a unit at once.
#pragma once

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
    static BufferManager* GetManager() { return theManager; }

    /// A buffer of `size` bytes recorded for the unit (which may be null), or kOnboardBufferAddress when `onboard`
    /// asks for onboard memory. Null with the allocator's error, or with an error held; 0xBFF60003 while the module
    /// is not loaded.
    static void* AllocateBuffer(uint32_t size, bool onboard, AcqUnitServices* unit, int32_t& status);
    /// Frees a buffer that the manager allocated: true then, and for kOnboardBufferAddress; false for any other
    /// address, which changes nothing. A buffer that a list holds is only let go of: it is freed with the last list
    /// that holds it, and to this call it is unknown from now on.
    static bool FreeBuffer(uintptr_t address);
    static bool FreeBuffer(const void* address) { return FreeBuffer(reinterpret_cast<uintptr_t>(address)); }
    /// The size that a buffer of the manager was allocated with; nothing for any other address.
    static std::optional<uint32_t> BufferSize(const void* address);

    // A list whose element frees a buffer when the list goes (release flag and free address set) holds that buffer.
    // Several lists may hold one buffer: it is freed with the last of them, once, and never while one still holds
    // it, so its address is not handed out again meanwhile. Addresses that the manager does not know are held by no
    // list. A list tells the manager under its own lock; the manager's lock comes after it.

    /// One more list holds the buffer.
    static void AddListHold(uintptr_t address);
    /// A list holds the buffer no longer, but leaves it allocated: its element was changed. A buffer already let go
    /// of is freed with the last hold.
    static void DropListHold(uintptr_t address);
    /// A list that held the buffer goes: the buffer is freed when no other list holds it.
    static void ReleaseListHold(uintptr_t address);
    /// Frees every buffer recorded for the unit of that interface id; true when it freed one. The unit's session
    /// buffer records go with them. A buffer that a list still holds is let go of and stays for that list.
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
        /// The lists that hold the buffer.
        uint32_t listHolds = 0;
        /// The caller disposed of the buffer, or its unit closed, while lists held it; the owner is 0 from then on.
        bool letGo = false;
        bool kernelAllocated = false;
        tMemBlockReferenceBase block;
        PhysMemBlock physical;

        void* Address() const;
    };

    /// Who gives a buffer up: its caller or unit, a list that goes, or a list whose element no longer holds it.
    enum class Release
    {
        Owner,
        ListGone,
        HoldDropped,
    };

    explicit BufferManager(int32_t& status);
    /// The record of that address, or the end; under the lock.
    std::vector<Record>::iterator FindRecord(uintptr_t address);
    /// Frees the buffer when nothing keeps it any more: no list holds it after this release and, for a dropped hold,
    /// its owner has let go of it. True when it was freed, or let go of by its owner.
    bool FreeBufferInternal(uintptr_t address, Release release);
    static void FreeMemory(Record& record);

    static BufferManager* theManager;

    std::vector<Record> m_records;
    iSync* m_lock = nullptr;
    std::map<uint32_t, std::array<SessionBuffer, SessionBufferMode::kCount>> m_sessionBuffers;
};

/// The unit's one driver buffer of a mode for the grab and snap exports: the kept buffer when it holds `size` bytes,
/// else a new one of `size` bytes in its place (the old one freed). Null with the allocator's error.
void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, AcqUnitServices& unit, int32_t& status);
