// Builds, sends and parses the control messages of the protocol: heartbeat, the authentication exchange, service
// connect and its response, service disconnect and user change. Headers are big-endian, control bodies little-endian.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/sarvoXT/ServiceInfo.h"
#include "qv/sarvoXT/qvsxtcor/protocol/ProtocolConnection.h"
#include "qv/sarvoXT/qvsxtcor/protocol/SarvoXTMessage.h"

#include <cstdint>

namespace qv::sarvoXT::XTCore {

class MessageProcessor
{
public:
    /// The body of a SERVICE_CONNECT_RESPONSE.
    static constexpr uint32_t k_ServiceConnectResponseSize = 9;

    static void sendAuth(ProtocolConnection& connection, qv::bxl::StatusChain& status);
    /// The source id is the connection's only when `result` is 0.
    static void sendAuthResponse(ProtocolConnection& connection, int32_t result, qv::bxl::StatusChain& status);
    static void sendServiceConnect(ProtocolConnection& connection, const ServiceInfo& service, uint16_t socketId,
                                   uint8_t protocolVersion,
                                   const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                   qv::bxl::StatusChain& status);
    static void sendServiceConnectResponse(ProtocolConnection& connection, int32_t result, uint16_t localSocketId,
                                           uint16_t peerSocketId, uint8_t protocolVersion,
                                           qv::bxl::StatusChain& status);
    /// Flushes; the status of the send is dropped.
    static void sendServiceDisconnect(ProtocolConnection& connection, uint16_t sourceSocketId,
                                      uint16_t destinationSocketId);
    static void sendHeartbeatMessage(ProtocolConnection& connection, qv::bxl::StatusChain& status);
    static void sendUserChangeNotificationMessage(ProtocolConnection& connection, uint16_t sourceSocketId,
                                                  uint16_t destinationSocketId,
                                                  const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                                  qv::bxl::StatusChain& status);

    /// Hands on one complete received message by its type. Nothing thrown while it is handled leaves it.
    static void processMessage(ProtocolConnection& connection, SarvoXTMessage& message);

    static void processHeartbeatMessage(ProtocolConnection& connection, SarvoXTMessage& message);
    static void processAuth(ProtocolConnection& connection, SarvoXTMessage& message);
    static void processAuthResponse(ProtocolConnection& connection, SarvoXTMessage& message);
    static void processServiceConnect(ProtocolConnection& connection, SarvoXTMessage& message);
    static void processServiceConnectResponse(ProtocolConnection& connection, SarvoXTMessage& message);
    static void processServiceDisconnect(ProtocolConnection& connection, SarvoXTMessage& message);
    static void processUserChangeNotification(ProtocolConnection& connection, SarvoXTMessage& message);
};

} // namespace qv::sarvoXT::XTCore
