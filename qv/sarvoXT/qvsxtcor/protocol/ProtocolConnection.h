// What the framing and the control messages need of a connection, and the records that received control messages
// become. The connection implements it; the records travel as the data of its events.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/sarvoXT/qvsxtcor/protocol/SarvoXTMessage.h"

#include <cstdint>
#include <memory>

namespace qv::sarvoXT::XTCore {

struct AuthMessageRecord
{
    uint16_t sourceID = 0;
};

struct AuthResponseRecord
{
    uint16_t sourceID = 0;
};

/// Owns the name and one reference to the credentials, if any.
struct ServiceConnectRequestRecord
{
    std::unique_ptr<qv::bxl::WideString> serviceName;
    uint16_t requestingSocketID = 0;
    uint8_t requestedVersion = 0;
    qv::bxl::SmartPtr<qv::security::ICredentials> credentials;
};

struct ServiceConnectResponseRecord
{
    int32_t result = 0;
    uint16_t requestingSocketID = 0;
    uint16_t responderSocketID = 0;
    uint8_t serviceVersion = 0;
};

struct ServiceDisconnectRecord
{
    /// The local socket.
    uint16_t destinationID = 0;
};

struct UserChangeRecord
{
    uint16_t destinationID = 0;
    qv::bxl::SmartPtr<qv::security::ICredentials> credentials;
};

class ProtocolConnection
{
public:
    virtual uint16_t connectionID() const = 0;
    /// 0 until the peer's AUTH or AUTH_RESPONSE told it.
    virtual uint16_t peerConnectionID() const = 0;

    /// Sends one whole message, header included.
    virtual void send(const char* data, uint32_t size, bool flush, qv::bxl::StatusChain& status) = 0;
    /// Service data, for the socket of the destination id.
    virtual void dispatchMessage(SarvoXTMessage& message) = 0;
    /// Sets the last-ping time to now, under the lock under which the heartbeat supervision reads it.
    virtual void refreshLastPing() = 0;
    virtual void dumpState() = 0;
    /// Rebuilds received credentials through the user authenticator; raises what reading raises.
    virtual void readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                 const unsigned char*& position, const unsigned char* end) = 0;

    // Post the record as a connection event for the state machine: 0, or k_QueueFailure when it could not be queued.
    // The record's owned parts move to the event only when the post answers 0; otherwise they stay with the record.
    virtual int32_t post(const char* origin, AuthMessageRecord&& record) = 0;
    virtual int32_t post(const char* origin, AuthResponseRecord&& record) = 0;
    virtual int32_t post(const char* origin, ServiceConnectRequestRecord&& record) = 0;
    virtual int32_t post(const char* origin, ServiceConnectResponseRecord&& record) = 0;
    virtual int32_t post(const char* origin, ServiceDisconnectRecord&& record) = 0;
    virtual int32_t post(const char* origin, UserChangeRecord&& record) = 0;

protected:
    ~ProtocolConnection() = default;
};

} // namespace qv::sarvoXT::XTCore
