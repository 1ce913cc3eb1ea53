/*
 * Finds the driver's PCI devices, builds an object for each and hands them out by handle, serial
 * number or pointer. A record sits in the active or failed list, moves to the removed list when
 * its device goes, and is deleted when its last reference is dropped. The table lock guards the
 * lists; each record's own lock is held for the length of a kernel call. A thread may take the
 * table lock while holding a record lock, but must not wait for a record lock while holding the
 * table lock. ReferenceDevice and DereferenceDevice bracket a call.
 */
#include "vexa/source/Kernel/Devices/DeviceTable.h"

#include "vexa/VexaStatus.h"
#include "vexa/source/Kernel/StatusRules.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kClientCode = FourCharCode("vexa");

// Constant initialisation makes the table and its size ready before dynamic initialisers in other
// source files run, so RegisterClass may be called from those.
DeviceTable::CreateFunction creationTable[DeviceTable::kMaxClasses] = {};
uint32_t creationTableSize = 0;
// Shared by all tables rather than kept in one, so a rebuilt table does not hand out the numbers
// of the last one again until the 32-bit counter wraps. It is atomic because it is advanced
// outside the table lock.
std::atomic<uint32_t> nextDeviceHandleId{DeviceTable::kFirstHandle};

// The record is passed by value because std::remove shifts elements: a reference into the list
// could change its value midway.
template <typename List>
void Erase(List& list, typename List::value_type record)
{
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

} // namespace

// Returns a value only so that a static variable can be initialised with the call. Classes are
// later asked in the order they were stored, and a full table takes no more.
int DeviceTable::RegisterClass(CreateFunction create)
{
    if (creationTableSize < kMaxClasses)
        creationTable[creationTableSize++] = create;
    return 1;
}

bool DeviceTable::HasClasses()
{
    return creationTableSize > 0;
}

// The caller owns the result. A table whose set-up failed is still returned, so a non-null pointer
// does not mean success; the status does.
VEXADeviceTable* DeviceTable::Create(int32_t& status)
{
    auto* table = new (std::nothrow) DeviceTable(status);
    if (table == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return table;
}

DeviceTable::DeviceTable(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    m_tree = iDeviceTree::getDeviceTree();
    if (m_tree == nullptr) {
        vexa::SetError(status, kErrHardwareNotResponding);
        return;
    }
    m_filter = m_tree->newFilter(&status);
    if (m_filter == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return;
    }
    m_filter->setAttribute(kDevFilterBusType, kDevBusTypePci, &status);
    m_filter->setAttribute(kDevFilterClient, kClientCode, &status);
    if (vexa::Failed(status))
        return;
    // Devices built now may already look the table up.
    singleton = this;
    iDeviceQueryResult* found = m_tree->queryDevices(m_filter, kDevQueryMatchingFilter, 0, &status);
    if (found == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return;
    }
    if (vexa::Failed(status)) {
        m_tree->releaseQueryResult(found);
        return;
    }
    // Uses the overload that keeps its status to itself, so a board that cannot be built does not
    // stop the loop or fail the table.
    for (uint32_t i = 0; i < found->getCount(); ++i)
        observeDevDeviceInserted(found->getDevice(i));
    // The registrations are members because the tree is given their addresses, and the destructor
    // needs the same addresses to unregister.
    m_removalRegistration = {.kind = kDevNotifyRemoval,
                             .filterId = m_filter->getIdentifier(),
                             .removed = static_cast<iDevObserverDeviceRemoved*>(this)};
    m_insertionRegistration = {.kind = kDevNotifyInsertion,
                               .filterId = m_filter->getIdentifier(),
                               .inserted = static_cast<iDevObserverDeviceInserted*>(this)};
    m_tree->registerObserver(&m_insertionRegistration, &status);
    m_tree->registerObserver(&m_removalRegistration, &status);
    m_registered = true;
    m_tree->releaseQueryResult(found);
}

DeviceTable::~DeviceTable()
{
    // Observers go first, so that the lists are not changed by new arrivals while they are being
    // emptied. After an early failure in the constructor there is nothing to unregister.
    if (m_registered) {
        m_tree->unregisterObserver(&m_insertionRegistration);
        m_tree->unregisterObserver(&m_removalRegistration);
    }
    if (m_filter != nullptr)
        m_tree->releaseFilter(m_filter);
    // Each record is taken out under the table lock, and its running call is waited for without it: a call that
    // is ending needs the table lock for its epilog.
    for (;;) {
        DeviceRecord* record = nullptr;
        bool wasActive = false;
        {
            std::lock_guard guard(m_lock);
            // Active devices are taken before failed ones, each list from its back, so the newest
            // goes first.
            List& list = !m_activeDevices.empty() ? m_activeDevices : m_failedDevices;
            if (list.empty())
                break;
            wasActive = &list == &m_activeDevices;
            record = list.back();
            list.pop_back();
            // Room was made when the record was listed.
            m_removedDevices.push_back(record);
            ++record->referenceCount;
            record->removed = true;
        }
        // The device is still on the bus: its KSL device goes back to the tree.
        iDevice* kslDevice = record->kslDevice;
        // The KSL device was read from the record beforehand because this call can drop the last
        // reference and delete the record.
        Remove(record, wasActive);
        m_tree->releaseDevice(kslDevice);
    }
    // Cleared only after the devices are gone, since ForgetRemovedDevice reaches the table through
    // it. The comparison keeps a table that failed before publishing itself from wiping out
    // another one.
    if (singleton == this)
        singleton = nullptr;
}

// Asks each class in turn until one claims the board: with three classes and a claim by the
// second, the third is not asked. A claim without an object counts as lack of memory. An object
// can come back together with an error, and the caller then keeps it as a failed device.
VEXADevice* DeviceTable::CreateDevice(iDevice* device, int32_t& status)
{
    bool claimed = false;
    VEXADevice* object = nullptr;
    for (uint32_t i = 0; i < creationTableSize && !claimed; ++i)
        object = creationTable[i](device, claimed, status);
    if (!claimed) {
        vexa::SetError(status, kErrUnknownBoard);
        return nullptr;
    }
    if (object == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return object;
}

void DeviceTable::observeDevDeviceInserted(iDevice* device)
{
    int32_t own = 0;
    observeDevDeviceInserted(device, own);
}

void DeviceTable::observeDevDeviceInserted(iDevice* device, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    int32_t local = 0;
    auto* object = static_cast<VEXADeviceBase*>(CreateDevice(device, local));
    // Only a missing object fails the insertion. An object whose start-up failed leaves this
    // status alone and keeps its error in creationStatus. Listed records therefore have a device,
    // which the serial-number searches rely on.
    if (object == nullptr)
        status = local;
    auto* record = new (std::nothrow) DeviceRecord;
    const uint32_t handle = nextDeviceHandleId++;
    if (record == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
    } else {
        record->device = object;
        record->kslDevice = device;
        record->creationStatus = local;
        record->handle = {handle};
    }
    if (!vexa::Failed(status)) {
        std::lock_guard guard(m_lock);
        List& list = vexa::Failed(local) ? m_failedDevices : m_activeDevices;
        // Room is reserved first, so the push_back that follows cannot throw.
        if (MakeRoomFor(list)) {
            list.push_back(record);
            return;
        }
        vexa::SetError(status, kErrOutOfMemory);
    }
    // Reached when the record was not listed. Deleting a null record is harmless, and the number
    // already taken for its handle is simply skipped.
    delete record;
    if (object != nullptr)
        delete object;
    else
        m_tree->releaseDevice(device);
}

// Reserves in advance for the worst case, in which each listed device is removed. With 2 removed,
// 3 active and 1 failed, the removed list gets room for 7, counting the newcomer. Moving a record
// between lists keeps that sum, so removal needs no memory. The caller holds the table lock.
bool DeviceTable::MakeRoomFor(List& list)
{
    try {
        list.reserve(list.size() + 1);
        m_removedDevices.reserve(m_removedDevices.size() + m_activeDevices.size() + m_failedDevices.size() + 1);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void DeviceTable::observeDevDeviceRemoved(iDevice* device)
{
    int32_t own = 0;
    observeDevDeviceRemoved(device, own);
}

void DeviceTable::observeDevDeviceRemoved(iDevice* device, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    DeviceRecord* record = nullptr;
    bool wasActive = false;
    {
        std::lock_guard guard(m_lock);
        for (List* list : {&m_activeDevices, &m_failedDevices}) {
            const auto found =
                std::find_if(list->begin(), list->end(), [&](const DeviceRecord* r) { return r->kslDevice == device; });
            if (found == list->end())
                continue;
            record = *found;
            wasActive = list == &m_activeDevices;
            list->erase(found);
            break;
        }
        // A device that was never listed is ignored without an error.
        if (record == nullptr)
            return;
        // Room was made when the record was listed.
        m_removedDevices.push_back(record);
        // This extra reference belongs to Remove, which gives it back through Drop. It keeps the
        // record and its lock alive while Forget drops the reference of the list. Setting the flag
        // under the table lock as well makes callers already waiting for the record lock turn
        // back.
        ++record->referenceCount;
        record->removed = true;
    }
    Remove(record, wasActive);
}

// Must be called without the table lock, with the record already in the removed list and counted
// once more.
void DeviceTable::Remove(DeviceRecord* record, bool wasActive)
{
    {
        // A kernel call running on the device ends first.
        std::lock_guard recordGuard(record->lock);
        if (record->device != nullptr)
            record->device->DeviceRemoved(wasActive);
        else
            Forget(nullptr);
    }
    // Stands outside the guard's scope because the lock is part of the record: deleting the record
    // first would leave the guard unlocking freed memory.
    Drop(record);
}

void DeviceTable::ForgetRemovedDevice(VEXADevice* device)
{
    // The cast yields null when no table is published, and the call then does nothing.
    if (auto* table = dynamic_cast<DeviceTable*>(singleton))
        table->Forget(device);
}

// Taking the record off the list and dropping its reference happen together, so a second call for
// the same device finds nothing and cannot drop it twice.
void DeviceTable::Forget(VEXADevice* device)
{
    DeviceRecord* record = nullptr;
    {
        std::lock_guard guard(m_lock);
        record = Find(m_removedDevices, device);
        if (record == nullptr)
            return;
        Erase(m_removedDevices, record);
    }
    Drop(record);
}

void DeviceTable::Drop(DeviceRecord* record)
{
    // fetch_sub returns the count before the subtraction: going from 2 to 1 returns 2 and keeps
    // the record, going from 1 to 0 returns 1 and deletes it. The device object is not deleted
    // here.
    if (record->referenceCount.fetch_sub(1) == 1)
        delete record;
}

DeviceTable::DeviceRecord* DeviceTable::Find(const List& list, const VEXADevice* device)
{
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const DeviceRecord* r) { return r->device == device; });
    return found != list.end() ? *found : nullptr;
}

// Removed devices are still found until they are forgotten, but the pointer carries no reference.
// ReferenceDevice looks only at the active and failed lists, so it answers kErrDeviceGone for
// them.
VEXADevice* DeviceTable::GetDeviceFromHandle(const VEXADeviceHandle& handle)
{
    std::lock_guard guard(m_lock);
    for (const List* list : {&m_activeDevices, &m_failedDevices, &m_removedDevices})
        for (const DeviceRecord* record : *list)
            if (record->handle == handle)
                return record->device;
    return nullptr;
}

// On success the caller holds one reference and the record lock, so calls on one device run one at
// a time; DereferenceDevice must follow. On failure it holds neither.
void DeviceTable::ReferenceDevice(VEXADevice* device, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    DeviceRecord* record = nullptr;
    {
        std::lock_guard guard(m_lock);
        if (device != nullptr) {
            record = Find(m_activeDevices, device);
            if (record == nullptr)
                record = Find(m_failedDevices, device);
        }
        if (record == nullptr || record->removed)
            return vexa::SetError(status, kErrDeviceGone);
        ++record->referenceCount;
    }
    // The wait happens without the table lock, since the running call needs that lock to finish.
    // The reference taken above keeps the record alive meanwhile, and the device may be removed
    // during the wait, hence the second check.
    record->lock.lock();
    if (record->removed) {
        vexa::SetError(status, kErrDeviceGone);
        record->lock.unlock();
        Drop(record);
    }
}

void DeviceTable::DereferenceDevice(VEXADevice* device, int32_t&)
{
    std::lock_guard guard(m_lock);
    DeviceRecord* record = nullptr;
    // The removed list is searched too, because the device may have been pulled while the call was
    // running.
    for (const List* list : {&m_activeDevices, &m_failedDevices, &m_removedDevices})
        if (record == nullptr && device != nullptr)
            record = Find(*list, device);
    if (record == nullptr)
        return;
    // Unlocking has to come before Drop, which may delete the record and its lock.
    record->lock.unlock();
    Drop(record);
}

uint32_t DeviceTable::GetActiveDeviceCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<uint32_t>(m_activeDevices.size());
}

bool DeviceTable::AnyDeviceClaimed()
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_activeDevices.begin(), m_activeDevices.end(),
                       [](const DeviceRecord* r) { return r->device->IsClaimed(); });
}

uint32_t DeviceTable::GetSerialNumbers(uint32_t* serialNumbers, uint32_t maxCount, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    std::lock_guard guard(m_lock);
    // With room for 2 and 5 active devices, the first 2 are written; with room for 0, the array is
    // not touched.
    const uint32_t count = std::min<uint32_t>(maxCount, static_cast<uint32_t>(m_activeDevices.size()));
    for (uint32_t i = 0; i < count; ++i)
        serialNumbers[i] = m_activeDevices[i]->device->GetSerialNumber();
    return count;
}

VEXADeviceHandle DeviceTable::GetDevice(uint32_t serialNumber, GetDeviceMode mode, bool& firstClaim, int32_t& status)
{
    std::lock_guard guard(m_lock);
    firstClaim = false;
    auto bySerial = [&](const List& list) -> DeviceRecord* {
        for (DeviceRecord* record : list)
            if (record->device->GetSerialNumber() == serialNumber)
                return record;
        return nullptr;
    };
    DeviceRecord* record = bySerial(m_activeDevices);
    if (record == nullptr && mode == GetDeviceMode::ActiveOrFailed)
        record = bySerial(m_failedDevices);
    if (record == nullptr) {
        vexa::SetError(status, kErrDeviceGone);
        return {0};
    }
    // This mode only looks the device up: nothing is claimed and firstClaim stays false. Any other
    // mode searches the active devices alone and claims the one it finds.
    if (mode == GetDeviceMode::ActiveOrFailed)
        return record->handle;
    const uint32_t claims = record->device->Acquire(status);
    if (vexa::Failed(status))
        return {0};
    firstClaim = claims == 1;
    return record->handle;
}

// A null device means all active devices owned by the current process. The result is the number
// released, 0 if none matched.
uint32_t DeviceTable::ReleaseDevice(VEXADevice* device, int32_t& status)
{
    std::lock_guard guard(m_lock);
    uint32_t released = 0;
    for (auto it = m_activeDevices.rbegin(); it != m_activeDevices.rend(); ++it) {
        VEXADeviceBase* candidate = (*it)->device;
        const bool match = device != nullptr ? candidate == device : candidate->IsOwnedByCurrentProcess();
        if (!match)
            continue;
        candidate->Release(status);
        ++released;
    }
    return released;
}

uint32_t DeviceTable::GetFailedDeviceCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<uint32_t>(m_failedDevices.size());
}

uint32_t DeviceTable::GetFailedDeviceInfo(tMemBlockReferenceTemplate<FailedDeviceInfo> block, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    std::lock_guard guard(m_lock);
    const uint32_t count = std::min<uint32_t>(block.getCount(&status), static_cast<uint32_t>(m_failedDevices.size()));
    // The pointer is requested only when there is something to write, so an empty block or an
    // empty list returns 0 without it.
    FailedDeviceInfo* info = count != 0 ? block.getPointer(&status) : nullptr;
    if (info == nullptr)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        info[i] = {m_failedDevices[i]->device->GetSerialNumber(), m_failedDevices[i]->creationStatus};
    return count;
}

void DeviceTable::NotifyOfDyingProcess(int32_t& status)
{
    std::lock_guard guard(m_lock);
    // Each active device is told, newest first, whatever the status says after the one before.
    for (auto it = m_activeDevices.rbegin(); it != m_activeDevices.rend(); ++it)
        (*it)->device->NotifyOfDyingProcess(status);
}
