// The real-time client behind `NewSarvoRealTime`: one service socket of the messaging core per server host, with
// the subscriptions made over it.
#pragma once

#include "hosts/realtime/SarvoRealTime.h"
#include "qv/bxl/AbsTime.h"
#include "qv/bxl/RefCounted.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/VarData.h"
#include "qv/bxl/osdep/SharedLibrary.h"
#include "qv/sarvoXT/ISarvoXT.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace realtime {

/// Where the client finds the server: platform.ini, section "realtime".
struct ClientSettings
{
    static constexpr char k_Section[] = "realtime";
    static constexpr char k_ServiceKey[] = "service";
    static constexpr char k_PortKey[] = "port";
    static constexpr uint16_t k_DefaultPort = 59110;
    static constexpr char k_DefaultService[] = "Controller";

    std::u16string service = u"Controller";
    uint16_t port = k_DefaultPort;

    static ClientSettings Read();
};

/// The service type under which the controller serves its points.
inline constexpr char16_t kServiceType[] = u"CONTROLENV_REALTIME";

/// The statuses the client answers.
namespace client_status {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFailure = int32_t(0x80004005);
inline constexpr int32_t kNullPointer = int32_t(0x80004003);
inline constexpr int32_t kNoInterface = int32_t(0x80004002);
inline constexpr int32_t kBadUrl = int32_t(0x8ABC0021);
inline constexpr int32_t kUnknownHost = int32_t(0x8ABC0022);
inline constexpr int32_t kNotConnected = int32_t(0x8ABC5003);
} // namespace client_status

/// Event-flag bits the client reports as the quality of a subscription it lost.
namespace client_quality {
inline constexpr uint64_t kDisconnected = 0x00200000;
inline constexpr uint64_t kSubscriptionFailed = 0x40000000;
} // namespace client_quality

class Link;
class Client;

/// One item subscription; the receiver hears of it until it is released.
class Subscription final : public ISarvoRealTimeSubscription
{
public:
    Subscription(Link& link, uint32_t wireHandle, int32_t userHandle, ISarvoRealTimeReceiver2* receiver);

    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t Write(const VarData* value) override;
    int32_t GetState() override;
    int32_t Read(uint32_t* mask, VarData* value, uint32_t* quality, _FILETIME* time) override;

    /// The link's own holds while it delivers; they keep the object, not the subscription.
    void Hold() { ++m_holds; }
    void Unhold();

    // Called by the link, never under its lock.
    void OnGranted(int32_t pointId);
    void OnRefused(int32_t code);
    void OnUpdate(uint8_t flags, const char* cursor, const char* end);
    void OnDetails(const char* cursor, const char* end);
    /// A write's outcome; a change of it reaches the receiver as the status of the quality.
    void OnWriteReply(int32_t code);
    void OnLost();

private:
    ~Subscription();
    /// Runs a callback of the receiver unless the subscription was released; a release waits for a running one.
    template <typename Call>
    void Notify(Call&& call);
    void Deliver(uint32_t mask, const VarData* value, uint64_t quality, uint32_t qualityStatus, _FILETIME time);

    std::atomic<uint32_t> m_count{1};
    std::atomic<uint32_t> m_holds{1}; // the caller's references count as one
    qv::bxl::SmartPtr<Link> m_link;
    const uint32_t m_wireHandle;
    const int32_t m_userHandle;
    ISarvoRealTimeReceiver2* m_receiver;

    std::mutex m_dataMutex; // guards what follows
    uint32_t m_mask = 0;
    VarData m_value;
    _FILETIME m_time;
    uint64_t m_quality = 0;
    int32_t m_qualityStatus = 0;
    int32_t m_state = client_status::kNotConnected;
    int32_t m_writeStatus = client_status::kSuccess; ///< of the last write the server answered

    std::recursive_mutex m_callbackMutex; // held while a callback runs; a receiver may release from inside it
    bool m_released = false;
};

/// The service socket to one host, shared by the client's subscriptions there.
class Link : public qv::bxl::RefCountedImplementation<qv::sarvoXT::ISocketOwner, qv::bxl::RefCountedThreadSafePolicy>
{
public:
    explicit Link(std::u16string host);

    /// False with the core's status when the socket could not be made.
    bool Connect(qv::sarvoXT::ISarvoXT& core, const ClientSettings& settings, uint32_t address, uint16_t port,
                 int32_t& status);
    bool IsDead();

    /// Enters the subscription and sends (or queues) its SUBSCRIBE.
    void Subscribe(Subscription* subscription, uint32_t wireHandle, const std::u16string& item, uint16_t flags);
    /// Queues values until the subscription is granted, so they go out in order.
    int32_t Write(uint32_t wireHandle, const VarData& value);
    void Granted(uint32_t wireHandle, int32_t pointId);
    /// Drops the writes that waited for the grant; later writes are answered with the refusal.
    void Refused(uint32_t wireHandle, int32_t code);
    void Unsubscribe(uint32_t wireHandle);
    /// Lets go of the socket, which ends it.
    void Close();

    void receive(uint8_t type, uint8_t flags, const qv::bxl::BufferWrapper& data,
                 qv::bxl::StatusChain& status) override;
    void status(uint32_t state, const qv::bxl::StatusChain& detail, qv::bxl::StatusChain& result) override;
    void onAccessTokenChange(const qv::bxl::SmartPtr<qv::security::IAccessToken>&, qv::bxl::StatusChain&) override {}

    const std::u16string& host() const { return m_host; }

private:
    struct Entry
    {
        Subscription* subscription = nullptr; // not owned: it leaves the map before it goes
        bool granted = false;
        int32_t refusal = 0; ///< the server's status when it refused the subscription
        int32_t pointId = 0;
        bool wantsReplies = false;
        uint32_t nextRequestId = 1;
        std::deque<std::vector<char>> pendingWrites; ///< count and value of each write owed before the grant
    };
    struct Message
    {
        uint8_t type;
        std::vector<char> body;
    };

    /// A WRITE of the values to the granted subscription of the entry.
    static Message WriteMessage(Entry& entry, uint32_t wireHandle, const std::vector<char>& values);
    void Send(std::vector<Message> messages);
    /// The subscriptions, each held by a reference for the duration of a delivery.
    std::vector<Subscription*> HoldAll();

    const std::u16string m_host;
    std::mutex m_mutex; // guards what follows
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> m_socket;
    bool m_connected = false;
    bool m_dead = false;
    std::vector<Message> m_beforeGrant; // messages owed before the socket was connected
    std::map<uint32_t, Entry> m_entries;

    std::mutex m_sendMutex; // keeps the order of messages on the socket
};

class Client final : public ISarvoRealTime
{
public:
    explicit Client(ISarvoRealTimeReceiver2* receiver);

    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t Subscribe(const char16_t* url, int32_t handle, const SarvoItemRequest* request,
                      ISarvoRealTimeSubscription** subscription) override;

private:
    ~Client();
    /// Loads the messaging core on first use; null when it cannot be had.
    qv::sarvoXT::ISarvoXT* Core();

    std::atomic<uint32_t> m_count{1};
    ISarvoRealTimeReceiver2* m_receiver; // one reference
    ClientSettings m_settings;

    std::mutex m_mutex; // guards what follows
    qv::bxl::osdep::SharedLibrary m_coreModule;
    qv::bxl::SmartPtr<qv::sarvoXT::ISarvoXT> m_core;
    std::map<std::u16string, qv::bxl::SmartPtr<Link>> m_links;
    uint32_t m_nextWireHandle = 1;
};

/// FILETIME of an absolute time, and back.
_FILETIME ToFileTime(const qv::bxl::AbsTime& time);

} // namespace realtime
