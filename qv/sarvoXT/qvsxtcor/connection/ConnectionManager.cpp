/*
 * Runs the reactor with its worker threads, accepts and dials connections, and keeps them in a
 * table by 16-bit id. init() must come first: it builds the reactor and starts the workers, after
 * which startListening() and connectToRemoteService() can be used. Accepted streams arrive on a
 * worker and are registered as inbound connections, while outbound requests reuse a matching
 * connection or make one and post it a dial-out event. The table, the connection count and the
 * listener's state are changed under the recursive table lock, so these methods can call each
 * other while holding it. fini() needs the workers still running, because the connections close
 * through events.
 */
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/XmitBufferFactory.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/PeerHandler.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/TaskName.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <ace/Log_Msg.h>
#include <ace/OS_NS_unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace qv::sarvoXT::XTCore {

// Taken by the first manager whose init() succeeds; a later one does not replace it, and the
// destructor clears it only if it is its own.
ConnectionManager* pConnectionManagerInstance = nullptr;

namespace {

using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;

/// The threads that run the event loop, in the module's own data rather than a thread-local: no thread keeps a
/// slot of this module after it is unloaded.
class ReactorThreads
{
public:
    static ReactorThreads& The()
    {
        static ReactorThreads threads;
        return threads;
    }

    bool Contains(std::thread::id thread)
    {
        // Entries come and go as workers start and stop, so even a lookup needs the lock.
        const std::lock_guard guard(m_lock);
        return std::find(m_threads.begin(), m_threads.end(), thread) != m_threads.end();
    }

    /// The calling thread, for as long as the returned guard lives.
    auto Enter()
    {
        {
            const std::lock_guard guard(m_lock);
            m_threads.push_back(std::this_thread::get_id());
        }
        // The deleter deletes nothing: it removes one entry of the calling thread, so the guard
        // has to be dropped on the thread that called Enter().
        auto leave = [this](ReactorThreads*) {
            const std::lock_guard guard(m_lock);
            const auto mine = std::find(m_threads.begin(), m_threads.end(), std::this_thread::get_id());
            if (mine != m_threads.end())
                m_threads.erase(mine);
        };
        return std::unique_ptr<ReactorThreads, decltype(leave)>(this, leave);
    }

private:
    std::mutex m_lock;
    std::vector<std::thread::id> m_threads;
};

// Bounds how often one worker restarts the loop after an error, so a lasting fault cannot keep it
// spinning.
constexpr int k_MaxEventLoopRuns = 10;
/// Every 16-bit connection id, each tried once.
constexpr uint32_t k_ConnectionIDCount = 0x10000;
/// What ACE's own log lets through, process-wide: errors and the informational levels.
constexpr u_long k_AceLogPriorities = LM_TRACE | LM_DEBUG | LM_INFO | LM_ERROR;
constexpr auto k_FiniPoll = std::chrono::milliseconds(50);
// 100 polls of 50 ms each make one waiting line about every 5 seconds.
constexpr uint32_t k_FiniPollsPerLine = 100;

/// The error of the socket call that just failed. A reactor that refuses a handle says why only on some platforms;
/// then the handle was of no use to it.
std::error_code LastError()
{
    // Copied at once, since a later call may overwrite errno. A value of 0 would make an
    // error_code that reads as success, hence the substitute.
    const int error = errno;
    return error ? std::error_code(error, std::generic_category()) : std::make_error_code(std::errc::invalid_argument);
}

} // namespace

bool onReactorThread()
{
    return ReactorThreads::The().Contains(std::this_thread::get_id());
}

ACE_INET_Addr serviceToACE_INET_Addr(const ServiceInfo& service)
{
    // Without an address the service's own port is ignored as well. The cast to ACE_UINT32 picks
    // the constructor that takes a numeric address.
    if (service.address == ServiceInfo::k_AddressNotSet)
        return ACE_INET_Addr(ServiceInfo::k_PortNotSet, ACE_UINT32(ServiceInfo::k_AddressNotSet));
    return ACE_INET_Addr(service.port, ACE_UINT32(service.address));
}

int ServerThreadPool::svc()
{
    TraceLog(k_TagListening, "ServerThreadPool::svc", "Worker thread, running the event loop");
    nameCurrentTask(k_ReactorThreadName);
    // Entered before the loop starts, so handlers dispatched on this thread see onReactorThread()
    // return true; the entry goes when svc() returns.
    const auto onReactor = ReactorThreads::The().Enter();
    reactor_->owner(ACE_Thread::self());
    // A normal end of the loop, or an error after the loop was told to end, stops the worker.
    // Other errors are logged and the loop is run again, with retryCount going from 0 to 9; after
    // the tenth the thread ends.
    for (int retries = 0; retries < k_MaxEventLoopRuns; ++retries) {
        if (reactor_->run_reactor_event_loop() != -1)
            break;
        if (reactor_->reactor_event_loop_done())
            break;
        TraceError("ServerThreadPool::svc", "Error handling events. errno=%u. retryCount=%u", unsigned(errno),
                   unsigned(retries));
    }
    TraceLog(k_TagListening, "ServerThreadPool::svc", "Worker thread, stopping the event loop");
    return 0;
}

// ---- the listener -----------------------------------------------------------------------------------------------

PeerAcceptor::PeerAcceptor(ConnectionManager& manager, ACE_Reactor* reactor)
    : ACE_Event_Handler(reactor), manager_(manager)
{}

std::error_code PeerAcceptor::open(const ACE_INET_Addr& address)
{
    // The second argument asks for address reuse, so a restarted process need not wait for old
    // connections on the port to expire.
    if (acceptor_.open(address, 1) == -1)
        return LastError();
    // Non-blocking mode comes before registration because handle_input() accepts until nothing is
    // left; on a blocking socket its last accept would hold up the worker.
    if (acceptor_.enable(ACE_NONBLOCK) == -1 ||
        reactor()->register_handler(this, ACE_Event_Handler::ACCEPT_MASK) == -1) {
        // Taken before the close, which may change it.
        const std::error_code error = LastError();
        acceptor_.close();
        return error;
    }
    return {};
}

void PeerAcceptor::close()
{
    // Unregistered before the close, while get_handle() still returns the handle the reactor
    // knows. DONT_CALL keeps the reactor from calling handle_close().
    reactor()->remove_handler(this, ACE_Event_Handler::ACCEPT_MASK | ACE_Event_Handler::DONT_CALL);
    acceptor_.close();
}

int PeerAcceptor::handle_input(ACE_HANDLE)
{
    // One wake-up may stand for several waiting peers, so the loop drains them all. A failure with
    // one stream costs that stream alone, and returning 0 keeps the listener registered.
    while (true) {
        ACE_SOCK_Stream stream;
        int result;
        do
            result = acceptor_.accept(stream, nullptr, nullptr, true, false);
        while (result == -1 && errno == EINTR);
        if (result == -1)
            return 0; // nothing more to accept now, or the listener closed
        // Descriptors count from 0, so 1023 is the last one accepted and 1024 is refused.
        if (int(stream.get_handle()) >= ConnectionManager::k_MaxDescriptors) {
            TraceError("PeerAcceptor::handle_input", "Refused a stream: descriptor %d is beyond the reactor's limit",
                       int(stream.get_handle()));
            stream.close();
            continue;
        }
        // Without memory this one peer is dropped, and no exception travels up through the
        // reactor's loop.
        PeerHandler* handler = new (std::nothrow) PeerHandler(reactor());
        if (!handler) {
            stream.close();
            continue;
        }
        if (handler->open(stream, nullptr, &manager_) != 0) {
            stream.close();
            handler->close();
        }
        // Gives up the reference the handler was created with, after success and failure alike.
        // From here it lives only through references others hold, so it must not be touched again.
        handler->remove_reference();
    }
}

// ---- the manager ------------------------------------------------------------------------------------------------

ConnectionManager::ConnectionManager() : nextConnectionID_(Connection::k_FirstConnectionID)
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::ConnectionManager");
}

ConnectionManager::~ConnectionManager()
{
    // fini() resets workers_ at its end, so a manager already shut down does not go through it a
    // second time.
    if (reactor_ && workers_)
        fini();
    // The acceptor and the buffer factory were given a plain pointer to the reactor, so both go
    // while it still exists.
    acceptor_.reset();
    // The pool's pruning timer leaves the reactor with it.
    xmitBufferFactory_.reset();
    if (reactor_)
        reactor_->close();
    workers_.reset();
    reactor_.reset();
    if (pConnectionManagerInstance == this)
        pConnectionManagerInstance = nullptr;
}

int32_t ConnectionManager::init()
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::init");
    // An existing reactor marks a manager that init() has already worked on; building a second one
    // would pull the first from under its users.
    if (reactor_)
        return st::k_InvalidOperation;
    ACE_Log_Msg::instance()->priority_mask(k_AceLogPriorities, ACE_Log_Msg::PROCESS);
    try {
        // The false leaves the implementation with the manager: tpReactor_ is a member, and the
        // wrapper must not delete it.
        reactor_ = std::make_unique<ACE_Reactor>(&tpReactor_, false);
        xmitBufferFactory_ = std::make_unique<XmitBufferFactory>(reactor_.get());
        acceptor_ = std::make_unique<PeerAcceptor>(*this, reactor_.get());
        // Created last, and activated only further down, so no worker runs before the reactor,
        // factory and acceptor exist.
        workers_ = std::make_unique<ServerThreadPool>(reactor_.get());
    } catch (const std::bad_alloc&) {
        TraceError("ConnectionManager::init", "No memory for the reactor");
        return st::k_OutOfMemory;
    }
    workerCount_ = Options::integer(Option::SarvoXT_NumWorkerThreads);
    workers_->reactor(reactor_.get());
    // The threads must be joinable, since fini() waits for them to end before it destroys the
    // pool.
    if (workers_->activate(THR_NEW_LWP | THR_JOINABLE, workerCount_) != 0) {
        TraceError("ConnectionManager::init", "Could not start %d reactor threads", workerCount_);
        workers_.reset();
        return st::k_GenericFailure;
    }
    TraceLog(k_TagListening, "ConnectionManager::init", "Reactor thread count = %d\n", int(workers_->thr_count()));
    if (!pConnectionManagerInstance)
        pConnectionManagerInstance = this;
    logOptions();
    return st::k_Success;
}

void ConnectionManager::logOptions()
{
    if (!traceEnabled(k_TagOptions))
        return;
    for (uint32_t row = 0; row < k_OptionCount; ++row) {
        const OptionEntry& entry = Options::entry(Option(row));
        // Options without a text are left out of the listing.
        if (entry.text)
            TraceLog(k_TagOptions, "", "%s=%s", entry.key, entry.text->c_str());
    }
}

int ConnectionManager::fini()
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::fini");
    // Listening ends first, so that no new peer is accepted after the connections have been told
    // to close.
    if (listening_.load())
        stopListening();
    tellAllConnectionsToClose();
    // The workers must still run here, as they process the shutdown events. The table lock is
    // taken only briefly for each poll, which leaves decrementNumConnections() free to bring the
    // count down. There is no time limit: one connection that never ends keeps fini() waiting.
    for (uint32_t polls = 0; numConnections() > 0;) {
        std::this_thread::sleep_for(k_FiniPoll);
        if (++polls % k_FiniPollsPerLine == 0)
            TraceLog(k_TagListening, "ConnectionManager::fini",
                     "Trying to shut down, but not all connections have closed.  Waiting...");
    }
    // Only now may the loop end. wait() then joins every worker, so none is still using the pool
    // when it is destroyed; called on a worker, it would wait for itself.
    if (reactor_)
        reactor_->end_reactor_event_loop();
    if (workers_)
        workers_->wait();
    workers_.reset();
    return 0;
}

int32_t ConnectionManager::startListening(int& port)
{
    // For callers that need only the port; the list of refused ports is dropped.
    std::vector<RefusedPort> refused;
    return startListening(port, refused);
}

int32_t ConnectionManager::startListening(int& port, std::vector<RefusedPort>& refused)
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::startListening");
    // Held through the whole search, so two callers cannot both find the manager idle and open the
    // acceptor twice.
    std::lock_guard guard(tableLock_);
    if (listening_.load()) {
        TraceError("ConnectionManager::startListening", "We should only ever try to listen on a single port");
        return st::k_InvalidOperation;
    }
    if (!acceptor_)
        return st::k_NoListeningPort;
    const int base = Options::integer(Option::SarvoXT_PortBase);
    const int count = Options::integer(Option::SarvoXT_NumPortsToCheck);
    // With a base of 5000 and a count of 3, the ports 5000 to 5002 are tried in turn. If 5000 is
    // taken and 5001 is free, port ends as 5001 and refused holds 5000. When all fail, port is
    // left at the last one tried.
    for (int i = 0; i < count; ++i) {
        port = base + i;
        TraceLog(k_TagListening, "ConnectionManager::startListening", "Trying to listen on port %d", port);
        ACE_INET_Addr address(uint16_t(port), ACE_UINT32(INADDR_ANY));
        const std::error_code error = acceptor_->open(address);
        if (!error) {
            listenAddress_ = address;
            listenPort_ = port;
            TraceLog(k_TagListening, "ConnectionManager::startListening", "Accepting connections on port %d", port);
            // Stored after the port, so a thread that sees listening() return true also reads the
            // right listenPort().
            listening_.store(true);
            return st::k_Success;
        }
        refused.push_back({port, error});
    }
    TraceError("ConnectionManager::startListening", "FATAL - Could not find a port to listen on");
    return st::k_NoListeningPort;
}

int32_t ConnectionManager::stopListening()
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::stopListening");
    TraceLog(k_TagListening, "ConnectionManager::stopListening", "Stop listening on port %d", listenPort_);
    std::lock_guard guard(tableLock_);
    // This check under the lock is the one that counts: fini() looks at the flag without it, and
    // another thread may have stopped the listener in between.
    if (!listening_.load())
        return st::k_QueueFailure;
    acceptor_->close();
    listening_.store(false);
    return st::k_Success;
}

void ConnectionManager::connectToRemoteService(const ServiceInfo& service, uint8_t version,
                                               const ComPtr<ISarvoSession>& session,
                                               const qv::bxl::SmartPtr<ISocketOwner>& owner,
                                               qv::bxl::SmartPtr<ISocket>& socket, StatusChain& status)
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::connectToRemoteService");
    // Covers matching and making together; otherwise two callers for the same peer could both find
    // nothing and each dial a connection of their own.
    std::lock_guard guard(tableLock_);
    // Failure is the starting state, so returning early without a reactor reports an error.
    status.setCode(st::k_GenericFailure);
    if (!reactor_)
        return;
    Connection* connection = nullptr;
    bool made = false;
    matchExistingConnection(service, connection, status);
    if (status.failed()) {
        // Reached when no outbound connection matches. Only one made here is dialled below; a
        // matched one has had its dial-out begun by an earlier call.
        makeNewConnection(connection, status);
        made = true;
    }
    if (status.failed())
        return;
    // The socket is created before dial-out is posted, so the connection already has it when a
    // worker starts dialling.
    connection->createOutboundSocket(service, version, session, owner, socket, status);
    if (!status.failed() && made)
        beginConnectionDialout(connection, service, status);
}

void ConnectionManager::matchExistingConnection(const ServiceInfo& service, Connection*& connection,
                                                StatusChain& status)
{
    status.setCode(st::k_GenericFailure);
    const ACE_INET_Addr address = serviceToACE_INET_Addr(service);
    std::lock_guard guard(tableLock_);
    for (auto& [id, candidate] : connections_) {
        // Inbound connections are never reused for dialling, even from the same address.
        // matchPeer() returns 0 for a match; without one, the status stays failed and connection
        // is left unchanged.
        if (candidate->direction() == OUTBOUND && candidate->matchPeer(address) == 0) {
            connection = candidate;
            status.setCode(st::k_Success);
            return;
        }
    }
}

bool ConnectionManager::takeConnectionID(uint16_t& id)
{
    std::lock_guard guard(tableLock_);
    // Ids wrap at 65535; one still in the table is skipped, so that no live connection is hidden.
    for (uint32_t attempts = 0; attempts < k_ConnectionIDCount; ++attempts) {
        // The 16-bit counter wraps by itself: if 65535 is next but still in the table, it is
        // skipped and 0 is tried. The counter moves on with each attempt, so a freed id is not
        // handed out again at once.
        const uint16_t candidate = nextConnectionID_++;
        if (!connections_.contains(candidate)) {
            id = candidate;
            return true;
        }
    }
    return false;
}

void ConnectionManager::makeNewConnection(Connection*& connection, StatusChain& status)
{
    status.setCode(st::k_GenericFailure);
    connection = nullptr;
    std::lock_guard guard(tableLock_);
    uint16_t id = 0;
    // The lock is held from choosing the id until the table entry is made, so no other caller can
    // be given the same id. If the allocation fails, the id was never entered and stays available.
    if (!takeConnectionID(id)) {
        TraceError("ConnectionManager::makeNewConnection", "Every connection id is in use");
        return;
    }
    try {
        connection = new Connection(reactor_.get(), this, id);
    } catch (const std::bad_alloc&) {
        connection = nullptr;
        return;
    }
    connections_[id] = connection;
    status.setCode(st::k_Success);
}

void ConnectionManager::beginConnectionDialout(Connection* connection, const ServiceInfo& service, StatusChain& status)
{
    static constexpr const char k_Name[] = "ConnectionManager::connectToRemoteService";
    FunctionTrace trace(k_TagConnectionManagerFn, k_Name);
    // Direction and address are set before the post, because a worker may process the event as
    // soon as it is queued.
    connection->setDirection(OUTBOUND);
    connection->setDialoutAddr(service);
    status.setCode(connection->postEvent(k_Name, NEW_STATE_DIALING_OUT));
}

int32_t ConnectionManager::registerInboundPeerHandler(PeerHandler* handler, Connection*& connection)
{
    FunctionTrace trace(k_TagConnectionManagerFn, "ConnectionManager::registerInboundPeerHandler");
    // Keeps the new connection out of sight of table searches until its direction is set and its
    // handler attached.
    std::lock_guard guard(tableLock_);
    StatusChain status;
    makeNewConnection(connection, status);
    if (status.failed()) {
        connection = nullptr;
        return st::k_GenericFailure;
    }
    connection->setDirection(INBOUND);
    connection->attachPeerHandler(handler);
    return st::k_Success;
}

int ConnectionManager::destroyConnectionByID(uint16_t id)
{
    std::lock_guard guard(tableLock_);
    // Removes the table entry and nothing else: the object is not deleted and the connection count
    // does not change. Returns -1 for an id not in the table.
    return connections_.erase(id) == 1 ? 0 : -1;
}

void ConnectionManager::bumpNumConnections()
{
    std::lock_guard guard(tableLock_);
    // Counted apart from the table, because a connection can outlive its entry; fini() waits for
    // this number, not for an empty table.
    ++numConnectionsInExistence_;
    TraceLog(k_TagConnectionManager, "ConnectionManager::bumpNumConnections", "numConnectionsInExistence_ = %u",
             numConnectionsInExistence_);
}

void ConnectionManager::decrementNumConnections()
{
    std::lock_guard guard(tableLock_);
    // Each call must match an earlier bumpNumConnections(): the count is unsigned, so going below
    // 0 would wrap to 4294967295 and fini() would wait on.
    --numConnectionsInExistence_;
    TraceLog(k_TagConnectionManager, "ConnectionManager::decrementNumConnections", "numConnectionsInExistence_ = %u",
             numConnectionsInExistence_);
}

uint32_t ConnectionManager::numConnections()
{
    std::lock_guard guard(tableLock_);
    return numConnectionsInExistence_;
}

void ConnectionManager::tellAllConnectionsToClose()
{
    FunctionTrace trace(k_TagConnectionFn, "ConnectionManager::tellAllConnectionsToClose");
    // Holds off destroyConnectionByID() on other threads, so no entry is erased while the loop
    // walks the map. The events are only queued here; the closing itself happens later on the
    // workers.
    std::lock_guard guard(tableLock_);
    for (auto& [id, connection] : connections_)
        connection->postEvent("ConnectionManager::tellAllConnectionsToClose", INITIATE_SHUTDOWN);
}

} // namespace qv::sarvoXT::XTCore
