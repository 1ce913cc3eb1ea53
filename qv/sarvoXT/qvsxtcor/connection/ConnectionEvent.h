// What happens to a connection reaches it as one event: a type and, for received control messages, a record.
#pragma once

#include "qv/bxl/osdep/Event.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/qvsxtcor/XmitBuffer.h"
#include "qv/sarvoXT/qvsxtcor/protocol/ProtocolConnection.h"

#include <atomic>
#include <cstdint>
#include <variant>

namespace qv::sarvoXT::XTCore {

enum EventType : int32_t
{
    INVALID_EVENT_TYPE = -1,
    INACTIVITY_TIMEOUT = 0,
    XMITBUFF_FLUSH_TIMEOUT = 1,
    HEARTBEAT_CHECK_TIME = 2,
    HEARTBEAT_SEND_TIME = 3,
    INBOUND_PEER_CONNECTED = 4,
    SOCKET_CONNECTION_ESTABLISHED = 5,
    RECVD_AUTH_MESSAGE = 6,
    RECV_AUTH_RESPONSE = 7,
    NEW_STATE_DESTRUCTO = 8,
    NEW_STATE_DIALING_OUT = 9,
    NEW_STATE_DIALING_OUT_RETRY_WAIT = 10,
    NEW_STATE_AWAIT_AUTH_RESPONSE = 11,
    NEW_STATE_AWAIT_AUTH_MESSAGE = 12,
    NEW_STATE_CONNECTED = 13,
    RECVD_SVC_CONNECT_REQUEST = 14,
    RECVD_SVC_CONNECT_RESPONSE = 15,
    RECVD_USER_CHANGE_NOTIFICATION = 16,
    RECVD_SVC_DISCONNECT_REQUEST = 17,
    CONNECTION_HEARTBEAT_TIMEOUT = 18,
    INITIATE_SHUTDOWN = 19,
    ALL_SOCKETS_CLOSED = 20,
    DESTROY_SELF = 21,
    PEER_DISCONNECTED = 22,
};

using EventRecord = std::variant<std::monostate, AuthMessageRecord, AuthResponseRecord, ServiceConnectRequestRecord,
                                 ServiceConnectResponseRecord, ServiceDisconnectRecord, UserChangeRecord>;

/// The record's owned parts (name text, credentials) go with the event.
class ConnectionEvent
{
public:
    /// What the connection's queue counts for each event, whatever its record.
    static constexpr uint32_t k_CountedSize = 512;

    explicit ConnectionEvent(EventType type, EventRecord record = {});
    ~ConnectionEvent();
    ConnectionEvent(const ConnectionEvent&) = delete;
    ConnectionEvent& operator=(const ConnectionEvent&) = delete;

    EventType getType() const { return eventType_; }
    EventRecord& record() { return record_; }
    /// The size of the record, 0 without one.
    uint32_t length() const;

private:
    EventType eventType_;
    EventRecord record_;
};

/// ">> UNKNOWN EVENT TYPE <<" outside -1 to 22.
const char* typeDisplayString(EventType type);

enum EventTraceMode : int
{
    k_EventPosted = 0,
    k_EventProcessed = 1,
    k_EventScheduled = 2,
    k_EventCancelled = 3,
};

/// One line under `tag` when it is enabled.
void traceEvent(const ConnectionEvent* event, int tag, const char* origin, uint16_t connectionID, int mode);

/// The completion of a blocking hand-over: the pool signals it when the block comes back, and tells whether the
/// block was written completely or discarded. The waiting sender and the block hold one reference each.
class BlockOnSendEvent final : public SendCompletion
{
public:
    void addRef() override { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() override
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    void signal(bool written) override
    {
        written_.store(written, std::memory_order_release);
        done_.set();
    }

    /// Forever with `k_WaitForever`; true when signalled in time.
    bool wait(uint32_t timeoutMs)
    {
        if (timeoutMs == k_WaitForever) {
            done_.wait();
            return true;
        }
        return done_.wait(timeoutMs);
    }
    bool written() const { return written_.load(std::memory_order_acquire); }

private:
    ~BlockOnSendEvent() = default;

    std::atomic<int32_t> count_{1};
    qv::bxl::osdep::Event done_{false, false};
    std::atomic<bool> written_{false};
};

} // namespace qv::sarvoXT::XTCore
