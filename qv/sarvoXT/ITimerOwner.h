// The callback of a client timer, implemented by the host.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/StatusChain.h"

#include <cstdint>

namespace qv::sarvoXT {

class ITimerOwner : public qv::bxl::RefCountedInterface<ITimerOwner>
{
public:
    /// Called on a reactor thread at each expiry, with the handle given to `scheduleTimer`.
    virtual void tick(uint32_t handle, qv::bxl::StatusChain& status) = 0;
    ~ITimerOwner() override = default;
};

} // namespace qv::sarvoXT
