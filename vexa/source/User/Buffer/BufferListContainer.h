// The process-wide set of the buffer lists that callers created: one reference to each, found by public id.
#pragma once

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/User/Buffer/ListReference.h"

#include "platform/ksl/Sync.h"

#include <cstdint>
#include <vector>

class BufferList;

class BufferListContainer
{
public:
    /// Makes theContainer (replacing one left over) and BufferList::emptyBufferList; -50352 without memory; a lock
    /// that cannot be opened leaves theContainer null and its error in the status. Nothing with an error held.
    static void Initialize(int32_t& status);
    /// Releases every list left, clears theContainer and destroys BufferList::emptyBufferList.
    static void Shutdown();
    static BufferListContainer* GetContainer() { return theContainer.Get(); }
    /// The place of theContainer, from the module's start-up to its teardown (ModuleWide.h).
    static void BuildModuleWide() { theContainer.Build(); }
    static void DestroyModuleWide() { theContainer.Destroy(); }

    ~BufferListContainer();
    BufferListContainer(const BufferListContainer&) = delete;
    BufferListContainer& operator=(const BufferListContainer&) = delete;

    /// Takes a reference to the list and keeps it; without memory, keeps none.
    void Add(BufferList* list, int32_t& status);
    /// The first list of that id with a reference taken for the caller, or an empty reference.
    BufferListReference Find(uint32_t publicId);
    /// Drops the container's reference to the list, which may destroy it; a list not held changes nothing.
    void Remove(BufferList* list);

private:
    explicit BufferListContainer(int32_t& status);

    static ModuleWidePointer<BufferListContainer> theContainer;

    iSync* m_lock = nullptr;
    std::vector<BufferListReference> m_lists;
};
