#include "PointFixture.h"

using namespace test;
using qv::bxl::WideString;

namespace {

constexpr uint16_t kAllParts = subscription_flag::kValues | subscription_flag::k0002 | subscription_flag::k0004;

std::vector<MessageType> Types(const RecordingChannel& channel)
{
    std::vector<MessageType> types;
    for (const Sent& message : channel.sent)
        types.push_back(message.type);
    return types;
}

} // namespace

TEST_F(PointFixture, ANewSubscriberHearsReplyDataThenDetails)
{
    ItemDetails details;
    details.mask = details_bit::k0004;
    details.value0004 = 1;
    StatusChain status;
    point->setItemDetails(details, status);
    DataRecord initial = Value(u"12");
    initial.mask |= data_bit::kTimestamp;
    initial.timestamp = qv::bxl::AbsTime(0, 0, 1, 0);
    point->setData(initial);

    RecordingChannel client;
    Subscribe(client, 9, kAllParts);
    point->flush();
    ASSERT_EQ(Types(client),
              (std::vector{MessageType::SUBSCRIBE_REPLY, MessageType::DATA_UPDATE, MessageType::ITEM_DETAILS}));
    EXPECT_EQ(client.sent[1].mask, data_bit::kValue | data_bit::kTimestamp);
    EXPECT_EQ(client.sent[2].details.value0004, 1u | kDetailsMayRead | kDetailsMayWrite);
    EXPECT_EQ(server.environment->published, std::vector<uint16_t>{}) << "the first subscriber's flags were given";
}

TEST_F(PointFixture, UpdatesSendTheValueEveryTimeAndTheRestOnlyWhenChanged)
{
    RecordingChannel client;
    SubscriptionPtr subscription = Subscribe(client, 9, kAllParts);
    point->flush();
    client.sent.clear();

    DataRecord data = Value(u"a");
    data.mask |= data_bit::kTimestamp | data_bit::kStatus;
    data.timestamp = qv::bxl::AbsTime(0, 0, 7, 0);
    data.status.setCode(0x0ABC0001);
    StatusChain status;
    point->onDataChange(data, status);
    data.status.setStatus(0x0ABC0001, WideString(u"same code, new text"));
    point->onDataChange(data, status);
    ASSERT_EQ(client.sent.size(), 2u);
    EXPECT_EQ(client.sent[0].mask, data_bit::kValue | data_bit::kTimestamp | data_bit::kStatus);
    EXPECT_EQ(client.sent[1].mask, data_bit::kValue);
    EXPECT_EQ(client.values(), (std::vector<std::u16string>{u"a", u"a"}));
}

TEST_F(PointFixture, AccessDeniedIsShownUntilTheReadRightArrives)
{
    server.environment->rights = 0;
    RecordingChannel client;
    SubscriptionPtr subscription = Subscribe(client, 9, kAllParts);
    point->flush();
    Change(u"secret");
    ASSERT_EQ(client.values(), std::vector<std::u16string>{});
    ASSERT_EQ(client.sent.size(), 2u);
    EXPECT_EQ(client.sent[1].mask, data_bit::kEventFlags);
    EXPECT_EQ(client.sent[1].data.eventFlags, kEventAccessDenied);

    // The host never pushes event flags, yet the client hears the bit withdrawn with the first value it may read.
    server.environment->rights = access_right::kRead;
    subscription->refreshAccess();
    point->flush();
    ASSERT_EQ(client.sent.size(), 3u);
    EXPECT_EQ(client.sent[2].mask, data_bit::kEventFlags | data_bit::kValue);
    EXPECT_EQ(client.sent[2].data.eventFlags, 0u);
}

TEST_F(PointFixture, TheFirstClaimantWritesAndTheNextTakesOver)
{
    ItemDetails single;
    single.mask = details_bit::kSingleWriter;
    single.singleWriter = true;
    StatusChain status;
    point->setItemDetails(single, status);

    RecordingChannel first;
    RecordingChannel second;
    SubscriptionPtr a = Subscribe(first, 1, subscription_flag::kValues | subscription_flag::kWriterClaim);
    SubscriptionPtr b = Subscribe(second, 2, subscription_flag::kValues | subscription_flag::kWriterClaim);
    EXPECT_EQ(point->writer, a.get());
    EXPECT_TRUE(a->accessRights & access_right::kWrite);
    EXPECT_FALSE(b->accessRights & access_right::kWrite);

    const uint16_t old = a->effectiveFlags;
    a->setFlags(subscription_flag::kValues);
    point->countFlags(a.get(), a->effectiveFlags, old);
    EXPECT_EQ(point->writer, b.get());
    EXPECT_TRUE(b->accessRights & access_right::kWrite);
    EXPECT_FALSE(a->accessRights & access_right::kWrite);

    // Removing the writer hands the claim on; the aggregate follows once per change.
    point->publishFlags();
    point->removeSubscription(b.get());
    point->publishFlags();
    EXPECT_EQ(point->writer, nullptr);
    EXPECT_EQ(server.environment->published, std::vector<uint16_t>{subscription_flag::kValues});
}

TEST_F(PointFixture, FlagCountersDoNotWrap)
{
    RecordingChannel client;
    SubscriptionPtr subscription = Subscribe(client, 1, subscription_flag::kValues);
    for (int i = 0; i < 65536; ++i)
        point->countFlags(subscription.get(), subscription_flag::kValues, 0);
    point->removeSubscription(subscription.get());
    point->publishFlags();
    EXPECT_EQ(point->publishedFlags, subscription_flag::kValues);
    EXPECT_TRUE(server.environment->published.empty());
}

TEST_F(PointFixture, AStalledClientGetsTheNewestThreeWhileAnotherGetsEvery)
{
    LimitBuffer(3);
    RecordingChannel quick;
    RecordingChannel stalled;
    Subscribe(quick, 1, kAllParts);
    SubscriptionPtr slow = Subscribe(stalled, 2, kAllParts);
    point->flush();
    stalled.holding = true;

    for (const char16_t* text : {u"1", u"2", u"3", u"4", u"5"})
        Change(text);
    EXPECT_EQ(quick.values(), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
    ASSERT_TRUE(point->buffer());
    EXPECT_EQ(point->buffer()->count(), 3u);

    stalled.holding = false;
    stalled.sent.clear();
    EXPECT_TRUE(slow->sendPending());
    EXPECT_EQ(stalled.values(), (std::vector<std::u16string>{u"3", u"4", u"5"}));
    EXPECT_TRUE(stalled.sent.back().data.eventFlags & IAQ64_CE_WRITEBUFFER_OVERFLOW);
    EXPECT_FALSE(point->buffer()) << "nobody lags any more";
    EXPECT_EQ(point->laggingCount, 0u);
    EXPECT_EQ(point->data.eventFlags & (IAQ64_CE_WRITEBUFFER_FULL | IAQ64_CE_WRITEBUFFER_OVERFLOW), 0u);
}

TEST_F(PointFixture, ASubscriberWhoseCursorStandsAtTheBuffersEndIsSentTheCurrentValue)
{
    LimitBuffer(3);
    RecordingChannel quick;
    RecordingChannel stalled;
    Subscribe(quick, 1, subscription_flag::kValues);
    Subscribe(stalled, 2, subscription_flag::kValues);
    point->flush();
    stalled.holding = true;
    for (const char16_t* text : {u"1", u"2"})
        Change(text);
    ASSERT_TRUE(point->buffer());

    // A new subscriber starts at the end of the buffer: it owes the current value, which is no buffered one.
    RecordingChannel late;
    SubscriptionPtr joined = Subscribe(late, 3, subscription_flag::kValues);
    EXPECT_TRUE(joined->sendPending());
    EXPECT_EQ(late.values(), (std::vector<std::u16string>{u"2"}));
    EXPECT_EQ(point->buffer()->count(), 2u) << "the stalled subscriber still needs both";
}

TEST_F(PointFixture, AnUpdateKeptForTheRetryIsNotSentAgain)
{
    LimitBuffer(10);
    RecordingChannel stored;
    RecordingChannel stalled;
    SubscriptionPtr first = Subscribe(stored, 2, subscription_flag::kValues);
    Subscribe(stalled, 3, subscription_flag::kValues);
    point->flush();

    // The first update is kept by its connection, which then holds back; the other lagger keeps the buffer alive.
    stored.result = SendResult::Stored;
    stalled.holding = true;
    for (const char16_t* text : {u"1", u"2"})
        Change(text);
    ASSERT_TRUE(point->buffer());
    stored.result = SendResult::Sent;
    stored.holding = false;
    EXPECT_TRUE(first->sendPending());
    EXPECT_EQ(stored.values(), (std::vector<std::u16string>{u"1", u"2"}));
}

TEST_F(PointFixture, AReplyThatWasNotBuiltStaysOwed)
{
    RecordingChannel client;
    SubscriptionPtr subscription = Subscribe(client, 9, subscription_flag::kValues);
    client.result = SendResult::NotSent;
    EXPECT_FALSE(subscription->sendPending());
    EXPECT_TRUE(subscription->pendingBits & pending_bit::kSubscribeReply);
    EXPECT_TRUE(subscription->pendingBits & pending_bit::kLagging);

    client.result = SendResult::Sent;
    EXPECT_TRUE(subscription->sendPending());
    EXPECT_EQ(Types(client), (std::vector{MessageType::SUBSCRIBE_REPLY}));
    EXPECT_EQ(subscription->pendingBits, 0);
    EXPECT_EQ(point->laggingCount, 0u);

    // No update overtakes an owed reply.
    subscription->owe(pending_bit::kSubscribeReply);
    Change(u"v");
    EXPECT_EQ(Types(client),
              (std::vector{MessageType::SUBSCRIBE_REPLY, MessageType::SUBSCRIBE_REPLY, MessageType::DATA_UPDATE}));
}
