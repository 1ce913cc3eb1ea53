// The host's side of a registered service: it is offered each socket that a peer connects to it.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"

#include <cstdint>

namespace qv::sarvoXT {

class IService : public qv::bxl::RefCountedInterface<IService>
{
public:
    /// Answers the owner of the new socket, or nothing (or a failed status) to refuse it.
    virtual qv::bxl::SmartPtr<ISocketOwner> onServiceConnect(const qv::bxl::SmartPtr<ISocket>& socket,
                                                             uint8_t requestedVersion, uint8_t& grantedVersion,
                                                             qv::bxl::StatusChain& status) = 0;
    ~IService() override = default;
};

} // namespace qv::sarvoXT
