#include "vexa/source/Kernel/PhysMemMap.h"

#include "vexa/source/Kernel/KernelMemory.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Thread.h"

#include <algorithm>

PhysMemMap* PhysMemMap::singleton = nullptr;

namespace {

constexpr uint32_t kMinimumBlock = 8;
constexpr uint32_t kBlockAlignment = 8;

} // namespace

void PhysMemMap::Initialize(int32_t& status)
{
    singleton = Kernel::New<PhysMemMap>();
    if (singleton == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
}

void PhysMemMap::Shutdown()
{
    Kernel::Delete(singleton);
    singleton = nullptr;
}

PhysMemMap::~PhysMemMap()
{
    for (Record& record : m_records)
        Release(record);
}

void PhysMemMap::Release(Record& record)
{
    int32_t status = 0;
    record.block.Block().unmapMemoryFromUserMode(record.userAddress, &status);
    record.block.Block().free(&status);
    record.block.ClearSize();
}

void PhysMemMap::Allocate(uint32_t size, bool contiguous, bool flag32, PhysMemBlock& block, int32_t& status,
                          Owner owner)
{
    block = PhysMemBlock{};
    if (vexa::Failed(status))
        return;
    std::lock_guard guard(m_lock);
    try {
        m_records.reserve(m_records.size() + 1);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return;
    }

    tMemAllocationFlags flags = kMemAllocNonPaged;
    if (contiguous)
        flags |= kMemAllocContiguous;
    if (flag32)
        flags |= kMemAllocCacheCoherent;
    Record record{tProcessUtility::getCurrentProcessId(), owner, nullptr, tMemBlockReferenceEx(size)};
    int32_t local = 0;
    record.block.Block().allocate(std::max(size, kMinimumBlock), &local, flags, kBlockAlignment);
    if (!vexa::Failed(local))
        record.userAddress =
            record.block.Block().mapMemoryToUserMode(std::max(size, kMinimumBlock), kMemMapDefault, &local);
    // An allocated block counts as locked for its whole life: it never moves and keeps its bus address.
    void* kernelAddress = record.block.Block().getPointer(&local);
    const uint32_t physicalAddress = record.block.Block().getPhysicalAddress(0, &local);
    if (vexa::Failed(local)) {
        int32_t cleanup = 0;
        if (record.userAddress != nullptr)
            record.block.Block().unmapMemoryFromUserMode(record.userAddress, &cleanup);
        record.block.Block().free(&cleanup);
        vexa::SetError(status, kErrOutOfMemory);
        return;
    }
    block = PhysMemBlock{size, physicalAddress, kernelAddress, record.userAddress};
    m_records.push_back(record);
}

void PhysMemMap::Free(const PhysMemBlock& block, int32_t& status)
{
    std::lock_guard guard(m_lock);
    auto found = std::find_if(m_records.begin(), m_records.end(), [&](const Record& record) {
        int32_t local = 0;
        return record.block.Block().getPhysicalAddress(0, &local) == block.physicalAddress && !vexa::Failed(local);
    });
    if (found == m_records.end()) {
        vexa::SetError(status, kErrInvalidArgument);
        return;
    }
    Release(*found);
    m_records.erase(found);
}

void PhysMemMap::ReleaseProcess(uint32_t processId)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_records, [&](Record& record) {
        if (record.owner != Owner::CallingProcess || record.processId != processId)
            return false;
        Release(record);
        return true;
    });
}

bool PhysMemMap::HasCallerBlocks()
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_records.begin(), m_records.end(),
                       [](const Record& record) { return record.owner == Owner::CallingProcess; });
}
