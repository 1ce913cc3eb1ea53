// Clients that speak the message set byte by byte to the loaded module, which serves the real-time item table over
// the loaded messaging core.
#include "ServedFixture.h"

#include "platform/os/SymbolTable.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace served;
using qv::bxl::StatusChain;
using qv::bxl::WideString;

/// Subscription flags: values, timestamps, event flags and status, the writer claim, write replies.
constexpr uint16_t kValues = 0x0001;
constexpr uint16_t kTimestamps = 0x0002;
constexpr uint16_t kEvents = 0x0004;
constexpr uint16_t kWriterClaim = 0x0008;
constexpr uint16_t kWriteReplies = 0x0010;
constexpr uint16_t kEverything = kValues | kTimestamps | kEvents;

/// DATA_UPDATE's flags byte.
constexpr uint8_t kHasEventFlags = 0x01;
constexpr uint8_t kHasStatus = 0x02;
constexpr uint8_t kHasTimestamp = 0x04;
constexpr uint8_t kHasValue = 0x08;
constexpr uint64_t kBufferOverflow = 0x0000000800000000ull;

const Bytes kSuccessChain(12, 0);
constexpr size_t kTimestampSize = 16;

Bytes Tail(const Bytes& bytes, size_t from)
{
    return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.end());
}

Bytes WriteBody(uint32_t pointId, uint32_t handle, std::optional<uint32_t> requestId, const std::string& value)
{
    Bytes body = AddressBody(pointId, handle);
    if (requestId)
        body = Join({body, U32(*requestId)});
    return Join({body, U32(1), TextValue(value)});
}

/// The text of an update's value, which comes last.
std::string ValueOf(const Message& update)
{
    // A text value: its frame length, type and count, then the characters.
    const size_t at = update.payload.size();
    std::string text;
    for (size_t i = 0; i + 12 <= at; ++i) {
        if (update.u32(i + 4) != 0x1006)
            continue;
        const uint32_t n = update.u32(i + 8);
        if (i + 12 + 2 * n != at || update.u32(i) != 8 + 2 * n)
            continue;
        for (uint32_t c = 0; c < n; ++c)
            text.push_back(char(update.payload[i + 12 + 2 * c]));
        return text;
    }
    return "?";
}

TEST_F(Served, ARawClientSubscribesGetsReplyDataDetailsInOrderAndItsWriteReachesTheHost)
{
    environment->setValue(WideString(u"Tank"), VarData(u"full"));
    Client client;
    ASSERT_TRUE(client.open(port));
    // The server speaks version 1 and grants that to a client that asks for more.
    EXPECT_EQ(client.grantedVersion, 1);

    client.send(kSubscribe, SubscribeBody(7, "Tank", kEverything | kWriteReplies));
    const auto reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, kSubscribeReply);
    EXPECT_EQ(reply->flags, 1);
    ASSERT_EQ(reply->payload.size(), 8u);
    EXPECT_EQ(reply->u32(0), 7u);
    const uint32_t pointId = reply->u32(4);
    EXPECT_NE(pointId, 0u);

    const auto update = client.next();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->type, kDataUpdate);
    EXPECT_EQ(update->flags, kHasStatus | kHasTimestamp | kHasValue);
    EXPECT_EQ(Bytes(update->payload.begin(), update->payload.begin() + 16), Join({U32(7), kSuccessChain}));
    EXPECT_EQ(Tail(update->payload, 16 + kTimestampSize), TextValue("full"));

    // The access field, with the bits of a subscriber that may read and write.
    const auto details = client.next();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->type, kItemDetails);
    EXPECT_EQ(details->payload, Join({U32(7), U32(0x0004), U32(0x30)}));

    client.send(kWrite, WriteBody(pointId, 7, 0x51, "empty"));
    // The host stores and publishes the value; the reply and the update may come in either order.
    std::vector<Message> after;
    for (int i = 0; i < 2; ++i)
        if (auto message = client.next())
            after.push_back(*message);
    ASSERT_EQ(after.size(), 2u);
    if (after[0].type == kDataUpdate)
        std::swap(after[0], after[1]);
    EXPECT_EQ(after[0].type, kWriteReply);
    EXPECT_EQ(after[0].payload, Join({U32(7), U32(0x51), kSuccessChain}));
    EXPECT_EQ(after[1].type, kDataUpdate);
    // The status did not change, so only the timestamp and the value come.
    EXPECT_EQ(after[1].flags, kHasTimestamp | kHasValue);
    EXPECT_EQ(Tail(after[1].payload, 4 + kTimestampSize), TextValue("empty"));
    EXPECT_EQ(environment->value(WideString(u"Tank"))->toUnicodeString(), WideString(u"empty"));

    client.send(kUnsubscribe, AddressBody(pointId, 7));
    const auto gone = client.next();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->type, kUnsubscribeReply);
    EXPECT_EQ(gone->payload, Join({U32(7), kSuccessChain}));
    EXPECT_TRUE(test::Eventually([&] { return environment->counters().releases == 1; }));
}

TEST_F(Served, TwoSpellingsOfANameShareOnePointWithOneLookupAndOneRelease)
{
    Client first;
    Client second;
    ASSERT_TRUE(first.open(port));
    ASSERT_TRUE(second.open(port));
    const auto a = first.subscribe(1, "Line.Speed", kValues);
    const auto b = second.subscribe(2, "LINE.speed", kValues | kWriterClaim);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(environment->counters().lookups, 1u);
    // The host hears the aggregate of both subscriptions.
    EXPECT_TRUE(test::Eventually(
        [&] { return environment->subscriptionFlags(WideString(u"line.speed")) == (kValues | kWriterClaim); }));

    second.send(kUnsubscribe, AddressBody(*b, 2));
    // Skip the details the subscribe brought; the reply follows.
    std::optional<Message> message;
    while ((message = second.next()) && message->type != kUnsubscribeReply) {
    }
    ASSERT_TRUE(message);
    // The claim left with the subscription that held it.
    EXPECT_TRUE(test::Eventually([&] { return environment->subscriptionFlags(WideString(u"line.speed")) == kValues; }));
    EXPECT_EQ(environment->counters().releases, 0u);

    first.send(kUnsubscribe, AddressBody(*a, 1));
    EXPECT_TRUE(test::Eventually([&] { return environment->counters().releases == 1; }));
    EXPECT_EQ(environment->counters().lookups, 1u);
}

TEST_F(Served, WithASingleWriterTheSecondClaimantIsRefusedUntilTheFirstLeaves)
{
    qv::sarvoXT::dhvServer::ITEMDETAILS details;
    details.mask = 0x1000;
    details.singleWriter = 1;
    environment->setDetails(WideString(u"Valve"), details);

    Client first;
    Client second;
    ASSERT_TRUE(first.open(port));
    ASSERT_TRUE(second.open(port));
    const auto pointId = first.subscribe(1, "Valve", kWriterClaim | kWriteReplies);
    ASSERT_TRUE(second.subscribe(2, "Valve", kWriterClaim | kWriteReplies));
    ASSERT_TRUE(pointId);

    auto writeAndAnswer = [&](Client& client, uint32_t handle, uint32_t requestId) -> std::optional<Bytes> {
        client.send(kWrite, WriteBody(*pointId, handle, requestId, "open"));
        std::optional<Message> message;
        while ((message = client.next()) && message->type != kWriteReply) {
        }
        if (!message)
            return std::nullopt;
        return message->payload;
    };
    EXPECT_EQ(writeAndAnswer(second, 2, 10), Join({U32(2), U32(10), U32(0x80070005), Bytes(8, 0)}));
    EXPECT_EQ(writeAndAnswer(first, 1, 11), Join({U32(1), U32(11), kSuccessChain}));

    // The first writer's client goes away; the claim passes on.
    first.peer = fixture::RawPeer();
    EXPECT_TRUE(test::Eventually([&] {
        const auto answer = writeAndAnswer(second, 2, 12);
        return answer == Join({U32(2), U32(12), kSuccessChain});
    }));
}

TEST_F(Served, InTheRetryTimersTestModeEveryMessageWaitsForATickAndTicksComeEveryTenthOfASecond)
{
    const auto setTestMode = [&](bool on) {
        VarData flag;
        flag = on;
        StatusChain status;
        server->setServerAttribute(-2, flag, status);
        return status.code();
    };
    ASSERT_EQ(setTestMode(true), 0);
    Client client;
    ASSERT_TRUE(client.open(port));

    // Each subscribe is sent after the previous reply came, so each reply waits for a tick of its own. Ticks keep
    // to their schedule, but any one of them may come late on a loaded machine, the first too: half the periods
    // are asked for.
    constexpr int kRounds = 6;
    std::vector<std::chrono::steady_clock::time_point> replies;
    for (uint32_t handle = 1; handle <= kRounds; ++handle) {
        client.send(kSubscribe, SubscribeBody(handle, "Tick" + std::to_string(handle), kValues));
        for (;;) {
            const auto message = client.next();
            ASSERT_TRUE(message);
            if (message->type == kSubscribeReply && message->u32(0) == handle)
                break;
        }
        replies.push_back(std::chrono::steady_clock::now());
    }
    EXPECT_GE(replies.back() - replies.front(), std::chrono::milliseconds(100 * (kRounds - 1) / 2));

    // Test mode is module-wide; out of it, a new client is served as usual.
    ASSERT_EQ(setTestMode(false), 0);
    Client quick;
    ASSERT_TRUE(quick.open(port));
    EXPECT_TRUE(quick.subscribe(1, "Quick", kValues));
}

TEST_F(Served, ShortAndUnknownMessagesHarmNoClient)
{
    environment->setValue(WideString(u"Tank"), VarData(u"full"));
    Client hostile;
    Client decent;
    ASSERT_TRUE(hostile.open(port));
    ASSERT_TRUE(decent.open(port));

    // Cut subscribes, a write and a modify for nobody, and an unknown type.
    const Bytes subscribe = SubscribeBody(3, "Tank", kValues);
    for (size_t size = 0; size < subscribe.size(); size += 3)
        hostile.send(kSubscribe, Bytes(subscribe.begin(), subscribe.begin() + std::ptrdiff_t(size)));
    hostile.send(kWrite, Join({AddressBody(99, 3), U32(0xFFFFFFFF)}));
    hostile.send(kModify, Join({AddressBody(99, 3), {0xFF, 0xFF}}));
    hostile.send(kUnsubscribe, U32(1));
    hostile.send(9, {1, 2, 3});
    const auto unknown = hostile.next();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->type, kUnknownMessage);
    EXPECT_EQ(unknown->payload, Bytes{9});

    // A hostile value count on a real subscription finds the payload short, and nothing reaches the host.
    const auto pointId = hostile.subscribe(3, "Tank", kValues);
    ASSERT_TRUE(pointId);
    hostile.send(kWrite, Join({AddressBody(*pointId, 3), U32(0xFFFFFFFF), U32(1)}));

    ASSERT_TRUE(decent.subscribe(4, "tank", kValues));
    environment->setValue(WideString(u"Tank"), VarData(u"half"));
    std::optional<Message> message;
    while ((message = decent.next()) && !(message->type == kDataUpdate && ValueOf(*message) == "half")) {
    }
    EXPECT_TRUE(message);
    EXPECT_EQ(environment->counters().writes, 0u);
}

} // namespace

namespace {

/// The event flags of an update that carries them, else 0.
uint64_t EventFlagsOf(const Message& update)
{
    if (!(update.flags & kHasEventFlags))
        return 0;
    return uint64_t(update.u32(4)) | uint64_t(update.u32(8)) << 32;
}

/// Big enough that a client which reads nothing soon fills what the kernel buffers for it.
std::string Padded(const std::string& text)
{
    return text + std::string(32000, '.');
}

/// Item details that ask for a buffer of past values with these limits.
qv::sarvoXT::dhvServer::ITEMDETAILS BufferLimits(uint32_t count, uint32_t bytes)
{
    qv::sarvoXT::dhvServer::ITEMDETAILS limits;
    limits.mask = 0x0200 | 0x0400;
    limits.maxBufferCount = count;
    limits.maxBufferBytes = bytes;
    return limits;
}

class BackPressure : public Served
{
protected:
    /// The core refuses to queue more than this for one connection.
    BackPressure() : Served({.workers = 2, .maxBytesToEnqueue = 200000}) {}
};

TEST_F(BackPressure, AStalledClientEndsWithTheNewestValuesAndTheOverflowWhileAnotherGetsEveryValue)
{
    environment->setDetails(WideString(u"Tank"), BufferLimits(3, 1u << 20));
    environment->setValue(WideString(u"Tank"), VarData(qv::bxl::AnsiToWide(Padded("start").c_str())));

    Client stalled;
    Client reader;
    ASSERT_TRUE(stalled.open(port, 4096));
    ASSERT_TRUE(reader.open(port));
    const auto pointId = stalled.subscribe(1, "Tank", kEverything | kWriteReplies);
    ASSERT_TRUE(pointId);
    ASSERT_TRUE(reader.subscribe(2, "Tank", kValues));

    auto readValue = [&](Client& client, const std::string& wanted) {
        std::optional<Message> message;
        while ((message = client.next()))
            if (message->type == kDataUpdate && (message->flags & kHasValue)) {
                if (ValueOf(*message) != wanted)
                    ADD_FAILURE() << ValueOf(*message).substr(0, 8) << " for " << wanted.substr(0, 8);
                return ValueOf(*message) == wanted;
            }
        return false;
    };
    ASSERT_TRUE(readValue(reader, Padded("start")));

    // Values at the pace of the reader, which must see each one; the stalled client reads nothing.
    constexpr int kValuesPublished = 200;
    for (int i = 0; i < kValuesPublished; ++i) {
        const std::string text = Padded("v" + std::to_string(i));
        environment->setValue(WideString(u"Tank"), VarData(qv::bxl::AnsiToWide(text.c_str())));
        ASSERT_TRUE(readValue(reader, text)) << i;
    }
    // Three writes of the stalled client, each answered while it still reads nothing.
    for (uint32_t id = 1; id <= 3; ++id) {
        const std::string text = Padded("w" + std::to_string(id));
        stalled.send(kWrite, WriteBody(*pointId, 1, id, text));
        ASSERT_TRUE(readValue(reader, text)) << id;
    }

    std::vector<std::string> values;
    std::vector<uint32_t> replies;
    bool overflowSeen = false;
    const std::string newest = Padded("w3");
    while (values.empty() || values.back() != newest || replies.empty() || replies.back() != 3) {
        const auto message = stalled.next();
        ASSERT_TRUE(message) << values.size() << " values, " << replies.size() << " replies";
        if (message->type == kWriteReply)
            replies.push_back(message->u32(4));
        if (message->type != kDataUpdate)
            continue;
        overflowSeen |= (EventFlagsOf(*message) & kBufferOverflow) != 0;
        if (message->flags & kHasValue)
            values.push_back(ValueOf(*message));
    }
    EXPECT_TRUE(overflowSeen);
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(values.end() - 3, values.end()),
              (std::vector<std::string>{Padded("w1"), Padded("w2"), newest}));
    // Far fewer than were published got through, none twice.
    EXPECT_LT(values.size(), size_t(kValuesPublished));
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_NE(values[i], values[i - 1]);
    // The replies that were owed collapse into the latest; none comes twice.
    for (size_t i = 1; i < replies.size(); ++i)
        EXPECT_LT(replies[i - 1], replies[i]);
}

/// A text of 3995 characters, whose framed form takes 12 + 2 * 3995 = 8002 bytes: more than a byte limit of 64 or
/// 8000 lets the buffer keep, and exactly one value under 8010.
std::string EightKilobytes(int index)
{
    std::string text = "v" + std::to_string(index) + ":";
    text.resize(3995, '.');
    return text;
}

class StalledSubscriber : public BackPressure, public ::testing::WithParamInterface<uint32_t>
{};

TEST_P(StalledSubscriber, OutlivesAThousandLargeValuesAndThenGetsTheNewestWithTheOverflow)
{
    environment->setDetails(WideString(u"Big"), BufferLimits(3, GetParam()));
    environment->setValue(WideString(u"Big"), VarData(qv::bxl::AnsiToWide(EightKilobytes(-1).c_str())));

    Client stalled;
    ASSERT_TRUE(stalled.open(port, 4096));
    ASSERT_TRUE(stalled.subscribe(1, "Big", kValues | kEvents));

    // The client reads nothing while the host publishes, so its connection backs up and the point buffers.
    constexpr int kPublished = 1000;
    for (int i = 0; i < kPublished; ++i)
        environment->setValue(WideString(u"Big"), VarData(qv::bxl::AnsiToWide(EightKilobytes(i).c_str())));

    std::vector<int> indices;
    bool overflowSeen = false;
    while (indices.empty() || indices.back() != kPublished - 1) {
        const auto message = stalled.next();
        ASSERT_TRUE(message) << indices.size() << " values";
        if (message->type != kDataUpdate)
            continue;
        overflowSeen |= (EventFlagsOf(*message) & kBufferOverflow) != 0;
        if (message->flags & kHasValue) {
            const std::string text = ValueOf(*message);
            indices.push_back(std::stoi(text.substr(1)));
        }
    }
    // What got through came in order and ended with the newest; far fewer than were published.
    for (size_t i = 1; i < indices.size(); ++i)
        EXPECT_LT(indices[i - 1], indices[i]);
    EXPECT_LT(indices.size(), size_t(kPublished));
    // Without a byte limit there is no buffer, so nothing can be dropped from one.
    EXPECT_EQ(overflowSeen, GetParam() != 0);
}

INSTANTIATE_TEST_SUITE_P(ByteLimits, StalledSubscriber, ::testing::Values(0u, 64u, 8000u, 8010u));

} // namespace

namespace {

using GetInterfaceFunction = qv::sarvoXT::dhvServer::IDHVXT* (*)(unsigned long, StatusChain&);

TEST(GetInterface, ServesVersionThreeOnlyAndOneObjectUntilItsLastRelease)
{
    const MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/qvdhvxts.out", 0);
    ASSERT_NE(module, 0u);
    char* address = nullptr;
    ASSERT_EQ(symFindByName(sysSymTbl, qv::sarvoXT::dhvServer::k_GetInterfaceSymbol, &address, nullptr), OK);
    const auto getInterface = reinterpret_cast<GetInterfaceFunction>(address);
    StatusChain status;
    for (const unsigned long version : {2ul, 4ul}) {
        EXPECT_EQ(getInterface(version, status), nullptr);
        EXPECT_EQ(uint32_t(status.code()), 0x8ABC7001u);
    }
    {
        const qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXT> first(getInterface(3, status));
        EXPECT_EQ(status.code(), 0);
        EXPECT_EQ(getInterface(3, status), first.get());
    }
    {
        // Without a reference the singleton is gone; the next call makes a new one, which lives while it is held.
        const qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXT> second(getInterface(3, status));
        EXPECT_TRUE(second);
        EXPECT_EQ(getInterface(3, status), second.get());
    }
    VxFreeLibrary(module, 0);
}

} // namespace
