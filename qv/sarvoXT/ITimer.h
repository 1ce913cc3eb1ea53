// A one-shot or periodic timer of the core, as its host holds it.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/StatusChain.h"

#include <cstdint>

namespace qv::sarvoXT {

/// Releasing the last reference stops the timer and lets go of its owner: no tick reaches the owner afterwards, even
/// one that was already on its way, and a tick under way is waited for by the host's release of the core. Periods are
/// in seconds.
class ITimer : public qv::bxl::RefCountedInterface<ITimer>
{
public:
    virtual bool running(qv::bxl::StatusChain& status) const = 0;
    virtual double period(qv::bxl::StatusChain& status) const = 0;
    virtual uint32_t handle(qv::bxl::StatusChain& status) const = 0;
    /// Starts with a new period, which must be above 0.
    virtual void start(double period, qv::bxl::StatusChain& status) = 0;
    /// Starts with the stored period.
    virtual void start(qv::bxl::StatusChain& status) = 0;
    virtual void stop(qv::bxl::StatusChain& status) = 0;
    /// Applies from the next expiry on; only a running timer takes it.
    virtual void changePeriod(double period, qv::bxl::StatusChain& status) = 0;
    ~ITimer() override = default;
};

} // namespace qv::sarvoXT
