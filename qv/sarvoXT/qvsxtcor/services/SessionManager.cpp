#include "qv/sarvoXT/qvsxtcor/services/SessionManager.h"

#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <vector>

namespace qv::sarvoXT::XTCore {

namespace {

using qv::bxl::SmartPtr;
namespace client = qv::security::domain::client;
using Guard = std::lock_guard<qv::bxl::osdep::RecursiveMutex>;

} // namespace

// ---- one session ------------------------------------------------------------------------------------------------

Session::Session(SessionManager& manager, client::IDomainSession* domainSession)
    : manager_(manager), domainSession_(domainSession)
{
    FunctionTrace trace(k_TagSessionFn, "Session::Session");
}

Session::~Session()
{
    FunctionTrace trace(k_TagSessionFn, "Session::~Session");
}

void Session::registerSocket(SarvoXTSocket& socket)
{
    FunctionTrace trace(k_TagSessionFn, "Session::registerSocket");
    sockets_.insert(&socket);
    if (sockets_.size() != 1)
        return;
    TraceLog(k_TagSession, "Session::registerSocket", "Requesting user change callbacks for session %p",
             static_cast<void*>(domainSession_.get()));
    client::RegisterForDomainSessionCallbacks(domainSession_.get(), manager_.callback());
}

bool Session::unregisterSocket(SarvoXTSocket& socket)
{
    FunctionTrace trace(k_TagSessionFn, "Session::unregisterSocket");
    sockets_.erase(&socket);
    if (!sockets_.empty())
        return false;
    cancelCallbacks();
    return true;
}

void Session::cancelCallbacks()
{
    TraceLog(k_TagSession, "Session::unregisterSocket", "Cancelling user change callbacks for session %p",
             static_cast<void*>(domainSession_.get()));
    client::UnregisterDomainSessionCallbacks(domainSession_.get(), manager_.callback());
}

void Session::userChanged(std::vector<SocketPtr>& held)
{
    FunctionTrace trace(k_TagSessionFn, "Session::userChanged");
    // References taken first: a socket whose last holder lets go meanwhile ends only when the caller drops them.
    held.assign(sockets_.begin(), sockets_.end());
    for (const SocketPtr& socket : held)
        socket->sendUserChangeNoficationIfConnected();
}

// ---- the manager ------------------------------------------------------------------------------------------------

SessionManager::SessionManager(ConnectionManager& connectionManager) : connectionManager_(connectionManager)
{
    FunctionTrace trace(k_TagSessionManagerFn, "SessionManager::SessionManager");
}

SessionManager::~SessionManager()
{
    FunctionTrace trace(k_TagSessionManagerFn, "SessionManager::~SessionManager");
    Guard guard(connectionManager_.socketLock());
    // The domain client must not call a manager that is gone.
    for (Session& session : sessions_)
        session.cancelCallbacks();
    sessions_.clear();
}

SmartPtr<client::ISessionChangeCallback> SessionManager::callback()
{
    return SmartPtr<client::ISessionChangeCallback>(this);
}

bool SessionManager::registerSocket(const ComPtr<ISarvoSession>& session, SarvoXTSocket& socket)
{
    FunctionTrace trace(k_TagSessionManagerFn, "SessionManager::registerSocket");
    void* offered = nullptr;
    if (!session || session->QueryInterface(client::IID_IDOMAINSESSION, &offered) != 0 || !offered)
        return false;
    // The query's reference is the session's.
    auto* domainSession = static_cast<client::IDomainSession*>(offered);
    Guard guard(connectionManager_.socketLock());
    auto found = findSession(*domainSession);
    if (found == sessions_.end())
        found = sessions_.emplace(sessions_.end(), *this, domainSession);
    domainSession->Release();
    found->registerSocket(socket);
    return true;
}

void SessionManager::unregisterSocket(SarvoXTSocket& socket)
{
    FunctionTrace trace(k_TagSessionManagerFn, "SessionManager::unregisterSocket");
    Guard guard(connectionManager_.socketLock());
    const auto found = findSessionOf(socket);
    if (found != sessions_.end() && found->unregisterSocket(socket))
        sessions_.erase(found);
}

SmartPtr<qv::security::ICredentials> SessionManager::credentials(SarvoXTSocket& socket)
{
    Guard guard(connectionManager_.socketLock());
    const auto found = findSessionOf(socket);
    if (found == sessions_.end())
        return {};
    return found->domainSession()->credentials();
}

void SessionManager::userChanged(client::IDomainSession& session)
{
    FunctionTrace trace(k_TagSessionManagerFn, "SessionManager::userChanged");
    if (traceEnabled(k_TagSessionManager)) {
        const SmartPtr<qv::security::ICredentials> now = session.credentials();
        TraceLog(k_TagSessionManager, "SessionManager::userChanged", "Session %p changed to user %s",
                 static_cast<void*>(&session), now ? qv::bxl::WideToAnsi(now->userName()).c_str() : "");
    }
    // Dropped after the lock, since a socket's end takes it and leaves its session.
    std::vector<SocketPtr> held;
    {
        Guard guard(connectionManager_.socketLock());
        const auto found = findSession(session);
        if (found != sessions_.end())
            found->userChanged(held);
    }
}

std::list<Session>::iterator SessionManager::findSession(const client::IDomainSession& session)
{
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->domainSession() == &session)
            return it;
    return sessions_.end();
}

std::list<Session>::iterator SessionManager::findSessionOf(const SarvoXTSocket& socket)
{
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->holds(socket))
            return it;
    return sessions_.end();
}

} // namespace qv::sarvoXT::XTCore
