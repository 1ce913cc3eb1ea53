/*
 * Turns a client's messages into work on shared points and sends the server's messages back over
 * one socket. A received message is decoded, finds or makes a subscription under the link's locks,
 * and its result goes out as a reply. Sends share one message buffer: when the core's queue is
 * full, the message stays there and the retry timer sends it again before anything else. Replies
 * that could not go out are owed, either by their subscription or by the connection's own queue.
 * Calls to the host may leave the locks, so code after them checks again what it relied on before.
 */
#include "qv/sarvoXT/dhvServer/server/Connection.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/SarvoURL.h"
#include "qv/bxl/osdep/CachedHostName.h"
#include "qv/bxl/osdep/Memory.h"
#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"
#include "qv/sarvoXT/dhvServer/server/DHVXTServer.h"

#include <algorithm>
#include <vector>

namespace qv::sarvoXT::dhvServer {

namespace {

/// Where an unknown message type is reported.
constexpr const char kSourcePath[] = "qv/sarvoXT/dhvServer/Connection";
constexpr int kLineUnknownType = 128;
/// A connection cannot hold more subscriptions than a 32-bit count.
constexpr size_t kMaxSubscriptions = 0xFFFFFFFFu;
/// The flags whose setting by a modify makes the current value owed.
constexpr uint16_t kDataFlags = subscription_flag::kValues | subscription_flag::k0002 | subscription_flag::k0004;

bool Holds(const std::vector<PointPtr>& points, const Point* point)
{
    // Points are compared by identity, not by name: a released point and its successor can share a
    // name.
    return std::any_of(points.begin(), points.end(), [point](const PointPtr& held) { return held.get() == point; });
}

} // namespace

// The retry timer is bound to this connection here but starts only when a send finds the queue
// full.
Connection::Connection(std::shared_ptr<ServerLink> link, const bxl::SmartPtr<ISocket>& socket, uint8_t protocolVersion,
                       bxl::StatusChain& status)
    : m_link(std::move(link)), m_socket(socket), m_retryTimer(*this), m_protocolVersion(protocolVersion)
{
    status.setCode(status::kSuccess);
}

// The server holds every connection until its teardown or the server's shutdown, which take it out of the server
// and its points. The last release may come from inside the core's socket code, under the core's locks, so the
// destructor takes none of the server's.
Connection::~Connection() = default;

// Failures of an operation travel to the client in its reply. The status given back to the core
// changes after the reset only for an unknown type or a bxl exception out of a handler.
void Connection::receive(uint8_t type, uint8_t flags, const bxl::BufferWrapper& payload, bxl::StatusChain& status)
{
    status.reset();
    // A handler can leave the locks for a host call, and the client may disconnect meanwhile. This
    // reference keeps the connection alive until the handler has returned.
    const bxl::SmartPtr<Connection> self(this);
    const char* cursor = payload.data;
    const char* const end = payload.data + payload.size;
    try {
        // The enum has a fixed underlying type, so the cast is defined for every byte. The
        // server's own types, 101 to 107, end in the default branch like any unknown one.
        switch (MessageType(type)) {
        case MessageType::SUBSCRIBE: return handleSubscribe(cursor, end);
        case MessageType::MODIFY_SUBSCRIPTION: return handleModify(cursor, end);
        case MessageType::WRITE: return handleWrite(flags, cursor, end);
        case MessageType::UNSUBSCRIBE: return handleUnsubscribe(cursor, end);
        default: break;
        }
        bxl::osdep::OutputReleaseAssertion("false", "received unknown message type", kSourcePath, kLineUnknownType);
        status.setCode(status::kUnknownMessage);
        sendUnknownMessage(type);
    } catch (const bxl::exception::Exception& error) {
        // The handler's locks are already released by unwinding here, and no reply is sent from
        // this place.
        status.setCode(error.getErrorCode());
    }
}

// Memory is tested first, so its code wins when both limits are hit. The bound is inclusive: 99999
// free refuses the subscribe, 100000 lets it pass.
bool Connection::checkResources(bxl::StatusChain& status) const
{
    status.setCode(status::kSuccess);
    if (bxl::osdep::GetFreeMemory() <= kMinimumFreeMemory)
        status.setCode(status::kLowMemory);
    else if (m_subscriptions.size() >= kMaxSubscriptions)
        status.setCode(status::kNoMoreSubscriptions);
    return !status.failed();
}

// Puts the local host name in place of whatever machine the client wrote. Points are looked up by
// name, so requests that differ only in the machine part share one point.
bxl::WideString Connection::normalizeItemName(const bxl::WideString& name)
{
    // A name that is no URL, a machine URL without a machine and an unknown local name all stay as sent: the host
    // judges the name.
    if (!bxl::SarvoURL::isValid(name) || bxl::SarvoURL::typeOf(name) != bxl::SarvoURL::k_machine)
        return name;
    const bxl::WideString& host = bxl::osdep::GetCachedHostName();
    if (host.empty())
        return name;
    try {
        bxl::SarvoURL url(name);
        if (url.size() == 0)
            return name;
        // Part 0 is the machine; the size check above guarantees that it exists.
        url.at(0).setText(host);
        return url.toString();
    } catch (const bxl::exception::Exception&) {
        return name;
    }
}

// Joins the subscription to its point but not to this connection's map; handleSubscribe does that
// once the outcome is final. The point must know the subscription before its flags are counted,
// and the count must be right before it is published.
SubscriptionPtr Connection::createSubscription(const PointPtr& point, uint32_t clientHandle, uint16_t flags)
{
    SubscriptionPtr subscription = new Subscription(clientHandle, flags, point.get(), this);
    point->addSubscription(subscription.get());
    // The last argument is the old flags. A new subscription had none, so everything in its
    // effective flags counts as added.
    point->countFlags(subscription.get(), subscription->effectiveFlags, 0);
    point->publishFlags();
    subscription->owe(pending_bit::kData);
    return subscription;
}

// A mask of 0 means the lookup brought nothing of that kind, and the point keeps what it has.
void Connection::applyInitialData(Point& point, const PendingPointRecord& record)
{
    if (record.data.mask != 0)
        point.setInitialData(record.data);
    if (record.details.mask != 0) {
        // The status is dropped: details that cannot be set do not undo the subscription.
        bxl::StatusChain status;
        point.setItemDetails(record.details, status);
    }
}

void Connection::releaseIfEmpty(DHVXTServer& server, const PointPtr& point, bxl::StatusChain& status)
{
    // The name may meanwhile lead to no point or to a newer one. Comparing pointers keeps this
    // call from releasing a successor, and having nothing to release counts as success.
    if (!point->empty() || server.findPoint(point->name).get() != point.get()) {
        status.setCode(status::kSuccess);
        return;
    }
    server.releasePoint(point.get(), true, status);
}

void Connection::handleSubscribe(const char*& cursor, const char* end)
{
    // The payload is decoded before any lock is taken, so a truncated message changes nothing.
    const SubscribeRequest request = ReadSubscribe(cursor, end);
    const bxl::WideString name = normalizeItemName(request.itemName);
    bxl::StatusChain status = StartingStatus();

    // These locals are declared before the locks and so destroyed after them. If one holds the
    // last reference, the object goes when the locks are already free.
    ServerCall server;
    PointPtr point;
    SubscriptionPtr subscription;
    std::unique_ptr<PendingPointRecord> record;
    BothLocks locks(*m_link);
    server.enter(*m_link);
    if (!server || m_shutDown)
        return;

    bool isNew = false;
    if (checkResources(status)) {
        // Each round ends in one of three ways: no point exists and one is created, a lookup is
        // awaited and the search repeated, or a ready point is joined.
        for (;;) {
            point = server->findPoint(name);
            if (!point) {
                server->createPoint(name, request.clientHandle, request.flags, this, point, subscription, record,
                                    status);
                isNew = true;
                break;
            }
            // A lookup of the same item is under way: its outcome is ours too.
            if (const auto lookup = server->lookupOf(point.get())) {
                // The locks are left while waiting, so after a success the point is searched again
                // by name instead of being used as it was.
                server->awaitLookup(lookup);
                if (lookup->result.failed()) {
                    status = lookup->result;
                    point.reset();
                    break;
                }
                continue;
            }
            subscription = createSubscription(point, request.clientHandle, request.flags);
            status.setCode(status::kSuccess);
            break;
        }
    }
    // The host was called with the locks left: the client or the server may have gone meanwhile.
    if (m_shutDown || server->isShutDown()) {
        // The subscription is not in m_subscriptions yet, so a teardown during the host call could
        // not see it. It has to be taken off its point here, or the point would keep a
        // subscription of an ended connection.
        if (subscription && !status.failed() && point->removeSubscription(subscription.get())) {
            bxl::StatusChain ignored;
            releaseIfEmpty(*server, point, ignored);
        }
        return;
    }

    if (status.failed()) {
        // Only NotSent is queued. Stored means that the bytes already wait in the message buffer,
        // and queueing them too would send the reply twice.
        if (sendSubscribeReply(request.clientHandle, 0, status) == SendResult::NotSent)
            m_pendingReplies.push_back({uint8_t(MessageType::SUBSCRIBE_REPLY), request.clientHandle, status});
        return;
    }
    // A flush during the host calls may have sent the reply already; it goes out once.
    SendResult reply = SendResult::Stored;
    if (subscription->pendingBits & pending_bit::kSubscribeReply) {
        // The point id goes out with the reply because the client needs it to address the
        // subscription in later messages.
        reply = sendSubscribeReply(request.clientHandle, uint32_t(point->pointId), status);
        if (reply != SendResult::NotSent)
            subscription->settle(pending_bit::kSubscribeReply);
    }
    // The map is keyed by point and allows duplicates, since one client may subscribe to the same
    // item under several handles.
    m_subscriptions.emplace(point->pointId, subscription);
    // Only a newly created point takes the record; a joined one already has its own state.
    if (isNew && record)
        applyInitialData(*point, *record);
    subscription->refreshAccess();
    // The flush is skipped only while the reply is still owed, so that data does not reach the
    // client ahead of the point id. The retry timer then sends both.
    if (reply == SendResult::Sent || !(subscription->pendingBits & pending_bit::kSubscribeReply))
        point->flush();
}

// Holds only the request lock, so senders can go on. Work that sends, or changes flags or pending
// bits, must take the data lock itself.
template <typename Work>
void Connection::withSubscription(const SubscriptionAddress& address, Work&& work)
{
    ServerCall server;
    std::lock_guard request(m_link->requestLock);
    server.enter(*m_link);
    if (!server || m_shutDown)
        return;
    const SubscriptionPtr subscription = findSubscription(address.pointId, address.clientHandle, false);
    if (!subscription)
        return;
    // The work may call the host, which leaves the locks; the point stays held meanwhile.
    const PointPtr point(subscription->point);
    work(*subscription, *point);
}

void Connection::handleModify(const char*& cursor, const char* end)
{
    const SubscriptionAddress address = ReadAddress(cursor, end);
    // Both fields are read before the subscription is touched, so a short message leaves its flags
    // as they were.
    const FlagChanges changes = ReadFlagChanges(cursor, end);
    withSubscription(address, [&](Subscription& subscription, Point& point) {
        // Senders hold only the data lock, so the flags and pending bits change under it.
        std::lock_guard data(m_link->dataLock);
        // Applying the changes to 0 leaves just the flags being switched on. Setting kValues gives
        // 0x0001, which meets the mask 0x0007 and makes data owed; clearing it gives 0 and owes
        // nothing.
        if (changes.applyTo(0) & kDataFlags)
            subscription.owe(pending_bit::kData);
        // Taken before setFlags overwrites it, because the point's counts are corrected from the
        // old and new effective flags.
        const uint16_t oldFlags = subscription.effectiveFlags;
        // Changes apply to the requested flags, not the effective ones. A kPrivileged request that
        // has no effect for lack of the access right is thus kept for when the right is granted.
        subscription.setFlags(changes.applyTo(subscription.requestedFlags));
        point.countFlags(&subscription, subscription.effectiveFlags, oldFlags);
        point.publishFlags();
        point.flush();
    });
}

void Connection::handleWrite(uint8_t flags, const char*& cursor, const char* end)
{
    const SubscriptionAddress address = ReadAddress(cursor, end);
    // An unknown subscription has no reply, and the rest of the payload is not read.
    withSubscription(address, [&](Subscription& subscription, Point& point) {
        const bool wantReply = subscription.effectiveFlags & subscription_flag::kWriteReplies;
        const bool canWrite = subscription.accessRights & access_right::kWrite;
        bxl::StatusChain status = StartingStatus();
        uint32_t requestId = 0;
        // The id is on the wire only for subscriptions with kWriteReplies. Reading it without the
        // flag, or skipping it with the flag, would shift every value after it.
        if (wantReply)
            bxl::deserialize(requestId, cursor, end);
        if (!canWrite) {
            // The request id has been read by now, so the client can match the refusal to its
            // write.
            status.setCode(status::kAccessDenied);
        } else if (const uint8_t encoding = flags & kWriteEncodingMask; encoding > uint8_t(WriteEncoding::FlexData)) {
            // Flags of 0x12 give encoding 2, which is above FlexData, and the values are not
            // decoded. Flags of 0x11 give 1 and pass, as the upper four bits are masked off.
            status.setCode(status::kBadWriteEncoding);
        } else {
            // Every value reaches the host; the reply tells of the first that failed, else of the last.
            bool anyFailed = false;
            // The whole list is decoded before the first write, so a truncated payload raises
            // before any value reaches the host. With no values, the status stays the starting
            // failure.
            for (const VarData& value : ReadWriteValues(WriteEncoding(encoding), cursor, end)) {
                bxl::StatusChain one = StartingStatus();
                point.write(value, m_accessToken, one);
                if (anyFailed)
                    continue;
                // With results success, failure, success, the second is taken and blocks the
                // third, so the reply carries the failure.
                status = one;
                anyFailed = one.failed();
            }
        }
        if (!wantReply)
            return;
        // Taken only now, so the host's writes do not hold up the senders.
        std::lock_guard data(m_link->dataLock);
        if (sendWriteReply(uint32_t(address.clientHandle), requestId, status) == SendResult::NotSent)
            subscription.oweWriteReply(requestId, status);
    });
}

// The reply goes out even when no such subscription exists; its status is then the starting
// kFailure.
void Connection::handleUnsubscribe(const char*& cursor, const char* end)
{
    const SubscriptionAddress address = ReadAddress(cursor, end);
    bxl::StatusChain status = StartingStatus();

    ServerCall server;
    PointPtr point;
    BothLocks locks(*m_link);
    server.enter(*m_link);
    if (!server || m_shutDown)
        return;
    // The entry leaves the map before the host is called, so a teardown during that call does not
    // meet it again.
    if (const SubscriptionPtr subscription = findSubscription(address.pointId, address.clientHandle, true)) {
        point = subscription->point;
        const bool emptied = point->removeSubscription(subscription.get());
        // The host hears the new aggregate also when others stay, or it keeps a claim that nobody holds.
        point->publishFlags();
        if (emptied) {
            releaseIfEmpty(*server, point, status);
        } else {
            point->flush();
            status.setCode(status::kSuccess);
        }
    }
    // The subscription is gone and cannot owe its own reply, so the connection's queue keeps it.
    if (sendUnsubscribeReply(uint32_t(address.clientHandle), status) == SendResult::NotSent)
        m_pendingReplies.push_back({uint8_t(MessageType::UNSUBSCRIBE_REPLY), uint32_t(address.clientHandle), status});
}

// The result is not looked at: a notice that is held back is not queued for later.
void Connection::sendUnknownMessage(uint8_t type)
{
    ServerCall server;
    std::lock_guard data(m_link->dataLock);
    server.enter(*m_link);
    if (!server)
        return;
    build(MessageType::UNKNOWN_MESSAGE, false,
          [type](bxl::AutoBuffer& buffer) { return WriteUnknownMessage(buffer, type); });
}

void Connection::status(uint32_t state, const bxl::StatusChain&, bxl::StatusChain& status)
{
    status.reset();
    if (state == k_CONNECTED) {
        std::lock_guard data(m_link->dataLock);
        m_shutDown = false;
        return;
    }
    if (state != k_DISCONNECTED && state != k_DEAD)
        return;
    const bxl::SmartPtr<Connection> self(this);
    ServerCall server;
    // Declared outside the block so that it outlives the locks, and after the self reference so
    // that it is released before the connection can go.
    CoreHolds holds;
    {
        BothLocks locks(*m_link);
        // A disconnected state may be followed by a dead one; the second finds the flag set and
        // does nothing.
        if (m_shutDown)
            return;
        // Set before the teardown, which may leave the locks: a handler that gets in or resumes
        // meanwhile sees the flag and stops.
        m_shutDown = true;
        server.enter(*m_link);
        if (server)
            tearDown(*server);
        holds = letGoOfCore();
    }
    // The socket and the timer go outside the locks: the core's threads may be waiting for them.
}

void Connection::tearDown(DHVXTServer& server)
{
    m_retryTimer.stopIfRunning();
    std::vector<PointPtr> emptied;
    std::vector<PointPtr> inUse;
    // Nothing of this connection runs any more, so the walk may leave the locks while it calls the host.
    const auto subscriptions = std::move(m_subscriptions);
    // A moved-from map has an unspecified content, so it is emptied explicitly.
    m_subscriptions.clear();
    for (const auto& [pointId, subscription] : subscriptions) {
        const PointPtr point = subscription->point;
        // Several subscriptions may share a point. With two of them and no other client, the first
        // removal puts the point in inUse; the second empties it and moves it to emptied. Each
        // point thus ends in one list, once.
        if (point->removeSubscription(subscription.get())) {
            std::erase_if(inUse, [&](const PointPtr& held) { return held.get() == point.get(); });
            if (!Holds(emptied, point.get()))
                emptied.push_back(point);
        } else if (!Holds(emptied, point.get()) && !Holds(inUse, point.get())) {
            inUse.push_back(point);
        }
    }
    // The connection leaves the server before the loops below, which may call the host with the
    // locks left.
    server.removeConnection(this);
    // Other clients still use these points, so the host gets the aggregate without this
    // connection's flags.
    for (const PointPtr& point : inUse)
        point->publishFlags();
    for (const PointPtr& point : emptied) {
        bxl::StatusChain ignored;
        releaseIfEmpty(server, point, ignored);
    }
}

// Unlike tearDown, this neither publishes flags nor releases emptied points, and it drops the
// replies still owed.
Connection::CoreHolds Connection::shutdown()
{
    m_shutDown = true;
    for (auto& [pointId, subscription] : m_subscriptions)
        subscription->point->removeSubscription(subscription.get());
    m_subscriptions.clear();
    m_pendingReplies.clear();
    return letGoOfCore();
}

// Hands both references to the caller, who decides where the last release runs; it must be outside
// the locks.
Connection::CoreHolds Connection::letGoOfCore()
{
    return {std::move(m_socket), m_retryTimer.takeTimer()};
}

void Connection::onAccessTokenChange(const bxl::SmartPtr<security::IAccessToken>& token, bxl::StatusChain& status)
{
    ServerCall server;
    // The loop below works on this copy because refreshing or flushing may leave the locks and the
    // map may change. The pairs keep subscriptions and points alive until after the unlock.
    std::vector<std::pair<SubscriptionPtr, PointPtr>> all;
    BothLocks locks(*m_link);
    server.enter(*m_link);
    if (!server || m_shutDown)
        return;
    // The new token is in place before the refresh, so accessToken() already answers with it.
    m_accessToken = token;
    all.reserve(m_subscriptions.size());
    for (const auto& [pointId, subscription] : m_subscriptions)
        all.emplace_back(subscription, PointPtr(subscription->point));
    for (const auto& [subscription, point] : all) {
        subscription->refreshAccess();
        point->flush();
    }
    status.setCode(status::kSuccess);
}

// A point id alone is ambiguous, so the handle picks among the entries of that point. The handle
// arrives signed and is compared unsigned: -1 matches 0xFFFFFFFF. With duplicates, the first entry
// found wins.
SubscriptionPtr Connection::findSubscription(int32_t pointId, int32_t clientHandle, bool remove)
{
    const auto [first, last] = m_subscriptions.equal_range(pointId);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second->clientHandle != uint32_t(clientHandle))
            continue;
        // Copied before the erase, which drops the map's reference.
        SubscriptionPtr found = entry->second;
        if (remove)
            m_subscriptions.erase(entry);
        return found;
    }
    return nullptr;
}

bool Connection::holdsBack() const
{
    // A stored message goes first, also inside the tick; outside it, nothing overtakes the backlog.
    return m_shutDown || !m_socket || m_storedType != 0 || (m_retryTimer.running() && !m_retryTimer.inTick());
}

template <typename Write>
SendResult Connection::build(MessageType type, bool blocking, Write&& write)
{
    // This test must precede the clear: the buffer may hold a stored message, whose bytes would be
    // lost.
    if (holdsBack())
        return SendResult::NotSent;
    m_messageBuffer.clear();
    const uint8_t flags = write(m_messageBuffer);
    return sendMessage(uint8_t(type), flags, blocking);
}

// Only a full queue stores the message: its bytes stay in the buffer and a nonzero m_storedType
// marks them as waiting. Any other failure gives NotSent, and it is up to the caller to keep the
// message owed.
SendResult Connection::sendMessage(uint8_t type, uint8_t flags, bool blocking)
{
    bxl::StatusChain status = StartingStatus();
    m_socket->send(type, flags, bxl::BufferWrapper(m_messageBuffer), blocking, 0, status);
    if (status.code() == status::kSendQueueFull) {
        m_storedType = type;
        m_storedFlags = flags;
        m_retryTimer.start();
        return SendResult::Stored;
    }
    return status.failed() ? SendResult::NotSent : SendResult::Sent;
}

SendResult Connection::sendSubscribeReply(uint32_t clientHandle, uint32_t pointId, const bxl::StatusChain& status)
{
    return build(MessageType::SUBSCRIBE_REPLY, false,
                 [&](bxl::AutoBuffer& buffer) { return WriteSubscribeReply(buffer, clientHandle, pointId, status); });
}

SendResult Connection::sendItemDetails(uint32_t clientHandle, const ItemDetails& details)
{
    return build(MessageType::ITEM_DETAILS, false,
                 [&](bxl::AutoBuffer& buffer) { return WriteItemDetails(buffer, clientHandle, details); });
}

SendResult Connection::sendWriteReply(uint32_t clientHandle, uint32_t requestId, const bxl::StatusChain& status)
{
    return build(MessageType::WRITE_REPLY, false,
                 [&](bxl::AutoBuffer& buffer) { return WriteWriteReply(buffer, clientHandle, requestId, status); });
}

SendResult Connection::sendDataUpdate(uint32_t clientHandle, uint32_t mask, const DataRecord& data)
{
    return build(MessageType::DATA_UPDATE, false,
                 [&](bxl::AutoBuffer& buffer) { return WriteDataUpdate(buffer, clientHandle, mask, data); });
}

SendResult Connection::sendUnsubscribeReply(uint32_t clientHandle, const bxl::StatusChain& status)
{
    // This is the only message sent with the blocking argument set.
    return build(MessageType::UNSUBSCRIBE_REPLY, true,
                 [&](bxl::AutoBuffer& buffer) { return WriteUnsubscribeReply(buffer, clientHandle, status); });
}

SendResult Connection::sendServerStatus()
{
    // Only the fact that a status is due is remembered. The error is read when the message is
    // built, so a late one tells the state of that moment.
    if (holdsBack()) {
        m_serverStatusPending = true;
        return SendResult::NotSent;
    }
    const DHVXTServer* server = m_link->server;
    const bxl::StatusChain error = server ? server->serverError() : bxl::StatusChain();
    m_serverStatusPending = false;
    return build(MessageType::SERVER_STATUS, false,
                 [&](bxl::AutoBuffer& buffer) { return WriteServerStatus(buffer, error); });
}

SendResult Connection::sendPendingReply(const PendingReply& reply)
{
    // The queue holds only failed subscribes and unsubscribes, so the point id is 0 here.
    if (reply.type == uint8_t(MessageType::SUBSCRIBE_REPLY))
        return sendSubscribeReply(reply.clientHandle, 0, reply.status);
    return sendUnsubscribeReply(reply.clientHandle, reply.status);
}

// Works in a fixed order: the stored message, what the subscriptions owe, queued replies, then the
// server status. The first thing that cannot go out ends the round with false, and the rest waits
// for a later tick.
bool Connection::retryPending()
{
    if (m_shutDown || !m_socket)
        return false;
    if (m_storedType != 0) {
        bxl::StatusChain status = StartingStatus();
        m_socket->send(m_storedType, m_storedFlags, bxl::BufferWrapper(m_messageBuffer), false, 0, status);
        if (status.failed())
            return false;
        // Clearing the type lets build use the buffer again; until then holdsBack refuses every
        // new message.
        m_storedType = 0;
        m_storedFlags = 0;
    }
    // A subscription may report success and still have left its message stored. Going on would be
    // pointless, as the buffer is taken.
    for (const auto& [pointId, subscription] : m_subscriptions)
        if (!subscription->sendPending() || m_storedType != 0)
            return false;
    while (!m_pendingReplies.empty()) {
        const PendingReply reply = std::move(m_pendingReplies.front());
        m_pendingReplies.pop_front();
        // A reply that ends up stored also stops the round; it lies in the buffer and goes first
        // on the next tick.
        if (sendPendingReply(reply) != SendResult::Sent)
            return false;
    }
    if (m_serverStatusPending)
        return sendServerStatus() == SendResult::Sent;
    return true;
}

// Takes the data lock that retryPending relies on, and does nothing once the server is gone.
void Connection::onRetryTick()
{
    ServerCall server;
    std::lock_guard data(m_link->dataLock);
    server.enter(*m_link);
    if (!server)
        return;
    m_retryTimer.tick();
}

} // namespace qv::sarvoXT::dhvServer
