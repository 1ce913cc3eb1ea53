#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Buffer/AcqUnitLookup.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/SyncLock.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"
#include "platform/ksl/Thread.h"

#include <algorithm>
#include <new>
#include <utility>

constinit ModuleWidePointer<BufferManager> BufferManager::theManager{"buffer manager"};

namespace {

/// The alignment of every platform block the manager allocates.
constexpr uint32_t kBufferAlignment = 8;

} // namespace

void* BufferManager::Record::Address() const
{
    if (IsHostImage())
        return pixels;
    return kernelAllocated ? physical.userAddress : block.getPointer(nullptr);
}

uintptr_t BufferManager::Record::Key() const
{
    return reinterpret_cast<uintptr_t>(IsHostImage() ? hostImage : Address());
}

void BufferManager::Initialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    Shutdown();
    void* memory = _memNew(sizeof(BufferManager), kMemAllocNonPaged);
    if (memory == nullptr)
        return vexa::SetError(status, kKslStatusOutOfMemory);
    auto* manager = new (memory) BufferManager(status);
    if (vexa::Failed(status)) {
        manager->~BufferManager();
        _memDelete(memory);
        return;
    }
    if (BufferManager* replaced = theManager.Exchange(manager)) {
        // After the teardown the new one comes back, and none is kept.
        replaced->~BufferManager();
        _memDelete(replaced);
    }
}

void BufferManager::Shutdown()
{
    BufferManager* manager = theManager.Exchange(nullptr);
    if (manager == nullptr)
        return;
    manager->~BufferManager();
    _memDelete(manager);
}

BufferManager::BufferManager(int32_t& status)
{
    m_lock = syncOpen(SyncParamLock(kSyncKindMutex), &status);
}

BufferManager::~BufferManager()
{
    // The owner's pins go with the records they count on, which the loop below frees.
    for (OwnersPins* holder : {&m_callersPins, &m_unitsPins})
        for (OwnersPin& owners : *holder)
            owners.pin.m_buffer = 0;
    // Kernel allocations belong to the kernel's record of the process, which frees them with the process.
    for (Record& record : m_records)
        if (!record.kernelAllocated && !record.IsHostImage())
            record.block.free(nullptr);
    if (m_lock != nullptr)
        syncClose(m_lock);
}

void* BufferManager::AllocateBuffer(uint32_t size, bool onboard, AcqUnitServices* unit, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    if (onboard)
        return reinterpret_cast<void*>(kOnboardBufferAddress);
    BufferManager* manager = GetManager();
    if (manager == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }

    SyncLock guard(manager->m_lock);
    try {
        manager->m_records.reserve(manager->m_records.size() + 1);
        manager->m_callersPins.reserve(manager->m_callersPins.size() + 1);
        // Room for the pin to pass to the unit alone, so that the passing cannot fail.
        manager->m_unitsPins.reserve(manager->m_unitsPins.size() + 1);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    Record record;
    record.size = size;
    if (tKSLSysInfo::getPlatformPointerSizeInBytes() > 4 && unit != nullptr &&
        !unit->GetBoardServices().CanAddressAbove4GB()) {
        // Memory that a 32-bit device reaches, from the kernel's own pool.
        Kernel::AllocatePhysicalMemory(size, false, true, record.physical, status);
        if (vexa::Failed(status))
            return nullptr;
        record.kernelAllocated = true;
    } else {
        record.block.allocate(size, &status, kMemAllocNonPaged, kBufferAlignment);
        if (vexa::Failed(status))
            return nullptr;
    }
    // The owner's pin, the caller's until a call passes it to the unit.
    record.holds = 1;
    manager->m_records.push_back(record);
    manager->m_callersPins.push_back({BufferHold(record.Key()), unit != nullptr ? unit->GetInterfaceId() : 0});
    return record.Address();
}

bool BufferManager::FreeBuffer(uintptr_t address)
{
    if (address == kOnboardBufferAddress)
        return true;
    BufferManager* manager = GetManager();
    if (manager == nullptr || address == 0)
        return false;
    OwnersPin owners;
    {
        SyncLock guard(manager->m_lock);
        owners = manager->TakeOwnersPin(address);
    }
    // Disposed of once already, or freed with a list: the caller knows it no more.
    if (owners.pin.Empty())
        return false;
    DropOwnersPin(std::move(owners));
    return true;
}

std::optional<uint32_t> BufferManager::RoomFrom(const void* address)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return std::nullopt;
    SyncLock guard(manager->m_lock);
    const auto found = manager->FindRecordAround(reinterpret_cast<uintptr_t>(address));
    if (found == manager->m_records.end() || found->IsHostImage())
        return std::nullopt;
    return static_cast<uint32_t>(
        found->size - (reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(found->Address())));
}

BufferHold BufferManager::Hold(uintptr_t address)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr || address == 0 || address == kOnboardBufferAddress)
        return {};
    SyncLock guard(manager->m_lock);
    const auto found = manager->FindRecordAround(address);
    if (found == manager->m_records.end())
        return {};
    ++found->holds;
    return BufferHold(found->Key());
}

BufferHold BufferManager::Hold(const void* address)
{
    return Hold(reinterpret_cast<uintptr_t>(address));
}

BufferHold BufferManager::PinQueuedWrite(const void* address, PinOwner owner, int32_t& status)
{
    if (vexa::Failed(status))
        return {};
    BufferManager* manager = GetManager();
    if (manager == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return {};
    }
    BufferHold pin = Hold(address);
    try {
        auto gate = std::make_shared<WriteGate>();
        SyncLock guard(manager->m_lock);
        std::erase_if(manager->m_revocable, [](const RevocablePin& p) { return p.gate.expired(); });
        manager->m_revocable.push_back({owner, gate});
        pin.m_gate = std::move(gate);
    } catch (const std::bad_alloc&) {
        // A pin that no revoke could reach would let the write outlive the call that gives the memory up.
        vexa::SetError(status, kErrOutOfMemory);
        return {};
    }
    return pin;
}

template <typename Picks>
void BufferManager::RevokePins(Picks revoked)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return;
    std::vector<std::shared_ptr<WriteGate>> gates;
    {
        SyncLock guard(manager->m_lock);
        std::erase_if(manager->m_revocable, [&](const RevocablePin& p) {
            std::shared_ptr<WriteGate> gate = p.gate.lock();
            if (gate == nullptr)
                return true;
            if (!revoked(p.owner))
                return false;
            gates.push_back(std::move(gate));
            return true;
        });
    }
    // Outside the lock: a write in progress finishes first, and its writer may need the lock to let go of its pins.
    for (const std::shared_ptr<WriteGate>& gate : gates)
        gate->Close();
}

void BufferManager::RevokePinsOfUnit(uint32_t interfaceId)
{
    RevokePins([interfaceId](const PinOwner& owner) { return owner.interfaceId == interfaceId; });
}

void BufferManager::RevokePinsQueuedOn(uint32_t id)
{
    RevokePins([id](const PinOwner& owner) { return owner.queuedOn == id; });
}

void BufferManager::RevokeAllPins()
{
    RevokePins([](const PinOwner&) { return true; });
}

BufferHold BufferManager::PinHostImage(const void* hostImage, void* pixels, std::shared_ptr<void> keep, int32_t& status)
{
    if (vexa::Failed(status))
        return {};
    BufferManager* manager = GetManager();
    if (manager == nullptr || hostImage == nullptr) {
        vexa::SetError(status, manager == nullptr ? kErrOutOfMemory : kErrInvalidArgument);
        return {};
    }
    SyncLock guard(manager->m_lock);
    const uintptr_t key = reinterpret_cast<uintptr_t>(hostImage);
    if (manager->FindRecord(key) != manager->m_records.end()) {
        vexa::SetError(status, kErrImageAlreadyBuffer);
        return {};
    }
    try {
        Record record;
        record.hostImage = hostImage;
        record.pixels = pixels;
        record.keep = std::move(keep);
        record.holds = 1;
        manager->m_records.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return {};
    }
    return BufferHold(key);
}

void BufferManager::AttachHostImage(const BufferHold& pin, void* pixels, std::shared_ptr<void> keep)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return;
    std::shared_ptr<void> replaced;
    SyncLock guard(manager->m_lock);
    const auto found = manager->FindRecord(pin.Buffer());
    if (found == manager->m_records.end() || !found->IsHostImage())
        return;
    found->pixels = pixels;
    replaced = std::exchange(found->keep, std::move(keep));
}

size_t BufferManager::CountBuffers()
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return 0;
    SyncLock guard(manager->m_lock);
    return static_cast<size_t>(std::count_if(manager->m_records.begin(), manager->m_records.end(),
                                             [](const Record& record) { return !record.IsHostImage(); }));
}

BufferHold& BufferHold::operator=(BufferHold&& other) noexcept
{
    if (this != &other) {
        Drop();
        m_buffer = std::exchange(other.m_buffer, 0);
        m_gate = std::move(other.m_gate);
    }
    return *this;
}

BufferHold::Pass BufferHold::Enter() const
{
    return m_gate ? m_gate->Enter() : Pass::Unguarded();
}

void BufferHold::Drop()
{
    LetGo([](BufferManager& manager, uintptr_t buffer) { manager.DropHold(buffer); });
}

void BufferHold::DropWithOwnersHold()
{
    LetGo([](BufferManager& manager, uintptr_t buffer) { manager.DropHoldAndOwnersHold(buffer); });
}

template <typename Dropping>
void BufferHold::LetGo(Dropping drop)
{
    // The gate goes with the pin: a revoke that comes later finds it gone, and nothing is written through it any more.
    m_gate.reset();
    const uintptr_t buffer = std::exchange(m_buffer, 0);
    if (buffer == 0)
        return;
    if (BufferManager* manager = BufferManager::GetManager())
        drop(*manager, buffer);
}

std::vector<BufferManager::Record>::iterator BufferManager::FindRecord(uintptr_t address)
{
    return std::find_if(m_records.begin(), m_records.end(),
                        [address](const Record& record) { return record.Key() == address; });
}

std::vector<BufferManager::Record>::iterator BufferManager::FindRecordAround(uintptr_t address)
{
    return std::find_if(m_records.begin(), m_records.end(), [address](const Record& record) {
        const auto start = reinterpret_cast<uintptr_t>(record.Address());
        return (start != 0 && address == start) || (address > start && address - start < record.size);
    });
}

void BufferManager::FreeMemory(Record& record)
{
    // A host image is the host's: what its record kept goes with it (the driver's mark on the image).
    if (record.IsHostImage()) {
        record.keep.reset();
    } else if (record.kernelAllocated) {
        int32_t local = 0;
        Kernel::FreePhysicalMemory(record.physical, local);
    } else {
        record.block.free(nullptr);
    }
}

bool BufferManager::FreeIfUnheld(std::vector<Record>::iterator found)
{
    if (found->holds != 0)
        return false;
    FreeMemory(*found);
    m_records.erase(found);
    return true;
}

BufferManager::OwnersPin BufferManager::TakeOwnersPin(uintptr_t buffer)
{
    for (OwnersPins* holder : {&m_callersPins, &m_unitsPins}) {
        const auto found = std::find_if(holder->begin(), holder->end(),
                                        [buffer](const OwnersPin& owners) { return owners.pin.Buffer() == buffer; });
        if (found != holder->end()) {
            OwnersPin taken = std::move(*found);
            holder->erase(found);
            return taken;
        }
    }
    return {};
}

void BufferManager::PassOwnersPin(const void* address, OwnersPins& from, OwnersPins& to)
{
    const auto buffer = reinterpret_cast<uintptr_t>(address);
    SyncLock guard(m_lock);
    const auto found = std::find_if(from.begin(), from.end(),
                                    [buffer](const OwnersPin& owners) { return owners.pin.Buffer() == buffer; });
    if (found == from.end())
        return;
    try {
        to.push_back(std::move(*found));
    } catch (const std::bad_alloc&) {
        // The pin stays where it was. The allocation's room can have been used up by a later one, so this can come:
        // a buffer whose pin stays the caller's goes then with a close that frees the unit's resources or at unload,
        // one whose pin stays the unit's goes with the unit however it closes.
        return;
    }
    from.erase(found);
}

bool BufferManager::DropOwnersPin(OwnersPin owners)
{
    const uintptr_t buffer = owners.pin.Buffer();
    BufferManager* manager = GetManager();
    bool freed = false;
    if (manager != nullptr && buffer != 0)
        freed = manager->DropHold(std::exchange(owners.pin.m_buffer, 0));
    ForgetSessionBuffer(owners.madeFor, buffer);
    return freed;
}

bool BufferManager::DropHold(uintptr_t buffer)
{
    SyncLock guard(m_lock);
    const auto found = FindRecord(buffer);
    if (found == m_records.end() || found->holds == 0)
        return false;
    --found->holds;
    return FreeIfUnheld(found);
}

void BufferManager::DropHoldAndOwnersHold(uintptr_t buffer)
{
    OwnersPin owners;
    {
        SyncLock guard(m_lock);
        owners = TakeOwnersPin(buffer);
    }
    DropHold(buffer);
    // Taken out under the lock, dropped outside it: the owner's session buffer record is cleared with it.
    DropOwnersPin(std::move(owners));
}

void BufferManager::ForgetSessionBuffer(uint32_t owner, uintptr_t buffer)
{
    // The board is looked up only after the manager's lock is given back: its holder may be waiting for this lock.
    // The owner's pin, the only one that names a unit, is never dropped under a list's lock by an element's change:
    // an element's change drops only its own pin.
    if (owner == 0 || buffer == 0)
        return;
    if (std::unique_ptr<AcqUnitReference> reference = FindAcqUnit(owner)) {
        AcqUnitServices& unit = reference->GetUnit();
        for (auto mode : {SessionBufferMode::Snap, SessionBufferMode::Grab}) {
            SessionBuffer& kept = unit.GetSessionBuffer(mode);
            if (reinterpret_cast<uintptr_t>(kept.address) == buffer) {
                kept = SessionBuffer{};
                break;
            }
        }
    }
}

bool BufferManager::FreeBuffersOfAcqUnit(uint32_t ownerInterfaceId)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return false;
    OwnersPins taken;
    {
        SyncLock guard(manager->m_lock);
        for (OwnersPins* holder : {&manager->m_callersPins, &manager->m_unitsPins}) {
            for (OwnersPin& owners : *holder)
                if (owners.madeFor == ownerInterfaceId) {
                    try {
                        taken.push_back(std::move(owners));
                    } catch (const std::bad_alloc&) {
                        // Left where it is: the buffer stays until its holder gives it up or the module unloads.
                        continue;
                    }
                }
            std::erase_if(*holder, [](const OwnersPin& owners) { return owners.pin.Empty(); });
        }
        manager->m_sessionBuffers.erase(ownerInterfaceId);
    }
    // A list, a unit or a request that pins a buffer keeps it: it goes with the last of them.
    bool any = false;
    for (OwnersPin& owners : taken) {
        owners.madeFor = 0;
        any = DropOwnersPin(std::move(owners)) || any;
    }
    return any;
}

void BufferManager::LeaveBuffersOfAcqUnit(uint32_t ownerInterfaceId)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return;
    OwnersPins taken;
    {
        SyncLock guard(manager->m_lock);
        // Left to the caller: a unit that gets the same interface id later has no claim on them.
        for (OwnersPin& owners : manager->m_callersPins)
            if (owners.madeFor == ownerInterfaceId)
                owners.madeFor = 0;
        try {
            for (OwnersPin& owners : manager->m_unitsPins)
                if (owners.madeFor == ownerInterfaceId)
                    taken.push_back(std::move(owners));
        } catch (const std::bad_alloc&) {
            // What is left stays until the module unloads.
        }
        std::erase_if(manager->m_unitsPins, [](const OwnersPin& owners) { return owners.pin.Empty(); });
        manager->m_sessionBuffers.erase(ownerInterfaceId);
    }
    for (OwnersPin& owners : taken) {
        owners.madeFor = 0;
        DropOwnersPin(std::move(owners));
    }
}

bool BufferManager::IsMadeFor(uintptr_t address, uint32_t ownerInterfaceId)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr || address == 0 || ownerInterfaceId == 0)
        return false;
    SyncLock guard(manager->m_lock);
    return std::any_of(manager->m_callersPins.begin(), manager->m_callersPins.end(), [&](const OwnersPin& owners) {
        return owners.pin.Buffer() == address && owners.madeFor == ownerInterfaceId;
    });
}

void BufferManager::NotYetHandedOut(const void* address)
{
    if (BufferManager* manager = GetManager())
        manager->PassOwnersPin(address, manager->m_callersPins, manager->m_unitsPins);
}

void BufferManager::HandedOut(const void* address)
{
    if (BufferManager* manager = GetManager())
        manager->PassOwnersPin(address, manager->m_unitsPins, manager->m_callersPins);
}

SessionBuffer* BufferManager::FindSessionBuffer(uint32_t interfaceId, SessionBufferMode::Enum mode)
{
    BufferManager* manager = GetManager();
    if (manager == nullptr)
        return nullptr;
    SyncLock guard(manager->m_lock);
    try {
        return &manager->m_sessionBuffers[interfaceId][mode];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* AllocateSessionBuffer(uint32_t size, SessionBufferMode::Enum mode, AcqUnitServices& unit, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    SessionBuffer& kept = unit.GetSessionBuffer(mode);
    if (kept.address != nullptr && kept.size >= size)
        return kept.address;
    void* fresh = BufferManager::AllocateBuffer(size, false, &unit, status);
    if (vexa::Failed(status))
        return fresh;
    // The buffer it replaces stays the unit's: the caller may still hold its address and hand it in again. The new
    // one is the unit's alone until a grab or a snap that succeeds hands it out.
    BufferManager::NotYetHandedOut(fresh);
    kept = SessionBuffer{fresh, size};
    return fresh;
}
