// The one owner of the pins of memory that the board or a worker may write: the image memory that the driver allocates
// for callers and for acquisition units (one record per allocation with the unit it was made for), the host images that
// serve as list buffers or that a call reshapes (one record per image), and the revocable pins of writes queued into
// the caller's own memory.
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
#include <memory>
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
    /// is not loaded. The buffer comes with its owner's pin, which the caller holds.
    static void* AllocateBuffer(uint32_t size, bool onboard, AcqUnitServices* unit, int32_t& status);

    // The rule of memory that the board's transfers or a driver worker may write, or may read for a caller: it is
    // pinned from before the first such access can start until after the last one can no longer happen, by one kind
    // of pin (BufferHold) taken and dropped only through this class, whatever the memory is.
    // - A buffer that the manager made has its owner's pin, a BufferHold as every other, taken with the allocation and
    //   kept here for its holder: the caller, who gives it up by disposing of the buffer (FreeBuffer) and who loses it
    //   to the close of the unit it was made for when that close frees its resources (FreeBuffersOfAcqUnit); or the
    //   unit alone, for a buffer whose address no call has left with the caller yet (a session buffer that no grab or
    //   snap handed out, the buffers of a setup that failed), whose pin goes however the unit closes
    //   (LeaveBuffersOfAcqUnit). A list element with the release flag takes the owner's pin with it when it goes,
    //   whoever holds it then (BufferHold::DropWithOwnersHold).
    // - A host image that a list's board writes into, or that a call reshapes and copies into, has one record, found by
    //   the image and by its pixels: a second writer is refused in the same step as the check (PinHostImage), and
    //   the record goes with its last pin, whoever drops it.
    // - Every list element pins the memory it names, its address and its free address.
    // - A unit pins every buffer it programmed into the board, from before it locks them for the board until after
    //   it unlocks them, whatever happens to the list meanwhile.
    // - A copy pins its destination for its length; a queued copy from the moment it is queued until it has run.
    //   Caller memory has no record here and is never freed by the driver: the pin of a queued write into it is
    //   revocable, and the call that gives it up (a cancel, a stop, an abort, a close, qvvexauCloseAll) revokes it,
    //   which waits for a write in progress; a revoked pin lets no write begin.
    // - An examine request pins nothing of its own: it writes no memory, and the buffer it locks is pinned by its
    //   list and its unit.
    // Whoever gives memory up only drops its pin or hold. A buffer is freed once, with its last pin, and never while
    // one is left, so its address is not handed out again meanwhile. A call that would leave memory the board writes
    // unpinned is refused and changes nothing. A list tells the manager under its own lock; the manager's lock comes
    // after it.

    /// Who queued a write: the unit it copies from and the id, of a session or the interface, it was queued on.
    struct PinOwner
    {
        uint32_t interfaceId = 0;
        uint32_t queuedOn = 0;
    };

    /// Drops the owner's pin of a buffer that the manager allocated: true then, and for kOnboardBufferAddress; false
    /// for any other address and for a buffer whose owner's pin is gone, which changes nothing. A buffer that
    /// something else pins stays until the last of them lets go.
    static bool FreeBuffer(uintptr_t address);
    static bool FreeBuffer(const void* address) { return FreeBuffer(reinterpret_cast<uintptr_t>(address)); }
    /// A hold of the manager's buffer that `address` lies in; an empty hold for memory that the manager did not make
    /// (caller memory, onboard memory, null), or while no manager exists.
    static BufferHold Hold(uintptr_t address);
    static BufferHold Hold(const void* address);
    /// The revocable pin of a write queued into `address` (caller memory or the manager's): it pins the manager's
    /// buffer as Hold does, and the revokes that name its owner close its gate. 0xBFF60003 (and an empty pin) without
    /// memory for it or while no manager exists.
    static BufferHold PinQueuedWrite(const void* address, PinOwner owner, int32_t& status);
    /// Revokes the pins of the writes queued on the unit of that interface (a cancel, a stop, an abort, the close of
    /// the interface), on that session or interface id alone (the close of a session), or on any unit
    /// (qvvexauCloseAll). Once it returns no write through them goes on or begins.
    static void RevokePinsOfUnit(uint32_t interfaceId);
    static void RevokePinsQueuedOn(uint32_t id);
    static void RevokeAllPins();
    /// Pins a host image for a writer that needs it alone: a list whose board writes into its pixels, or a call that
    /// reshapes it and copies into it. The check that no one pins the image yet and the record of this pin are one
    /// step under the manager's lock: 0xBFF60106 (and an empty pin) while the image is pinned already. The record is
    /// found by its pixels too, so that whatever else the board may write through (a list element, a unit's
    /// programming) pins it; it goes with its last pin, and `keep` with it, outside any list's reach.
    static BufferHold PinHostImage(const void* hostImage, void* pixels, std::shared_ptr<void> keep, int32_t& status);
    /// The pixels by which the board reaches a host image that the pin pins, and what its record keeps until its last
    /// pin goes; for an image that becomes a list buffer, before an element names the pixels.
    static void AttachHostImage(const BufferHold& pin, void* pixels, std::shared_ptr<void> keep);
    /// The bytes from `address` to the end of the manager's buffer that it lies in (the buffer's size, for the address
    /// the manager handed out); nothing for memory that the manager did not make.
    static std::optional<uint32_t> RoomFrom(const void* address);
    /// Drops the owner's pin of every buffer made for the unit of that interface id, the caller's and the unit's own;
    /// true when that freed one. The unit's session buffer records go with them. A buffer that something else pins
    /// stays until it lets go.
    static bool FreeBuffersOfAcqUnit(uint32_t ownerInterfaceId);
    /// The unit closes without freeing its resources: the pins the caller holds stay the caller's, and no longer count
    /// as made for the unit, so that no later unit of the same interface id takes them; the pins the unit holds alone
    /// go. The unit's session buffer records go with it.
    static void LeaveBuffersOfAcqUnit(uint32_t ownerInterfaceId);
    /// The caller holds the owner's pin of the buffer at that address, made for the unit of that interface id.
    static bool IsMadeFor(uintptr_t address, uint32_t ownerInterfaceId);
    /// The owner's pin of a buffer just made passes to the unit it was made for: no call has left its address with
    /// the caller (yet).
    static void NotYetHandedOut(const void* address);
    /// The owner's pin that the unit holds alone passes to the caller, who was given the buffer's address and from
    /// now on may give it up or keep it past the unit.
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
        /// The host image of a record that the manager did not allocate, null for the manager's own buffers.
        const void* hostImage = nullptr;
        void* pixels = nullptr;
        /// What a host image's record keeps until its last pin goes.
        std::shared_ptr<void> keep;
        uint32_t size = 0;
        /// The pins that name the record, the owner's among them; the memory goes with the last.
        uint32_t holds = 0;
        bool kernelAllocated = false;
        tMemBlockReferenceBase block;
        PhysMemBlock physical;

        void* Address() const;
        /// What pins name the record by: its address, or for a host image the image.
        uintptr_t Key() const;
        bool IsHostImage() const { return hostImage != nullptr; }
    };

    explicit BufferManager(int32_t& status);
    /// The record whose key that is, or the end; under the lock.
    std::vector<Record>::iterator FindRecord(uintptr_t address);
    /// The record of the memory that the address lies in (for a host image, its pixels' start), or the end; under the
    /// lock.
    std::vector<Record>::iterator FindRecordAround(uintptr_t address);
    friend class BufferHold;

    /// The owner's pin of a buffer that the manager made, with the unit it was made for (0 for none), whose close
    /// with its resources freed takes it.
    struct OwnersPin
    {
        BufferHold pin;
        uint32_t madeFor = 0;
    };
    /// The holders of owner's pins: the caller, and the units alone.
    using OwnersPins = std::vector<OwnersPin>;

    /// The owner's pin of the buffer whose key that is, taken out of whichever holder has it; an empty pin when no
    /// one does. Under the lock.
    OwnersPin TakeOwnersPin(uintptr_t buffer);
    /// Moves the owner's pin of that buffer from one holder to the other, when the first has it.
    void PassOwnersPin(const void* address, OwnersPins& from, OwnersPins& to);
    /// One pin of the buffer whose key that is goes; true when that freed its memory.
    bool DropHold(uintptr_t buffer);
    /// One pin and the owner's pin (whoever holds it) of the buffer at that address go: the holder frees it.
    void DropHoldAndOwnersHold(uintptr_t buffer);
    /// Drops a pin taken out of a holder, outside the lock, and clears the session buffer record of the unit it was
    /// made for; true when that freed the memory.
    static bool DropOwnersPin(OwnersPin owners);
    /// Frees the record's memory and erases it when no pin is left; true then.
    bool FreeIfUnheld(std::vector<Record>::iterator found);
    /// Clears the owner's session buffer record of that buffer; called without the manager's lock.
    static void ForgetSessionBuffer(uint32_t owner, uintptr_t buffer);
    static void FreeMemory(Record& record);
    /// Closes the gates of the revocable pins whose owners `revoked` picks, outside the lock.
    template <typename Picks>
    static void RevokePins(Picks revoked);

    struct RevocablePin
    {
        PinOwner owner;
        std::weak_ptr<WriteGate> gate;
    };

    static ModuleWidePointer<BufferManager> theManager;

    std::vector<Record> m_records;
    /// The owner's pins that the caller holds, and those that a unit holds alone.
    OwnersPins m_callersPins;
    OwnersPins m_unitsPins;
    iSync* m_lock = nullptr;
    std::map<uint32_t, std::array<SessionBuffer, SessionBufferMode::kCount>> m_sessionBuffers;
    std::vector<RevocablePin> m_revocable;
};

/// The unit's one driver buffer of a mode for the grab and snap exports: the kept buffer when it holds `size` bytes,
/// else a new one of `size` bytes in its place. The one it replaces stays the unit's, valid for the pointer handed out
/// before, until the caller disposes of it or the unit closes. Null with the allocator's error.
void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, AcqUnitServices& unit, int32_t& status);
