// The unit's current list as an export looks at it, kept through a ListReference while the export uses it.
#pragma once

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/ListReference.h"

/// The unit's current list, held while it is looked at.
class CurrentList
{
public:
    explicit CurrentList(const VEXAAcqUnit& unit) : m_list(unit.GetBufferList()) {}

    UnitBufferList* get() const { return m_list.get(); }
    bool Loops() const { return m_list && m_list->Loops(); }
    uint32_t GetNumElements() const { return m_list ? m_list->GetNumElements() : 0; }

private:
    ListReference<UnitBufferList> m_list;
};
