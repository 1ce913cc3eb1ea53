// The states of a connection: waiting for the peer's authentication or dialling out, the exchange of connection
// ids, the connected state with heartbeats and service connects, and the teardown.
#pragma once

#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace qv::sarvoXT::XTCore {

class ConnStateBase
{
public:
    ConnStateBase(Connection* connection, ConnState state, const char* name);
    virtual ~ConnStateBase() = default;

    virtual int onEnter() { return 0; }
    /// 1 lets the connection replace the state.
    virtual int onExit(ConnState) { return 1; }
    virtual int processEvent(ConnectionEvent&) { return 0; }

    ConnState state() const { return state_; }
    const char* name() const { return name_.c_str(); }

protected:
    ConnState state_;
    std::string name_;
    Connection* connection_;
    std::mutex lock_;
};

/// A one-shot timer of a state: it learns that it fired, so that a later stop cancels no id the reactor reused.
class InactivityTimer
{
public:
    explicit InactivityTimer(Connection& connection) : connection_(connection) {}
    void start(const char* origin, int32_t seconds);
    void fired() { timerID_ = -1; }
    void stop();

private:
    Connection& connection_;
    long timerID_ = -1;
};

/// A state that waits for the peer's half of the authentication exchange under an inactivity timer.
class ConnStateAwaitingPeer : public ConnStateBase
{
public:
    struct Rules
    {
        const char* name;
        const char* onEnterName;
        const char* onExitName;
        const char* processEventName;
        const char* timeoutText;
        Option timeout;
        /// NEW ignores other events without a trace.
        bool traceUnexpected;
    };

    ConnStateAwaitingPeer(Connection* connection, ConnState state, const Rules& rules);
    int onEnter() override;
    int onExit(ConnState next) override;
    int processEvent(ConnectionEvent& event) override;

protected:
    /// The peer's message; false for an event that this state does not await.
    virtual bool onPeerMessage(ConnectionEvent& event) = 0;

    const Rules& rules_;

private:
    InactivityTimer inactivityTimer_;
};

/// An accepted connection until the peer's AUTH.
class ConnStateNew : public ConnStateAwaitingPeer
{
public:
    explicit ConnStateNew(Connection* connection);

private:
    bool onPeerMessage(ConnectionEvent& event) override;
};

/// Awaits the peer's AUTH once its stream is up, as NEW does, under the authentication time-out.
class ConnStateAwaitAuthMessage : public ConnStateAwaitingPeer
{
public:
    explicit ConnStateAwaitAuthMessage(Connection* connection);

private:
    bool onPeerMessage(ConnectionEvent& event) override;
};

/// The wait between two dial-out attempts. Dial-outs are not retried, so no event leads here; the state has only
/// the base's operations and leaves on a shutdown.
class ConnStateDialingOutRetryWait : public ConnStateBase
{
public:
    explicit ConnStateDialingOutRetryWait(Connection* connection)
        : ConnStateBase(connection, DIALING_OUT_RETRY_WAIT, "DIALING_OUT_RETRY_WAIT")
    {}
};

class ConnStateDialingOut : public ConnStateBase
{
public:
    explicit ConnStateDialingOut(Connection* connection);
    int onEnter() override;
    int processEvent(ConnectionEvent& event) override;

private:
    int tryDialout();
};

class ConnStateAwaitAuthResponse : public ConnStateAwaitingPeer
{
public:
    explicit ConnStateAwaitAuthResponse(Connection* connection);

private:
    bool onPeerMessage(ConnectionEvent& event) override;
};

class ConnStateConnected : public ConnStateBase
{
public:
    explicit ConnStateConnected(Connection* connection);
    int onEnter() override;
    int onExit(ConnState next) override;
    int processEvent(ConnectionEvent& event) override;

private:
    void scheduleHeartbeatTimer();
    void cancelHeartbeatTimer();
    void handleConnectionHeartbeat();
    bool checkReceiptOfPeerHeartbeat(MonotonicTime now, MonotonicTime lastPing);
    void handleServiceConnectRequest(ServiceConnectRequestRecord& record);
    void handleServiceConnectResponse(const ServiceConnectResponseRecord& record);
    void handleServiceDisconnectRequest(const ServiceDisconnectRecord& record);
    void handleUserChangeNotification(UserChangeRecord& record);

    long heartbeatTimerId_ = -1;
    uint32_t heartbeatCount_ = 0;
    std::chrono::seconds heartbeatPeriod_;
    std::chrono::seconds absenceLimit_;
};

class ConnStateDestructo : public ConnStateBase
{
public:
    explicit ConnStateDestructo(Connection* connection);
    int onEnter() override;
    /// The state is never left.
    int onExit(ConnState) override { return 0; }
    int processEvent(ConnectionEvent& event) override;

private:
    bool destroySelfPosted_ = false;
};

} // namespace qv::sarvoXT::XTCore
