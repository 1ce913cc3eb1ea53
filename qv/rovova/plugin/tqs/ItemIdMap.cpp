#include "qv/rovova/plugin/tqs/ItemIdMap.h"

namespace qv::tagger::plugin::tqs {

uint32_t ItemIdMap::findId(const bxl::Guid& guid) const
{
    auto found = m_ids.find(guid);
    return found == m_ids.end() ? 0 : found->second;
}

bxl::Guid ItemIdMap::findGuid(uint32_t id) const
{
    auto found = m_guids.find(id);
    return found == m_guids.end() ? bxl::Guid() : found->second;
}

void ItemIdMap::insert(const bxl::Guid& guid, uint32_t id)
{
    erase(guid);
    if (auto older = m_guids.find(id); older != m_guids.end()) {
        m_ids.erase(older->second);
        m_guids.erase(older);
    }
    m_ids.emplace(guid, id);
    m_guids.emplace(id, guid);
}

void ItemIdMap::erase(const bxl::Guid& guid)
{
    auto found = m_ids.find(guid);
    if (found == m_ids.end())
        return;
    // Only the id's entry that points back to this GUID belongs to it.
    if (auto back = m_guids.find(found->second); back != m_guids.end() && back->second == guid)
        m_guids.erase(back);
    m_ids.erase(found);
}

} // namespace qv::tagger::plugin::tqs
