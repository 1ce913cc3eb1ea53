// One published item as the server sees it: its subscriptions, current data and details, flag aggregate and writer.
#pragma once

#include "qv/bxl/RefCounted.h"
#include "qv/sarvoXT/dhvServer/points/Faces.h"
#include "qv/sarvoXT/dhvServer/points/Subscription.h"
#include "qv/sarvoXT/dhvServer/points/ValueBuffer.h"

#include <cstdint>
#include <map>
#include <memory>

namespace qv::sarvoXT::dhvServer {

/// Every operation runs with the server's request lock held; calls into the host leave the locks (`PointServer`).
class Point : public bxl::RefCountedThreadSafePolicy
{
public:
    Point(PointServer* server, const bxl::WideString& name, int32_t pointId);
    ~Point() override;

    void addRef() { countUp(); }
    void release()
    {
        countDown([this] { delete this; });
    }

    void addSubscription(Subscription* subscription);
    /// True when no subscription is left.
    bool removeSubscription(Subscription* subscription);
    void addFirstSubscription(Subscription* subscription, uint16_t flags);
    void countFlags(Subscription* subscription, uint16_t newFlags, uint16_t oldFlags);
    void publishFlags();
    uint16_t getAccessRights(Subscription* subscription, const bxl::SmartPtr<security::IAccessToken>& token,
                             bxl::StatusChain& status);
    void write(const VarData& value, const bxl::SmartPtr<security::IAccessToken>& token, bxl::StatusChain& status);

    void setData(const DataRecord& record);
    /// Takes the record's value instead of copying it; the record's value is left behind in its place.
    void setData(DataRecord&& record);
    void setInitialData(const DataRecord& record);
    void onDataChange(const DataRecord& record, bxl::StatusChain& status);
    void onDataChange(DataRecord&& record, bxl::StatusChain& status);
    void setItemDetails(const ItemDetails& details, bxl::StatusChain& status);
    void flush();
    void refreshAllSubscriptions();

    bool hasBuffer() const { return m_buffer != nullptr; }
    /// Fills `out` from the cursor's value and moves it on; false when nothing more follows.
    bool takeBufferedValue(ValueBuffer::Cursor& cursor, DataRecord& out);
    void addBufferUser() { ++laggingCount; }
    void releaseBufferUser();
    void destroyBuffer();

    bool empty() const { return m_subscriptions.empty(); }
    size_t subscriptionCount() const { return m_subscriptions.size(); }
    const ValueBuffer* buffer() const { return m_buffer.get(); }

    const bxl::WideString name;
    const int32_t pointId;
    uint32_t itemHandle = 0;
    DataRecord data;
    ItemDetails details;
    uint16_t publishedFlags = 0;
    Subscription* writer = nullptr;
    uint32_t laggingCount = 0;
    /// Subscriptions whose effective flags hold 0x0001, 0x0002, 0x0004, 0x0008 and 0x0020. 32 bits, so that no
    /// number of subscribers wraps a counter to 0.
    uint32_t flagCounts[5] = {};

private:
    /// Starts the buffer at the first lagging subscription; those before it already have the value, and so has the
    /// lagger itself when its update waits for the retry timer.
    void createBuffer(uint64_t firstLagger, bool laggerHasValue);
    void bufferValue();

    PointServer* const m_server;
    std::map<uint64_t, SubscriptionPtr> m_subscriptions;
    std::unique_ptr<ValueBuffer> m_buffer;
};

using PointPtr = bxl::SmartPtr<Point>;

} // namespace qv::sarvoXT::dhvServer
