// One end of a conversation between a host and a service on a peer.
#pragma once

#include "qv/bxl/BufferWrapper.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISocketOwner.h"

#include <cstdint>

class VarData;

namespace qv::sarvoXT {

/// The socket attribute that switches the heartbeats of the socket's connection, with a Boolean value.
inline constexpr uint32_t k_SocketAttributeHeartbeat = 4;
/// The time-out of a blocking send or a flush that waits until the data is written, however long that takes.
inline constexpr uint32_t k_WaitForever = 0xFFFFFFFF;

/// A host's last release of a socket lets go of its owner: no call to the owner begins afterwards, whatever the core
/// still holds of the socket, and the owner is released on the releasing thread, or by a call under way on another
/// thread when that ends. A host's release of the core waits for such calls, for a bounded time, so a host that has
/// let go of its sockets and then of the core may unload its module.
class ISocket : public qv::bxl::RefCountedInterface<ISocket>
{
public:
    /// The type is the host's own; peers deliver 1 to 222 and 255 to sockets. A blocking send waits up to
    /// `timeoutMs` for the message to be written.
    virtual void send(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, bool blocking,
                      uint32_t timeoutMs, qv::bxl::StatusChain& status) = 0;
    virtual void getStatus(uint32_t& state, qv::bxl::StatusChain& detail, qv::bxl::StatusChain& status) = 0;
    virtual VarData getAttribute(uint32_t attribute, qv::bxl::StatusChain& status) = 0;
    virtual void setAttribute(uint32_t attribute, const VarData& value, qv::bxl::StatusChain& status) = 0;
    /// The version that the service granted; only a connected socket has one.
    virtual uint8_t getServiceProtocolVersion(qv::bxl::StatusChain& status) = 0;
    virtual qv::bxl::SmartPtr<ISocketOwner> getOwner(qv::bxl::StatusChain& status) = 0;
    virtual void flush(uint32_t timeoutMs, qv::bxl::StatusChain& status) = 0;
    ~ISocket() override = default;
};

} // namespace qv::sarvoXT
