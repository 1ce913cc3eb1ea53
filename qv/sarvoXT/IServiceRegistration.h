// The handle of a registered service; the registration lasts while the host holds it.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/Vector.h"
#include "qv/sarvoXT/ISocket.h"

#include <cstdint>

namespace qv::sarvoXT {

/// Releasing the last reference ends the registration and lets go of the service: no connect reaches it afterwards,
/// and one under way is waited for by the host's release of the core.
class IServiceRegistration : public qv::bxl::RefCountedInterface<IServiceRegistration>
{
public:
    virtual void getSockets(qv::bxl::Vector<qv::bxl::SmartPtr<ISocket>>& sockets, qv::bxl::StatusChain& status) = 0;
    virtual void getClients(qv::bxl::Vector<uint32_t>& clients, qv::bxl::StatusChain& status) = 0;
    virtual void unregisterService(qv::bxl::StatusChain& status) = 0;
    ~IServiceRegistration() override = default;
};

} // namespace qv::sarvoXT
