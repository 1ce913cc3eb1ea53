// The core's own hold of an object that counts its hosts' holds apart from the core's: a socket, a client timer, a
// service record. With the host's last hold the object lets go of the host's own object, whatever the core holds.
#pragma once

#include "qv/bxl/SmartPtr.h"

namespace qv::sarvoXT::XTCore {

struct CoreHoldPolicy
{
    template <typename T>
    static void take(T* held)
    {
        held->holdByCore();
    }
};

struct CoreReleasePolicy
{
    template <typename T>
    static void drop(T* held)
    {
        held->releaseByCore();
    }
};

template <typename T>
using CoreHeld = qv::bxl::SmartPtr<T, CoreHoldPolicy, CoreReleasePolicy>;

} // namespace qv::sarvoXT::XTCore
