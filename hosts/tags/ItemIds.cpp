#include "hosts/tags/ItemIds.h"

#include <stdexcept>

namespace qv::tagger::host {

uint32_t ItemIds::allocate()
{
    std::lock_guard guard(m_lock);
    if (m_used.size() == UINT32_MAX)
        throw std::length_error("no item id left");
    // The counter wraps past the top and skips 0 and ids still in use.
    while (m_next == 0 || m_used.count(m_next) != 0)
        ++m_next;
    const uint32_t id = m_next++;
    m_used.insert(id);
    return id;
}

void ItemIds::release(uint32_t id)
{
    std::lock_guard guard(m_lock);
    m_used.erase(id);
}

bool ItemIds::inUse(uint32_t id) const
{
    std::lock_guard guard(m_lock);
    return m_used.count(id) != 0;
}

uint32_t ItemIds::count() const
{
    std::lock_guard guard(m_lock);
    return static_cast<uint32_t>(m_used.size());
}

} // namespace qv::tagger::host
