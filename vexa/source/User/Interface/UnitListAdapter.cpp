#include "vexa/source/User/Interface/UnitListAdapter.h"

#include "vexa/source/User/Board/VEXAAcqUnit.h"

UnitListAdapter::UnitListAdapter(BufferList& list) : m_list(list)
{
    m_list.AddRef();
}

UnitListAdapter::~UnitListAdapter()
{
    m_list.Release();
}

void UnitListAdapter::AddRef()
{
    ++m_references;
}

void UnitListAdapter::Release()
{
    if (--m_references == 0)
        delete this;
}

void UnitListAdapter::Validate(VEXAAcqUnit& unit, int32_t& status)
{
    m_list.Validate(unit, status);
}

void* UnitListAdapter::GetElementAddress(uint32_t index) const
{
    int32_t status = 0;
    return reinterpret_cast<void*>(m_list.GetElementWord(index, BufferData::Key::Address, status));
}

bool UnitListAdapter::GetReceivingPosition(uint32_t index, uint32_t& position) const
{
    int32_t status = 0;
    if (index >= m_list.GetElementCount() || m_list.GetElementWord(index, BufferData::Key::ReceivesData, status) == 0)
        return false;
    position = 0;
    for (uint32_t i = 0; i < index; ++i)
        position += m_list.GetElementWord(i, BufferData::Key::ReceivesData, status) != 0 ? 1 : 0;
    return true;
}
