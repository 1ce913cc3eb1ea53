// The server's connections against a recording socket: what goes out, in which order, once, and what the host sees.
#include "ServerFixture.h"

#include "qv/bxl/osdep/CachedHostName.h"

#include <thread>

namespace {

using namespace unit;

constexpr uint16_t kValues = subscription_flag::kValues;
constexpr uint16_t kReplies = subscription_flag::kWriteReplies;
const Bytes kSuccessChain(12, 0);

Bytes StatusBytes(int32_t code)
{
    return Join({U32(uint32_t(code)), Bytes(8, 0)});
}

/// Pushes a text value as the host does.
void Publish(DHVXTServer& server, int32_t pointId, const char16_t* text, StatusChain& status)
{
    const VarData value(text);
    server.onDataChange(pointId, change_bit::kValue, &value, 0, nullptr, nullptr, status);
}

std::vector<std::pair<uint8_t, uint32_t>> TypesAndHandles(RecordingSocket& socket)
{
    std::vector<std::pair<uint8_t, uint32_t>> all;
    for (const Sent& message : socket.sent)
        all.emplace_back(message.type, message.type == uint8_t(MessageType::SERVER_STATUS) ? 0 : message.u32(0));
    return all;
}

TEST_F(ServerFixture, WhatAFullQueueHeldBackGoesOutInOrderAndOnceWhenTheRetryTicks)
{
    Client client = connect();
    client.socket->full = true;
    client.send(MessageType::SUBSCRIBE, Subscribe(1, "Tank", kValues));
    EXPECT_EQ(client.socket->attempts, 1);
    StatusChain status;
    Publish(*server, 1, u"a", status);
    // Nothing is built while the refused reply waits: a second subscription's reply and a refused subscribe's reply
    // wait too.
    client.send(MessageType::SUBSCRIBE, Subscribe(2, "TANK", kValues));
    host->lookupStatus = status::kFailure;
    client.send(MessageType::SUBSCRIBE, Subscribe(3, "Other", kValues));
    EXPECT_EQ(client.socket->attempts, 1);

    // The queue takes two messages, then is full again: the tick stops at the third, which is kept.
    client.socket->full = false;
    client.socket->budget = 2;
    client.connection->onRetryTick();
    EXPECT_EQ(client.socket->attempts, 4);
    client.socket->budget = -1;
    client.connection->onRetryTick();
    client.connection->onRetryTick();

    using T = std::pair<uint8_t, uint32_t>;
    EXPECT_EQ(TypesAndHandles(*client.socket), (std::vector<T>{{101, 1}, {104, 1}, {101, 2}, {104, 2}, {101, 3}}));
    const Sent& refused = client.socket->sent.back();
    EXPECT_EQ(refused.flags, 0);
    EXPECT_EQ(refused.payload, Join({U32(3), StatusBytes(status::kFailure)}));
}

TEST_F(ServerFixture, DataPushedWhileANewSubscriptionIsCountedWaitsForItsOneReply)
{
    Client first = connect();
    first.send(MessageType::SUBSCRIBE, Subscribe(1, "Tank", kValues));
    StatusChain status;
    Publish(*server, 1, u"a", status);
    // The second subscription changes the aggregate; the host pushes a value while it is told.
    Client second = connect();
    host->onFlags = [&] {
        StatusChain pushed;
        Publish(*server, 1, u"b", pushed);
    };
    second.send(MessageType::SUBSCRIBE, Subscribe(2, "Tank", kValues | subscription_flag::k0002));
    EXPECT_FALSE(host->onFlags) << "the host was told of the new aggregate";
    using T = std::pair<uint8_t, uint32_t>;
    EXPECT_EQ(TypesAndHandles(*second.socket), (std::vector<T>{{101, 2}, {104, 2}}));
    EXPECT_EQ(TypesAndHandles(*first.socket), (std::vector<T>{{101, 1}, {104, 1}, {104, 1}}));
}

TEST_F(ServerFixture, AMachineNameIsTheLocalHostsAndNamesWithoutAMachineAreLookedUpAsSent)
{
    Client client = connect();
    // A client name of two backslashes has no machine to replace; the host judges it.
    client.send(MessageType::SUBSCRIBE, Subscribe(1, "\\\\", kValues));
    client.send(MessageType::SUBSCRIBE, Subscribe(2, "\\\\elsewhere\\Tank", kValues));
    client.send(MessageType::SUBSCRIBE, Subscribe(3, "proc\\Tank", kValues));
    // Without a cached name a machine name stays as sent.
    const std::u16string local(qv::bxl::osdep::GetCachedHostName().c_str());
    const std::u16string machine = local.empty() ? u"elsewhere" : local;
    EXPECT_EQ(host->names, (std::vector<std::u16string>{u"\\\\", u"\\\\" + machine + u"\\Tank", u"proc\\Tank"}));
    using T = std::pair<uint8_t, uint32_t>;
    EXPECT_EQ(TypesAndHandles(*client.socket), (std::vector<T>{{101, 1}, {101, 2}, {101, 3}}));
    for (const Sent& reply : client.socket->sent)
        EXPECT_EQ(reply.flags, 1);
}

TEST_F(ServerFixture, AWriteOfSeveralValuesReachesTheHostWholeAndIsAnsweredWithTheFirstFailure)
{
    Client client = connect();
    client.send(MessageType::SUBSCRIBE, Subscribe(1, "Tank", kValues | kReplies));
    ASSERT_FALSE(client.socket->sent.empty());
    const uint32_t pointId = client.socket->sent.front().u32(4);

    struct Case
    {
        std::vector<int32_t> hostStatuses;
        int32_t answered;
    };
    const Case cases[] = {
        {{status::kAccessDenied, 0}, status::kAccessDenied},
        {{0, status::kFailure, status::kAccessDenied}, status::kFailure},
        {{0, 0x0ABC0001}, 0x0ABC0001},
    };
    uint32_t requestId = 10;
    for (const Case& c : cases) {
        host->writeStatuses = c.hostStatuses;
        host->written.clear();
        Bytes body = Join({U32(pointId), U32(1), U32(requestId), U32(uint32_t(c.hostStatuses.size()))});
        for (size_t i = 0; i < c.hostStatuses.size(); ++i)
            body = Join({body, TextValue(std::string(1, char('x' + i)))});
        client.send(MessageType::WRITE, body);
        EXPECT_EQ(host->written.size(), c.hostStatuses.size());
        const Sent& reply = client.socket->sent.back();
        EXPECT_EQ(reply.type, uint8_t(MessageType::WRITE_REPLY));
        EXPECT_EQ(reply.payload, Join({U32(1), U32(requestId), StatusBytes(c.answered)})) << requestId;
        ++requestId;
    }

    // An encoding the server does not read hands nothing to the host.
    host->written.clear();
    client.send(MessageType::WRITE, Join({U32(pointId), U32(1), U32(99), U32(1), TextValue("z")}), 2);
    EXPECT_TRUE(host->written.empty());
    EXPECT_EQ(client.socket->sent.back().payload, Join({U32(1), U32(99), StatusBytes(status::kBadWriteEncoding)}));

    // A short payload is the receive's status, and nothing answers it.
    const size_t before = client.socket->sent.size();
    StatusChain result;
    client.send(MessageType::WRITE, Join({U32(pointId), U32(1), U32(100), U32(3), TextValue("z")}), 0, &result);
    EXPECT_EQ(result.code(), status::kTruncatedMessage);
    EXPECT_EQ(client.socket->sent.size(), before);
}

TEST_F(ServerFixture, AfterShutdownClientsHearNothingAndPushedDataIsStillAccepted)
{
    Client client = connect();
    client.send(MessageType::SUBSCRIBE, Subscribe(1, "Tank", kValues));
    const size_t before = client.socket->sent.size();
    StatusChain status;
    server->shutdown(status);
    EXPECT_EQ(status.code(), 0);

    Publish(*server, 1, u"late", status);
    EXPECT_EQ(status.code(), 0);
    client.send(MessageType::SUBSCRIBE, Subscribe(2, "Tank", kValues));
    client.connection->status(qv::sarvoXT::k_DISCONNECTED, StatusChain(), status);
    client.connection->onRetryTick();
    EXPECT_EQ(client.socket->sent.size(), before);
    // The host is told nothing once it is let go.
    EXPECT_EQ(host->releases, 0);
    StatusChain refused;
    EXPECT_FALSE(server->createConnection(SmartPtr<qv::sarvoXT::ISocket>(new RecordingSocket), 1, refused));
    EXPECT_EQ(refused.code(), status::kServerShutDown);
}

TEST_F(ServerFixture, AConnectionThatOutlivesItsServerDoesNothing)
{
    Client client = connect();
    client.send(MessageType::SUBSCRIBE, Subscribe(1, "Tank", kValues));
    client.socket->full = true;
    StatusChain status;
    Publish(*server, 1, u"held", status);
    server.reset();

    client.socket->full = false;
    const size_t before = client.socket->sent.size();
    client.connection->onRetryTick();
    client.send(MessageType::UNSUBSCRIBE, Join({U32(1), U32(1)}));
    client.connection->status(qv::sarvoXT::k_DISCONNECTED, StatusChain(), status);
    EXPECT_EQ(client.socket->sent.size(), before);
}

TEST_F(ServerFixture, TheLastUnsubscribeReleasesTheItemAndTheHostHearsEachAggregate)
{
    Client first = connect();
    Client second = connect();
    first.send(MessageType::SUBSCRIBE, Subscribe(1, "Tank", kValues));
    second.send(MessageType::SUBSCRIBE, Subscribe(2, "Tank", kValues | subscription_flag::kWriterClaim));
    second.send(MessageType::UNSUBSCRIBE, Join({U32(1), U32(2)}));
    EXPECT_EQ(second.socket->sent.back().payload, Join({U32(2), kSuccessChain}));
    EXPECT_EQ(host->releases, 0);
    // Unknown subscriptions are answered with the generic failure.
    second.send(MessageType::UNSUBSCRIBE, Join({U32(1), U32(2)}));
    EXPECT_EQ(second.socket->sent.back().payload, Join({U32(2), StatusBytes(status::kFailure)}));

    StatusChain status;
    first.connection->status(qv::sarvoXT::k_DISCONNECTED, StatusChain(), status);
    first.connection->status(qv::sarvoXT::k_DEAD, StatusChain(), status);
    EXPECT_EQ(host->releases, 1);
    EXPECT_EQ(host->flags, (std::vector<uint16_t>{kValues | subscription_flag::kWriterClaim, kValues}));
    EXPECT_EQ(server->pointCount(), 0u);
}

TEST_F(ServerFixture, TheHostFacingOperationsAnswerTheirStatuses)
{
    StatusChain status;
    const VarData text(u"x");
    server->onDataChange(1, 0x10, &text, 0, nullptr, nullptr, status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC700Fu);
    server->onDataChange(1, change_bit::kValue, &text, 0, nullptr, nullptr, status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC700Au);
    server->onAttributeChange(1, ITEMDETAILS(), status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC700Au);
    server->onAccessChange(1, status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC700Au);
    server->onAccessChange(0, status);
    EXPECT_EQ(status.code(), 0);
    server->setServerAttribute(kServerAttributeRetryTestMode, text, status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC7033u);
    server->setServerAttribute(5, text, status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC700Fu);
    EXPECT_EQ(server->getServerAttribute(kServerAttributeRetryTestMode, status).typeCode(), k_vtEmpty);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC700Fu);
    server->block(status);
    EXPECT_EQ(uint32_t(status.code()), 0x80004001u);
    server->flush(status);
    EXPECT_EQ(uint32_t(status.code()), 0x80004001u);
}

TEST_F(ServerFixture, AServerErrorReachesEveryClientOnlyWhenItsCodeChanges)
{
    Client first = connect();
    Client second = connect();
    StatusChain error;
    error.setCode(int32_t(0x8ABC5007));
    StatusChain status;
    server->onServerErrorChange(error, status);
    error.setStatus(int32_t(0x8ABC5007), qv::bxl::WideString(u"again"));
    server->onServerErrorChange(error, status);
    for (Client* client : {&first, &second}) {
        ASSERT_EQ(client->socket->sent.size(), 1u);
        EXPECT_EQ(client->socket->sent[0].type, uint8_t(MessageType::SERVER_STATUS));
        EXPECT_EQ(client->socket->sent[0].payload, StatusBytes(int32_t(0x8ABC5007)));
    }
}

} // namespace

namespace {

using namespace unit;

/// A second subscriber to an item whose lookup is under way shares that lookup and its outcome.
TEST_F(ServerFixture, SubscribersOfAnItemBeingLookedUpShareTheOneLookup)
{
    for (const int32_t outcome : {0, int32_t(0x8ABC700A)}) {
        Client first = connect();
        Client second = connect();
        host->lookupStatus = outcome;
        host->holdLookup(true);
        const int lookupsBefore = host->lookups;
        std::thread a([&] { first.send(MessageType::SUBSCRIBE, Subscribe(1, "Pump", subscription_flag::kValues)); });
        ASSERT_TRUE(host->awaitLookups(lookupsBefore + 1));
        std::thread b([&] { second.send(MessageType::SUBSCRIBE, Subscribe(2, "PUMP", subscription_flag::kValues)); });
        host->holdLookup(false);
        a.join();
        b.join();
        ASSERT_EQ(first.socket->sent.size(), 1u);
        ASSERT_EQ(second.socket->sent.size(), 1u);
        const Sent& one = first.socket->sent[0];
        const Sent& two = second.socket->sent[0];
        if (outcome == 0) {
            EXPECT_EQ(host->lookups, lookupsBefore + 1);
            EXPECT_EQ(two.flags, 1);
            EXPECT_EQ(one.u32(4), two.u32(4));
        } else {
            // Both hear the host's refusal, whether the second waited for it or asked again.
            EXPECT_EQ(one.payload, Join({U32(1), StatusBytes(outcome)}));
            EXPECT_EQ(two.payload, Join({U32(2), StatusBytes(outcome)}));
            EXPECT_EQ(server->pointCount(), 0u);
        }
        StatusChain status;
        first.connection->status(qv::sarvoXT::k_DEAD, StatusChain(), status);
        second.connection->status(qv::sarvoXT::k_DEAD, StatusChain(), status);
    }
}

} // namespace
