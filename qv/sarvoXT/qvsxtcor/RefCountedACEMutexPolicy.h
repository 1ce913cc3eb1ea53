// The reference counting of the core's interface objects: a plain count changed under a mutex that the object's
// owner lends, often one for all objects of that owner.
#pragma once

#include "qv/bxl/RefCounted.h"

#include <ace/Recursive_Thread_Mutex.h>

namespace qv::sarvoXT::XTCore {

/// The object is deleted by the release that drops the count to 0, still under the mutex; the mutex outlives it.
class RefCountedACEMutexPolicy : public qv::bxl::RefCountedThreadUnsafePolicy
{
public:
    explicit RefCountedACEMutexPolicy(ACE_Recursive_Thread_Mutex* mutex) : mutex_(mutex) {}

protected:
    void countUp()
    {
        ACE_Recursive_Thread_Mutex* mutex = mutex_;
        mutex->acquire();
        ++count;
        mutex->release();
    }
    template <typename Destroy>
    void countDown(Destroy&& destroy)
    {
        ACE_Recursive_Thread_Mutex* mutex = mutex_;
        mutex->acquire();
        if (--count == 0)
            destroy();
        mutex->release();
    }

private:
    ACE_Recursive_Thread_Mutex* mutex_;
};

} // namespace qv::sarvoXT::XTCore
