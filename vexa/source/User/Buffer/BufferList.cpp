/*
 * Keeps lists of buffer elements, checks them against an acquisition unit and copies them into the
 * description that the kernel reads. Each list records the units that use it: a change is refused
 * while one of them runs, and otherwise marks them all as changed and steps them back so that they
 * validate again. Validate works out which elements receive data, and FillKernelDescription and
 * the position lookups rely on that result. Elements pin their buffers through BufferHold, and the
 * destructor frees those whose release flag is set. Calls into units are made outside the list
 * lock when a change steps them down.
 */
#include "vexa/source/User/Buffer/BufferList.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Buffer/AcqUnitLookup.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Buffer/SyncLock.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"

#include "vexa/shared/KPAtomic.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Memory.h"
#include "platform/ksl/Thread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

BufferList* BufferList::emptyBufferList = nullptr;

namespace {

uint32_t bufferListIdCtr = BufferList::kFirstIdCounter;

bool ReceivingCommand(uint32_t command)
{
    return command == BufferCommand::Next || command == BufferCommand::Loop || command == BufferCommand::Stop;
}

// Elements after the first Loop or Stop receive nothing, whatever their own command is.
bool EndsReceivingPart(uint32_t command)
{
    return command == BufferCommand::Loop || command == BufferCommand::Stop;
}

// Copies bytes, so the target address needs no particular alignment.
void StoreWord(uint8_t* element, uint32_t offset, uint32_t value)
{
    std::memcpy(element + offset, &value, sizeof(value));
}

/// Has the element hold the driver buffers it names now, and drops the holds it had before. The new holds are taken
/// first, so that a buffer the element goes on naming is never freed in between.
void UpdateHolds(BufferData& element)
{
    BufferHold address = BufferManager::Hold(element.address);
    BufferHold release = BufferManager::Hold(element.releaseAddress);
    element.addressHold = std::move(address);
    element.releaseHold = std::move(release);
}

} // namespace

uintptr_t BufferData::GetWord(Key key) const
{
    switch (key) {
    case Key::Address: return address;
    case Key::Command: return command;
    case Key::Key2: return key2;
    case Key::Key3: return key3;
    // Yields the value in effect: an element with no key4 of its own answers with the default that
    // Validate stored.
    case Key::Key4: return key4 == kKey4Unset ? key4Default : key4;
    case Key::ReceivesData: return receivesData;
    case Key::Key4Default: return key4Default;
    case Key::ReleaseAddress: return releaseAddress;
    case Key::Release: return release;
    }
    return address;
}

// Looks only at the low byte of the word, so a stored 0x100 reads as false.
bool BufferData::GetFlag(Key key) const
{
    return (GetWord(key) & 0xFF) != 0;
}

void BufferData::Set(Key key, uintptr_t value)
{
    // The 32-bit fields take the low half of a wider value; the two addresses are stored from the
    // full value instead.
    const auto word = static_cast<uint32_t>(value);
    switch (key) {
    case Key::Command: command = word; return;
    case Key::Key2: key2 = word; return;
    case Key::Key3: key3 = word; return;
    case Key::Key4: key4 = word; return;
    // Kept as 0 or 1, because receiving elements are counted by adding this field up.
    case Key::ReceivesData: receivesData = value != 0; return;
    case Key::Key4Default: key4Default = word; return;
    case Key::ReleaseAddress: releaseAddress = value; return;
    case Key::Release: release = value != 0; return;
    case Key::Address: break;
    }
    address = value;
}

// Makes the one shared list, with a single Skip element at address 0. A second call does nothing
// while the list exists. The static pointer is set last, so a list that failed halfway is never
// visible through it.
void BufferList::CreateEmptyBufferList(int32_t& status)
{
    if (vexa::Failed(status) || emptyBufferList != nullptr)
        return;
    void* memory = _memNew(sizeof(BufferList), kMemAllocNonPaged);
    if (memory == nullptr)
        return vexa::SetError(status, kErrOutOfMemory);
    auto* list = new (memory) BufferList(1, status);
    list->SetElementValue(0, BufferData::Key::Address, 0, status);
    list->SetElementValue(0, BufferData::Key::Command, BufferCommand::Skip, status);
    if (vexa::Failed(status)) {
        // The list was built by placement new in memory from _memNew, so the destructor and the
        // freeing are two separate steps.
        list->~BufferList();
        _memDelete(memory);
        return;
    }
    emptyBufferList = list;
}

void BufferList::DestroyEmptyBufferList()
{
    if (emptyBufferList == nullptr)
        return;
    emptyBufferList->~BufferList();
    _memDelete(emptyBufferList);
    emptyBufferList = nullptr;
}

uint32_t BufferList::Create(uint32_t count, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    BufferListContainer* container = BufferListContainer::GetContainer();
    if (container == nullptr) {
        vexa::SetError(status, kErrUnknown);
        return 0;
    }
    void* memory = _memNew(sizeof(BufferList), kMemAllocNonPaged);
    if (memory == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    // The list goes with this reference unless the container keeps one of its own.
    const BufferListReference created(new (memory) BufferList(count, status));
    container->Add(created.get(), status);
    if (vexa::Failed(status))
        return 0;
    return created->GetPublicId();
}

BufferList* BufferList::FindByPublicId(uint32_t publicId)
{
    return FindBufferList(publicId).HandOutRaw();
}

BufferList::BufferList(uint32_t count, int32_t& status)
{
    // The atomic add gives lists that are created at the same time different ids.
    m_publicId = kpAtomicAdd(&bufferListIdCtr, static_cast<int32_t>(kIdStep));
    m_lock = syncOpen(SyncParamLock(kSyncKindMutex));
    if (m_lock == nullptr)
        vexa::SetError(status, kKslStatusOutOfMemory);
    // Allocation failures become a status and the constructor still completes, so the destructor
    // runs as usual on a list that has no elements or no lock.
    try {
        m_elements.resize(count);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    } catch (const std::length_error&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

BufferList::~BufferList()
{
    // A counterpart list in an older driver would be unlocked and disposed here; this target has none.
    for (BufferData& element : m_elements) {
        // The address hold goes first, so that the list's own pin does not keep alive a buffer
        // that the release hold is about to free.
        element.addressHold.Drop();
        if (element.release != 0)
            element.releaseHold.DropWithOwnersHold();
        else
            element.releaseHold.Drop();
    }
    if (m_lock != nullptr)
        syncClose(m_lock);
}

void BufferList::AddRef()
{
    ++m_referenceCount;
}

void BufferList::Release()
{
    // The shared empty list is exempt: its count may reach 0, and only DestroyEmptyBufferList
    // removes it.
    if (--m_referenceCount == 0 && this != emptyBufferList) {
        this->~BufferList();
        _memDelete(this);
    }
}

// Takes the list out of the container but does not destroy it directly; the element buffers are
// freed by the destructor, once the last reference has gone.
void BufferList::Dispose(ElementBuffers buffers)
{
    if (buffers == ElementBuffers::FreeWithList) {
        SyncLock guard(m_lock);
        for (BufferData& element : m_elements) {
            element.release = 1;
            // An element without a release address of its own releases the buffer it points to.
            // UpdateHolds must follow, because the destructor frees through the hold and not
            // through the address word.
            if (element.releaseAddress == 0)
                element.releaseAddress = element.address;
            UpdateHolds(element);
        }
    }
    if (BufferListContainer* container = BufferListContainer::GetContainer())
        container->Remove(this);
}

// The unit attached most recently is at the back; 0 means that none is attached, and FindAcqUnit
// answers null for it.
uint32_t BufferList::LastAttachedUnit() const
{
    SyncLock guard(m_lock);
    return m_units.empty() ? 0 : m_units.back().interfaceId;
}

// Call with m_lock held. The pointer is good only until m_units is next changed.
BufferList::UnitUse* BufferList::FindUse(uint32_t interfaceId)
{
    const auto found = std::find_if(m_units.begin(), m_units.end(),
                                    [interfaceId](const UnitUse& use) { return use.interfaceId == interfaceId; });
    return found != m_units.end() ? &*found : nullptr;
}

// Moves the unit to the back, which LastAttachedUnit reads: with units 3 and 5 recorded, attaching
// 3 again gives 5, 3. An id of 0 is ignored.
void BufferList::AttachUnit(uint32_t interfaceId)
{
    if (interfaceId == 0)
        return;
    SyncLock guard(m_lock);
    UnitUse use;
    // Copied before the erase invalidates the pointer, so that a unit attached again keeps its
    // runs and changed flags.
    if (const UnitUse* former = FindUse(interfaceId))
        use = *former;
    std::erase_if(m_units, [interfaceId](const UnitUse& u) { return u.interfaceId == interfaceId; });
    use.interfaceId = interfaceId;
    try {
        m_units.push_back(use);
    } catch (const std::bad_alloc&) {
        // Unrecorded, the unit only misses being stepped down by a change; what it programmed it holds itself.
    }
}

void BufferList::DetachUnit(uint32_t interfaceId)
{
    SyncLock guard(m_lock);
    std::erase_if(m_units, [interfaceId](const UnitUse& use) { return use.interfaceId == interfaceId; });
}

// Marks the unit as running, which blocks changes to the list until EndRun, and reports whether
// the list changed since the unit validated it. Both happen under one lock, so a change falls
// either before the run, and is reported, or after it, and is refused. A unit that is not attached
// gets Unchanged and blocks nothing.
ListSinceValidation BufferList::BeginRun(uint32_t interfaceId)
{
    SyncLock guard(m_lock);
    UnitUse* use = FindUse(interfaceId);
    if (use == nullptr)
        return ListSinceValidation::Unchanged;
    use->runs = true;
    return std::exchange(use->changed, false) ? ListSinceValidation::Changed : ListSinceValidation::Unchanged;
}

void BufferList::EndRun(uint32_t interfaceId)
{
    SyncLock guard(m_lock);
    if (UnitUse* use = FindUse(interfaceId))
        use->runs = false;
}

// Runs the change under the list lock unless an attached unit is running, and returns the ids of
// the units that must be stepped down. The change returns false to refuse, and then no unit is
// marked and the result is empty. The caller passes the ids to StepUnitsDown after the lock is
// released.
template <typename Change>
std::vector<uint32_t> BufferList::ChangeWhileNoUnitRuns(int32_t& status, Change&& change)
{
    std::vector<uint32_t> units;
    if (vexa::Failed(status))
        return units;
    SyncLock guard(m_lock);
    if (std::any_of(m_units.begin(), m_units.end(), [](const UnitUse& use) { return use.runs; })) {
        vexa::SetError(status, kErrAcquisitionInProgress);
        return units;
    }
    try {
        // Reserved before the change, so that collecting the ids cannot fail once the list has
        // been altered.
        units.reserve(m_units.size());
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return units;
    }
    if (!change(status))
        return units;
    for (UnitUse& use : m_units) {
        use.changed = true;
        units.push_back(use.interfaceId);
    }
    return units;
}

void BufferList::StepUnitsDown(const std::vector<uint32_t>& units, int32_t& status)
{
    // One unit at a time, each with its own board hold, and outside the list lock: a start takes its board hold
    // before the list lock. A unit found running began after the change, so it validated the changed list.
    for (const uint32_t id : units) {
        // Null when the id no longer names an open unit, which then has nothing to undo.
        std::unique_ptr<AcqUnitReference> found = FindAcqUnit(id);
        if (found == nullptr)
            continue;
        AcqUnitServices& unit = found->GetUnit();
        const uint32_t state = unit.GetExecutionState();
        if (state == ExecutionState::Running || state == ExecutionState::Paused)
            continue;
        // Undoes validation and board configuration, so that the changed list is validated before the next run.
        unit.ChangeExecutionState(ExecutionState::Initialized, status);
    }
}

uint32_t BufferList::GetElementCount() const
{
    SyncLock guard(m_lock);
    return static_cast<uint32_t>(m_elements.size());
}

// Each successful call counts as a change, even when the value is the same, and sends the attached
// units back to validation. An index past the end sets kErrNoBufferAtPosition and leaves the units
// alone.
void BufferList::SetElementValue(uint32_t index, BufferData::Key key, uintptr_t value, int32_t& status)
{
    const std::vector<uint32_t> units = ChangeWhileNoUnitRuns(status, [&](int32_t& refusal) {
        if (index >= m_elements.size()) {
            vexa::SetError(refusal, kErrNoBufferAtPosition);
            return false;
        }
        BufferData& element = m_elements[index];
        const uintptr_t address = element.address;
        const uintptr_t releaseAddress = element.releaseAddress;
        element.Set(key, value);
        // Holds follow the two address words only; setting a command, a key or the release flag
        // leaves the pins as they are.
        if (element.address != address || element.releaseAddress != releaseAddress)
            UpdateHolds(element);
        return true;
    });
    StepUnitsDown(units, status);
}

// Compares with the record behind the release hold, not with the stored release address, because
// the hold is what the destructor would free.
bool BufferList::ReleasesBuffer(const void* address) const
{
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    SyncLock guard(m_lock);
    return std::any_of(m_elements.begin(), m_elements.end(), [wanted](const BufferData& element) {
        return element.release != 0 && element.releaseHold.Buffer() == wanted;
    });
}

void BufferList::HandOverBuffer(const void* address)
{
    // The element keeps its hold while the list lives; only the freeing, and with it the owner's pin, moves.
    const auto handed = reinterpret_cast<uintptr_t>(address);
    SyncLock guard(m_lock);
    // Goes through the whole list, since several elements may name the same buffer and a flag left
    // set would still free it with the list.
    for (BufferData& element : m_elements)
        if (element.release != 0 && element.releaseHold.Buffer() == handed)
            element.release = 0;
}

// Clears the release flag on buffers that the manager made for this unit, so that destroying the
// list drops only its own pins on them.
void BufferList::KeepBuffersMadeFor(uint32_t interfaceId)
{
    SyncLock guard(m_lock);
    for (BufferData& element : m_elements)
        if (element.release != 0 && BufferManager::IsMadeFor(element.releaseHold.Buffer(), interfaceId))
            element.release = 0;
}

void* BufferList::GetElementAddress(uint32_t index) const
{
    SyncLock guard(m_lock);
    return index < m_elements.size() ? reinterpret_cast<void*>(m_elements[index].address) : nullptr;
}

// Turns an element index into its place among the receiving elements by counting those before it.
// With receivesData 1, 0, 1, index 2 is at position 1, and index 1 returns false without touching
// position. The flags come from the last Validate.
bool BufferList::GetReceivingPosition(uint32_t index, uint32_t& position) const
{
    SyncLock guard(m_lock);
    if (index >= m_elements.size() || m_elements[index].receivesData == 0)
        return false;
    position = 0;
    for (uint32_t i = 0; i < index; ++i)
        position += m_elements[i].receivesData;
    return true;
}

uintptr_t BufferList::GetElementWord(uint32_t index, BufferData::Key key, int32_t& status) const
{
    if (vexa::Failed(status))
        return 0;
    SyncLock guard(m_lock);
    if (index >= m_elements.size()) {
        vexa::SetError(status, kErrNoBufferAtPosition);
        return 0;
    }
    return m_elements[index].GetWord(key);
}

void BufferList::SetBufferSize(uint32_t size, int32_t& status)
{
    const std::vector<uint32_t> units = ChangeWhileNoUnitRuns(status, [&](int32_t&) {
        m_bufferSize = size;
        return true;
    });
    StepUnitsDown(units, status);
}

// Checks the list against the unit's limits and works out receivesData, m_receivingCount, m_loop
// and m_key4Differs. Commands Next, Skip, Loop, Next give receivesData 1, 0, 1, 0, a count of 2
// and m_loop 1. A refused element ends the loop at once, so these results describe the whole list
// only when status has not failed.
void BufferList::Validate(AcqUnitServices& unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (m_elements.empty())
        return vexa::SetError(status, kErrNoBufferList);
    const auto maxElements = GetUnitAttribute<uint32_t>(unit, kAttrMaxBufferListElements, status);
    if (vexa::Failed(status))
        return;
    if (m_elements.size() > maxElements)
        return vexa::SetError(status, kErrTooManyBufferElements);

    const auto key4Default = GetUnitAttribute<uint32_t>(unit, kAttrChannel, status);
    const auto key4Limit = GetUnitAttribute<uint32_t>(unit, kAttrNumCameraChannels, status);
    const auto checkAddresses = GetUnitAttribute<uint32_t>(unit, kAttrAcquireToSystemMemory, status);
    const auto check4GB = GetUnitAttribute<uint32_t>(unit, kAttrDirectBuffers, status);
    // With address checks off, the alignment is not asked for and stays 0.
    const auto alignment =
        checkAddresses != 0 ? GetUnitAttribute<uint32_t>(unit, kAttrQuadAlignment, status) : uint32_t{0};
    const auto key2Limit = GetUnitAttribute<uint32_t>(unit, kAttrBufferKey2Limit, status);
    if (vexa::Failed(status))
        return;
    const bool reachesAbove4GB =
        tKSLSysInfo::getPlatformPointerSizeInBytes() > 4 && unit.GetBoardServices().CanAddressAbove4GB();

    SyncLock guard(m_lock);
    // Cleared under the same lock that covers the reading of the elements, so a change made after
    // this validation sets the flag again and BeginRun reports it.
    if (UnitUse* use = FindUse(unit.GetInterfaceId()))
        use->changed = false;
    m_loop = 0;
    m_key4Differs = 0;
    m_receivingCount = 0;
    bool ended = false;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        BufferData& element = m_elements[i];
        // Uses ended as the earlier elements left it, so the Loop or Stop element itself still
        // receives data and only those after it do not.
        element.receivesData = !ended && ReceivingCommand(element.command);
        if (element.receivesData != 0 && element.command == BufferCommand::Loop)
            m_loop = 1;
        if (EndsReceivingPart(element.command))
            ended = true;
        element.key4Default = key4Default;
        // Compares the values in effect: with a default of 2, an unset element and one that says 2
        // do not differ. Once a difference is found it stays.
        if (m_key4Differs == 0 && i != 0)
            m_key4Differs = element.GetWord(BufferData::Key::Key4) != m_elements[0].GetWord(BufferData::Key::Key4);
        // The limit is a count, so with 4 channels the values 0 to 3 pass and 4 is refused. The
        // key2 limit below is itself allowed.
        if (element.GetWord(BufferData::Key::Key4) >= key4Limit)
            return vexa::SetError(status, kErrBadChannel);
        // Addresses matter only for elements that receive data; a Skip element may keep address 0.
        if (checkAddresses != 0 && element.receivesData != 0) {
            // Refused only when the bus cannot reach the buffer and the board, or a process with
            // 4-byte pointers, offers no way above 4 GB.
            if (check4GB != 0 && !ksl::BusCanReach(element.address, GetBufferSize()) && !reachesAbove4GB)
                return vexa::SetError(status, kErrBufferAbove4GB);
            // An alignment of 0 asks for none.
            if (alignment != 0 && element.address % alignment != 0)
                return vexa::SetError(status, kErrBufferMisaligned);
        }
        if (element.key2 > key2Limit)
            return vexa::SetError(status, kErrBufferKey2TooLarge);
        m_receivingCount += element.receivesData;
    }
}

// Writes the elements into the kernel's block and returns pins on the receiving buffers, which the
// caller must keep for as long as the board may write to them. Needs a successful Validate first,
// because the loop flag, the count and receivesData are taken as stored. On failure no pins are
// returned, though the block may be partly written.
std::vector<BufferHold> BufferList::FillKernelDescription(ImageSpec& description, int32_t& status)
{
    std::vector<BufferHold> holds;
    if (vexa::Failed(status))
        return holds;
    int32_t local = 0;
    uint8_t* block = description.bufferList.getPointer(&local);
    // Whole entries only; a missing block gives room for none, so any list with elements then ends
    // in kErrBufferTooSmall.
    const uint32_t room =
        block != nullptr ? description.bufferList.getBlockSize(&local) / KernelBufferElement::kSize : 0;
    // One reading under the lock: the kernel's copy and the holds name the same buffers.
    SyncLock guard(m_lock);
    description.loop = m_loop != 0;
    description.bufferCount = m_receivingCount;
    try {
        holds.reserve(m_receivingCount);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return holds;
    }
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (i >= room) {
            vexa::SetError(status, kErrBufferTooSmall);
            holds.clear();
            return holds;
        }
        const BufferData& element = m_elements[i];
        uint8_t* entry = block + i * KernelBufferElement::kSize;
        std::memset(entry, 0, KernelBufferElement::kSize);
        static_assert(sizeof(uintptr_t) <= KernelBufferElement::kWordsOffset);
        std::memcpy(entry + KernelBufferElement::kAddressOffset, &element.address, sizeof(element.address));
        // The release address stays with the user side: the kernel never frees a buffer.
        const uint32_t words[] = {element.command, element.key2, element.key3, element.key4, element.key4Default};
        for (uint32_t w = 0; w < std::size(words); ++w)
            StoreWord(entry, KernelBufferElement::kWordsOffset + w * 4, words[w]);
        static_assert(KernelBufferElement::kWordsOffset + 5 * 4 <= KernelBufferElement::kReceivesDataOffset);
        entry[KernelBufferElement::kReceivesDataOffset] = element.receivesData;
        entry[KernelBufferElement::kReleaseOffset] = element.release;
        if (element.receivesData == 0)
            continue;
        // An empty hold pins nothing and is left out, so there can be fewer holds than receiving
        // elements.
        if (BufferHold held = BufferManager::Hold(element.address); !held.Empty()) {
            try {
                holds.push_back(std::move(held));
            } catch (const std::bad_alloc&) {
                vexa::SetError(status, kErrOutOfMemory);
                holds.clear();
                return holds;
            }
        }
    }
    return holds;
}

// The reverse of GetReceivingPosition: finds the element that holds the given receiving number,
// counted from 0.
uint32_t BufferList::BufferNumberToIndex(uint32_t number, int32_t& status) const
{
    if (vexa::Failed(status))
        return 0;
    SyncLock guard(m_lock);
    // Starts one below 0, so the first receiving element wraps it to 0. With receivesData 1, 0, 1
    // the counter runs 0, 0, 1, and number 1 gives index 2; the element in between is passed over
    // because it receives nothing.
    uint32_t counter = 0xFFFFFFFF;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        counter += m_elements[i].receivesData;
        if (m_elements[i].receivesData != 0 && counter == number)
            return static_cast<uint32_t>(i);
    }
    vexa::SetError(status, kErrNoBufferAtPosition);
    return 0;
}

// Counts from the commands alone, so it does not depend on an earlier Validate. Next, Skip, Stop,
// Next gives 2: the Stop element counts and ends the count.
uint32_t BufferList::CountBuffersToAcquire() const
{
    uint32_t count = 0;
    for (const BufferData& element : m_elements) {
        if (element.command == BufferCommand::Next)
            ++count;
        else if (EndsReceivingPart(element.command))
            return count + 1;
    }
    return count;
}

bool BufferList::ContainsUnallocatedBuffer() const
{
    SyncLock guard(m_lock);
    for (const BufferData& element : m_elements)
        if (element.address == kOnboardBufferAddress)
            return true;
    return false;
}

// True when an element has the Loop command; unlike m_loop, it also counts one that stands after a
// Stop.
bool BufferList::AnyElementFlagSet() const
{
    for (const BufferData& element : m_elements)
        if (element.command == BufferCommand::Loop)
            return true;
    return false;
}

// Returns a height taken from the unit attached last: the unit's own figure for this index when
// variable height is on, otherwise the region's height. Without such a unit it sets
// kErrBufferOverwritten.
uint32_t BufferList::GetElementValue(uint32_t index, int32_t& status) const
{
    std::unique_ptr<AcqUnitReference> owner = FindAcqUnit(LastAttachedUnit());
    if (owner == nullptr) {
        vexa::SetError(status, kErrBufferOverwritten);
        return 0;
    }
    AcqUnitServices& unit = owner->GetUnit();
    // A separate status, so that a unit which cannot answer for this attribute falls through to
    // the region height without failing the caller.
    int32_t local = 0;
    const auto variableHeight = GetUnitAttribute<uint32_t>(unit, kAttrControlFlagC4, local);
    if (variableHeight != 0 && !vexa::Failed(local))
        return unit.GetVHAHeight(index, status);
    return GetUnitAttribute<uint32_t>(unit, kAttrRoiHeight, status);
}

void BufferList::MarkLocked()
{
    m_locked = 1;
}

void BufferList::LockLegacy(int32_t& status)
{
    // Reads and clears the mark in one step, and does so even when status has already failed, so a
    // mark is used up by the first call.
    const bool wasLocked = m_locked.exchange(0) != 0;
    if (vexa::Failed(status) || !wasLocked || m_legacyHandle == 0)
        return;
    // The older driver's "imgMemLock" would lock the counterpart; no older driver exists on this target.
    vexa::SetError(status, kErrInvalidInterfaceOrSession);
}

void BufferList::UnlockLegacy(int32_t& status)
{
    if (m_legacyHandle == 0)
        return;
    // The older driver's "imgMemUnlock" is missing on this target.
    vexa::SetError(status, kErrInvalidInterfaceOrSession);
}

uint32_t BufferList::GetLegacyListFromOldDriver()
{
    // The older driver's "imgCreateBufList" is never found on this target, so the handle stays 0.
    SyncLock guard(m_lock);
    return m_legacyHandle;
}
