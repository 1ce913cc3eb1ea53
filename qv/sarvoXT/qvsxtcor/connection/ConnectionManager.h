// The hub of the core: the reactor and its worker threads, the listener, the table of live connections, dial-out
// and shutdown.
//
// Locks, taken only in this order (a thread that holds one may take those below it, never one above):
//   1. the service registry's listener lock, held while the first record starts the listener or the last one stops it
//   2. the table lock (`tableLock_`, recursive)
//   3. a connection's process lock (`Connection::processLock_`), held while one event of it is processed
//   4. the socket lock (`socketLock_`, recursive): all socket tables, socket reference counts, sessions and the user
//      authenticator's requests
//   5. a connection's transmit lock (`Connection::xmitLock_`, recursive)
//   6. a stream handler's connection lock, then a connection's event-queue and timer locks, which nothing nests in
// Two more have their place beside this ladder. The registry's lock (its map and the records' counts) is a leaf: an
// inbound service connect takes it under its connection's process lock, and nothing is taken under it. The user
// authenticator's delivery lock lies between 3 and 4: it is taken without the socket lock and held while an owner
// hears of a new token. A record whose last holder lets go during an inbound connect ends on the reactor thread and
// may stop the listener under the process lock; that is safe since the table lock takes process locks only of the
// connections it is making.
// Owners' callbacks (`ISocketOwner`, `IService`) run with none of 2, 4, 5 and 6 held, except `connectionStateChange`'s
// request, which runs under the socket lock; a service's `onServiceConnect` and the token given at a connect run
// under the connection's process lock. No post ever waits, so a post under any lock, or on a reactor thread,
// is safe; a connection whose queue is full stops reading its peer until the queue has drained.
//
// Lifetimes: the reactor counts references of connections and stream handlers. A connection holds its stream
// handler while attached, the handler holds its connection until it is closed, and the manager's reference to a
// connection goes when the connection ends; the table holds plain pointers, removed at the end. A socket keeps its
// connection's socket table, and so the connection, alive until its last holder releases it.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/osdep/RecursiveMutex.h"
#include "qv/sarvoXT/ISarvoSession.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/ServiceInfo.h"
#include "qv/sarvoXT/qvsxtcor/connection/CoreServices.h"

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/TP_Reactor.h>
#include <ace/Task.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace qv::sarvoXT::XTCore {

class Connection;
class ConnectionManager;
class PeerHandler;
class XmitBufferFactory;

/// True on the reactor's worker threads, where nothing may wait for the reactor.
bool onReactorThread();

class ServerThreadPool : public ACE_Task_Base
{
public:
    explicit ServerThreadPool(ACE_Reactor* reactor) : reactor_(reactor) {}
    int svc() override;

private:
    ACE_Reactor* reactor_;
};

/// The listening socket; each accepted stream becomes an inbound connection.
class PeerAcceptor : public ACE_Event_Handler
{
public:
    PeerAcceptor(ConnectionManager& manager, ACE_Reactor* reactor);
    /// No error when listening; otherwise the system's error of the step that failed.
    std::error_code open(const ACE_INET_Addr& address);
    void close();
    ACE_HANDLE get_handle() const override { return acceptor_.get_handle(); }
    int handle_input(ACE_HANDLE) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override { return 0; }

private:
    ConnectionManager& manager_;
    ACE_SOCK_Acceptor acceptor_;
};

/// A port of the listening range that the listener could not be opened on, and the system's error.
struct RefusedPort
{
    int port;
    std::error_code error;
};

class ConnectionManager
{
public:
    /// The select reactor's limit; a stream whose descriptor lies beyond it is refused.
    static constexpr int k_MaxDescriptors = 1024;

    ConnectionManager();
    virtual ~ConnectionManager();
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    /// Reactor, pool and workers; 0, or k_GenericFailure when the workers could not be started.
    int32_t init();
    /// Stops listening, closes every connection, waits until all are gone, stops the workers. Not on a worker.
    int fini();

    /// 0; k_NoListeningPort; k_InvalidOperation when already listening. `refused` receives each port tried that
    /// could not be opened, in the order tried, so on success those before the port in use.
    int32_t startListening(int& port, std::vector<RefusedPort>& refused);
    int32_t startListening(int& port);
    /// 0, or k_QueueFailure when not listening.
    int32_t stopListening();
    bool listening() const { return listening_.load(); }
    int listenPort() const { return listenPort_; }

    void connectToRemoteService(const ServiceInfo& service, uint8_t version, const ComPtr<ISarvoSession>& session,
                                const qv::bxl::SmartPtr<ISocketOwner>& owner, qv::bxl::SmartPtr<ISocket>& socket,
                                qv::bxl::StatusChain& status);
    /// Makes the inbound connection of an accepted stream and attaches the handler: 0, or k_GenericFailure.
    int32_t registerInboundPeerHandler(PeerHandler* handler, Connection*& connection);

    int destroyConnectionByID(uint16_t id);
    void bumpNumConnections();
    void decrementNumConnections();
    uint32_t numConnections();
    /// Takes the next free connection id; false when every id is in use. Under the table lock.
    bool takeConnectionID(uint16_t& id);

    ACE_Reactor* reactor() const { return reactor_.get(); }
    XmitBufferFactory* xmitBufferFactory() const { return xmitBufferFactory_.get(); }
    qv::bxl::osdep::RecursiveMutex& socketLock() { return socketLock_; }

    void setServices(ServiceDirectory* directory, SocketAuthenticator* authenticator, SocketSessions* sessions)
    {
        directory_ = directory;
        authenticator_ = authenticator;
        sessions_ = sessions;
    }
    ServiceDirectory* directory() const { return directory_; }
    SocketAuthenticator* authenticator() const { return authenticator_; }
    SocketSessions* sessions() const { return sessions_; }

private:
    void matchExistingConnection(const ServiceInfo& service, Connection*& connection, qv::bxl::StatusChain& status);
    void makeNewConnection(Connection*& connection, qv::bxl::StatusChain& status);
    void beginConnectionDialout(Connection* connection, const ServiceInfo& service, qv::bxl::StatusChain& status);
    void tellAllConnectionsToClose();
    void logOptions();

    ACE_TP_Reactor tpReactor_;
    std::unique_ptr<ACE_Reactor> reactor_;
    std::recursive_mutex tableLock_;
    qv::bxl::osdep::RecursiveMutex socketLock_;
    std::map<uint16_t, Connection*> connections_;
    std::unique_ptr<PeerAcceptor> acceptor_;
    ACE_INET_Addr listenAddress_;
    int listenPort_ = 0;
    int workerCount_ = 0;
    std::unique_ptr<ServerThreadPool> workers_;
    std::unique_ptr<XmitBufferFactory> xmitBufferFactory_;
    uint32_t numConnectionsInExistence_ = 0;
    uint16_t nextConnectionID_;
    std::atomic<bool> listening_{false};
    ServiceDirectory* directory_ = nullptr;
    SocketAuthenticator* authenticator_ = nullptr;
    SocketSessions* sessions_ = nullptr;
};

/// The core's one manager, set while the core lives.
extern ConnectionManager* pConnectionManagerInstance;

/// A static IPv4 address in host order and a port; all ones is dialled as 255.255.255.255 port 65535.
ACE_INET_Addr serviceToACE_INET_Addr(const ServiceInfo& service);

} // namespace qv::sarvoXT::XTCore
