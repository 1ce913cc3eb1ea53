// A core that dials: to another core, and to a raw peer that stops reading.
#include "CoreFixture.h"

#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

using namespace fixture;
using qv::bxl::StatusChain;
using qv::sarvoXT::k_CONNECTED;
using qv::sarvoXT::k_DEAD;
using qv::sarvoXT::k_DISCONNECTED;
namespace st = qv::sarvoXT::status;

void Send(const qv::bxl::SmartPtr<RecordingOwner>& owner, const std::string& text, StatusChain& status)
{
    const qv::bxl::BufferWrapper data(text.data(), text.data() + text.size());
    owner->socket()->send(101, 0, data, false, 0, status);
}

/// Two connects to the echo service at `port`: both granted over one connection, and each socket gets its echo.
void ExpectTwoConnectsShareOneStream(Core& client, uint16_t port)
{
    StatusChain status;
    auto first = client.connect(port, status);
    EXPECT_EQ(status.code(), st::k_Success);
    auto second = client.connect(port, status);
    EXPECT_EQ(status.code(), st::k_Success);
    ASSERT_TRUE(test::Eventually([&] {
        return first->states() == std::vector<uint32_t>{k_CONNECTED} &&
               second->states() == std::vector<uint32_t>{k_CONNECTED};
    }));
    EXPECT_EQ(client.manager().numConnections(), 1u);

    Send(first, "to the first", status);
    EXPECT_EQ(status.code(), st::k_Success);
    Send(second, "to the second", status);
    ASSERT_TRUE(test::Eventually([&] { return first->messages().size() == 1 && second->messages().size() == 1; }));
    EXPECT_EQ(first->messages()[0].body, Text("to the first"));
    EXPECT_EQ(second->messages()[0].body, Text("to the second"));
}

class CoreToCoreTest : public ::testing::TestWithParam<int>
{
protected:
    CoreToCoreTest()
        : port(test::FreePort()), server(CoreOptions{.workers = GetParam(), .portBase = port}),
          client(CoreOptions{.workers = GetParam()})
    {}

    uint16_t port;
    Core server;
    Core client;
};

TEST_P(CoreToCoreTest, TwoConnectsToOnePeerShareOneStream)
{
    ExpectTwoConnectsShareOneStream(client, port);
    EXPECT_EQ(server.manager().numConnections(), 1u);
}

TEST_P(CoreToCoreTest, ReleasingACoreWithLivePeersEndsEverySocketOnBothSides)
{
    StatusChain status;
    auto owner = client.connect(port, status);
    ASSERT_TRUE(test::Eventually([&] { return owner->states() == std::vector<uint32_t>{k_CONNECTED}; }));
    ASSERT_TRUE(test::Eventually([&] { return server.directory().owners().size() == 1; }));

    client.release();
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_CONNECTED, k_DISCONNECTED, k_DEAD}));
    auto far = server.directory().owners()[0];
    ASSERT_TRUE(test::Eventually([&] { return far->states().size() == 2; }));
    EXPECT_EQ(far->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_TRUE(test::Eventually([&] { return server.manager().numConnections() == 0; }));
}

TEST_P(CoreToCoreTest, AConnectThatThePeerRefusesEndsTheSocketWithThePeersCode)
{
    StatusChain status;
    qv::bxl::SmartPtr<RecordingOwner> owner(new RecordingOwner(false));
    qv::sarvoXT::ServiceInfo service;
    service.name = qv::bxl::AnsiToWide("nothing");
    service.type = qv::bxl::AnsiToWide("here");
    service.address = 0x7F000001;
    service.port = port;
    qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket;
    client.manager().connectToRemoteService(service, 1, {}, qv::bxl::SmartPtr<qv::sarvoXT::ISocketOwner>(owner.get()),
                                            socket, status);
    EXPECT_EQ(status.code(), st::k_Success);
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_EQ(owner->lastDetail(), st::k_GenericFailure);
}

INSTANTIATE_TEST_SUITE_P(Workers, CoreToCoreTest, ::testing::Values(1, 4));

TEST(PeerProcessTest, TwoConnectsToACoreInAnotherProcessShareOneStream)
{
    const uint16_t port = test::FreePort();
    test::ChildProcess peer({test::BuildPath("bin/qvsxtcor_echo_peer"), std::to_string(port)});
    ASSERT_TRUE(peer.AwaitOutput("listening")) << peer.Output();
    {
        Core client(CoreOptions{});
        ExpectTwoConnectsShareOneStream(client, port);
    }
    peer.Signal(SIGTERM);
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
}

/// A core dialled out to a raw peer that granted the service and then reads nothing.
struct StalledReader
{
    StalledReader() : port(test::FreePort()), listener(port), client(CoreOptions{.maxBytesToEnqueue = 65536}) {}

    /// The exchange up to the grant; then fills the socket buffers and the queue until the sender is refused.
    void stall()
    {
        StatusChain status;
        owner = client.connect(port, status);
        ASSERT_EQ(status.code(), st::k_Success);
        peer = listener.accept();
        std::optional<Bytes> auth = peer.readMessage();
        ASSERT_TRUE(auth);
        ASSERT_EQ((*auth)[8], 0xE0);
        const uint16_t clientConnection = uint16_t((*auth)[10] << 8 | (*auth)[11]);
        peer.send(Frame(0xE1, 77, clientConnection));
        std::optional<Bytes> request = peer.readMessage();
        ASSERT_TRUE(request);
        ASSERT_EQ((*request)[8], 0xE3);
        const uint16_t clientSocket = uint16_t((*request)[27] | (*request)[28] << 8);
        peer.send(Frame(0xE4, 77, clientConnection,
                        {0, 0, 0, 0, uint8_t(clientSocket), uint8_t(clientSocket >> 8), 42, 0, 1}));
        ASSERT_TRUE(test::Eventually([&] { return owner->states() == std::vector<uint32_t>{k_CONNECTED}; }));

        const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            Send(owner, std::to_string(accepted) + ":" + filler, status);
            if (status.code() == st::k_SendQueueFull)
                break;
            ASSERT_EQ(status.code(), st::k_Success);
            ++accepted;
        }
        ASSERT_EQ(status.code(), st::k_SendQueueFull);
        ASSERT_GT(accepted, 0u);
    }

    uint16_t port;
    RawListener listener;
    Core client;
    qv::bxl::SmartPtr<RecordingOwner> owner;
    RawPeer peer;
    const std::string filler = std::string(1000, 'x');
    uint32_t accepted = 0;
};

TEST(StalledReaderTest, TheSenderIsRefusedAndTheReaderLaterGetsEveryAcceptedMessageOnceInOrder)
{
    StalledReader stalled;
    ASSERT_NO_FATAL_FAILURE(stalled.stall());
    for (uint32_t i = 0; i < stalled.accepted; ++i) {
        std::optional<Bytes> message = stalled.peer.readMessage();
        ASSERT_TRUE(message) << i;
        ASSERT_EQ((*message)[8], 101);
        ASSERT_EQ(std::string(message->begin() + 14, message->end()), std::to_string(i) + ":" + stalled.filler);
    }
}

TEST(StalledReaderTest, ABlockingSendTimesOutAndLearnsWhenItsDataIsLost)
{
    StalledReader stalled;
    ASSERT_NO_FATAL_FAILURE(stalled.stall());
    const std::string text = "must wait";
    const qv::bxl::BufferWrapper data(text.data(), text.data() + text.size());

    StatusChain status;
    stalled.owner->socket()->send(101, 0, data, true, 200, status);
    EXPECT_EQ(status.code(), st::k_Timeout);

    // Waiting without a limit: the end of the stream discards the block, and the sender is told so, not 0. The
    // stream ends only once the block waits in the stream handler's queue. The owner lets its socket go once the
    // stream has ended, so the sender holds its own reference.
    const qv::bxl::SmartPtr<qv::sarvoXT::ISocket> socket = stalled.owner->socket();
    qv::sarvoXT::XTCore::Connection& connection =
        static_cast<qv::sarvoXT::XTCore::SarvoXTSocket*>(socket.get())->connection();
    const uint64_t queuedBefore = connection.queuedBytes();
    int32_t lost = 0;
    std::thread sender([&] {
        StatusChain waited;
        socket->send(101, 0, data, true, 0xFFFFFFFFu, waited);
        lost = waited.code();
    });
    EXPECT_TRUE(test::Eventually([&] { return connection.queuedBytes() > queuedBefore; }));
    stalled.peer = RawPeer();
    sender.join();
    EXPECT_EQ(lost, st::k_NotConnected);
}

} // namespace
