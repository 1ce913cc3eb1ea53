/*
 * Implements what a connection does in each of its states. The connection hands in events one at a
 * time under its process lock, and a state answers by sending messages, working on sockets or
 * posting a NEW_STATE event. An accepted connection goes from NEW, usually by way of
 * AWAIT_AUTH_MESSAGE, to CONNECTED; a dialled one goes through DIALING_OUT and
 * AWAIT_AUTH_RESPONSE. Time-outs, lost streams and silent peers lead to DESTRUCTO, which waits for
 * the sockets to close and then asks for the connection's destruction. Timers belong to the state
 * that started them and are stopped when it is left.
 */
#include "qv/sarvoXT/qvsxtcor/connection/ConnStates.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandler.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/MessageProcessor.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;

// Gives null when the event carries another kind of record, so callers must test the result before
// use.
template <typename Record>
Record* RecordOf(ConnectionEvent& event)
{
    return std::get_if<Record>(&event.record());
}

} // namespace

// The name is copied into a string, which must not be built from null; hence the fallback text.
ConnStateBase::ConnStateBase(Connection* connection, ConnState state, const char* name)
    : state_(state), name_(name ? name : ">> UNKNOWN STATE <<"), connection_(connection)
{}

void InactivityTimer::start(const char* origin, int32_t seconds)
{
    FunctionTrace trace(k_TagConnectionStateFn, "InactivityTimer::start");
    // If scheduling fails the id is -1, and a later stop does nothing. An id still held from an
    // earlier start would be overwritten, so a start must follow a stop or a firing.
    timerID_ = connection_.schedule_timer(origin, INACTIVITY_TIMEOUT, ACE_Time_Value(seconds));
}

void InactivityTimer::stop()
{
    FunctionTrace trace(k_TagConnectionStateFn, "InactivityTimer::stop");
    // The id is cleared as it is handed over, so a second stop finds -1 and cancels nothing.
    connection_.cancel_timer(std::exchange(timerID_, -1));
}

// ---- NEW and AWAIT_AUTH_RESPONSE ---------------------------------------------------------------------------------

namespace {

// The strings serve traces and the origins of posted events; the option supplies the time-out in
// seconds.
const ConnStateAwaitingPeer::Rules k_NewRules = {
    "NEW",
    "ConnStateNew::onEnter",
    "ConnStateNew::onExit",
    "ConnStateNew::processEvent",
    "INACTIVITY_TIMEOUT in ConnStateNew",
    Option::Connection_NewConnectionInactivityTimeout,
    false,
};

const ConnStateAwaitingPeer::Rules k_AwaitAuthMessageRules = {
    "AWAIT_AUTH_MESSAGE",
    "ConnStateAwaitAuthMessage::onEnter",
    "ConnStateAwaitAuthMessage::onExit",
    "ConnStateAwaitAuthMessage::processEvent",
    "INACTIVITY_TIMEOUT in ConnStateAwaitAuthMessage",
    Option::Connection_AuthMessageInactivitityTimeout,
    true,
};

/// The peer's AUTH: its connection id is noted and answered, and the connection is up.
bool AnswerAuth(Connection& connection, ConnectionEvent& event, const char* origin)
{
    // An AUTH event without its record counts as not awaited, just like an event of another type.
    auto* record = event.getType() == RECVD_AUTH_MESSAGE ? RecordOf<AuthMessageRecord>(event) : nullptr;
    if (!record)
        return false;
    connection.setPeerConnectionID(record->sourceID);
    StatusChain status;
    // The response is given to the send path before CONNECTED is posted, so whatever the entry to
    // that state sets off comes after it.
    MessageProcessor::sendAuthResponse(connection, 0, status);
    connection.postEvent(origin, NEW_STATE_CONNECTED);
    return true;
}

const ConnStateAwaitingPeer::Rules k_AwaitAuthResponseRules = {
    "AWAIT_AUTH_RESPONSE",
    "ConnStateAwaitAuthResponse::onEnter",
    "ConnStateAwaitAuthResponse::onExit",
    "ConnStateAwaitAuthResponse::processEvent",
    "INACTIVITY_TIMEOUT in ConnStateAwaitAuthResponse",
    Option::Connection_AuthMessageInactivitityTimeout,
    true,
};

} // namespace

// The rules are kept by reference and must outlive the state; the constants above do. The
// connection is dereferenced for the timer and must not be null.
ConnStateAwaitingPeer::ConnStateAwaitingPeer(Connection* connection, ConnState state, const Rules& rules)
    : ConnStateBase(connection, state, rules.name), rules_(rules), inactivityTimer_(*connection)
{}

int ConnStateAwaitingPeer::onEnter()
{
    FunctionTrace trace(k_TagConnectionStateFn, rules_.onEnterName);
    inactivityTimer_.start(rules_.onEnterName, Options::integer(rules_.timeout));
    return 0;
}

int ConnStateAwaitingPeer::onExit(ConnState)
{
    FunctionTrace trace(k_TagConnectionStateFn, rules_.onExitName);
    // Without this, a time-out started in NEW could fire in AWAIT_AUTH_MESSAGE and be taken there
    // for that state's own, ending the connection too early.
    inactivityTimer_.stop();
    return 1;
}

// Handles the two endings that the waiting states share and leaves the other events to
// onPeerMessage, whose false means that the event was not awaited.
int ConnStateAwaitingPeer::processEvent(ConnectionEvent& event)
{
    const char* name = rules_.processEventName;
    FunctionTrace trace(k_TagConnectionStateFn, name);
    switch (event.getType()) {
    case INACTIVITY_TIMEOUT:
        // Forgets the id first: onExit stops the timer later, and by then the reactor may have
        // given the same id to another one.
        inactivityTimer_.fired();
        TraceError(name, "%s", rules_.timeoutText);
        // The change is posted, not made here: replacing the state destroys this object, which
        // must not happen while its method runs.
        connection_->postEvent(name, NEW_STATE_DESTRUCTO);
        break;
    case PEER_DISCONNECTED:
        // Closes the stream at once instead of when the posted change is handled. DESTRUCTO
        // detaches again on entry, which then does nothing.
        connection_->detachPeerHandler();
        connection_->postEvent(name, NEW_STATE_DESTRUCTO);
        break;
    default:
        if (!onPeerMessage(event) && rules_.traceUnexpected)
            TraceError(name, "Received unexpected Event %d", int(event.getType()));
        break;
    }
    return 0;
}

ConnStateNew::ConnStateNew(Connection* connection) : ConnStateAwaitingPeer(connection, NEW, k_NewRules) {}

// Takes AUTH as well as the stream's connect. If both are queued, the request for
// AWAIT_AUTH_MESSAGE lands behind AUTH, so AUTH is still handled in NEW. The two posted changes
// then run in order and the connection ends up in CONNECTED.
bool ConnStateNew::onPeerMessage(ConnectionEvent& event)
{
    if (event.getType() == INBOUND_PEER_CONNECTED) {
        // The next state starts a timer of its own, so the wait for AUTH is measured from the
        // stream's connect and not from the acceptance.
        connection_->postEvent(rules_.processEventName, NEW_STATE_AWAIT_AUTH_MESSAGE);
        return true;
    }
    return AnswerAuth(*connection_, event, rules_.processEventName);
}

ConnStateAwaitAuthMessage::ConnStateAwaitAuthMessage(Connection* connection)
    : ConnStateAwaitingPeer(connection, AWAIT_AUTH_MESSAGE, k_AwaitAuthMessageRules)
{}

bool ConnStateAwaitAuthMessage::onPeerMessage(ConnectionEvent& event)
{
    return AnswerAuth(*connection_, event, rules_.processEventName);
}

ConnStateAwaitAuthResponse::ConnStateAwaitAuthResponse(Connection* connection)
    : ConnStateAwaitingPeer(connection, AWAIT_AUTH_RESPONSE, k_AwaitAuthResponseRules)
{}

bool ConnStateAwaitAuthResponse::onPeerMessage(ConnectionEvent& event)
{
    // This ends the exchange on the dialling side: the peer's id is noted and nothing is sent
    // back. A response without its record is treated as unexpected.
    auto* record = event.getType() == RECV_AUTH_RESPONSE ? RecordOf<AuthResponseRecord>(event) : nullptr;
    if (!record)
        return false;
    connection_->setPeerConnectionID(record->sourceID);
    connection_->postEvent(rules_.processEventName, NEW_STATE_CONNECTED);
    return true;
}

// ---- DIALING_OUT ------------------------------------------------------------------------------------------------

ConnStateDialingOut::ConnStateDialingOut(Connection* connection) : ConnStateBase(connection, DIALING_OUT, "DIALING_OUT")
{}

int ConnStateDialingOut::onEnter()
{
    FunctionTrace trace(k_TagConnectionStateFn, "ConnStateDialingOut::onEnter");
    // The result is only traced; entering the state succeeds whatever the attempt gave.
    const int result = tryDialout();
    TraceLog(k_TagDialOut, "ConnStateDialingOut::onEnter", "tryDialout returned %d", result);
    return 0;
}

// A negative result leaves the connection without a handler. Zero posts the established event at
// once, and a positive one attaches the handler and leaves the rest to later events.
int ConnStateDialingOut::tryDialout()
{
    static constexpr const char k_Name[] = "ConnStateDialingOut::tryDialout";
    FunctionTrace trace(k_TagConnectionStateFn, k_Name);
    PeerHandler* handler = nullptr;
    const int result = connection_->connector().initiateConnection(handler);
    if (result < 0)
        return -1;
    connection_->attachPeerHandler(handler);
    // Drops the reference that came with the handler from the connector; the connection took its
    // own when attaching. The order matters, since dropping first could destroy the handler.
    handler->remove_reference();
    if (result == 0)
        return connection_->postEvent(k_Name, SOCKET_CONNECTION_ESTABLISHED);
    return 0;
}

int ConnStateDialingOut::processEvent(ConnectionEvent& event)
{
    static constexpr const char k_Name[] = "ConnStateDialingOut::processEvent";
    FunctionTrace trace(k_TagConnectionStateFn, k_Name);
    switch (event.getType()) {
    // Despite its name the event also tells a dialling connection that its stream is up. This side
    // then speaks first: it sends AUTH and waits for the response.
    case INBOUND_PEER_CONNECTED: {
        StatusChain status;
        MessageProcessor::sendAuth(*connection_, status);
        connection_->postEvent(k_Name, NEW_STATE_AWAIT_AUTH_RESPONSE);
    } break;
    case PEER_DISCONNECTED:
        connection_->detachPeerHandler();
        connection_->postEvent(k_Name, NEW_STATE_DESTRUCTO);
        break;
    default: TraceError(k_Name, "Unexpected event type %d received", int(event.getType())); break;
    }
    return 0;
}

// ---- CONNECTED --------------------------------------------------------------------------------------------------

ConnStateConnected::ConnStateConnected(Connection* connection)
    : ConnStateBase(connection, CONNECTED, "CONNECTED"),
      heartbeatPeriod_(Options::integer(Option::Heartbeat_SendTimeoutSecs)),
      absenceLimit_(int64_t(Options::integer(Option::Heartbeat_AbsenceDetectCount)) *
                    Options::integer(Option::Heartbeat_SendTimeoutSecs))
{}

int ConnStateConnected::onEnter()
{
    FunctionTrace trace(k_TagConnectionStateFn, "ConnStateConnected::onEnter");
    connection_->markConnected();
    scheduleHeartbeatTimer();
    return 0;
}

int ConnStateConnected::onExit(ConnState)
{
    FunctionTrace trace(k_TagConnectionStateFn, "ConnStateConnected::onExit");
    // The timer is one-shot but renewed by each heartbeat, so it has to be stopped when the state
    // is left.
    cancelHeartbeatTimer();
    return 1;
}

void ConnStateConnected::scheduleHeartbeatTimer()
{
    static constexpr const char k_Name[] = "ConnStateConnected::scheduleHeartbeatTimer";
    TraceLog(k_TagHeartbeat, k_Name, "Scheduling heartbeat timer");
    const long id = connection_->schedule_timer(k_Name, CONNECTION_HEARTBEAT_TIMEOUT,
                                                ACE_Time_Value(time_t(heartbeatPeriod_.count())));
    if (id == -1)
        TraceError(k_Name, "Failed to allocate ConnectionEvent for heartbeat timer");
    // The id cannot be stored too late: the callers hold the connection's process lock, so even a
    // timer that fires at once waits until this method is done before its event clears the id.
    std::lock_guard guard(lock_);
    heartbeatTimerId_ = id;
}

void ConnStateConnected::cancelHeartbeatTimer()
{
    TraceLog(k_TagHeartbeat, "ConnStateConnected::cancelHeartbeatTimer", "Cancelling heartbeat timer");
    std::lock_guard guard(lock_);
    // The id is taken and cleared in one step, so a timer that has fired or was never scheduled
    // leaves -1 and nothing is cancelled.
    connection_->cancel_timer(std::exchange(heartbeatTimerId_, -1));
}

int ConnStateConnected::processEvent(ConnectionEvent& event)
{
    static constexpr const char k_Name[] = "ConnStateConnected::processEvent";
    FunctionTrace trace(k_TagConnectionStateFn, k_Name);
    switch (event.getType()) {
    case RECVD_SVC_CONNECT_REQUEST:
        // A request whose record is missing or of another kind is dropped without an answer; the
        // same holds for the three cases below.
        if (auto* record = RecordOf<ServiceConnectRequestRecord>(event))
            handleServiceConnectRequest(*record);
        break;
    case RECVD_SVC_CONNECT_RESPONSE:
        if (auto* record = RecordOf<ServiceConnectResponseRecord>(event))
            handleServiceConnectResponse(*record);
        break;
    case RECVD_USER_CHANGE_NOTIFICATION:
        if (auto* record = RecordOf<UserChangeRecord>(event))
            handleUserChangeNotification(*record);
        break;
    case RECVD_SVC_DISCONNECT_REQUEST:
        if (auto* record = RecordOf<ServiceDisconnectRecord>(event))
            handleServiceDisconnectRequest(*record);
        break;
    case CONNECTION_HEARTBEAT_TIMEOUT: {
        // The inner block ends the guard before the heartbeat is handled: scheduling the next
        // timer takes the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard guard(lock_);
        heartbeatTimerId_ = -1; // it fired: its id may be another timer's now
    }
        handleConnectionHeartbeat();
        break;
    // A connection without sockets stays up; only DESTRUCTO acts on this event.
    case ALL_SOCKETS_CLOSED: break;
    case PEER_DISCONNECTED:
        connection_->detachPeerHandler();
        connection_->postEvent(k_Name, NEW_STATE_DESTRUCTO);
        break;
    default: TraceError(k_Name, "Received unexpected Event %d", int(event.getType())); break;
    }
    return 0;
}

// Runs once per period. It checks the peer on some runs, sends a heartbeat if one is due, and
// schedules the next run as long as the peer counts as alive.
void ConnStateConnected::handleConnectionHeartbeat()
{
    static constexpr const char k_Name[] = "ConnStateConnected::handleConnectionHeartbeat";
    TraceLog(k_TagHeartbeat, k_Name, "Heartbeat timer fired");
    bool alive = true;
    const MonotonicTime now = std::chrono::steady_clock::now();
    const MonotonicTime lastPing = connection_->lastPingTime();
    const MonotonicTime sent = connection_->heartbeatSentTime();
    // Only every third run checks the peer. With a period of 10 seconds, the checks come about 30,
    // 60 and 90 seconds after the state was entered.
    if (++heartbeatCount_ % 3 == 0)
        alive = checkReceiptOfPeerHeartbeat(now, lastPing);
    // With a period of 10 seconds, a heartbeat recorded as sent 4 seconds ago is not due, and
    // neither is one of exactly 10 seconds.
    const bool due = (now - sent) > heartbeatPeriod_;
    if (connection_->sendHeartbeats() && alive && due) {
        TraceLog(k_TagHeartbeat, k_Name, "Sending heartbeat message");
        StatusChain status;
        MessageProcessor::sendHeartbeatMessage(*connection_, status);
        if (status.failed())
            TraceLog(k_TagHeartbeat, k_Name, "Error sending heartbeat message");
    } else {
        TraceLog(k_TagHeartbeat, k_Name, "No need to send heartbeat");
    }
    // A peer taken for dead gets no further timer, as the change to DESTRUCTO is posted already.
    if (alive)
        scheduleHeartbeatTimer();
}

bool ConnStateConnected::checkReceiptOfPeerHeartbeat(MonotonicTime now, MonotonicTime lastPing)
{
    static constexpr const char k_Name[] = "ConnStateConnected::checkReceiptOfPeerHeartbeat";
    // The limit is the absence count times the period. With 3 and 10 seconds, a silence of 30
    // seconds still passes and one of 31 ends the connection. As checks are three periods apart, a
    // silence may last well beyond the limit before it is noticed.
    if (now - lastPing <= absenceLimit_) {
        TraceLog(k_TagHeartbeat, k_Name, "Normal receipt of peer heartbeat (or other data)");
        return true;
    }
    TraceLog(k_TagHeartbeat, k_Name,
             "Peer hearbeat (or other data) not seen for too long.  Assuming peer has died, disconnecting socket.");
    connection_->postEvent(k_Name, NEW_STATE_DESTRUCTO);
    return false;
}

// Lets the connection open the service and reports the outcome to the peer. The requester's socket
// id goes back in both answers, so that the peer can match the answer to its request.
void ConnStateConnected::handleServiceConnectRequest(ServiceConnectRequestRecord& record)
{
    StatusChain status;
    status.setCode(st::k_GenericFailure);
    uint16_t localSocketId = 0;
    uint8_t serviceVersion = 0;
    // A request without a name is looked up under the empty name instead of dereferencing null.
    const qv::bxl::WideString name = record.serviceName ? *record.serviceName : qv::bxl::WideString();
    connection_->connectRemotePeerToService(name, record.requestingSocketID, localSocketId, record.requestedVersion,
                                            serviceVersion, record.credentials, status);
    StatusChain sent;
    // A refusal carries the failure code with zero for the local socket and the version. The
    // answer has a status of its own, so sending it cannot overwrite the code being reported.
    if (status.failed())
        MessageProcessor::sendServiceConnectResponse(*connection_, status.code(), 0, record.requestingSocketID, 0,
                                                     sent);
    else
        MessageProcessor::sendServiceConnectResponse(*connection_, 0, localSocketId, record.requestingSocketID,
                                                     serviceVersion, sent);
}

void ConnStateConnected::handleServiceConnectResponse(const ServiceConnectResponseRecord& record)
{
    static constexpr const char k_Name[] = "ConnStateConnected::handleServiceConnectResponse";
    SocketPtr socket;
    StatusChain status;
    status.setCode(st::k_GenericFailure);
    // The socket is held by a counted pointer while it is used. It is examined only if the lookup
    // succeeded, which the order of the test below ensures.
    connection_->socketManager().findSocketByID(record.requestingSocketID, socket, status);
    // Only an outbound socket that asked may be granted; anything else would re-address a live socket.
    if (status.failed() || socket->state() != k_SocketConnectRequested) {
        TraceError(k_Name, "Service Connect Failed 2");
        return;
    }
    // Any non-zero result is a refusal, and the peer's code becomes the reason for the shutdown.
    if (record.result != 0) {
        TraceError(k_Name, "Service Connect Failed 1");
        socket->shutdown(record.result);
        return;
    }
    socket->serviceConnectedSuccessfully(record.responderSocketID, record.serviceVersion);
}

void ConnStateConnected::handleServiceDisconnectRequest(const ServiceDisconnectRecord& record)
{
    SocketPtr socket;
    StatusChain status;
    status.setCode(st::k_GenericFailure);
    connection_->socketManager().findSocketByID(record.destinationID, socket, status);
    if (status.failed()) {
        TraceError("ConnStateConnected::handleServiceDisconnectRequest", "socket %d not found",
                   int(record.destinationID));
        return;
    }
    // Shuts down without a failure code, unlike a refused connect.
    socket->shutdown();
}

void ConnStateConnected::handleUserChangeNotification(UserChangeRecord& record)
{
    SocketPtr socket;
    StatusChain status;
    status.setCode(st::k_GenericFailure);
    connection_->socketManager().findSocketByID(record.destinationID, socket, status);
    if (status.failed()) {
        TraceError("ConnStateConnected::handleUserChangeNotification",
                   "user change notification for nonexistant socket");
        return;
    }
    // A socket on its way out is not authenticated again. Without an authenticator the new
    // credentials are ignored and the socket stays as it is.
    if (socket->state() == k_SocketShuttingDown)
        return;
    if (SocketAuthenticator* authenticator = connection_->manager().authenticator())
        authenticator->authenticate(*socket, record.credentials, status);
}

// ---- DESTRUCTO --------------------------------------------------------------------------------------------------

ConnStateDestructo::ConnStateDestructo(Connection* connection) : ConnStateBase(connection, DESTRUCTO, "DESTRUCTO") {}

int ConnStateDestructo::onEnter()
{
    FunctionTrace trace(k_TagConnectionStateFn, "ConnStateDestructo::onEnter");
    // The stream goes before the sockets are told to close, so whatever they try to send while
    // closing is refused for want of a peer. The flush timer goes first, as there will be nothing
    // left to flush to.
    connection_->cancelXmitTimer();
    connection_->detachPeerHandler();
    connection_->socketManager().initiateShutdown();
    return 0;
}

// Waits for the sockets. When they are closed it posts DESTROY_SELF, which the connection's queue
// dispatch handles itself and does not pass to a state.
int ConnStateDestructo::processEvent(ConnectionEvent& event)
{
    static constexpr const char k_Name[] = "ConnStateDestructo::processEvent";
    FunctionTrace trace(k_TagConnectionStateFn, k_Name);
    switch (event.getType()) {
    case ALL_SOCKETS_CLOSED:
        // The event may come more than once, but the destruction is requested once.
        if (!destroySelfPosted_) {
            connection_->postEvent(k_Name, DESTROY_SELF);
            destroySelfPosted_ = true;
        }
        break;
    // Expected here, since a stream may report its end after the teardown began.
    case PEER_DISCONNECTED: break;
    default: TraceError(k_Name, "Received unexpected Event %d", int(event.getType())); break;
    }
    return 0;
}

} // namespace qv::sarvoXT::XTCore
