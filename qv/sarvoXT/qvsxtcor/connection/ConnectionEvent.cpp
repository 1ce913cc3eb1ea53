/*
 * Builds connection events and turns them into trace text. An event owns its type and record from
 * construction to destruction, and length() and typeDisplayString() supply the size and name that
 * traceEvent() puts into a single log line.
 */
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionEvent.h"

#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <array>

namespace qv::sarvoXT::XTCore {

namespace {

// Ordered by event value plus one, since INVALID_EVENT_TYPE is -1; a new event type needs its name
// at the matching place.
constexpr std::array<const char*, 24> k_TypeNames = {
    "INVALID_EVENT_TYPE",
    "INACTIVITY_TIMEOUT",
    "XMITBUFF_FLUSH_TIMEOUT",
    "HEARTBEAT_CHECK_TIME",
    "HEARTBEAT_SEND_TIME",
    "INBOUND_PEER_CONNECTED",
    "SOCKET_CONNECTION_ESTABLISHED",
    "RECVD_AUTH_MESSAGE",
    "RECV_AUTH_RESPONSE",
    "NEW_STATE_DESTRUCTO",
    "NEW_STATE_DIALING_OUT",
    "NEW_STATE_DIALING_OUT_RETRY_WAIT",
    "NEW_STATE_AWAIT_AUTH_RESPONSE",
    "NEW_STATE_AWAIT_AUTH_MESSAGE",
    "NEW_STATE_CONNECTED",
    "RECVD_SVC_CONNECT_REQUEST",
    "RECVD_SVC_CONNECT_RESPONSE",
    "RECVD_USER_CHANGE_NOTIFICATION",
    "RECVD_SVC_DISCONNECT_REQUEST",
    "CONNECTION_HEARTBEAT_TIMEOUT",
    "INITIATE_SHUTDOWN",
    "ALL_SOCKETS_CLOSED",
    "DESTROY_SELF",
    "PEER_DISCONNECTED",
};

constexpr std::array<const char*, 4> k_ModeLabels = {"EV_POST ", "EV_PROC ", "EV_SCHED", "EV_CANCL"};

} // namespace

ConnectionEvent::ConnectionEvent(EventType type, EventRecord record) : eventType_(type), record_(std::move(record))
{
    FunctionTrace trace(k_TagConnectionEventFn, "ConnectionEvent::ConnectionEvent");
}

ConnectionEvent::~ConnectionEvent()
{
    FunctionTrace trace(k_TagConnectionEventFn, "ConnectionEvent::~ConnectionEvent");
}

uint32_t ConnectionEvent::length() const
{
    return std::visit(
        [](const auto& record) -> uint32_t {
            // sizeof sees the record structure alone, so text the record keeps elsewhere is not
            // counted.
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, std::monostate>)
                return 0;
            else
                return uint32_t(sizeof record);
        },
        record_);
}

const char* typeDisplayString(EventType type)
{
    // Shifts -1 to 22 onto 0 to 23: DESTROY_SELF, 21, reads entry 22, while 23 gives 24 and falls
    // out of the table.
    const int32_t index = int32_t(type) + 1;
    if (index < 0 || index >= int32_t(k_TypeNames.size()))
        return ">> UNKNOWN EVENT TYPE <<";
    return k_TypeNames[size_t(index)];
}

void traceEvent(const ConnectionEvent* event, int tag, const char* origin, uint16_t connectionID, int mode)
{
    // A null event is dropped silently, and a disabled tag costs no formatting.
    if (!event || !traceEnabled(tag))
        return;
    // Labels are eight characters wide, the fallback too, so trace columns stay aligned.
    const char* label = (mode >= 0 && mode < int(k_ModeLabels.size())) ? k_ModeLabels[size_t(mode)] : "????????";
    TraceLog(tag, origin, "%s: cn=%d | t=%s | len=%d | this=%p", label, int(connectionID),
             typeDisplayString(event->getType()), int(event->length()), static_cast<const void*>(event));
}

} // namespace qv::sarvoXT::XTCore
