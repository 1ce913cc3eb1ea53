// The one way to keep a buffer list: a counted reference that takes the list's reference when it is made or copied
// and gives it back exactly once when it goes, emptied or replaced. A list lives while references to it exist and goes
// with the last; nothing else moves the list's count (`AddRef`, `Release` lie beneath this type alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

class BufferList;

template <typename List>
class ListReference
{
public:
    ListReference() = default;
    /// A reference of its own to the list; none for null.
    explicit ListReference(List* list) noexcept : m_list(list)
    {
        if (m_list != nullptr)
            m_list->AddRef();
    }
    ListReference(const ListReference& other) noexcept : ListReference(other.m_list) {}
    ListReference(ListReference&& other) noexcept : m_list(std::exchange(other.m_list, nullptr)) {}
    ListReference& operator=(ListReference other) noexcept
    {
        std::swap(m_list, other.m_list);
        return *this;
    }
    ~ListReference() { Reset(); }

    /// Gives the reference back; the list goes when it was the last. Empty from before the release on, so that what
    /// the list's end runs never meets this reference still naming it.
    void Reset() noexcept
    {
        if (List* list = std::exchange(m_list, nullptr))
            list->Release();
    }

    /// Hands the reference to a caller that gives it back with the list's own `Release`: the raw lookup that the
    /// list's interface keeps (BufferList::FindByPublicId) alone.
    List* HandOutRaw() noexcept { return std::exchange(m_list, nullptr); }

    List* get() const noexcept { return m_list; }
    List* operator->() const noexcept { return m_list; }
    explicit operator bool() const noexcept { return m_list != nullptr; }
    friend bool operator==(const ListReference& reference, const List* list) noexcept
    {
        return reference.m_list == list;
    }
    friend bool operator==(const ListReference& reference, std::nullptr_t) noexcept
    {
        return reference.m_list == nullptr;
    }

private:
    List* m_list = nullptr;
};

using BufferListReference = ListReference<BufferList>;

/// The list of that public id with a reference for the caller; empty when no list has it.
BufferListReference FindBufferList(uint32_t publicId);
