// A buffer list: the ordered buffers into which an acquisition writes, each with what the acquisition does with it,
// and the values that hold for the whole list. Reference counted; callers know it by its public id.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Buffer/BufferHold.h"
#include "vexa/source/User/Buffer/ListReference.h"

#include "platform/ksl/Sync.h"

#include <cstdint>
#include <vector>

class AcqUnitServices;
class VEXAAcqUnit;

/// The address a buffer gets when it lives in the board's onboard memory: no host memory stands behind it.
inline constexpr uintptr_t kOnboardBufferAddress = 0xFEE0A301u;

/// What the acquisition does with an element (key 1).
namespace BufferCommand {
enum Enum : uint32_t
{
    /// Receives data; the list goes on.
    Next = 1,
    /// Receives data, ends the receiving part and makes the list loop.
    Loop = 2,
    /// Receives no data.
    Skip = 4,
    /// Receives data and ends the receiving part.
    Stop = 8,
    /// A new element: receives no data.
    Unset = 16,
};
} // namespace BufferCommand

/// One element of a list.
struct BufferData
{
    /// The keys through which an element's fields are read and written.
    enum class Key : uint32_t
    {
        Address = 0,
        Command = 1,
        Key2 = 2,
        Key3 = 3,
        Key4 = 4,
        ReceivesData = 5,
        Key4Default = 6,
        ReleaseAddress = 7,
        Release = 8,
    };

    /// A key-4 value not set by the caller: reading key 4 then gives the key-4 default.
    static constexpr uint32_t kKey4Unset = 0xFFFFFFFF;

    uintptr_t address = 0;
    /// Handed to the buffer manager when the list goes with the release flag set.
    uintptr_t releaseAddress = 0;
    uint32_t command = BufferCommand::Unset;
    uint32_t key2 = 0;
    uint32_t key3 = 0;
    uint32_t key4 = kKey4Unset;
    uint32_t key4Default = 0;
    uint8_t receivesData = 0;
    uint8_t release = 0;
    /// The driver buffers that the element holds while it names them, each empty for other memory: the one its
    /// address lies in, and the one at its free address, which the release flag frees.
    BufferHold addressHold;
    BufferHold releaseHold;

    /// The field of a word key; key 4 yields the default while unset; a key above 8 reads the address.
    uintptr_t GetWord(Key key) const;
    /// The field of a flag key (5 or 8); other keys read their word's lowest byte.
    bool GetFlag(Key key) const;
    /// Writes the field of a key: a flag takes 1 for any non-zero value; a key above 8 writes the address.
    void Set(Key key, uintptr_t value);
};

/// The layout of one element in the kernel's copy of a list. The kernel side reads the address and the flag that
/// says whether the acquisition writes into the element.
struct KernelBufferElement
{
    static constexpr uint32_t kSize = BufferListElementLayout::kSize;
    static constexpr uint32_t kAddressOffset = 0;
    static constexpr uint32_t kWordsOffset = 8;
    static constexpr uint32_t kReceivesDataOffset = BufferListElementLayout::kReceivesDataOffset;
    static constexpr uint32_t kReleaseOffset = kReceivesDataOffset + 1;
};

/// The acquisition unit uses a list through UnitBufferList.
class BufferList final : public UnitBufferList
{
public:
    /// The list that a unit uses when its session has none: one element with address 0 that receives nothing. It
    /// lives from module load to unload, is never in the container, and its last release does not destroy it.
    static BufferList* emptyBufferList;
    /// Builds emptyBufferList unless it exists; the container's start calls it.
    static void CreateEmptyBufferList(int32_t& status);
    static void DestroyEmptyBufferList();
    /// The next id a list gets is the counter plus kIdStep, wrapping modulo 2^32.
    static constexpr uint32_t kFirstIdCounter = 0x8035F249;
    static constexpr uint32_t kIdStep = 0x125D;

    /// A list of `count` new elements, held by the container; its public id, or 0 with 0xBFF60003.
    static uint32_t Create(uint32_t count, int32_t& status);
    /// The list of that id with one reference for the caller, who gives it back with Release; or null. The driver
    /// itself looks lists up through FindBufferList, into a ListReference.
    static BufferList* FindByPublicId(uint32_t publicId);

    BufferList(uint32_t count, int32_t& status);
    ~BufferList();
    BufferList(const BufferList&) = delete;
    BufferList& operator=(const BufferList&) = delete;

    // The count beneath ListReference, through which the driver keeps every list.
    void AddRef() override;
    /// The last release destroys the list (emptyBufferList excepted).
    void Release() override;
    uint32_t GetReferenceCount() const { return m_referenceCount.get(); }
    uint32_t GetPublicId() const override { return m_publicId; }

    /// Takes the list out of the container, dropping the container's reference. With ElementBuffers::FreeWithList,
    /// every element frees its driver buffer when the list is destroyed, unless something else still pins it
    /// (BufferHold::DropWithOwnersHold).
    void Dispose(ElementBuffers buffers) override;

    /// The interface id of the unit that attached the list last and still uses it; 0 while none does.
    uint32_t LastAttachedUnit() const;
    void AttachUnit(uint32_t interfaceId) override;
    void DetachUnit(uint32_t interfaceId) override;
    ListSinceValidation BeginRun(uint32_t interfaceId) override;
    void EndRun(uint32_t interfaceId) override;

    // A change of the list (an element's field, the buffer size) is refused with 0xBFF60021 while a unit runs on the
    // list or is starting on it; that is decided under the list lock, in one step with the change, so that no start
    // comes between. A unit that uses the list and does not run is then stepped down to initialized, so that it
    // validates and programs the changed list before its next run.
    uint32_t GetElementCount() const;
    uint32_t GetNumElements() const override { return GetElementCount(); }
    void* GetElementAddress(uint32_t index) const override;
    bool GetReceivingPosition(uint32_t index, uint32_t& position) const override;
    bool ReleasesBuffer(const void* address) const override;
    void HandOverBuffer(const void* address) override;
    void KeepBuffersMadeFor(uint32_t interfaceId) override;
    void SetElementValue(uint32_t index, BufferData::Key key, uintptr_t value, int32_t& status);
    /// The field of an element, read under the list lock; 0xBFF6009E for an index past the end.
    uintptr_t GetElementWord(uint32_t index, BufferData::Key key, int32_t& status) const;
    /// The list's buffer size (item 0x3FF60082).
    void SetBufferSize(uint32_t size, int32_t& status);
    uint32_t GetBufferSize() const override { return m_bufferSize.get(); }

    /// Checks the list against the unit's attributes and computes the loop flag, the key-4-differ flag, the
    /// receiving count and every element's receives-data flag and key-4 default.
    void Validate(AcqUnitServices& unit, int32_t& status) override;
    /// The derived fields into the description, and every element into the description's element block, with a hold
    /// on the driver buffer of each receiving element, all under the lock. The block must hold one
    /// KernelBufferElement per element; a smaller block gets the elements that fit, 0xBFF6000E and no holds.
    std::vector<BufferHold> FillKernelDescription(ImageSpec& description, int32_t& status) override;
    bool Loops() const override { return m_loop != 0; }
    bool Key4ValuesDiffer() const { return m_key4Differs != 0; }
    uint32_t GetReceivingCount() const { return m_receivingCount; }

    /// The index of the element that receives buffer number `number`, counting receiving elements from 0 in list
    /// order; 0xBFF6009E and 0 when no element does.
    uint32_t BufferNumberToIndex(uint32_t number, int32_t& status) const override;
    /// The buffers one pass of the list acquires: the leading receiving elements up to the first that ends it.
    uint32_t CountBuffersToAcquire() const override;
    /// Some element lives in onboard memory.
    bool ContainsUnallocatedBuffer() const override;
    /// Some element loops the list.
    bool AnyElementFlagSet() const;
    /// The height of the image in an element, as the owning unit reports it; 0xBFF600AA without an owner.
    uint32_t GetElementValue(uint32_t index, int32_t& status) const;

    void MarkLocked();
    /// Takes the locked flag; a list that was locked and has a counterpart in an older driver locks that one too.
    void LockLegacy(int32_t& status);
    /// Runs even after an error: unlocks the older driver's counterpart, when there is one.
    void UnlockLegacy(int32_t& status);
    /// The handle of the counterpart list in an older driver; 0 when there is none.
    uint32_t GetLegacyListFromOldDriver();

private:
    /// A unit that uses the list, as the list's changes see it.
    struct UnitUse
    {
        uint32_t interfaceId = 0;
        /// Between the unit's BeginRun and its EndRun: changes are refused.
        bool runs = false;
        /// The list changed after the unit last validated it.
        bool changed = false;
    };

    /// Under the lock: refuses while a unit runs, else makes the change (`change` answers false when it refused it
    /// with a status of its own) and marks every unit as having a changed list; the units to step down after.
    template <typename Change>
    std::vector<uint32_t> ChangeWhileNoUnitRuns(int32_t& status, Change&& change);
    /// Steps every unit of the ids that does not run down to initialized, one board hold at a time.
    static void StepUnitsDown(const std::vector<uint32_t>& units, int32_t& status);
    UnitUse* FindUse(uint32_t interfaceId);

    /// The units that use the list, in the order they attached it; under the lock.
    std::vector<UnitUse> m_units;
    // Read by other threads than the writer (the size is written by the unit and the exports).
    std::vector<BufferData> m_elements;
    tSyncAtomicU32 m_bufferSize{0};
    tSyncAtomicU32 m_referenceCount{0};
    uint32_t m_publicId = 0;
    uint32_t m_legacyHandle = 0;
    tSyncAtomicU32 m_locked{0};
    iSync* m_lock = nullptr;
    uint8_t m_loop = 0;
    uint8_t m_key4Differs = 0;
    uint32_t m_receivingCount = 0;
};
