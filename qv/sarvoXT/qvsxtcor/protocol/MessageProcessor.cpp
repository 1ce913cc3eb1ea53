#include "qv/sarvoXT/qvsxtcor/protocol/MessageProcessor.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/protocol/MessageType.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <exception>
#include <memory>
#include <new>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::StatusChain;
using qv::bxl::WideString;
using CredentialsPtr = qv::bxl::SmartPtr<qv::security::ICredentials>;

constexpr uint32_t k_Header = SarvoXTMessage::k_HeaderSize;
/// The body of a USER_CHANGE_NOTIFICATION without credentials: a 32-bit zero.
constexpr uint32_t k_NoCredentialsSize = 4;

std::unique_ptr<char[]> AllocateMessage(uint32_t size)
{
    return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

void WriteHeader(char* buffer, uint8_t type, uint32_t bodyLength, uint16_t flags, uint16_t source, uint16_t destination)
{
    SarvoXTMessage header;
    header.type_ = type;
    header.bodyLength_ = bodyLength;
    header.flags_ = flags;
    header.fixedByte_ = SarvoXTMessage::k_FixedByte;
    header.sourceID_ = source;
    header.destinationID_ = destination;
    header.writeHeader(reinterpret_cast<uint8_t*>(buffer));
}

/// A message without body.
void SendEmpty(ProtocolConnection& connection, uint8_t type, uint16_t source, uint16_t destination, bool flush,
               StatusChain& status)
{
    char buffer[k_Header];
    WriteHeader(buffer, type, 0, 0, source, destination);
    connection.send(buffer, k_Header, flush, status);
}

const unsigned char* Bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

} // namespace

void MessageProcessor::sendAuth(ProtocolConnection& connection, StatusChain& status)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::sendAuth");
    status.setCode(status::k_GenericFailure);
    TraceLog(k_TagControlMessages, "MessageProcessor::sendAuth", "SEND: AUTH");
    SendEmpty(connection, AUTH, connection.connectionID(), 0, false, status);
}

void MessageProcessor::sendAuthResponse(ProtocolConnection& connection, int32_t result, StatusChain& status)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::sendAuthResponse");
    status.setCode(status::k_GenericFailure);
    TraceLog(k_TagControlMessages, "MessageProcessor::sendAuthResponse", "SEND: AUTH_RESPONSE");
    const uint16_t source = result == 0 ? connection.connectionID() : 0;
    SendEmpty(connection, AUTH_RESPONSE, source, connection.peerConnectionID(), false, status);
}

void MessageProcessor::sendServiceConnect(ProtocolConnection& connection, const ServiceInfo& service, uint16_t socketId,
                                          uint8_t protocolVersion, const CredentialsPtr& credentials,
                                          StatusChain& status)
{
    static constexpr const char* k_Function = "MessageProcessor::sendServiceConnect";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    status.setCode(status::k_GenericFailure);
    TraceLog(k_TagControlMessages, k_Function, "SEND: SERVICE_CONNECT src=%d dest=%d", connection.connectionID(),
             connection.peerConnectionID());

    const WideString name = service.name + WideString(u"/") + service.type;
    const uint64_t body = uint64_t(name.serializedSize()) + sizeof(uint16_t) + sizeof(uint8_t) +
                          (credentials ? credentials->serializedSize() : 0);
    if (k_Header + body > UINT32_MAX)
        return status.setCode(status::k_BufferOverflow);
    const auto size = uint32_t(k_Header + body);
    const auto buffer = AllocateMessage(size);
    if (!buffer)
        return status.setCode(status::k_OutOfMemory);

    char* const end = buffer.get() + size;
    try {
        char* cursor = buffer.get() + k_Header;
        name.serialize(cursor, end);
        qv::bxl::serialize(socketId, cursor, end);
        qv::bxl::serialize(protocolVersion, cursor, end);
        if (credentials)
            credentials->serialize(cursor, end);
    } catch (const qv::bxl::exception::Exception& failure) {
        // Not only an overflow: a name that is no valid text, or credentials that fail, must not throw at the host.
        status.setStatus(failure.getErrorCode(), WideString(u"Error constructing service connect message for "
                                                            u"sending to peer"));
        TraceError(k_Function, "serialization failed for service '%s'", qv::bxl::WideToAnsi(name).c_str());
        return;
    }
    WriteHeader(buffer.get(), SERVICE_CONNECT, uint32_t(body), credentials ? k_FlagCredentials : 0,
                connection.connectionID(), connection.peerConnectionID());
    connection.send(buffer.get(), size, false, status);
}

void MessageProcessor::sendServiceConnectResponse(ProtocolConnection& connection, int32_t result,
                                                  uint16_t localSocketId, uint16_t peerSocketId,
                                                  uint8_t protocolVersion, StatusChain& status)
{
    static constexpr const char* k_Function = "MessageProcessor::sendServiceConnectResponse";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    status.setCode(status::k_GenericFailure);
    TraceLog(k_TagControlMessages, k_Function, "SEND: SERVICE_CONNECT_RESPONSE");

    char buffer[k_Header + k_ServiceConnectResponseSize];
    char* const end = buffer + sizeof buffer;
    try {
        char* cursor = buffer + k_Header;
        qv::bxl::serialize(result, cursor, end);
        qv::bxl::serialize(peerSocketId, cursor, end);
        qv::bxl::serialize(localSocketId, cursor, end);
        qv::bxl::serialize(protocolVersion, cursor, end);
    } catch (const qv::bxl::exception::BufferOverflow& overflow) {
        status.setStatus(overflow.getErrorCode(), WideString(u"Error constructing service connect response "
                                                             u"message for sending to peer"));
        TraceError(k_Function, "serialization failed for sockets (peer=%d, local=%d)", peerSocketId, localSocketId);
        return;
    }
    WriteHeader(buffer, SERVICE_CONNECT_RESPONSE, k_ServiceConnectResponseSize, 0, connection.connectionID(),
                connection.peerConnectionID());
    connection.send(buffer, sizeof buffer, false, status);
}

void MessageProcessor::sendServiceDisconnect(ProtocolConnection& connection, uint16_t sourceSocketId,
                                             uint16_t destinationSocketId)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::sendServiceDisconnect");
    TraceLog(k_TagControlMessages, "MessageProcessor::sendServiceDisconnect",
             "SEND: SERVICE_DISCONNECT src=%d, dest=%d", sourceSocketId, destinationSocketId);
    StatusChain dropped;
    SendEmpty(connection, SERVICE_DISCONNECT, sourceSocketId, destinationSocketId, true, dropped);
}

void MessageProcessor::sendHeartbeatMessage(ProtocolConnection& connection, StatusChain& status)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::sendHeartbeatMessage");
    TraceLog(k_TagControlMessages, "MessageProcessor::sendHeartbeatMessage", "SEND: MSGTYPE_HEARTBEAT src=%d, dest=%d",
             connection.connectionID(), connection.peerConnectionID());
    SendEmpty(connection, MSGTYPE_HEARTBEAT, connection.connectionID(), connection.peerConnectionID(), true, status);
}

void MessageProcessor::sendUserChangeNotificationMessage(ProtocolConnection& connection, uint16_t sourceSocketId,
                                                         uint16_t destinationSocketId,
                                                         const CredentialsPtr& credentials, StatusChain& status)
{
    static constexpr const char* k_Function = "MessageProcessor::sendUserChangeNotificationMessage";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    TraceLog(k_TagControlMessages, k_Function, "SEND: USER_CHANGE_NOTIFICATION");

    const uint64_t body = credentials ? credentials->serializedSize() : k_NoCredentialsSize;
    if (k_Header + body > UINT32_MAX)
        return status.setCode(status::k_BufferOverflow);
    const auto size = uint32_t(k_Header + body);
    const auto buffer = AllocateMessage(size);
    if (!buffer) {
        status.setCode(status::k_OutOfMemory);
        TraceError(k_Function, "Failed to allocate %u byte buffer for user change notification", unsigned(size));
        return;
    }
    char* const end = buffer.get() + size;
    try {
        char* cursor = buffer.get() + k_Header;
        if (credentials)
            credentials->serialize(cursor, end);
        else
            qv::bxl::serialize(uint32_t(0), cursor, end);
    } catch (const qv::bxl::exception::Exception& failure) {
        status.setCode(failure.getErrorCode());
        TraceError(k_Function, "serialization failed for user change notification");
        return;
    }
    WriteHeader(buffer.get(), USER_CHANGE_NOTIFICATION, uint32_t(body), 0, sourceSocketId, destinationSocketId);
    connection.send(buffer.get(), size, false, status);
}

void MessageProcessor::processMessage(ProtocolConnection& connection, SarvoXTMessage& message)
{
    static constexpr const char* k_Function = "MessageProcessor::processMessage";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    // A peer's bytes or a host's callback may throw anything; none of it may reach the reactor.
    try {
        const uint8_t type = message.type_;
        if (IsServiceType(type))
            return connection.dispatchMessage(message);
        switch (type) {
        case NIL_MESSAGE: TraceLog(k_TagControlMessages, k_Function, "RECV: NIL_MESSAGE"); return;
        case MSGTYPE_HEARTBEAT: return processHeartbeatMessage(connection, message);
        case AUTH: return processAuth(connection, message);
        case AUTH_RESPONSE: return processAuthResponse(connection, message);
        case SERVICE_CONNECT: return processServiceConnect(connection, message);
        case SERVICE_CONNECT_RESPONSE: return processServiceConnectResponse(connection, message);
        case SERVICE_DISCONNECT: return processServiceDisconnect(connection, message);
        case USER_CHANGE_NOTIFICATION: return processUserChangeNotification(connection, message);
        default:
            TraceError(k_Function, "Error: Unknown message type '%d' received.  Ignoring message\n", int(type));
            return;
        }
    } catch (const std::exception& exception) {
        TraceError(k_Function, "exception while handling message type %d: %s", int(message.type_), exception.what());
    } catch (...) {
        TraceError(k_Function, "unknown exception while handling message type %d", int(message.type_));
    }
}

void MessageProcessor::processHeartbeatMessage(ProtocolConnection& connection, SarvoXTMessage& message)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::processHeartbeatMessage");
    TraceLog(k_TagControlMessages, "MessageProcessor::processHeartbeatMessage",
             "RECV: MSGTYPE_HEARTBEAT src=%d, dest=%d", message.sourceID_, message.destinationID_);
    connection.refreshLastPing();
    connection.dumpState();
}

void MessageProcessor::processAuth(ProtocolConnection& connection, SarvoXTMessage& message)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::processAuth");
    TraceLog(k_TagControlMessages, "MessageProcessor::processAuth", "RECV: AUTH");
    connection.post("MessageProcessor::processAuth", AuthMessageRecord{message.sourceID_});
}

void MessageProcessor::processAuthResponse(ProtocolConnection& connection, SarvoXTMessage& message)
{
    FunctionTrace trace(k_TagMessageProcessorFn, "MessageProcessor::processAuthResponse");
    TraceLog(k_TagControlMessages, "MessageProcessor::processAuthResponse", "RECV: AUTH_RESPONSE");
    connection.post("MessageProcessor::processAuthResponse", AuthResponseRecord{message.sourceID_});
}

void MessageProcessor::processServiceConnect(ProtocolConnection& connection, SarvoXTMessage& message)
{
    static constexpr const char* k_Function = "MessageProcessor::processServiceConnect";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    TraceLog(k_TagControlMessages, k_Function, "RECV: SERVICE_CONNECT");

    ServiceConnectRequestRecord record;
    int32_t result = status::k_GenericFailure;
    try {
        record.serviceName = std::make_unique<WideString>();
    } catch (const std::bad_alloc&) {
        result = status::k_OutOfMemory;
    }
    if (record.serviceName) {
        // Every failure to read the body or the credentials makes the request malformed.
        bool parsed = false;
        try {
            const char* cursor = message.body_;
            const char* const end = message.body_ + message.bodyLength();
            record.serviceName->deserialize(cursor, end);
            qv::bxl::deserialize(record.requestingSocketID, cursor, end);
            qv::bxl::deserialize(record.requestedVersion, cursor, end);
            if (message.flags_ & k_FlagCredentials) {
                const unsigned char* position = Bytes(cursor);
                connection.readCredentials(record.credentials, position, Bytes(end));
            }
            parsed = true;
        } catch (...) {
            result = status::k_DeserializationError;
            TraceError(k_Function, "deserialization failed");
        }
        if (parsed)
            result = connection.post(k_Function, std::move(record));
    }
    if (result == 0)
        return;
    // The record still owns its parts and frees them on leaving.
    StatusChain answer;
    sendServiceConnectResponse(connection, result, 0, record.requestingSocketID, 0, answer);
}

void MessageProcessor::processServiceConnectResponse(ProtocolConnection& connection, SarvoXTMessage& message)
{
    static constexpr const char* k_Function = "MessageProcessor::processServiceConnectResponse";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    TraceLog(k_TagControlMessages, k_Function, "RECV: SERVICE_CONNECT_RESPONSE");

    ServiceConnectResponseRecord record{status::k_GenericFailure, 0, 0, 0};
    try {
        const char* cursor = message.body_;
        const char* const end = message.body_ + message.bodyLength();
        qv::bxl::deserialize(record.result, cursor, end);
        qv::bxl::deserialize(record.requestingSocketID, cursor, end);
        qv::bxl::deserialize(record.responderSocketID, cursor, end);
        qv::bxl::deserialize(record.serviceVersion, cursor, end);
    } catch (...) {
        TraceError(k_Function, "deserialization failed");
        TraceError(k_Function, "Service Connect Failed 3");
        return;
    }
    if (connection.post(k_Function, std::move(record)) != 0)
        TraceError(k_Function, "Service Connect Failed 3");
}

void MessageProcessor::processServiceDisconnect(ProtocolConnection& connection, SarvoXTMessage& message)
{
    static constexpr const char* k_Function = "MessageProcessor::processServiceDisconnect";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    TraceLog(k_TagControlMessages, k_Function, "RECV: SERVICE_DISCONNECT src=%d, dest=%d", message.sourceID_,
             message.destinationID_);
    connection.post(k_Function, ServiceDisconnectRecord{message.destinationID_});
}

void MessageProcessor::processUserChangeNotification(ProtocolConnection& connection, SarvoXTMessage& message)
{
    static constexpr const char* k_Function = "MessageProcessor::processUserChangeNotification";
    FunctionTrace trace(k_TagMessageProcessorFn, k_Function);
    TraceLog(k_TagControlMessages, k_Function, "RECV: USER_CHANGE_NOTIFICATION");

    UserChangeRecord record;
    record.destinationID = message.destinationID_;
    try {
        const unsigned char* position = Bytes(message.body_);
        connection.readCredentials(record.credentials, position, position + message.bodyLength());
    } catch (...) {
        TraceError(k_Function, "deserialization failed");
        return;
    }
    if (connection.post(k_Function, std::move(record)) != 0)
        TraceError(k_Function, "postEvent(RECVD_USER_CHANGE_NOTIFICATION) failed");
}

} // namespace qv::sarvoXT::XTCore
