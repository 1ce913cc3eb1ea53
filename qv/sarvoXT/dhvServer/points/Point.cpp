#include "qv/sarvoXT/dhvServer/points/Point.h"

#include "qv/sarvoXT/dhvServer/protocol/Messages.h"

#include <utility>
#include <vector>

namespace qv::sarvoXT::dhvServer {

namespace {

/// The flags whose subscribers are counted, in the order of the counters.
constexpr uint16_t kCountedFlags[5] = {subscription_flag::kValues, subscription_flag::k0002, subscription_flag::k0004,
                                       subscription_flag::kWriterClaim, subscription_flag::kPrivileged};

} // namespace

Point::Point(PointServer* server, const bxl::WideString& name, int32_t pointId)
    : name(name), pointId(pointId), m_server(server)
{}

Point::~Point()
{
    if (m_buffer)
        for (auto& [sequence, subscription] : m_subscriptions)
            m_buffer->release(subscription->bufferCursor);
}

void Point::addSubscription(Subscription* subscription)
{
    m_subscriptions[subscription->sequence] = subscription;
    if (m_buffer)
        subscription->bufferCursor = m_buffer->placeAtEnd();
}

bool Point::removeSubscription(Subscription* subscription)
{
    if (subscription->detached)
        return m_subscriptions.empty();
    const SubscriptionPtr keep = subscription;
    m_subscriptions.erase(subscription->sequence);
    subscription->detached = true;
    if (m_buffer)
        m_buffer->release(subscription->bufferCursor);
    if (subscription->pendingBits & pending_bit::kLagging)
        subscription->clearLagging();
    countFlags(subscription, 0, subscription->effectiveFlags);
    return m_subscriptions.empty();
}

void Point::addFirstSubscription(Subscription* subscription, uint16_t flags)
{
    publishedFlags = flags;
    countFlags(subscription, flags, 0);
}

void Point::countFlags(Subscription* subscription, uint16_t newFlags, uint16_t oldFlags)
{
    for (size_t i = 0; i < std::size(kCountedFlags); ++i) {
        const uint16_t flag = kCountedFlags[i];
        if ((newFlags & flag) && !(oldFlags & flag))
            ++flagCounts[i];
        else if ((oldFlags & flag) && !(newFlags & flag))
            --flagCounts[i];
    }
    Subscription* const before = writer;
    if (writer == subscription && !(newFlags & subscription_flag::kWriterClaim)) {
        writer = nullptr;
        for (auto& [sequence, other] : m_subscriptions)
            if (other.get() != subscription && (other->effectiveFlags & subscription_flag::kWriterClaim)) {
                writer = other.get();
                break;
            }
    } else if (!writer && (newFlags & subscription_flag::kWriterClaim)) {
        writer = subscription;
    }
    if (writer != before && details.singleWriter)
        refreshAllSubscriptions();
}

void Point::publishFlags()
{
    uint16_t aggregate = 0;
    for (size_t i = 0; i < std::size(kCountedFlags); ++i)
        if (flagCounts[i] != 0)
            aggregate |= kCountedFlags[i];
    if (aggregate == publishedFlags)
        return;
    if (const auto environment = m_server->controlEnvironment()) {
        const uint32_t item = itemHandle;
        m_server->outsideLocks(HostCallLocks::Both, [&] {
            const SubscriptionOptions options{options_bit::kFlags, aggregate, 0, 0, 0};
            bxl::StatusChain ignored;
            environment->updateSubscriptionOptions(item, options, ignored);
        });
    }
    publishedFlags = aggregate;
}

uint16_t Point::getAccessRights(Subscription* subscription, const bxl::SmartPtr<security::IAccessToken>& token,
                                bxl::StatusChain& status)
{
    if (m_subscriptions.empty()) {
        status.setCode(status::kSuccess);
        return 0;
    }
    uint16_t rights = 0;
    if (const auto environment = m_server->controlEnvironment()) {
        const uint32_t item = itemHandle;
        m_server->outsideLocks(HostCallLocks::Both, [&] { rights = environment->getItemAccess(item, token, status); });
    }
    if (details.singleWriter && writer && writer != subscription)
        rights &= uint16_t(~access_right::kWrite);
    return rights;
}

void Point::write(const VarData& value, const bxl::SmartPtr<security::IAccessToken>& token, bxl::StatusChain& status)
{
    if (const auto environment = m_server->controlEnvironment()) {
        const uint32_t item = itemHandle;
        m_server->outsideLocks(HostCallLocks::RequestOnly, [&] { environment->writeItem(item, value, token, status); });
    }
}

void Point::setData(const DataRecord& record)
{
    DataRecord copy(record);
    setData(std::move(copy));
}

void Point::setData(DataRecord&& record)
{
    data.mask |= record.mask;
    if (record.mask & data_bit::kValue)
        data.value.swap(record.value);
    if (record.mask & data_bit::kEventFlags)
        data.eventFlags = record.eventFlags;
    if (record.mask & data_bit::kTimestamp)
        data.timestamp = record.timestamp;
    if (record.mask & data_bit::kStatus)
        data.status = record.status;
    if (m_buffer && (record.mask & (data_bit::kValue | data_bit::kEventFlags | data_bit::kTimestamp)))
        bufferValue();
}

void Point::setInitialData(const DataRecord& record)
{
    setData(record);
    for (auto& [sequence, subscription] : m_subscriptions)
        subscription->owe(pending_bit::kData);
}

void Point::onDataChange(const DataRecord& record, bxl::StatusChain& status)
{
    DataRecord copy(record);
    onDataChange(std::move(copy), status);
}

void Point::onDataChange(DataRecord&& record, bxl::StatusChain& status)
{
    status.setCode(status::kSuccess);
    setData(std::move(record));
    for (auto& [sequence, subscription] : m_subscriptions) {
        bxl::StatusChain local;
        local.setCode(status::kFailure);
        const SendResult result = subscription->sendPendingData(local);
        if (result != SendResult::Sent)
            createBuffer(sequence, result == SendResult::Stored);
        status.merge(local);
    }
}

void Point::setItemDetails(const ItemDetails& changes, bxl::StatusChain& status)
{
    if (status.code() == status::kSuccess || status.code() == status::kFailure)
        status.setCode(status::kSuccess);
    const ItemDetails before = details;
    ItemDetails merged = details;
    merged.merge(changes);
    if (merged == before)
        return;
    details = merged;
    if (m_buffer) {
        if (ValueBuffer::Wanted(details))
            m_buffer->setLimits(details.maxBufferCount, details.maxBufferBytes);
        else
            destroyBuffer();
    }
    for (auto& [sequence, subscription] : m_subscriptions)
        subscription->setItemDetails(details, status);
    if (details.singleWriter != before.singleWriter)
        refreshAllSubscriptions();
}

void Point::flush()
{
    for (auto& [sequence, subscription] : m_subscriptions)
        subscription->sendPending();
}

void Point::refreshAllSubscriptions()
{
    // The host calls leave the locks, so the set may change during the walk.
    std::vector<SubscriptionPtr> all;
    all.reserve(m_subscriptions.size());
    for (auto& [sequence, subscription] : m_subscriptions)
        all.push_back(subscription);
    for (const SubscriptionPtr& subscription : all)
        subscription->refreshAccess();
}

void Point::createBuffer(uint64_t firstLagger, bool laggerHasValue)
{
    if (m_buffer || !ValueBuffer::Wanted(details))
        return;
    m_buffer = std::make_unique<ValueBuffer>(details.maxBufferCount, details.maxBufferBytes);
    for (auto& [sequence, subscription] : m_subscriptions)
        subscription->bufferCursor = m_buffer->placeAtEnd();
    bufferValue();
    for (auto& [sequence, subscription] : m_subscriptions)
        if (sequence < firstLagger || (sequence == firstLagger && laggerHasValue))
            m_buffer->advance(subscription->bufferCursor);
}

void Point::bufferValue()
{
    m_buffer->append(data);
}

bool Point::takeBufferedValue(ValueBuffer::Cursor& cursor, DataRecord& out)
{
    return m_buffer->take(cursor, data, out);
}

void Point::releaseBufferUser()
{
    if (laggingCount != 0)
        --laggingCount;
    if (laggingCount == 0 && m_buffer)
        destroyBuffer();
}

void Point::destroyBuffer()
{
    if (!m_buffer)
        return;
    for (auto& [sequence, subscription] : m_subscriptions)
        m_buffer->release(subscription->bufferCursor);
    m_buffer.reset();
    data.mask |= data_bit::kEventFlags;
    data.eventFlags &= ~(IAQ64_CE_WRITEBUFFER_FULL | IAQ64_CE_WRITEBUFFER_OVERFLOW);
}

} // namespace qv::sarvoXT::dhvServer
