// What connections and sockets need of the service registry, the user authenticator and the session manager. The
// connection manager holds one of each, given by the core; without one a connection behaves as described below.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/sarvoXT/ISarvoSession.h"
#include "qv/sarvoXT/ISocketOwner.h"

#include <cstdint>
#include <functional>

namespace qv::sarvoXT::XTCore {

class SarvoXTSocket;

/// Without one, every service is unknown (k_GenericFailure).
class ServiceDirectory
{
public:
    /// Makes the socket to offer, or answers null with a failed status.
    using SocketMaker = std::function<SarvoXTSocket*(qv::bxl::StatusChain& status)>;

    /// Finds the service "name/type"; only then makes the socket, so that a refusal takes no socket id, and offers
    /// it to the service. True when the service took the socket, which then has its owner; otherwise the status
    /// says why. The core keeps no reference of the owner's beside the socket's, so that the socket's host alone
    /// decides when the owner goes.
    virtual bool connectToService(const qv::bxl::WideString& serviceName, const SocketMaker& makeSocket,
                                  uint8_t requestedVersion, uint8_t& serviceVersion, qv::bxl::StatusChain& status) = 0;

protected:
    ~ServiceDirectory() = default;
};

/// Without one, every peer is admitted and credentials cannot be read.
class SocketAuthenticator
{
public:
    virtual void authenticate(SarvoXTSocket& socket, const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                              qv::bxl::StatusChain& status) = 0;
    /// `peerAddress` is the stream's real remote IPv4 address, host order.
    virtual void authenticateHost(SarvoXTSocket& socket, uint32_t peerAddress, qv::bxl::StatusChain& status) = 0;
    /// Drops the socket's request; never waits, since it runs under the socket lock.
    virtual void cancelRequest(SarvoXTSocket& socket) = 0;
    /// Rebuilds received credentials; raises what reading raises.
    virtual void readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                 const unsigned char*& position, const unsigned char* end) = 0;

protected:
    ~SocketAuthenticator() = default;
};

/// Without one, sockets have no domain session and connect without credentials.
class SocketSessions
{
public:
    /// Answers whether the session is a domain session, which then reports its user changes to the socket.
    virtual bool registerSocket(const ComPtr<ISarvoSession>& session, SarvoXTSocket& socket) = 0;
    virtual void unregisterSocket(SarvoXTSocket& socket) = 0;
    /// The user's credentials of the socket's domain session, empty for none.
    virtual qv::bxl::SmartPtr<qv::security::ICredentials> credentials(SarvoXTSocket& socket) = 0;

protected:
    ~SocketSessions() = default;
};

} // namespace qv::sarvoXT::XTCore
