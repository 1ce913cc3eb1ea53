// The sockets that hosts opened on behalf of a security domain session, grouped by session, so that a change of a
// session's user reaches the peers of exactly those sockets.
#pragma once

#include "hosts/security/DomainSession.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/qvsxtcor/connection/CoreServices.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"

#include <list>
#include <set>
#include <vector>

namespace qv::sarvoXT::XTCore {

class ConnectionManager;
class SessionManager;

/// The identity of a session is its domain session's address.
class Session
{
public:
    Session(SessionManager& manager, qv::security::domain::client::IDomainSession* domainSession);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void registerSocket(SarvoXTSocket& socket);
    /// True when that was the session's last socket; its callbacks are then cancelled.
    bool unregisterSocket(SarvoXTSocket& socket);
    bool holds(const SarvoXTSocket& socket) const { return sockets_.contains(const_cast<SarvoXTSocket*>(&socket)); }
    /// Tells each socket, holding a reference on it in `held`.
    void userChanged(std::vector<SocketPtr>& held);
    /// Called by the manager's end for a session that still has sockets.
    void cancelCallbacks();

    qv::security::domain::client::IDomainSession* domainSession() const { return domainSession_.get(); }

private:
    SessionManager& manager_;
    ComPtr<qv::security::domain::client::IDomainSession> domainSession_;
    std::set<SarvoXTSocket*> sockets_;
};

/// Not counted: it lives as long as the connection manager, and no callback registration outlives it. Its lock is
/// the connection manager's socket lock, held while a user change is sent, so that sockets cannot join or leave a
/// session meanwhile.
class SessionManager final
    : public qv::bxl::RefCountedImplementation<qv::security::domain::client::ISessionChangeCallback,
                                               qv::bxl::RefCountedStaticPolicy>,
      public SocketSessions
{
public:
    explicit SessionManager(ConnectionManager& connectionManager);
    ~SessionManager() override;

    // SocketSessions
    bool registerSocket(const ComPtr<ISarvoSession>& session, SarvoXTSocket& socket) override;
    void unregisterSocket(SarvoXTSocket& socket) override;
    qv::bxl::SmartPtr<qv::security::ICredentials> credentials(SarvoXTSocket& socket) override;

    // ISessionChangeCallback, on a thread of the domain client.
    void userChanged(qv::security::domain::client::IDomainSession& session) override;

    qv::bxl::SmartPtr<qv::security::domain::client::ISessionChangeCallback> callback();

private:
    std::list<Session>::iterator findSession(const qv::security::domain::client::IDomainSession& session);
    std::list<Session>::iterator findSessionOf(const SarvoXTSocket& socket);

    ConnectionManager& connectionManager_;
    std::list<Session> sessions_;
};

} // namespace qv::sarvoXT::XTCore
