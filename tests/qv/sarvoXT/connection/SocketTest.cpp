// Service sockets and the manager's ids, seen from a raw peer on the wire.
#include "CoreFixture.h"

#include "platform/os/Task.h"
#include "qv/bxl/VarData.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/Connection.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/TaskName.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace fixture;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using qv::sarvoXT::k_CONNECTED;
using qv::sarvoXT::k_DEAD;
using qv::sarvoXT::k_DISCONNECTED;
using qv::sarvoXT::XTCore::Connection;
using qv::sarvoXT::XTCore::SarvoXTSocket;
namespace st = qv::sarvoXT::status;

int32_t SendText(const SmartPtr<qv::sarvoXT::ISocket>& socket, const std::string& text)
{
    const qv::bxl::BufferWrapper data(text.data(), text.data() + text.size());
    StatusChain status;
    socket->send(101, 0, data, false, 0, status);
    return status.code();
}

Connection& ConnectionOf(const SmartPtr<qv::sarvoXT::ISocket>& socket)
{
    return static_cast<SarvoXTSocket*>(socket.get())->connection();
}

/// A core that dials a raw listener on loopback, which the test answers by hand or not at all.
struct Dialler : ::testing::Test
{
    Dialler() : port(test::FreePort()), listener(port), client(CoreOptions{}) {}

    SmartPtr<RecordingOwner> connect()
    {
        StatusChain status;
        SmartPtr<RecordingOwner> owner = client.connect(port, status);
        EXPECT_EQ(status.code(), st::k_Success);
        return owner;
    }

    uint16_t port;
    RawListener listener;
    Core client;
};

using OutboundSocket = Dialler;
using ConnectionIds = Dialler;
using DialOut = Dialler;

TEST_F(OutboundSocket, SendsNothingUntilThePeerGrantsTheService)
{
    SmartPtr<RecordingOwner> owner = connect();
    const SmartPtr<qv::sarvoXT::ISocket> socket = owner->socket();

    // Awaiting the connection: the stream may be up, but the peer has not answered AUTH.
    RawPeer peer = listener.accept();
    std::optional<Bytes> auth = peer.readMessage();
    ASSERT_TRUE(auth);
    ASSERT_EQ((*auth)[8], 0xE0);
    EXPECT_EQ(SendText(socket, "too early"), st::k_NotConnected);
    // Refusals replace the code and the message, and keep what the caller had chained.
    StatusChain chained;
    chained.setStatus(st::k_GenericFailure, qv::bxl::WideString(u"earlier"));
    chained.pushStatus();
    EXPECT_EQ(socket->getServiceProtocolVersion(chained), 0u);
    EXPECT_EQ(chained.code(), st::k_NotConnected);
    EXPECT_EQ(chained.message(), nullptr);
    ASSERT_NE(chained.chain(), nullptr);
    EXPECT_EQ(chained.chain()->size(), 1u);
    socket->getAttribute(4, chained);
    EXPECT_EQ(chained.code(), st::k_NotImplemented);
    ASSERT_NE(chained.chain(), nullptr);
    EXPECT_EQ(chained.chain()->size(), 1u);

    // Connect requested: the peer's socket id is still unknown.
    const uint16_t clientConnection = uint16_t((*auth)[10] << 8 | (*auth)[11]);
    peer.send(Frame(0xE1, 77, clientConnection));
    std::optional<Bytes> request = peer.readMessage();
    ASSERT_TRUE(request);
    ASSERT_EQ((*request)[8], 0xE3);
    EXPECT_EQ(SendText(socket, "still early"), st::k_NotConnected);

    const uint16_t clientSocket = uint16_t((*request)[27] | (*request)[28] << 8);
    peer.send(
        Frame(0xE4, 77, clientConnection, {0, 0, 0, 0, uint8_t(clientSocket), uint8_t(clientSocket >> 8), 42, 0, 1}));
    ASSERT_TRUE(test::Eventually([&] { return owner->states() == std::vector<uint32_t>{k_CONNECTED}; }));
    EXPECT_EQ(SendText(socket, "granted"), st::k_Success);
    // The refused sends left nothing on the wire before it.
    EXPECT_EQ(peer.readMessage(), Frame(101, clientSocket, 42, Text("granted")));
}

TEST(InboundSocket, ItsOwnerHearsTheEndOnceThoughThePeerDisconnectsTwiceAndThenLeaves)
{
    const uint16_t port = test::FreePort();
    Core core(CoreOptions{.portBase = port});
    RawPeer peer;
    ASSERT_TRUE(peer.connect(port));
    const std::optional<uint16_t> socketId = Handshake(peer, 3, 9);
    ASSERT_TRUE(socketId);
    ASSERT_EQ(core.directory().owners().size(), 1u);
    const SmartPtr<RecordingOwner> owner = core.directory().owners()[0];
    // A host that keeps its socket past the end, so that the later shutdowns reach it.
    SmartPtr<qv::sarvoXT::ISocket> held = owner->socket();
    Connection& connection = ConnectionOf(held);

    peer.send(Frame(0xE5, 9, *socketId));
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    peer.send(Frame(0xE5, 9, *socketId));
    peer = RawPeer();
    ASSERT_TRUE(test::Eventually([&] { return connection.currentState() == qv::sarvoXT::XTCore::DESTRUCTO; }));

    StatusChain status;
    held->send(101, 0, qv::bxl::BufferWrapper(), false, 0, status);
    EXPECT_EQ(status.code(), st::k_GenericFailure);
    held.reset();
    ASSERT_TRUE(test::Eventually([&] { return core.manager().numConnections() == 0; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
}

TEST_F(ConnectionIds, AWrappedCounterSkipsTheIdOfALiveConnection)
{
    SmartPtr<RecordingOwner> owner = connect();
    const uint16_t live = ConnectionOf(owner->socket()).connectionID();

    for (uint32_t i = 0; i <= 0xFFFF; ++i) {
        uint16_t id = 0;
        ASSERT_TRUE(client.manager().takeConnectionID(id));
        ASSERT_NE(id, live) << "after " << i << " ids";
    }
}

TEST_F(DialOut, AStreamBeyondTheReactorsLimitIsRefusedAndItsConnectionStillEnds)
{
    // Every descriptor the reactor can watch is taken, so the dial's socket lies beyond them.
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        taken.push_back(fd);
        if (fd >= qv::sarvoXT::XTCore::ConnectionManager::k_MaxDescriptors - 1)
            break;
    }
    ASSERT_GE(taken.back(), qv::sarvoXT::XTCore::ConnectionManager::k_MaxDescriptors - 1);
    SmartPtr<RecordingOwner> owner = connect();
    EXPECT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    for (int fd : taken)
        ::close(fd);
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_TRUE(test::Eventually([&] { return client.manager().numConnections() == 0; }));
}

TEST(RefusedDial, ADialToAPortWhereNothingListensEndsItsSocketAndItsConnection)
{
    Core client(CoreOptions{});
    StatusChain status;
    const SmartPtr<RecordingOwner> owner = client.connect(test::FreePort(), status);
    EXPECT_EQ(status.code(), st::k_Success) << "the refusal comes later, from the stream";
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_TRUE(test::Eventually([&] { return client.manager().numConnections() == 0; }));
}

TEST(TaskNames, EveryReactorWorkerShowsItsName)
{
    Core core(CoreOptions{.workers = 4});
    const auto workers = [] {
        TASK_ID ids[256];
        const int count = taskIdListGet(ids, 256);
        int named = 0;
        for (int i = 0; i < count; ++i)
            if (const char* name = taskName(ids[i]))
                named += std::strcmp(name, qv::sarvoXT::XTCore::k_ReactorThreadName) == 0;
        return named;
    };
    EXPECT_TRUE(test::Eventually([&] { return workers() == 4; }));
}

} // namespace
