// The host's side of a service socket: received messages, changes of the service connection and of the peer's user.
#pragma once

#include "qv/bxl/BufferWrapper.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"

#include <cstdint>

namespace qv::security {
class IAccessToken;
}

namespace qv::sarvoXT {

/// The states that `ISocketOwner::status` reports. A socket that ends reports the two last ones once each, in order.
enum SocketOwnerState : uint32_t
{
    k_CONNECTED = 5,
    k_DISCONNECTED = 6,
    k_DEAD = 7,
};

class ISocketOwner : public qv::bxl::RefCountedInterface<ISocketOwner>
{
public:
    /// A message of the service's protocol; `data` is valid only during the call.
    virtual void receive(uint8_t messageType, uint8_t flags, const qv::bxl::BufferWrapper& data,
                         qv::bxl::StatusChain& status) = 0;
    virtual void status(uint32_t state, const qv::bxl::StatusChain& detail, qv::bxl::StatusChain& result) = 0;
    /// The peer now acts for the user of this token.
    virtual void onAccessTokenChange(const qv::bxl::SmartPtr<qv::security::IAccessToken>& token,
                                     qv::bxl::StatusChain& status) = 0;
    ~ISocketOwner() override = default;
};

} // namespace qv::sarvoXT
