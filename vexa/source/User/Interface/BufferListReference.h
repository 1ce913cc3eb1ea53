// Counted references on buffer lists, taken by the lookup of a public id or from a unit, and given back on every
// way out.
#pragma once

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Buffer/BufferList.h"

class BufferListReference
{
public:
    explicit BufferListReference(uint32_t publicId) : m_list(BufferList::FindByPublicId(publicId)) {}
    ~BufferListReference()
    {
        if (m_list != nullptr)
            m_list->Release();
    }
    BufferListReference(const BufferListReference&) = delete;
    BufferListReference& operator=(const BufferListReference&) = delete;

    BufferList* get() const { return m_list; }
    BufferList* operator->() const { return m_list; }
    explicit operator bool() const { return m_list != nullptr; }

private:
    BufferList* m_list;
};

/// The unit's current list, held while it is looked at.
class CurrentList
{
public:
    explicit CurrentList(const VEXAAcqUnit& unit) : m_list(unit.GetBufferList())
    {
        if (m_list != nullptr)
            m_list->AddRef();
    }
    ~CurrentList()
    {
        if (m_list != nullptr)
            m_list->Release();
    }
    CurrentList(const CurrentList&) = delete;
    CurrentList& operator=(const CurrentList&) = delete;

    UnitBufferList* get() const { return m_list; }
    bool Loops() const { return m_list != nullptr && m_list->Loops(); }
    uint32_t GetNumElements() const { return m_list != nullptr ? m_list->GetNumElements() : 0; }

private:
    UnitBufferList* m_list;
};
