// One client of the publish-subscribe service: decodes its messages, keeps its subscriptions by point, and sends
// every server message through one buffer, keeping what the core's send queue refused for the retry timer.
#pragma once

#include "qv/bxl/AutoBuffer.h"
#include "qv/sarvoXT/ISocket.h"
#include "qv/sarvoXT/ISocketOwner.h"
#include "qv/sarvoXT/dhvServer/points/Faces.h"
#include "qv/sarvoXT/dhvServer/points/Point.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/MessageRetryTimer.h"
#include "qv/sarvoXT/dhvServer/server/RevivableCount.h"
#include "qv/sarvoXT/dhvServer/server/ServerLink.h"

#include <deque>
#include <map>
#include <memory>

namespace qv::sarvoXT::dhvServer {

struct PendingPointRecord;

/// Below this free memory a subscribe is refused.
inline constexpr uint32_t kMinimumFreeMemory = 99999;

class Connection final : public ISocketOwner, public RevivableCount, public ClientChannel
{
public:
    Connection(std::shared_ptr<ServerLink> link, const bxl::SmartPtr<ISocket>& socket, uint8_t protocolVersion,
               bxl::StatusChain& status);
    ~Connection() override;

    void addRef() override { countUp(); }
    void release() override
    {
        countDown([this] { delete this; });
    }

    void receive(uint8_t type, uint8_t flags, const bxl::BufferWrapper& payload, bxl::StatusChain& status) override;
    void status(uint32_t state, const bxl::StatusChain& reason, bxl::StatusChain& status) override;
    void onAccessTokenChange(const bxl::SmartPtr<security::IAccessToken>& token, bxl::StatusChain& status) override;

    /// What an ended connection holds of the core. It is let go of outside the server's locks, and before the core
    /// goes: the core's timers need the core.
    struct CoreHolds
    {
        bxl::SmartPtr<ISocket> socket;
        bxl::SmartPtr<ITimer> timer;
    };

    /// The server's shutdown, under both locks: nothing is received or sent any more, and the subscriptions leave
    /// their points without a call to the host.
    CoreHolds shutdown();

    SendResult sendSubscribeReply(uint32_t clientHandle, uint32_t pointId, const bxl::StatusChain& status) override;
    SendResult sendItemDetails(uint32_t clientHandle, const ItemDetails& details) override;
    SendResult sendWriteReply(uint32_t clientHandle, uint32_t requestId, const bxl::StatusChain& status) override;
    SendResult sendDataUpdate(uint32_t clientHandle, uint32_t mask, const DataRecord& data) override;
    SendResult sendServerStatus();
    SendResult sendUnsubscribeReply(uint32_t clientHandle, const bxl::StatusChain& status);
    bool holdsBack() const override;
    bxl::SmartPtr<security::IAccessToken> accessToken() const override { return m_accessToken; }

    /// The retry timer's work, under the data lock: true when nothing is left to send.
    bool retryPending();
    /// A tick of the retry timer.
    void onRetryTick();

    SubscriptionPtr findSubscription(int32_t pointId, int32_t clientHandle, bool remove);
    size_t subscriptionCount() const { return m_subscriptions.size(); }
    uint8_t protocolVersion() const { return m_protocolVersion; }
    const ServerLink& link() const { return *m_link; }

private:
    struct PendingReply
    {
        uint8_t type;
        uint32_t clientHandle;
        bxl::StatusChain status;
    };

    void handleSubscribe(const char*& cursor, const char* end);
    void handleModify(const char*& cursor, const char* end);
    void handleWrite(uint8_t flags, const char*& cursor, const char* end);
    void handleUnsubscribe(const char*& cursor, const char* end);
    /// Runs `work` on the addressed subscription and its point under the request lock; nothing when the server is
    /// shut down or the client has no such subscription.
    template <typename Work>
    void withSubscription(const SubscriptionAddress& address, Work&& work);
    void sendUnknownMessage(uint8_t type);
    void tearDown(DHVXTServer& server);
    CoreHolds letGoOfCore();

    bool checkResources(bxl::StatusChain& status) const;
    SubscriptionPtr createSubscription(const PointPtr& point, uint32_t clientHandle, uint16_t flags);
    static void applyInitialData(Point& point, const PendingPointRecord& record);
    static bxl::WideString normalizeItemName(const bxl::WideString& name);
    /// Releases an emptied point unless it gained a subscription or left the maps while the host was called.
    static void releaseIfEmpty(DHVXTServer& server, const PointPtr& point, bxl::StatusChain& status);

    /// Builds a message with `write` unless the connection holds back, and sends it.
    template <typename Write>
    SendResult build(MessageType type, bool blocking, Write&& write);
    SendResult sendMessage(uint8_t type, uint8_t flags, bool blocking);
    SendResult sendPendingReply(const PendingReply& reply);

    std::shared_ptr<ServerLink> m_link;
    bxl::SmartPtr<ISocket> m_socket;
    std::multimap<int32_t, SubscriptionPtr> m_subscriptions;
    std::deque<PendingReply> m_pendingReplies;
    MessageRetryTimer m_retryTimer;
    bxl::SmartPtr<security::IAccessToken> m_accessToken;
    bxl::AutoBuffer m_messageBuffer;
    uint8_t m_protocolVersion;
    uint8_t m_storedType = 0;
    uint8_t m_storedFlags = 0;
    bool m_serverStatusPending = false;
    bool m_shutDown = false;
};

using ConnectionPtr = bxl::SmartPtr<Connection>;

} // namespace qv::sarvoXT::dhvServer
