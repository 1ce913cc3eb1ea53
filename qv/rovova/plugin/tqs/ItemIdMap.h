// The two-way map between store objects and the host's items. Item id 0 means that an object is not in the host.
#pragma once

#include "qv/bxl/Guid.h"

#include <cstdint>
#include <map>

namespace qv::tagger::plugin::tqs {

class ItemIdMap
{
public:
    /// 0 when the GUID is not mapped.
    uint32_t findId(const bxl::Guid& guid) const;
    /// The null GUID when the id is not mapped.
    bxl::Guid findGuid(uint32_t id) const;
    /// Maps both directions. An object loaded again gets a new item id, so an older entry of either key is dropped
    /// together with its partner: no change may reach a stale or foreign item.
    void insert(const bxl::Guid& guid, uint32_t id);
    void erase(const bxl::Guid& guid);
    size_t size() const { return m_ids.size(); }

private:
    std::map<bxl::Guid, uint32_t> m_ids;
    std::map<uint32_t, bxl::Guid> m_guids;
};

} // namespace qv::tagger::plugin::tqs
