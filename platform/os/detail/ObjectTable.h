// Inside the kernel: the objects of one kind by id, and the frame of a call on one of them.
#pragma once

#include "platform/os/detail/Kernel.h"

#include <cerrno>
#include <map>
#include <memory>

namespace os::detail {

/// Guarded by the kernel lock. An id is never given twice, so a deleted object's handle stays refused.
template <typename Object, typename Handle>
class ObjectTable
{
public:
    Handle Add(std::shared_ptr<Object> object)
    {
        const uint32_t id = m_next++;
        m_objects.emplace(id, std::move(object));
        return ToHandle<Handle>(id);
    }

    /// Null, with errno EINVAL, for a handle that names nothing.
    std::shared_ptr<Object> Find(Handle handle) const
    {
        const auto found = m_objects.find(FromHandle(handle));
        if (found == m_objects.end()) {
            errno = EINVAL;
            return nullptr;
        }
        return found->second;
    }

    void Remove(Handle handle) { m_objects.erase(FromHandle(handle)); }

    /// Enters the kernel and runs `call` (KernelEntry&, Object&) on the object, or fails for a bad handle. The
    /// object stays alive for the call, even when another task deletes it meanwhile.
    template <typename Call>
    int With(Handle handle, Call call)
    {
        KernelEntry entry;
        const std::shared_ptr<Object> object = Find(handle);
        if (!object)
            return ERROR;
        return call(entry, *object);
    }

private:
    std::map<uint32_t, std::shared_ptr<Object>> m_objects;
    uint32_t m_next = 1;
};

} // namespace os::detail
