#include "vexa/source/User/Buffer/BufferListContainer.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/SyncLock.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"

#include <algorithm>
#include <new>
#include <utility>

constinit ModuleWidePointer<BufferListContainer> BufferListContainer::theContainer{"buffer-list container"};

void BufferListContainer::Initialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    Shutdown();
    void* memory = _memNew(sizeof(BufferListContainer), kMemAllocNonPaged);
    if (memory == nullptr)
        return vexa::SetError(status, kKslStatusOutOfMemory);
    auto* container = new (memory) BufferListContainer(status);
    if (vexa::Failed(status)) {
        container->~BufferListContainer();
        _memDelete(memory);
        return;
    }
    if (BufferListContainer* replaced = theContainer.Exchange(container)) {
        // After the teardown the new one comes back, and none is kept.
        replaced->~BufferListContainer();
        _memDelete(replaced);
        return;
    }
    BufferList::CreateEmptyBufferList(status);
}

void BufferListContainer::Shutdown()
{
    BufferListContainer* container = theContainer.Exchange(nullptr);
    if (container != nullptr) {
        container->~BufferListContainer();
        _memDelete(container);
    }
    BufferList::DestroyEmptyBufferList();
}

BufferListContainer::BufferListContainer(int32_t& status)
{
    m_lock = syncOpen(SyncParamLock(kSyncKindMutex), &status);
}

BufferListContainer::~BufferListContainer()
{
    // Lists that a unit still holds live on until the unit lets them go.
    for (BufferListReference& list : m_lists)
        list.Reset();
    if (m_lock != nullptr)
        syncClose(m_lock);
}

void BufferListContainer::Add(BufferList* list, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock guard(m_lock);
    // The room first: a reference that could not be kept would be given back at once, ending a list nobody else
    // holds yet.
    try {
        m_lists.emplace_back();
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory);
    }
    m_lists.back() = BufferListReference(list);
}

BufferListReference BufferListContainer::Find(uint32_t publicId)
{
    // The reference is taken under the lock, so that a remove cannot end the list in between.
    SyncLock guard(m_lock);
    for (const BufferListReference& list : m_lists)
        if (list->GetPublicId() == publicId)
            return list;
    return {};
}

void BufferListContainer::Remove(BufferList* list)
{
    BufferListReference removed;
    {
        SyncLock guard(m_lock);
        auto found = std::find(m_lists.begin(), m_lists.end(), list);
        if (found == m_lists.end())
            return;
        removed = std::move(*found);
        m_lists.erase(found);
    }
    // A last release frees the list's buffers under the buffer manager's lock, which must not nest in this one: a
    // thread holding the manager's lock may wait for a board whose holder waits for this lock.
    removed.Reset();
}

BufferListReference FindBufferList(uint32_t publicId)
{
    BufferListContainer* container = BufferListContainer::GetContainer();
    return container != nullptr ? container->Find(publicId) : BufferListReference{};
}
