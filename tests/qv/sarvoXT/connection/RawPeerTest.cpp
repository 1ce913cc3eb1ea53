// A peer that uses none of the core's code: the bytes it sends and the bytes it gets back.
#include "CoreFixture.h"

#include "qv/sarvoXT/Status.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture;
using qv::sarvoXT::k_CONNECTED;
using qv::sarvoXT::k_DEAD;
using qv::sarvoXT::k_DISCONNECTED;

struct RawPeerTest : ::testing::Test
{
    RawPeerTest() : port(test::FreePort()), core(CoreOptions{.portBase = port}) {}

    uint16_t port;
    Core core;
};

TEST_F(RawPeerTest, EchoesByteForByteAndEndsTheServiceOnDisconnect)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));

    peer.send(test::Hex("43 37 00 00 00 00 00 00 e0 01 12 34 00 00"));
    EXPECT_EQ(peer.readMessage(), test::Hex("43 37 00 00 00 00 00 00 e1 01 03 e9 12 34"));

    peer.send(test::Hex("43 37 00 00 00 10 00 00 e3 01 12 34 03 e9"
                        "09 00 00 00 65 63 68 6f 2f 74 65 73 74 05 00 01"));
    EXPECT_EQ(peer.readMessage(), test::Hex("43 37 00 00 00 09 00 00 e4 01 03 e9 12 34 00 00 00 00 05 00 e9 03 01"));

    peer.send(test::Hex("43 37 00 00 00 03 01 02 65 01 00 05 03 e9 61 62 63"));
    // The high flags byte does not reach the owner, so the echo carries the low one alone.
    EXPECT_EQ(peer.readMessage(), test::Hex("43 37 00 00 00 03 00 02 65 01 03 e9 00 05 61 62 63"));

    peer.send(test::Hex("43 37 00 00 00 00 00 00 e5 01 00 05 03 e9"));
    ASSERT_EQ(core.directory().owners().size(), 1u);
    auto owner = core.directory().owners()[0];
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
}

TEST_F(RawPeerTest, AnUnknownServiceIsRefusedWithTheGenericFailure)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    peer.send(Frame(0xE0, 7, 0));
    ASSERT_TRUE(peer.readMessage());
    peer.send(Frame(0xE3, 7, 1001, ServiceConnectBody("nothing/here", 5, 1)));
    EXPECT_EQ(peer.readMessage(), test::Hex("43 37 00 00 00 09 00 00 e4 01 03 e9 00 07 05 40 00 80 05 00 00 00 00"));
}

TEST_F(RawPeerTest, BodiesSurviveAnyFragmentation)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    const std::optional<uint16_t> socketId = Handshake(peer, 0x0101, 9);
    ASSERT_TRUE(socketId);

    const std::vector<std::vector<size_t>> cuttings = {{1}, {13, 1, 4096}, {7, 8192, 3}, {1 << 20}};
    for (size_t length : {size_t(0), size_t(8179), size_t(1000000)}) {
        Bytes body(length);
        for (size_t i = 0; i < length; ++i)
            body[i] = uint8_t(i * 7 + length);
        for (const auto& pieces : cuttings) {
            if (length > 100000 && pieces[0] == 1)
                continue; // a megabyte byte by byte adds nothing but time
            SCOPED_TRACE(testing::Message() << length << " bytes in pieces of " << pieces[0]);
            peer.sendFragmented(Frame(101, 9, *socketId, body), pieces);
            std::optional<Bytes> echo = peer.readMessage();
            ASSERT_TRUE(echo);
            EXPECT_EQ(*echo, Frame(101, *socketId, 9, body));
        }
    }
}

TEST_F(RawPeerTest, GarbageClosesThatConnectionAlone)
{
    RawPeer good;
    RawPeer bad;
    ASSERT_TRUE(good.connect(port));
    ASSERT_TRUE(bad.connect(port));
    const std::optional<uint16_t> goodSocket = Handshake(good, 1, 11);
    ASSERT_TRUE(Handshake(bad, 2, 12));
    ASSERT_TRUE(goodSocket);

    bad.send(test::Hex("47 45 54 20 2f 20 48 54 54 50 2f 31 2e 31 0d 0a"));
    EXPECT_TRUE(bad.waitForClose());

    good.send(Frame(101, 11, *goodSocket, Text("still here")));
    EXPECT_EQ(good.readMessage(), Frame(101, *goodSocket, 11, Text("still here")));
}

TEST_F(RawPeerTest, AServiceConnectResponseForASocketThatDidNotAskChangesNothing)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    const std::optional<uint16_t> socketId = Handshake(peer, 0x0202, 9);
    ASSERT_TRUE(socketId);
    const uint8_t low = uint8_t(*socketId);
    const uint8_t high = uint8_t(*socketId >> 8);

    // A grant would re-address the served socket to peer socket 77, and a refusal would end it.
    peer.send(Frame(0xE4, 0x0202, 1001, {0, 0, 0, 0, low, high, 77, 0, 1}));
    peer.send(Frame(0xE4, 0x0202, 1001, {0x05, 0x40, 0x00, 0x80, low, high, 0, 0, 0}));
    peer.send(Frame(101, 9, *socketId, Text("still mine")));
    EXPECT_EQ(peer.readMessage(), Frame(101, *socketId, 9, Text("still mine")));
    ASSERT_EQ(core.directory().owners().size(), 1u);
    EXPECT_TRUE(core.directory().owners()[0]->states().empty());
}

TEST_F(RawPeerTest, AFloodOfControlMessagesInOneWriteIsServedWhole)
{
    // Far more events than the connection's queue holds, in one write: the core must neither wait on its own
    // reactor thread nor drop any of them.
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    Bytes burst;
    for (int i = 0; i < 129; ++i) {
        const Bytes auth = Frame(0xE0, 0x0200, 0);
        burst.insert(burst.end(), auth.begin(), auth.end());
    }
    peer.send(burst);
    for (int i = 0; i < 129; ++i)
        ASSERT_EQ(peer.readMessage(), test::Hex("43 37 00 00 00 00 00 00 e1 01 03 e9 02 00")) << i;

    burst.clear();
    for (uint16_t i = 0; i < 300; ++i) {
        const Bytes connect = Frame(0xE3, 0x0200, 1001, ServiceConnectBody("echo/test", uint16_t(100 + i), 1));
        burst.insert(burst.end(), connect.begin(), connect.end());
    }
    peer.send(burst);
    for (uint16_t i = 0; i < 300; ++i) {
        std::optional<Bytes> grant = peer.readMessage();
        ASSERT_TRUE(grant);
        ASSERT_EQ(grant->size(), 23u);
        EXPECT_EQ(Bytes(grant->begin() + 14, grant->begin() + 20),
                  (Bytes{0, 0, 0, 0, uint8_t(100 + i), uint8_t((100 + i) >> 8)}))
            << i;
    }
}

TEST(GreedyPeerTest, APeerThatProvokesRepliesButNeverReadsThemIsDropped)
{
    // Heartbeats would drop a silent peer as well; this one is given all the time it needs.
    const uint16_t port = test::FreePort();
    Core core(CoreOptions{.absenceCount = 100000, .portBase = port});
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port, 4096));
    peer.send(Frame(0xE0, 7, 0));
    // Each empty SERVICE_CONNECT is refused with 23 bytes, which this peer never reads: their sum passes the 16 MiB
    // that replies may queue.
    const Bytes request = Frame(0xE3, 7, 1001);
    Bytes burst;
    constexpr size_t k_Requests = 850000;
    burst.reserve(k_Requests * request.size());
    for (size_t i = 0; i < k_Requests; ++i)
        burst.insert(burst.end(), request.begin(), request.end());
    peer.send(burst);
    // Read nothing before the core gives up: reading would drain what it queued.
    EXPECT_TRUE(test::Eventually([&] { return core.manager().numConnections() == 0; }));
    EXPECT_TRUE(peer.waitForClose());
}

TEST(RefusedPeerTest, APeerRefusedAfterTheServiceAcceptedIsAnsweredAndItsSocketEnds)
{
    const uint16_t port = test::FreePort();
    RefusingAuthenticator authenticator;
    Core core(CoreOptions{.portBase = port}, &authenticator);
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    peer.send(Frame(0xE0, 7, 0));
    ASSERT_TRUE(peer.readMessage());

    peer.send(Frame(0xE3, 7, 1001, ServiceConnectBody("echo/test", 5, 1)));
    EXPECT_EQ(peer.readMessage(), test::Hex("43 37 00 00 00 09 00 00 e4 01 03 e9 00 07 21 70 bc 8a 05 00 00 00 00"));
    EXPECT_EQ(authenticator.lastPeerAddress.load(), 0x7F000001u);
    ASSERT_EQ(core.directory().owners().size(), 1u);
    auto owner = core.directory().owners()[0];
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_EQ(owner->lastDetail(), qv::sarvoXT::status::k_NoAccessToken);
    EXPECT_GE(authenticator.cancelled.load(), 1);

    // The socket is gone: data for it reaches nobody, and the connection serves on.
    peer.send(Frame(101, 5, 1001, Text("anyone?")));
    peer.send(Frame(0xE3, 7, 1001, ServiceConnectBody("echo/test", 6, 1)));
    std::optional<Bytes> second = peer.readMessage();
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[8], 0xE4);
    EXPECT_TRUE(owner->messages().empty());
}

struct SilentPeerTest : ::testing::Test
{
    SilentPeerTest()
        : port(test::FreePort()), core(CoreOptions{.heartbeatSeconds = 1, .absenceCount = 1, .portBase = port})
    {}

    uint16_t port;
    Core core;
};

TEST_F(SilentPeerTest, ASilentPeerIsDroppedAndItsOwnersHearDisconnectedThenDead)
{
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    ASSERT_TRUE(Handshake(peer, 3, 4));
    ASSERT_EQ(core.directory().owners().size(), 1u);
    auto owner = core.directory().owners()[0];

    EXPECT_TRUE(peer.waitForClose());
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_TRUE(test::Eventually([&] { return core.manager().numConnections() == 0; }));
}

} // namespace
