// The tag engine's item ids: handed out once each, never 0, and free again when their item is removed.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace qv::tagger::host {

class ItemIds
{
public:
    /// A fresh id, never 0 and never one in use.
    uint32_t allocate();
    /// Unknown ids are ignored.
    void release(uint32_t id);
    bool inUse(uint32_t id) const;
    uint32_t count() const;

private:
    mutable std::mutex m_lock;
    std::set<uint32_t> m_used;
    uint32_t m_next = 1;
};

} // namespace qv::tagger::host
