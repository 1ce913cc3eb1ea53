// A counted reference on a buffer list, taken by the lookup of its public id and given back on every way out.
#pragma once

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
