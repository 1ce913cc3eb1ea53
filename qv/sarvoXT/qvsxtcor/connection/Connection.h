// One TCP peer relationship of the core, inbound or outbound: its event queue, state, stream handler, receiver,
// service sockets and transmit path. Locks and lifetimes are described in ConnectionManager.h.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/sarvoXT/ISarvoSession.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/ServiceInfo.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionEvent.h"
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandlerConnector.h"
#include "qv/sarvoXT/qvsxtcor/connection/SocketManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/ProtocolConnection.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Receiver.h"

#include "qv/sarvoXT/qvsxtcor/connection/CountedEventHandler.h"

#include <ace/Event_Handler.h>
#include <ace/INET_Addr.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace qv::sarvoXT::XTCore {

class ConnectionManager;
class ConnStateBase;
class PeerHandler;
class XmitBuffer;
class XmitBufferFactory;

enum ConnState : int32_t
{
    NEW = 0,
    DIALING_OUT = 1,
    DIALING_OUT_RETRY_WAIT = 2,
    AWAIT_AUTH_MESSAGE = 3,
    AWAIT_AUTH_RESPONSE = 4,
    CONNECTED = 5,
    DESTRUCTO = 6,
};

const char* stateDisplayString(ConnState state);

enum Direction : uint8_t
{
    NOT_SET = 0,
    INBOUND = 1,
    OUTBOUND = 2,
};

/// Times of the heartbeat supervision are taken on the monotonic clock.
using MonotonicTime = std::chrono::steady_clock::time_point;

/// The reactor counts its references: a queued notification or a pending timer keeps it alive, and the connection
/// manager's reference goes when the connection ends (`DESTROY_SELF`).
class Connection : public CountedEventHandler, public ProtocolConnection
{
public:
    static constexpr uint16_t k_FirstConnectionID = 1001;
    /// Queued events that one reactor dispatch processes at most.
    static constexpr uint32_t k_EventsPerDispatch = 64;
    /// The event queue resumes reading its peer once it has drained to this many bytes, counted as the queue counts.
    static constexpr size_t k_EventQueueLowWaterMark = 16384;

    /// `id` comes from the manager, which skips ids still in its table.
    Connection(ACE_Reactor* reactor, ConnectionManager* manager, uint16_t id);
    ~Connection() override;

    // ProtocolConnection
    uint16_t connectionID() const override { return connectionID_; }
    uint16_t peerConnectionID() const override { return peerConnectionID_.load(); }
    void send(const char* data, uint32_t length, bool flush, qv::bxl::StatusChain& status) override;
    void dispatchMessage(SarvoXTMessage& message) override;
    void refreshLastPing() override;
    void dumpState() override;
    void readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>& credentials, const unsigned char*& position,
                         const unsigned char* end) override;
    int32_t post(const char* origin, AuthMessageRecord&& record) override;
    int32_t post(const char* origin, AuthResponseRecord&& record) override;
    int32_t post(const char* origin, ServiceConnectRequestRecord&& record) override;
    int32_t post(const char* origin, ServiceConnectResponseRecord&& record) override;
    int32_t post(const char* origin, ServiceDisconnectRecord&& record) override;
    int32_t post(const char* origin, UserChangeRecord&& record) override;

    /// Never waits: 0, or k_QueueFailure. An event refused after DESTROY_SELF, or a second PEER_DISCONNECTED,
    /// counts as posted.
    int32_t postEvent(const char* origin, EventType type, EventRecord record = {});

    // ACE_Event_Handler: queue notifications, timers, the end.
    int handle_output(ACE_HANDLE) override;
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override;

    /// A one-shot timer that carries the event back to `processEvent`; the reactor's id, -1 on failure.
    long schedule_timer(const char* origin, EventType type, const ACE_Time_Value& delay);
    /// Does nothing for a timer that fired already.
    void cancel_timer(long timerID);

    void attachPeerHandler(PeerHandler* handler);
    void detachPeerHandler();
    /// 1 with the stream's remote address, 0 without a stream.
    int getPeerAddress(ACE_INET_Addr& address);
    int32_t matchPeer(const ACE_INET_Addr& address) const;
    void setDialoutAddr(const ServiceInfo& service);
    const ACE_INET_Addr& dialoutAddr() const { return peerAddr_; }
    void setDirection(Direction direction);
    Direction direction() const { return direction_; }
    const char* directionDisplayString() const;

    void shouldSendHeartbeatMessages(bool send) { sendHeartbeats_.store(send); }
    bool sendHeartbeats() const { return sendHeartbeats_.load(); }

    void createOutboundSocket(const ServiceInfo& service, uint8_t version, const ComPtr<ISarvoSession>& session,
                              const qv::bxl::SmartPtr<ISocketOwner>& owner, qv::bxl::SmartPtr<ISocket>& socket,
                              qv::bxl::StatusChain& status);
    void connectRemotePeerToService(const qv::bxl::WideString& serviceName, uint16_t requestingSocketID,
                                    uint16_t& localSocketID, uint8_t requestedVersion, uint8_t& serviceVersion,
                                    const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                                    qv::bxl::StatusChain& status);

    // Transmit path. Every send serialises on the transmit lock.
    /// A service message. A non-blocking one is refused with k_SendQueueFull above `Xmitter_MaxBytesToEnqueue`; a
    /// blocking one waits up to `timeoutMs` for its last block, and answers k_NotConnected unless it was written.
    void send(SarvoXTMessage& message, bool blocking, uint32_t timeoutMs, qv::bxl::StatusChain& status);
    void flushXmitBuffer(uint32_t timeoutMs);
    /// The bytes that the stream handler holds for the peer; 0 without one.
    uint64_t queuedBytes();
    void startXmitTimerIfNeeded(qv::bxl::StatusChain& status);
    void cancelXmitTimer();

    /// Set while a peer handler reads no further input because the event queue is full.
    bool inputPaused() const { return inputPaused_.load(); }
    bool eventQueueFull();

    void setPeerConnectionID(uint16_t id) { peerConnectionID_.store(id); }
    bool connected() const { return connected_.load(); }
    void markConnected();
    MonotonicTime lastPingTime();
    MonotonicTime heartbeatSentTime();
    /// Called by the stream handler, under the transmit lock, at each write attempt.
    void noteWriteAttempt() { heartbeatSentTime_ = std::chrono::steady_clock::now(); }

    std::recursive_mutex& xmitLock() { return xmitLock_; }
    PeerHandlerConnector& connector() { return connector_; }
    SocketManager& socketManager() { return socketManager_; }
    Receiver& receiver() { return receiver_; }
    ConnectionManager& manager() { return *connectionManager_; }
    ACE_Reactor* connectionReactor() const { return reactor_; }
    ConnState currentState();
    uint32_t numPeerConnects() const { return numPeerConnects_; }

    /// Processes one event as a queue or timer would; for the states and for tests of them.
    void processEvent(ConnectionEvent& event);

private:
    int32_t putq(std::unique_ptr<ConnectionEvent> event, const char* origin);
    int processStateChangeEvents(ConnectionEvent& event);
    void setNewState(ConnState state);
    void initiateShutdown();
    void cancelAllTimers();
    void emptyMessageQueue();
    void trySendXmitBlock(bool force, uint32_t timeoutMs, qv::bxl::StatusChain& status);
    bool controlQueueExceeded();
    void notifyReactor();
    /// Reads the peer again once the event queue is down to its low-water mark.
    void resumeInputIfDrained();
    void teardown();

    ACE_Reactor* reactor_;
    PeerHandlerConnector connector_;
    const uint16_t connectionID_;
    std::atomic<uint16_t> peerConnectionID_{0};

    // Serialises the processing of one connection's events, queued or from timers, on all worker threads.
    std::recursive_mutex processLock_;
    std::unique_ptr<ConnStateBase> state_;

    PeerHandler* peerHandler_ = nullptr; // holds a reactor reference while set
    Direction direction_ = NOT_SET;
    MonotonicTime createTime_;
    MonotonicTime stateStartTime_;
    MonotonicTime peerConnectionTime_{};
    uint32_t numPeerConnects_ = 0;
    MonotonicTime lastPingTime_{};
    MonotonicTime heartbeatSentTime_{};
    ConnectionManager* connectionManager_;
    SocketManager socketManager_;
    ACE_INET_Addr peerAddr_;
    Receiver receiver_;

    std::recursive_mutex xmitLock_;
    XmitBuffer* xmitBlock_ = nullptr;
    long xmitTimerID_ = -1;
    uint32_t xmitBlockLimit_ = 0;
    XmitBufferFactory* xmitBufferFactory_;
    ACE_Time_Value xmitFlushInterval_;
    bool peerIsSet_ = false;
    bool xmitTimerRunning_ = false;
    std::atomic<bool> connected_{false};
    std::atomic<bool> sendHeartbeats_{true};

    std::mutex eventQueueLock_;
    std::deque<std::unique_ptr<ConnectionEvent>> eventQueue_;
    size_t highWaterEvents_;
    size_t lowWaterEvents_;
    bool notifyPending_ = false;
    bool peerDisconnectedPosted_ = false;
    bool destroySelfQueued_ = false;
    std::atomic<bool> inputPaused_{false};
    // Set by the teardown on whichever thread ends the connection; read by timers and events on the others.
    std::atomic<bool> tornDown_{false};

    // Timers still pending in the reactor, by their event, so that none is lost or released twice.
    std::mutex timerLock_;
    std::map<const ConnectionEvent*, std::pair<long, std::unique_ptr<ConnectionEvent>>> timers_;
};

} // namespace qv::sarvoXT::XTCore
