/*
 * Carries one service conversation over a connection that other sockets may share, between the
 * host's owner object and the peer's socket. A dialling socket waits for the connection, requests
 * its service, becomes connected when the peer grants it and ends in shutdown(); state_ decides
 * what each call may do. Incoming messages and state changes reach the owner through guarded
 * callbacks that stop its exceptions. Host references are counted apart from the core's, so the
 * owner can be let go while the core still holds the socket. Changes of user credentials are sent
 * on, or kept until the grant.
 */
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"

#include "platform/os/TestPoint.h"
#include "qv/bxl/VarData.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/protocol/MessageProcessor.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <exception>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;
using Guard = std::lock_guard<qv::bxl::osdep::RecursiveMutex>;

/// An owner's callback is the host's code: nothing it throws reaches a reactor thread.
template <typename Call>
void CallOwner(const char* function, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        TraceError(function, "The socket's owner raised: %s", error.what());
    } catch (...) {
        TraceError(function, "The socket's owner raised an unknown exception");
    }
}

} // namespace

// The reference count uses the socket manager's lock, the same one that guards the host's holds
// and the grant.
SarvoXTSocket::SarvoXTSocket(Connection& connection)
    : RefCountedImplementationEx(&connection.socketManager().lock()), connection_(connection),
      socketManager_(connection.socketManager())
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::SarvoXTSocket");
}

SarvoXTSocket::~SarvoXTSocket()
{
    // Runs inside the last release, under the socket lock.
    TraceLog(k_TagSocketLife, "SarvoXTSocket::~SarvoXTSocket", "Destroying socket id=%d, peer=%d", int(localSocketID_),
             int(peerSocketID_));
    // Only a socket that was never shut down is still connected here; after shutdown() the peer
    // gets no disconnect message from this place.
    if (state_.load() == k_SocketConnected)
        MessageProcessor::sendServiceDisconnect(connection_, localSocketID_, peerSocketID_);
    state_.store(k_SocketShuttingDown);
    ConnectionManager& manager = connection_.manager();
    if (SocketAuthenticator* authenticator = manager.authenticator())
        authenticator->cancelRequest(*this);
    // Matches session(): only a socket that the session manager accepted as a domain session is
    // unregistered.
    if (hasDomainSession_)
        if (SocketSessions* sessions = manager.sessions())
            sessions->unregisterSocket(*this);
    // No call runs any more, since each holds the socket; the owner of a socket that no host held goes here.
    owner_.reset();
    // Last, since it may let the connection end.
    socketManager_.removeSocket(localSocketID_);
}

// A host's reference counts twice, in hostHolds_ and in the common count; the core's references
// are in the common count alone.
void SarvoXTSocket::addRef()
{
    Guard guard(socketManager_.lock());
    ++hostHolds_;
    countUp();
}

void SarvoXTSocket::release()
{
    bool last = false;
    {
        Guard guard(socketManager_.lock());
        // With one host hold and one core hold, the count is 2 and hostHolds_ 1. This release
        // takes hostHolds_ to 0, so the owner goes, while the socket lives on with a count of 1.
        last = --hostHolds_ == 0;
    }
    // Before the count goes down: the core's own holds may keep the socket, but not its owner.
    if (last)
        owner_.letGo();
    releaseByCore();
}

void SarvoXTSocket::releaseByCore()
{
    countDown([this] { delete this; });
}

// Exceptions are stopped inside the call, so they do not pass through owner_. The callers read
// false as an owner that can no longer be called.
template <typename Call>
bool SarvoXTSocket::callOwner(const char* function, Call&& call)
{
    os::TestPoint(function);
    return owner_.call(function, [&](ISocketOwner& owner) { CallOwner(function, [&] { call(owner); }); });
}

void SarvoXTSocket::send(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, bool blocking,
                         uint32_t timeoutMs, StatusChain& status)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::send");
    // Set first, so that the early return during shutdown leaves a failure behind.
    status.setCode(st::k_GenericFailure);
    // Read once, so that both checks below judge the same state even if another thread changes it.
    const SocketState state = state_.load();
    if (state == k_SocketShuttingDown) {
        TraceLog(k_TagSocketSend, "SarvoXTSocket::send", "Recvd send() request while in shutting down state");
        return;
    }
    // Before the grant the peer socket id is unknown, and the peer would drop the message.
    if (state == k_SocketAwaitingConnection || state == k_SocketConnectRequested)
        return status.setCode(st::k_NotConnected);
    TraceLog(k_TagSocketSend, "SarvoXTSocket::send", "Sending msgID=%d, flags=0x%x, len=%d, blocking=%s, t/o=%d msecs",
             int(type), unsigned(flags), int(data.size), blocking ? "yes" : "no", int(timeoutMs));
    SarvoXTMessage message;
    message.bodyLength_ = data.size;
    message.flags_ = flags;
    message.sourceID_ = localSocketID_;
    message.destinationID_ = peerSocketID_;
    message.type_ = type;
    message.fixedByte_ = SarvoXTMessage::k_FixedByte;
    // Points at the caller's bytes; nothing is copied here.
    message.body_ = data.data;
    connection_.send(message, blocking, timeoutMs, status);
}

void SarvoXTSocket::getStatus(uint32_t&, StatusChain&, StatusChain&)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::getStatus");
    if (state_.load() == k_SocketShuttingDown)
        TraceLog(k_TagSocketSend, "SarvoXTSocket::getStatus", "Recvd getStatus() request while in shutting down state");
    else
        TraceError("SarvoXTSocket::getStatus", "getStatus() called but not supported");
}

VarData SarvoXTSocket::getAttribute(uint32_t, StatusChain& status)
{
    status.replaceCode(st::k_NotImplemented);
    return VarData();
}

void SarvoXTSocket::setAttribute(uint32_t attribute, const VarData& value, StatusChain& status)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::setAttribute");
    status.setCode(st::k_GenericFailure);
    if (state_.load() == k_SocketShuttingDown) {
        TraceLog(k_TagSocketSend, "SarvoXTSocket::setAttribute",
                 "Recvd setAttribute() request while in shutting down state");
        return;
    }
    if (attribute != k_SocketAttributeHeartbeat) {
        TraceError("SarvoXTSocket::setAttribute", "setAttribute() called for unsupported attribute %d", int(attribute));
        return status.setCode(st::k_InvalidArgument);
    }
    if (value.typeCode() != k_vtBoolean) {
        TraceError("SarvoXTSocket::setAttribute", "setAttribute() called with invalid newValue.  Ignored.");
        return status.setCode(st::k_InvalidArgument);
    }
    // The switch belongs to the connection, so it applies to every socket that shares it.
    connection_.shouldSendHeartbeatMessages(value.toBool());
    status.setCode(st::k_Success);
}

uint8_t SarvoXTSocket::getServiceProtocolVersion(StatusChain& status)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::getServiceProtocolVersion");
    // The version counts only while connected. The 0 answered otherwise comes with k_NotConnected,
    // so a caller has to look at the status.
    if (state_.load() == k_SocketConnected) {
        status.setCode(st::k_Success);
        return serviceProtocolVersion_;
    }
    status.replaceCode(st::k_NotConnected);
    return 0;
}

SmartPtr<ISocketOwner> SarvoXTSocket::getOwner(StatusChain& status)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::getOwner");
    // The returned pointer keeps the owner alive for the caller, even if the socket lets go of it
    // meanwhile.
    SmartPtr<ISocketOwner> owner = owner_.get();
    if (owner)
        status.setCode(st::k_Success);
    else
        status.replaceCode(st::k_ShuttingDown);
    return owner;
}

void SarvoXTSocket::flush(uint32_t timeoutMs, StatusChain& status)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::flush");
    status.setCode(st::k_GenericFailure);
    if (state_.load() == k_SocketShuttingDown) {
        TraceLog(k_TagSocketSend, "SarvoXTSocket::flush", "Recvd send() request while in shutting down state");
        return;
    }
    TraceLog(k_TagSocketSend, "SarvoXTSocket::flush", "flushing socket");
    // Flushes the connection's transmit buffer, and with it what other sockets have put there.
    connection_.flushXmitBuffer(timeoutMs);
    status.setCode(st::k_Success);
}

void SarvoXTSocket::owner(const SmartPtr<ISocketOwner>& owner)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::setOwner");
    // A host that has let go of the socket takes no owner for it any more.
    owner_.set(owner);
}

void SarvoXTSocket::dispatchMessage(SarvoXTMessage& message)
{
    FunctionTrace trace(k_TagSocketFn, "SarvoXTSocket::dispatchMessage");
    // The state is tested first, so a message that arrives after shutdown() has begun is dropped
    // and only traced.
    const bool called =
        state_.load() != k_SocketShuttingDown && callOwner("SarvoXTSocket::dispatchMessage", [&](ISocketOwner& owner) {
            TraceLog(k_TagSocketReceive, "SarvoXTSocket::dispatchMessage", "Receiving msgID=%d, flags=0x%x, len=%d",
                     int(message.type_), unsigned(message.flags_), int(message.bodyLength()));
            StatusChain status;
            status.setCode(st::k_GenericFailure);
            // A view of the message's own bytes, so an owner that wants them after the call has to
            // copy them.
            const qv::bxl::BufferWrapper body(message.body_, message.body_ + message.bodyLength());
            // The owner's callback takes 8 bits of flags: 0x0105 arrives as 0x05. The status it
            // sets is not used.
            owner.receive(message.type_, uint8_t(message.flags_ & 0xFF), body, status);
        });
    if (!called)
        TraceLog(k_TagSocketSend, "SarvoXTSocket::dispatchMessage",
                 "Recvd dispatchMessage() request while in shutting down state");
}

void SarvoXTSocket::sendServiceConnect()
{
    TraceLog(k_TagSocketLife, "SarvoXTSocket::sendServiceConnect", "sock_id=%d, sending service connect request",
             int(localSocketID_));
    // Stays empty without a domain session, and the request then goes out without credentials.
    SmartPtr<qv::security::ICredentials> credentials;
    if (hasDomainSession_)
        if (SocketSessions* sessions = connection_.manager().sessions())
            credentials = sessions->credentials(*this);
    StatusChain status;
    MessageProcessor::sendServiceConnect(connection_, service_, localSocketID_, requestedVersion_, credentials, status);
    // The request has just carried the current credentials, so no earlier change is still owed.
    userChangePending_ = false;
    state_.store(k_SocketConnectRequested);
}

void SarvoXTSocket::serviceConnectedSuccessfully(uint16_t peerSocketId, uint8_t version)
{
    TraceLog(k_TagSocketLife, "SarvoXTSocket::serviceConnectedSuccessfully",
             "Service Connect Successful src=%d, dest=%d", int(peerSocketId), int(localSocketID_));
    bool pending = false;
    {
        Guard guard(socketManager_.lock());
        // Only the first grant counts: a repeated one, or one for a socket already shutting down,
        // finds another state and is dropped.
        if (state_.load() != k_SocketConnectRequested)
            return;
        // The peer's id and the version are written before the state, because send() reads the
        // state without this lock and then uses the id.
        peerSocketID_ = peerSocketId;
        serviceProtocolVersion_ = version;
        state_.store(k_SocketConnected);
        pending = userChangePending_;
    }
    // Called after the lock is released, so the owner's code does not run under it on account of
    // this method.
    callOwner("SarvoXTSocket::serviceConnectedSuccessfully", [](ISocketOwner& owner) {
        StatusChain detail;
        StatusChain result;
        result.setCode(st::k_GenericFailure);
        owner.status(k_CONNECTED, detail, result);
    });
    // A user change during the request could not be sent, since the peer's socket id was unknown.
    // It follows now, after the owner has heard k_CONNECTED.
    if (pending)
        sendUserChangeNoficationIfConnected();
}

void SarvoXTSocket::connectionStateChange(ConnState state)
{
    TraceLog(k_TagSocketLife, "SarvoXTSocket::connectionStateChange", "sock_id=%d, newConnState=%s",
             int(localSocketID_), stateDisplayString(state));
    // The state test makes the request go out once: a further CONNECTED finds the socket past
    // waiting.
    if (state == CONNECTED && state_.load() == k_SocketAwaitingConnection)
        sendServiceConnect();
}

// Sends are refused and messages dropped from the first line on, before the owner hears anything.
// The owner is then told k_DISCONNECTED and k_DEAD, in that order and with the same detail code.
void SarvoXTSocket::shutdown(int32_t detailCode)
{
    // This counts as one call to the owner, from before it hears the end until it has been let go of.
    state_.store(k_SocketShuttingDown);
    if (shutDown_.exchange(true))
        return; // the owner hears the end once
    ISocketOwner* const owner = owner_.enter("SarvoXTSocket::shutdown", true);
    if (!owner)
        return;
    os::TestPoint("SarvoXTSocket::shutdown");
    StatusChain detail;
    detail.setCode(detailCode);
    StatusChain result;
    result.setCode(st::k_GenericFailure);
    TraceLog(k_TagSocketLife, "SarvoXTSocket::shutdown", "Socket %d shutting down - Telling owner k_DISCONNECTED",
             int(localSocketID_));
    CallOwner("SarvoXTSocket::shutdown", [&] { owner->status(k_DISCONNECTED, detail, result); });
    TraceLog(k_TagSocketLife, "SarvoXTSocket::shutdown", "Socket %d shutting down - Telling owner k_DEAD",
             int(localSocketID_));
    // Set again because the first callback may have changed it.
    result.setCode(st::k_GenericFailure);
    CallOwner("SarvoXTSocket::shutdown", [&] { owner->status(k_DEAD, detail, result); });
    // Reached even when the owner throws, since CallOwner() stops the exception; each successful
    // enter() needs its leave().
    owner_.leave();
}

void SarvoXTSocket::session(const ComPtr<ISarvoSession>& session)
{
    // Cleared first, so that a null session, or the lack of a session manager, leaves the socket
    // without a domain session.
    hasDomainSession_ = false;
    SocketSessions* sessions = connection_.manager().sessions();
    if (session && sessions)
        hasDomainSession_ = sessions->registerSocket(session, *this);
}

void SarvoXTSocket::sendUserChangeNoficationIfConnected()
{
    if (!hasDomainSession_) {
        TraceError("SarvoXTSocket::sendUserChangeNoficationIfConnected",
                   "called for a socket that does not have a session");
        return;
    }
    // The grant changes the state and reads userChangePending_ under the same lock. A change just
    // before it is marked and sent by serviceConnectedSuccessfully(); one just after it finds the
    // socket connected and is sent here, so none falls between.
    Guard guard(socketManager_.lock());
    switch (state_.load()) {
    case k_SocketConnected: {
        TraceLog(k_TagSocketLife, "SarvoXTSocket::sendUserChangeNoficationIfConnected",
                 "sock_id=%d, sending user change notification", int(localSocketID_));
        SmartPtr<qv::security::ICredentials> credentials;
        if (SocketSessions* sessions = connection_.manager().sessions())
            credentials = sessions->credentials(*this);
        StatusChain status;
        MessageProcessor::sendUserChangeNotificationMessage(connection_, localSocketID_, peerSocketID_, credentials,
                                                            status);
        userChangePending_ = false;
    } break;
    case k_SocketConnectRequested: userChangePending_ = true; break;
    // A socket still waiting for its connection owes nothing: sendServiceConnect() reads the
    // credentials when it runs.
    default: break;
    }
}

// A plain notice: the status the owner sets is dropped, whereas deliverAccessToken() hands it to
// its caller.
void SarvoXTSocket::accessTokenChanged(const SmartPtr<qv::security::IAccessToken>& token)
{
    if (state_.load() == k_SocketShuttingDown)
        return;
    callOwner("SarvoXTSocket::accessTokenChanged", [&](ISocketOwner& owner) {
        StatusChain status;
        owner.onAccessTokenChange(token, status);
    });
}

void SarvoXTSocket::deliverAccessToken(const SmartPtr<qv::security::IAccessToken>& token, StatusChain& status)
{
    const bool called = callOwner("SarvoXTSocket::deliverAccessToken", [&](ISocketOwner& owner) {
        os::TestPoint("SarvoXTSocket::onAccessTokenChange");
        // Success is the answer unless the owner sets another code or throws.
        status.setCode(st::k_Success);
        try {
            owner.onAccessTokenChange(token, status);
        } catch (...) {
            // Recorded here because the rethrown exception ends in CallOwner(), which traces it
            // but cannot tell the caller.
            status.setCode(st::k_GenericFailure);
            throw;
        }
    });
    // No owner took the token, so the caller must not read the untouched status as its answer.
    if (!called)
        status.replaceCode(st::k_ShuttingDown);
}

} // namespace qv::sarvoXT::XTCore
