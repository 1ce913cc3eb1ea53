#include "qv/sarvoXT/qvsxtcor/connection/SocketManager.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <chrono>
#include <new>
#include <thread>
#include <vector>

namespace qv::sarvoXT::XTCore {

namespace {
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;
using Guard = std::lock_guard<qv::bxl::osdep::RecursiveMutex>;

/// Never given out, nor SarvoXTMessage::k_NoId: 0 is the peer id a socket holds before its grant.
constexpr uint16_t k_UnsetSocketID = 0;
constexpr uint16_t k_MaxIDAttempts = 0xFFFF;
/// A connection that ends waits for every holder of its sockets, looking this often and saying so every hundred looks.
constexpr std::chrono::milliseconds k_ReleaseWaitStep{100};
constexpr uint32_t k_WaitPassesPerTrace = 100;
} // namespace

SocketManager::SocketManager(Connection& connection) : lock_(connection.manager().socketLock()), connection_(connection)
{}

SocketManager::~SocketManager()
{
    shuttingDown_ = true;
    shutdownAllSockets();
    for (uint32_t passes = 0; size() > 0; ++passes) {
        if (passes % k_WaitPassesPerTrace == 0)
            TraceLog(k_TagListening, "SocketManager::~SocketManager",
                     "Shutting down, but waiting on sockets to be released...");
        std::this_thread::sleep_for(k_ReleaseWaitStep);
    }
}

size_t SocketManager::size()
{
    Guard guard(lock_);
    return table_.size();
}

uint16_t SocketManager::takeNextID()
{
    std::lock_guard guard(idLock_);
    return nextSocketID_++;
}

SocketPtr SocketManager::newSocket()
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::newSocket");
    if (shuttingDown_)
        return {};
    uint16_t id = 0;
    {
        Guard guard(lock_);
        bool found = false;
        for (uint16_t attempts = 0; attempts < k_MaxIDAttempts; ++attempts) {
            const uint16_t candidate = takeNextID();
            if (candidate != k_UnsetSocketID && candidate != SarvoXTMessage::k_NoId && !table_.contains(candidate)) {
                id = candidate;
                found = true;
                break;
            }
        }
        if (!found)
            return {};
    }
    try {
        SocketPtr socket(new SarvoXTSocket(connection_));
        socket->setLocalSocketID(id);
        TraceLog(k_TagSocketManager, "SocketManager::newSocket", "Created new socket with ID=%d", int(id));
        return socket;
    } catch (const std::bad_alloc&) {
        TraceError("SocketManager::newSocket", "Failed to allocate new SarvoXTSocket");
        return {};
    }
}

void SocketManager::createInboundSocket(uint16_t peerSocketId, uint8_t version, SocketPtr& socket, StatusChain& status)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::createInboundSocket");
    status.setCode(st::k_GenericFailure);
    if (shuttingDown_)
        return;
    SocketPtr made = newSocket();
    if (!made)
        return;
    made->setPeerSocketID(peerSocketId);
    made->setRequestedVersion(version);
    socket = made;
    status.setCode(st::k_Success);
}

void SocketManager::createOutboundSocket(bool connectNow, const ServiceInfo& service, uint8_t version,
                                         const ComPtr<ISarvoSession>& session, const SmartPtr<ISocketOwner>& owner,
                                         SmartPtr<ISocket>& socketInterface, SocketPtr& socket, StatusChain& status)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::createOutboundSocket");
    status.setCode(st::k_GenericFailure);
    Guard guard(lock_);
    if (shuttingDown_)
        return;
    socket = newSocket();
    if (!socket)
        return;
    socket->owner(owner);
    socket->setService(service);
    socket->session(session);
    socket->setRequestedVersion(version);
    if (addSocket(*socket) != 0) {
        socket->owner({});
        socket.reset();
        return status.setCode(st::k_AddSocketFailed);
    }
    socketInterface = SmartPtr<ISocket>(socket.get());
    if (connectNow) {
        TraceLog(k_TagSocketManager, "SocketManager::createOutboundSocket",
                 "Ready to begin our 'connect-to-service' state machine");
        socket->sendServiceConnect();
    } else {
        TraceLog(k_TagSocketManager, "SocketManager::createOutboundSocket",
                 "Gonna have to wait for the connection to become established");
        socket->setState(k_SocketAwaitingConnection);
    }
    status.setCode(st::k_Success);
}

int32_t SocketManager::addSocket(SarvoXTSocket& socket)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::addSocket");
    Guard guard(lock_);
    if (shuttingDown_)
        return st::k_ShuttingDown;
    table_.emplace(socket.localSocketID(), &socket);
    return st::k_Success;
}

void SocketManager::removeSocket(uint16_t id)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::removeSocket");
    Guard guard(lock_);
    table_.erase(id);
    if (table_.empty())
        connection_.postEvent("SocketManager::removeSocket", ALL_SOCKETS_CLOSED); // never waits
}

void SocketManager::findSocketByID(uint16_t id, SocketPtr& socket, StatusChain& status)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::findSocketByID");
    status.setCode(st::k_GenericFailure);
    Guard guard(lock_);
    auto found = table_.find(id);
    if (found == table_.end())
        return;
    socket = SocketPtr(found->second);
    status.setCode(st::k_Success);
}

void SocketManager::dispatchMessage(SarvoXTMessage& message)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::dispatchMessage");
    TraceLog(k_TagSocketManager, "SocketManager::dispatchMessage", "Dispatching msg to socket, t=%d, len=%d\n",
             int(message.type_), int(message.bodyLength()));
    SocketPtr socket;
    {
        Guard guard(lock_);
        auto found = table_.find(message.destinationID_);
        if (found == table_.end())
            return;
        socket = SocketPtr(found->second);
    }
    socket->dispatchMessage(message);
}

void SocketManager::connectionStateChange(ConnState state)
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::connectionStateChange");
    Guard guard(lock_);
    std::vector<SocketPtr> sockets;
    sockets.reserve(table_.size());
    for (auto& [id, socket] : table_)
        sockets.emplace_back(socket);
    for (auto& socket : sockets)
        socket->connectionStateChange(state);
}

uint32_t SocketManager::shutdownAllSockets()
{
    std::vector<SocketPtr> sockets;
    {
        Guard guard(lock_);
        sockets.reserve(table_.size());
        for (auto& [id, socket] : table_)
            sockets.emplace_back(socket);
    }
    for (auto& socket : sockets)
        socket->shutdown();
    return uint32_t(sockets.size());
}

void SocketManager::initiateShutdown()
{
    FunctionTrace trace(k_TagSocketManagerFn, "SocketManager::initiateShutdown");
    TraceLog(k_TagSocketLife, "SocketManager::initiateShutdown", "Initiating shutdown on all sockets for connection %d",
             int(connection_.connectionID()));
    {
        Guard guard(lock_);
        shuttingDown_ = true;
    }
    if (shutdownAllSockets() == 0)
        connection_.postEvent("SocketManager::initiateShutdown", ALL_SOCKETS_CLOSED);
}

} // namespace qv::sarvoXT::XTCore
