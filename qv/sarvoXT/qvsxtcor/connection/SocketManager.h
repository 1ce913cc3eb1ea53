// The service sockets of one connection: their ids, their table, message routing and their shutdown.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/osdep/RecursiveMutex.h"
#include "qv/sarvoXT/ISarvoSession.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/ServiceInfo.h"
#include "qv/sarvoXT/qvsxtcor/connection/SocketPtr.h"
#include "qv/sarvoXT/qvsxtcor/protocol/SarvoXTMessage.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace qv::sarvoXT::XTCore {

class Connection;
class SarvoXTSocket;
enum ConnState : int32_t;

class SocketManager
{
public:
    static constexpr uint16_t k_FirstSocketID = 1001;

    explicit SocketManager(Connection& connection);
    ~SocketManager();
    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;

    /// Empty when shutting down or no id is free.
    SocketPtr newSocket();
    void createInboundSocket(uint16_t peerSocketId, uint8_t version, SocketPtr& socket, qv::bxl::StatusChain& status);
    /// Enters the socket as well, and sends its request at once when `connectNow`; otherwise the socket awaits the
    /// connection. The caller reads its connected flag under the socket lock and holds the lock across this call,
    /// so that the connection cannot come up, or a grant arrive, between the flag, the entry and the request.
    void createOutboundSocket(bool connectNow, const ServiceInfo& service, uint8_t version,
                              const ComPtr<ISarvoSession>& session, const qv::bxl::SmartPtr<ISocketOwner>& owner,
                              qv::bxl::SmartPtr<ISocket>& socketInterface, SocketPtr& socket,
                              qv::bxl::StatusChain& status);
    /// 0, or k_ShuttingDown.
    int32_t addSocket(SarvoXTSocket& socket);
    void removeSocket(uint16_t id);
    void findSocketByID(uint16_t id, SocketPtr& socket, qv::bxl::StatusChain& status);
    void dispatchMessage(SarvoXTMessage& message);
    void connectionStateChange(ConnState state);
    void initiateShutdown();
    uint32_t shutdownAllSockets();

    bool shuttingDown() const { return shuttingDown_; }
    size_t size();
    qv::bxl::osdep::RecursiveMutex& lock() { return lock_; }
    Connection& connection() { return connection_; }

private:
    uint16_t takeNextID();

    std::mutex idLock_;
    uint16_t nextSocketID_ = k_FirstSocketID;
    std::map<uint16_t, SarvoXTSocket*> table_;
    qv::bxl::osdep::RecursiveMutex& lock_;
    Connection& connection_;
    bool shuttingDown_ = false;
};

} // namespace qv::sarvoXT::XTCore
