// The reference counting of the core's interface objects: a plain count changed under a mutex that the object's
// owner lends, often one for all objects of that owner.
#pragma once

#include "qv/bxl/RefCounted.h"

#include <ace/Recursive_Thread_Mutex.h>

namespace qv::sarvoXT::XTCore {

/// ACE's recursive mutex under the names that the library's lock policy calls.
class RecursiveACEMutex : public ACE_Recursive_Thread_Mutex
{
public:
    void lock() { acquire(); }
    void unlock() { release(); }
};

/// The object is deleted by the release that drops the count to 0, still under the mutex; the mutex outlives it.
class RefCountedACEMutexPolicy : public qv::bxl::RefCountedLockPolicy<RecursiveACEMutex>
{
public:
    using RefCountedLockPolicy::RefCountedLockPolicy;
};

} // namespace qv::sarvoXT::XTCore
