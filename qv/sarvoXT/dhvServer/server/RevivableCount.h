// A thread-safe reference count that a thread which found the object by a plain pointer can take only while the
// object is still alive.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"

#include <atomic>
#include <cstdint>

namespace qv::sarvoXT::dhvServer {

/// The core calls connections and timers on its own threads, outside its locks, and the server is released by its
/// host at any time: whoever holds only a pointer takes a reference with `tryAddRef`, which fails once the count has
/// reached 0 and the object is on its way out.
class RevivableCount : public bxl::DLLAlloced
{
public:
    virtual ~RevivableCount() = default;

    bool tryAddRef()
    {
        int32_t current = m_count.load();
        while (current > 0)
            if (m_count.compare_exchange_weak(current, current + 1))
                return true;
        return false;
    }

protected:
    void countUp() { m_count.fetch_add(1); }
    template <typename Destroy>
    void countDown(Destroy&& destroy)
    {
        if (m_count.fetch_sub(1) == 1)
            destroy();
    }

private:
    std::atomic<int32_t> m_count{0};
};

/// A reference to an object found by a plain pointer, or null when it is already on its way out.
template <typename T>
bxl::SmartPtr<T> TryHold(T* object)
{
    if (!object || !object->tryAddRef())
        return nullptr;
    bxl::SmartPtr<T> held(object);
    object->release();
    return held;
}

} // namespace qv::sarvoXT::dhvServer
