// One client's subscription to one point: what the client was last sent, and the messages still owed to it.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/sarvoXT/dhvServer/points/Faces.h"
#include "qv/sarvoXT/dhvServer/points/ValueBuffer.h"

#include <cstdint>

namespace qv::sarvoXT::dhvServer {

class Point;

/// Messages a subscription owes its client.
namespace pending_bit {
inline constexpr uint8_t kSubscribeReply = 0x01;
inline constexpr uint8_t kData = 0x02;
inline constexpr uint8_t kItemDetails = 0x04;
inline constexpr uint8_t kWriteReply = 0x08;
/// Counted in the point's lagging count exactly while set.
inline constexpr uint8_t kLagging = 0x80;
} // namespace pending_bit

/// Runs under the server's locks (data lock for everything that sends or touches the cursor), so it has none.
class Subscription : public bxl::RefCountedThreadSafePolicy
{
public:
    Subscription(uint32_t clientHandle, uint16_t flags, Point* point, ClientChannel* channel);
    ~Subscription() override = default;

    void addRef() { countUp(); }
    void release()
    {
        countDown([this] { delete this; });
    }

    /// New requested flags, as a client's modify sets them.
    void setFlags(uint16_t flags);
    void setItemDetails(const ItemDetails& pointDetails, bxl::StatusChain& status);
    /// Asks the host for the rights of the connection's user; other threads may run server code meanwhile.
    void refreshAccess();

    /// Builds one update from `data` against what was last sent. NotSent when one was due and did not go out.
    SendResult sendData(const DataRecord& data, bxl::StatusChain& status);
    SendResult sendPendingData(bxl::StatusChain& status);
    /// False when something owed did not go out.
    bool sendPending();
    /// The owed replies 101, 102 and 103; false when the reply did not go out.
    bool sendPendingSubscribeReply();
    bool sendPendingItemDetails();
    bool sendPendingWriteReply();
    void markLagging();
    void clearLagging();

    /// A write reply that could not go out is owed.
    void oweWriteReply(uint32_t requestId, const bxl::StatusChain& status);
    void owe(uint8_t bits) { pendingBits |= bits; }
    void settle(uint8_t bits) { pendingBits &= uint8_t(~bits); }

    const uint32_t clientHandle;
    Point* const point;
    ClientChannel* const channel;
    /// Creation order, by which points walk their subscriptions.
    const uint64_t sequence;
    uint16_t requestedFlags;
    uint16_t effectiveFlags;
    uint16_t accessRights = 0;
    DataRecord lastSent;
    ItemDetails itemDetails;
    ValueBuffer::Cursor bufferCursor = nullptr;
    uint32_t requestId = 0;
    bxl::StatusChain writeStatus;
    uint8_t pendingBits = pending_bit::kSubscribeReply;
    /// Set once the subscription has left its point; a host call under way then changes nothing on return.
    bool detached = false;

private:
    /// Sends one owed reply; its bit stays, and the subscription lags, unless it went out or waits for the retry.
    bool sendReply(uint8_t bit, SendResult result);
    uint16_t effectiveFor(uint16_t flags) const;
};

using SubscriptionPtr = bxl::SmartPtr<Subscription>;

} // namespace qv::sarvoXT::dhvServer
