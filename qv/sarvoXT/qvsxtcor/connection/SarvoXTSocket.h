// One end of a conversation between a local host and a service on a peer, carried by one connection.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/bxl/osdep/RecursiveMutex.h"
#include "qv/sarvoXT/ISarvoSession.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/ServiceInfo.h"
#include "qv/sarvoXT/qvsxtcor/OwnerGate.h"
#include "qv/sarvoXT/qvsxtcor/connection/SocketPtr.h"
#include "qv/sarvoXT/qvsxtcor/protocol/SarvoXTMessage.h"

#include <atomic>
#include <cstdint>

namespace qv::sarvoXT::XTCore {

class Connection;
class SocketManager;
enum ConnState : int32_t;

/// Counts its references under the connection manager's socket lock, so that the last release, which removes the
/// socket from its table, cannot meet a lookup that takes a new reference.
using RefCountedSocketLockPolicy = qv::bxl::RefCountedLockPolicy<qv::bxl::osdep::RecursiveMutex>;

enum SocketState : int32_t
{
    k_SocketCreated = 0,
    k_SocketAwaitingConnection = 1,
    k_SocketConnectRequested = 2,
    k_SocketConnected = 3,
    k_SocketShuttingDown = 4,
};

class SarvoXTSocket final : public qv::bxl::RefCountedImplementationEx<ISocket, RefCountedSocketLockPolicy>
{
public:
    explicit SarvoXTSocket(Connection& connection);
    ~SarvoXTSocket() override;

    /// A host's hold. With the last one the host lets go of the owner: no call to it begins afterwards, and it is
    /// released at once on the releasing thread, or by the last call under way on another thread when that ends.
    void addRef() override;
    void release() override;
    /// The core's holds, through `SocketPtr`.
    void holdByCore() { countUp(); }
    void releaseByCore();

    // ISocket
    void send(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data, bool blocking, uint32_t timeoutMs,
              qv::bxl::StatusChain& status) override;
    void getStatus(uint32_t& state, qv::bxl::StatusChain& detail, qv::bxl::StatusChain& status) override;
    VarData getAttribute(uint32_t attribute, qv::bxl::StatusChain& status) override;
    void setAttribute(uint32_t attribute, const VarData& value, qv::bxl::StatusChain& status) override;
    uint8_t getServiceProtocolVersion(qv::bxl::StatusChain& status) override;
    qv::bxl::SmartPtr<ISocketOwner> getOwner(qv::bxl::StatusChain& status) override;
    void flush(uint32_t timeoutMs, qv::bxl::StatusChain& status) override;

    void owner(const qv::bxl::SmartPtr<ISocketOwner>& owner);

    // The core's side.
    void dispatchMessage(SarvoXTMessage& message);
    /// Under the socket lock.
    void sendServiceConnect();
    void serviceConnectedSuccessfully(uint16_t peerSocketId, uint8_t version);
    void connectionStateChange(ConnState state);
    /// Tells the owner 6, then 7, once, and lets go of it; later calls do nothing. `detail` is the reason.
    void shutdown(int32_t detail = 0);
    void session(const ComPtr<ISarvoSession>& session);
    void sendUserChangeNoficationIfConnected();
    /// The user authenticator's way to hand over the peer's token; dropped once the socket shuts down.
    void accessTokenChanged(const qv::bxl::SmartPtr<qv::security::IAccessToken>& token);
    /// The user authenticator's way to hand over the token that a connect or a pass gives the peer; `status` is the
    /// owner's answer, or `k_ShuttingDown` when the socket has no owner (any more).
    void deliverAccessToken(const qv::bxl::SmartPtr<qv::security::IAccessToken>& token, qv::bxl::StatusChain& status);

    uint16_t localSocketID() const { return localSocketID_; }
    void setLocalSocketID(uint16_t id) { localSocketID_ = id; }
    uint16_t peerSocketID() const { return peerSocketID_; }
    void setPeerSocketID(uint16_t id) { peerSocketID_ = id; }
    SocketState state() const { return state_.load(); }
    void setState(SocketState state) { state_.store(state); }
    void setRequestedVersion(uint8_t version) { requestedVersion_ = version; }
    uint8_t requestedVersion() const { return requestedVersion_; }
    void setService(const ServiceInfo& service) { service_ = service; }
    const ServiceInfo& service() const { return service_; }
    Connection& connection() { return connection_; }
    void setServiceRecord(void* record) { serviceRecord_ = record; }
    void* serviceRecord() const { return serviceRecord_; }

private:
    /// Runs `call` on the owner unless there is none; false then.
    template <typename Call>
    bool callOwner(const char* function, Call&& call);

    OwnerGate<ISocketOwner> owner_;
    std::atomic<bool> shutDown_{false};
    /// Under the socket lock.
    uint32_t hostHolds_ = 0;
    bool hasDomainSession_ = false;
    uint16_t localSocketID_ = 0;
    uint16_t peerSocketID_ = 0;
    Connection& connection_;
    std::atomic<SocketState> state_{k_SocketCreated};
    ServiceInfo service_;
    SocketManager& socketManager_;
    void* serviceRecord_ = nullptr;
    uint8_t requestedVersion_ = 0;
    uint8_t serviceProtocolVersion_ = 0;
    bool userChangePending_ = false;
};

} // namespace qv::sarvoXT::XTCore
