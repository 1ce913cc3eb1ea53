// Which user a peer acts for on each socket that connects to a local service. A socket is answered at once, with a
// token cached for equal credentials or with the token of the peer's machine; the real authentication of a user
// completes on a thread of its own, retried at growing intervals until it succeeds or the socket ends.
#pragma once

#include "hosts/security/ThinAuth.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/osdep/Event.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/sarvoXT/qvsxtcor/connection/CoreServices.h"
#include "qv/sarvoXT/qvsxtcor/connection/SocketPtr.h"
#include "qv/security/IAccessToken.h"

#include <ace/Task.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qv::sarvoXT::XTCore {

class ConnectionManager;
class UserAuthenticator;

class AuthenticatorThread final : public ACE_Task_Base
{
public:
    explicit AuthenticatorThread(UserAuthenticator* owner) : owner_(owner) {}
    int svc() override;

    /// Ends a running authentication early and the thread at its next wait; does not wait for it.
    void stop()
    {
        cancelEvent_.set();
        stopEvent_.set();
    }
    /// Set as the last step of the thread, so that a join no longer waits for anything the thread needs.
    bool finished() const { return finished_.load(); }
    qv::bxl::osdep::Event& cancelEvent() { return cancelEvent_; }

private:
    UserAuthenticator* owner_;
    qv::bxl::osdep::Event cancelEvent_{false, false};
    qv::bxl::osdep::Event stopEvent_{false, false};
    std::atomic<bool> finished_{false};
};

/// Its lock is the connection manager's socket lock, shared with the socket tables and the session manager.
/// Owners hear of tokens without that lock, in the order in which the socket's credentials changed: a token for
/// credentials that were replaced meanwhile is not delivered.
class UserAuthenticator final : public SocketAuthenticator
{
public:
    static constexpr uint32_t k_LongestInterval = 120;
    static constexpr uint32_t k_AuthenticationTimeoutMs = 5000;
    static constexpr uint32_t k_PassWaitMs = 500;
    static constexpr uint32_t k_RequestGapMs = 50;
    static constexpr uint32_t k_FirstInterval = 2;
    static constexpr uint32_t k_RenewedInterval = 15;
    static constexpr uint32_t k_FirstCountdown = 1;

    explicit UserAuthenticator(ConnectionManager& connectionManager);
    ~UserAuthenticator();
    UserAuthenticator(const UserAuthenticator&) = delete;
    UserAuthenticator& operator=(const UserAuthenticator&) = delete;

    // SocketAuthenticator
    /// Credentials without a user give the peer's machine token and queue nothing.
    void authenticate(SarvoXTSocket& socket, const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                      qv::bxl::StatusChain& status) override;
    void authenticateHost(SarvoXTSocket& socket, uint32_t peerAddress, qv::bxl::StatusChain& status) override;
    void cancelRequest(SarvoXTSocket& socket) override;
    void readCredentials(qv::bxl::SmartPtr<qv::security::ICredentials>& credentials, const unsigned char*& position,
                         const unsigned char* end) override;

    // The thread's side.
    /// False when `thread` is no longer the running one or nothing is queued; else the pass starts from the front.
    bool beginPass(AuthenticatorThread& thread);
    /// 0 when the pass is over.
    int processNextRequest(AuthenticatorThread& thread);

private:
    struct Request
    {
        SarvoXTSocket* socket; // no reference: the socket's end removes the request first
        qv::bxl::SmartPtr<qv::security::ICredentials> credentials;
        uint32_t peerAddress;
        uint64_t generation;
        uint32_t countdown;
        uint32_t interval;
    };
    struct CacheEntry
    {
        qv::bxl::SmartPtr<qv::security::ICredentials> credentials;
        qv::bxl::SmartPtr<qv::security::IAccessToken> token;
    };
    using RequestList = std::list<Request>;

    // All with the socket lock held.
    bool getNextRequest(AuthenticatorThread& thread, SocketPtr& socket, Request& picked,
                        qv::bxl::SmartPtr<qv::security::IAccessToken>& token);
    qv::bxl::SmartPtr<qv::security::IAccessToken>
    findCachedToken(const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials);
    qv::bxl::SmartPtr<qv::security::IAccessToken> machineToken(uint32_t address);
    void queueRequest(SarvoXTSocket& socket, const qv::bxl::SmartPtr<qv::security::ICredentials>& credentials,
                      uint32_t peerAddress, uint64_t generation);
    RequestList::iterator findRequest(const SarvoXTSocket& socket);
    void removeRequest(RequestList::iterator request);
    uint64_t nextGeneration(SarvoXTSocket& socket);
    void startThreadIfNeeded();
    /// Stops the running thread without waiting; it is joined once it has finished.
    void retireThread();
    /// Threads that have finished, to be joined without the lock.
    std::vector<std::unique_ptr<AuthenticatorThread>> takeFinishedThreads();

    /// Hands the token to the socket's owner, naming the peer's real machine, unless the socket's credentials
    /// changed after `generation`.
    void deliverToken(SarvoXTSocket& socket, qv::bxl::SmartPtr<qv::security::IAccessToken> token, uint32_t peerAddress,
                      uint64_t generation, qv::bxl::StatusChain& status);

    ConnectionManager& connectionManager_;
    qv::bxl::SmartPtr<qv::security::domain::client::thinauth::IThinAuth> thinAuth_;
    std::unique_ptr<AuthenticatorThread> thread_;
    std::vector<std::unique_ptr<AuthenticatorThread>> retired_;
    RequestList requests_;
    // The pass visits `next_` and then the ones after it; `current_` is the request being worked on, or the end.
    RequestList::iterator current_;
    RequestList::iterator next_;
    std::list<CacheEntry> cache_;
    // Counts each socket's changes of credentials, so that a late token of earlier ones is not delivered.
    std::map<const SarvoXTSocket*, uint64_t> generations_;
    uint64_t lastGeneration_ = 0;
    // Serialises deliveries, so that the check of the generation and the owner's call are one step. Taken after a
    // connection's process lock and before the socket lock, and never held while the socket lock is waited for by
    // anything that delivers.
    std::mutex deliveryLock_;
};

} // namespace qv::sarvoXT::XTCore
