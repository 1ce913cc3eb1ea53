/*
 * Decides what one client still has to be told about one point and sends it through the client's
 * channel. Work is recorded as bits in pendingBits: owe sets them, settle clears them, and
 * sendPending works them off in a fixed order, stopping at the first message that does not go
 * straight out. Data updates are built as differences against lastSent, filtered by the effective
 * flags and the access rights. When a send does not fully succeed, the subscription is marked as
 * lagging, which registers it with the point as a user of the value buffer until sendPending has
 * caught up.
 */
#include "qv/sarvoXT/dhvServer/points/Subscription.h"

#include "qv/sarvoXT/dhvServer/points/Point.h"
#include "qv/sarvoXT/dhvServer/protocol/Messages.h"

#include <atomic>

namespace qv::sarvoXT::dhvServer {

namespace {

// Shared by all subscriptions of the process. The atomic increment gives each one its own rising
// number, even when several threads construct them at once; the first gets 1.
std::atomic<uint64_t> g_nextSequence{1};

} // namespace

Subscription::Subscription(uint32_t clientHandle, uint16_t flags, Point* point, ClientChannel* channel)
    : clientHandle(clientHandle), point(point), channel(channel), sequence(g_nextSequence++), requestedFlags(flags),
      effectiveFlags(effectiveFor(flags)), writeStatus(StartingStatus())
{}

// The result depends on accessRights at the time of the call, so it has to be worked out again
// when the rights change, as refreshAccess does. Without the right, only kPrivileged is masked
// out; the other flags pass unchanged.
uint16_t Subscription::effectiveFor(uint16_t flags) const
{
    if (accessRights & access_right::kAllowPrivileged)
        return flags;
    return uint16_t(flags & ~subscription_flag::kPrivileged);
}

void Subscription::setFlags(uint16_t flags)
{
    // This has to look at the old effectiveFlags, so it stands before the assignments below.
    // Values that arrived while kValues was off were not sent, so switching it on again owes the
    // client the data. If no value was ever sent, lastSent lacks kValue and nothing is owed here.
    if ((flags & subscription_flag::kValues) && !(effectiveFlags & subscription_flag::kValues) &&
        (lastSent.mask & data_bit::kValue))
        owe(pending_bit::kData);
    // The request is kept unfiltered, so that kPrivileged can take effect later, when
    // refreshAccess finds the right granted.
    requestedFlags = flags;
    effectiveFlags = effectiveFor(flags);
}

// Adds this subscription's own rights to a copy of the point's details, so the point's record
// stays the same for its other subscribers. Details with an empty mask leave the stored ones as
// they are, and the status is success either way.
void Subscription::setItemDetails(const ItemDetails& pointDetails, bxl::StatusChain& status)
{
    if (pointDetails.mask != 0) {
        ItemDetails copy = pointDetails;
        if (copy.mask & details_bit::k0004) {
            if (accessRights & access_right::kRead)
                copy.value0004 |= kDetailsMayRead;
            if (accessRights & access_right::kWrite)
                copy.value0004 |= kDetailsMayWrite;
        }
        // Only a real difference owes a message. As the comparison ignores the case of a-z in
        // texts, a change of case alone is neither stored nor sent.
        if (!(copy == itemDetails)) {
            itemDetails = copy;
            owe(pending_bit::kItemDetails);
        }
    }
    status.setCode(status::kSuccess);
}

void Subscription::refreshAccess()
{
    const bxl::SmartPtr<security::IAccessToken> token = channel->accessToken();
    const bool couldRead = accessRights & access_right::kRead;
    bxl::StatusChain status = StartingStatus();
    // The members may have changed by the time this host call returns, which is why detached is
    // tested after it and not before.
    const uint16_t rights = point->getAccessRights(this, token, status);
    // A failed query keeps the old rights, and unchanged rights cause no messages.
    if (detached || status.failed() || rights == accessRights)
        return;
    // The new rights must be in place before setItemDetails and effectiveFor run, since both read
    // accessRights.
    accessRights = rights;
    bxl::StatusChain detailsStatus;
    setItemDetails(point->details, detailsStatus);
    // While reading was denied, sendData left the value out, so a client that gains the right is
    // owed the data even if nothing new arrives.
    if (!couldRead && (rights & access_right::kRead))
        owe(pending_bit::kData);
    const uint16_t old = effectiveFlags;
    effectiveFlags = effectiveFor(requestedFlags);
    if (effectiveFlags != old) {
        // The point is told both the new and the old flags, and only when they differ.
        point->countFlags(this, effectiveFlags, old);
        point->publishFlags();
    }
}

// Collects in parts the fields that are subscribed, present and changed, then sends them as one
// update. Values are the exception: a present value goes out even if it equals the last one. With
// no part left, nothing is sent and the result is Sent.
SendResult Subscription::sendData(const DataRecord& data, bxl::StatusChain& status)
{
    uint32_t parts = 0;
    uint64_t eventFlags = data.eventFlags;
    const bool mayRead = accessRights & access_right::kRead;
    if (effectiveFlags & subscription_flag::k0004) {
        bool present = data.mask & data_bit::kEventFlags;
        // Suppose the host's flags are 0 and the read right is missing: the client gets 0x01000000
        // once, and later updates find it equal to lastSent. When the right returns, the flags are
        // 0 again, differ from lastSent, and are sent to end the denial.
        if (!mayRead) {
            eventFlags |= kEventAccessDenied;
            present = true;
        }
        // A client told of denied access must hear when it ends, even from a host that never sends event flags.
        if ((lastSent.mask & data_bit::kEventFlags) && (lastSent.eventFlags & kEventAccessDenied))
            present = true;
        if (present && (eventFlags != lastSent.eventFlags || !(lastSent.mask & data_bit::kEventFlags)))
            parts |= data_bit::kEventFlags;
        if ((data.mask & data_bit::kStatus) &&
            (data.status.code() != lastSent.status.code() || !(lastSent.mask & data_bit::kStatus)))
            parts |= data_bit::kStatus;
    }
    if ((effectiveFlags & subscription_flag::k0002) && (data.mask & data_bit::kTimestamp) &&
        (!(data.timestamp == lastSent.timestamp) || !(lastSent.mask & data_bit::kTimestamp)))
        parts |= data_bit::kTimestamp;
    if ((effectiveFlags & subscription_flag::kValues) && (data.mask & data_bit::kValue) && mayRead)
        parts |= data_bit::kValue;
    if (parts == 0) {
        status.setCode(status::kSuccess);
        return SendResult::Sent;
    }

    // The update is written from the data itself; only event flags that the subscription sees otherwise need a
    // record of their own, and then no value goes with them.
    const DataRecord* message = &data;
    DataRecord patched;
    if ((parts & data_bit::kEventFlags) && eventFlags != data.eventFlags) {
        patched.eventFlags = eventFlags;
        if (parts & data_bit::kStatus)
            patched.status = data.status;
        if (parts & data_bit::kTimestamp)
            patched.timestamp = data.timestamp;
        if (parts & data_bit::kValue)
            patched.value = data.value;
        message = &patched;
    }
    const SendResult result = channel->sendDataUpdate(clientHandle, parts, *message);
    // lastSent stays untouched here, so a later attempt compares against what the client really
    // has and picks the same fields again.
    if (result == SendResult::NotSent) {
        status.setCode(status::kUpdateNotSent);
        return result;
    }
    // A stored update goes out with the retry: the client will have been sent it. What was last sent is kept for
    // the comparisons above; the value itself is never compared, so only its presence is.
    lastSent.mask |= parts;
    if (parts & data_bit::kEventFlags)
        lastSent.eventFlags = eventFlags;
    if (parts & data_bit::kStatus)
        lastSent.status = data.status;
    if (parts & data_bit::kTimestamp)
        lastSent.timestamp = data.timestamp;
    // A stored update counts as sent in lastSent, yet the status still reports that it has not
    // gone out.
    status.setCode(result == SendResult::Stored ? status::kUpdateNotSent : status::kSuccess);
    return result;
}

SendResult Subscription::sendPendingData(bxl::StatusChain& status)
{
    // The bit is set first, so that both early returns below leave the data owed for a later
    // sendPending.
    owe(pending_bit::kData);
    if (channel->holdsBack()) {
        markLagging();
        status.setCode(status::kUpdateNotSent);
        return SendResult::NotSent;
    }
    status.setCode(status::kSuccess);
    // No update may overtake the subscribe reply: the value stays owed until the reply has gone.
    if (pendingBits & pending_bit::kSubscribeReply)
        return SendResult::Sent;

    if (!point->hasBuffer() || !bufferCursor || point->buffer()->atEnd(bufferCursor)) {
        const SendResult result = sendData(point->data, status);
        settle(pending_bit::kData);
        if (result != SendResult::Sent)
            markLagging();
        return result;
    }

    // Buffered values go out oldest first, each compared with the one sent before it. If the loop
    // stops while values remain, kData stays set and the next call goes on from the cursor.
    SendResult result = SendResult::Sent;
    bool more = true;
    while (more) {
        DataRecord value;
        more = point->takeBufferedValue(bufferCursor, value);
        bxl::StatusChain local = StartingStatus();
        result = sendData(value, local);
        status.merge(local);
        if (result != SendResult::Sent) {
            markLagging();
            break;
        }
    }
    if (!more)
        settle(pending_bit::kData);
    return result;
}

// The message has already been handed to the channel when this runs; only its result is handled.
// Sent clears the bit and returns true. Stored clears the bit too, but marks the subscription as
// lagging and returns false. NotSent keeps the bit, marks it as lagging and returns false.
bool Subscription::sendReply(uint8_t bit, SendResult result)
{
    if (result != SendResult::NotSent)
        settle(bit);
    if (result != SendResult::Sent)
        markLagging();
    return result == SendResult::Sent;
}

bool Subscription::sendPendingSubscribeReply()
{
    return sendReply(pending_bit::kSubscribeReply,
                     channel->sendSubscribeReply(clientHandle, uint32_t(point->pointId), bxl::StatusChain()));
}

bool Subscription::sendPendingItemDetails()
{
    return sendReply(pending_bit::kItemDetails, channel->sendItemDetails(clientHandle, itemDetails));
}

bool Subscription::sendPendingWriteReply()
{
    return sendReply(pending_bit::kWriteReply, channel->sendWriteReply(clientHandle, requestId, writeStatus));
}

// The subscribe reply has to come first, because sendPendingData holds data back while that bit is
// set. With pendingBits at 0x83, the reply leaves 0x82, the data 0x80, and clearLagging 0x00. An
// early return keeps kLagging, and with it the point's buffer user.
bool Subscription::sendPending()
{
    if ((pendingBits & pending_bit::kSubscribeReply) && !sendPendingSubscribeReply())
        return false;
    if (pendingBits & pending_bit::kData) {
        bxl::StatusChain status = StartingStatus();
        if (sendPendingData(status) != SendResult::Sent)
            return false;
    }
    if ((pendingBits & pending_bit::kItemDetails) && !sendPendingItemDetails())
        return false;
    if ((pendingBits & pending_bit::kWriteReply) && !sendPendingWriteReply())
        return false;
    if (pendingBits & pending_bit::kLagging)
        clearLagging();
    return true;
}

// The request id and status are kept in the subscription because sendPendingWriteReply builds the
// message from them when it is finally sent.
void Subscription::oweWriteReply(uint32_t id, const bxl::StatusChain& status)
{
    requestId = id;
    writeStatus = status;
    owe(pending_bit::kWriteReply);
}

void Subscription::markLagging()
{
    // May be called repeatedly: the test keeps one subscription from being counted twice as a
    // buffer user.
    if (pendingBits & pending_bit::kLagging)
        return;
    owe(pending_bit::kLagging);
    point->addBufferUser();
}

// Does not test the bit itself, so it may be called only while kLagging is set; otherwise the
// point would release a user it never counted.
void Subscription::clearLagging()
{
    settle(pending_bit::kLagging);
    point->releaseBufferUser();
}

} // namespace qv::sarvoXT::dhvServer
