#include "platform/rpc/Server.h"
#include "platform/rpc/Client.h"
#include "platform/rpc/Pdu.h"
#include "tests/platform/rpc/TestService.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <future>
#include <thread>

using namespace rpctest;
using test::Hex;
namespace pdu = rpc::pdu;

namespace {

// The test interface 6d2c6f88-3a8e-4c1f-9d5b-2f0e8a7c4b11 1.0 with NDR 2.0, offering 4280-byte fragments.
const char* const kBindLittle = "05 00 0b 03 10 00 00 00 48 00 00 00 01 00 00 00  b8 10 b8 10 00 00 00 00"
                                "01 00 00 00  00 00 01 00  88 6f 2c 6d 8e 3a 1f 4c 9d 5b 2f 0e 8a 7c 4b 11 01 00 00 00"
                                "04 5d 88 8a eb 1c c9 11 9f e8 08 00 2b 10 48 60 02 00 00 00";
const char* const kBindBig = "05 00 0b 03 00 00 00 00 00 48 00 00 00 00 00 01  10 b8 10 b8 00 00 00 00"
                             "01 00 00 00  00 00 01 00  6d 2c 6f 88 3a 8e 4c 1f 9d 5b 2f 0e 8a 7c 4b 11 00 00 00 01"
                             "8a 88 5d 04 1c eb 11 c9 9f e8 08 00 2b 10 48 60 00 00 00 02";

// Add(2, 3) as call 2.
const char* const kAddLittle = "05 00 00 03 10 00 00 00 20 00 00 00 02 00 00 00  08 00 00 00 00 00 00 00"
                               "02 00 00 00 03 00 00 00";
const char* const kSumLittle = "05 00 02 03 10 00 00 00 1c 00 00 00 02 00 00 00  04 00 00 00 00 00 00 00 05 00 00 00";

/// A fault for one call: by default of context 0, and with the flag that says the call did not run.
std::vector<uint8_t> Fault(uint8_t callId, const char* status, uint8_t flags = 0x23, uint8_t context = 0)
{
    auto bytes = Hex("05 00 03 00 10 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" + std::string(status) +
                     "00 00 00 00");
    bytes[3] = flags;
    bytes[12] = callId;
    bytes[20] = context;
    return bytes;
}

class ServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.AddEndpoint("127.0.0.1", 0), rpc::status::kOk);
        ASSERT_EQ(server.Register(service.Interface()), rpc::status::kOk);
        ASSERT_EQ(server.Listen(), rpc::status::kOk);
        port = server.Port();
    }

    /// A peer bound to the test interface.
    std::unique_ptr<RawPeer> BoundPeer()
    {
        auto peer = std::make_unique<RawPeer>(port);
        peer->Send(Hex(kBindLittle));
        EXPECT_EQ(peer->ReceivePdu()[2], 12); // bind_ack
        return peer;
    }

    rpc::Binding Client() { return rpc::Binding("127.0.0.1", port); }

    TestService service;
    rpc::Server server;
    uint16_t port = 0;
};

TEST_F(ServerTest, AnswersABindAndACallInTheByteOrderOfThePeer)
{
    const std::string ndr = " 00 00 00 00 04 5d 88 8a eb 1c c9 11 9f e8 08 00 2b 10 48 60 02 00 00 00";
    const std::string ndrBig = " 00 00 00 00 8a 88 5d 04 1c eb 11 c9 9f e8 08 00 2b 10 48 60 00 00 00 02";
    const struct
    {
        const char* bind;
        std::string ack;
        const char* request;
        const char* response;
    } cases[] = {
        {kBindLittle,
         "05 00 0c 03 10 00 00 00 3c 00 00 00 01 00 00 00 b8 10 b8 10 01 00 00 00 06 00 " + PortHex(port) +
             "00 01 00 00 00" + ndr,
         kAddLittle, kSumLittle},
        {kBindBig,
         "05 00 0c 03 00 00 00 00 00 3c 00 00 00 00 00 01 10 b8 10 b8 00 00 00 02 00 06 " + PortHex(port) +
             "00 01 00 00 00" + ndrBig,
         "05 00 00 03 00 00 00 00 00 20 00 00 00 00 00 02  00 00 00 08 00 00 00 00 00 00 00 02 00 00 00 03",
         "05 00 02 03 00 00 00 00 00 1c 00 00 00 00 00 02  00 00 00 04 00 00 00 00 00 00 00 05"},
    };
    for (const auto& [bind, ack, request, response] : cases) {
        RawPeer peer(port);
        peer.Send(Hex(bind));
        EXPECT_EQ(peer.ReceivePdu(), Hex(ack));
        peer.Send(Hex(request));
        EXPECT_EQ(peer.ReceivePdu(), Hex(response));
    }
}

TEST_F(ServerTest, AddsAContextToABoundAssociation)
{
    auto peer = BoundPeer();
    peer->Send(Hex("05 00 0e 03 10 00 00 00 48 00 00 00 05 00 00 00  b8 10 b8 10 00 00 00 00"
                   "01 00 00 00  01 00 01 00  88 6f 2c 6d 8e 3a 1f 4c 9d 5b 2f 0e 8a 7c 4b 11 01 00 00 00"
                   "04 5d 88 8a eb 1c c9 11 9f e8 08 00 2b 10 48 60 02 00 00 00"));
    EXPECT_EQ(peer->ReceivePdu(), Hex("05 00 0f 03 10 00 00 00 38 00 00 00 05 00 00 00 b8 10 b8 10 01 00 00 00"
                                      "00 00 00 00 01 00 00 00 00 00 00 00"
                                      "04 5d 88 8a eb 1c c9 11 9f e8 08 00 2b 10 48 60 02 00 00 00"));
    // Add(2, 3) on context 1
    peer->Send(Hex("05 00 00 03 10 00 00 00 20 00 00 00 02 00 00 00  08 00 00 00 01 00 00 00"
                   "02 00 00 00 03 00 00 00"));
    auto sum = Hex(kSumLittle);
    sum[20] = 1;
    EXPECT_EQ(peer->ReceivePdu(), sum);
}

TEST_F(ServerTest, JoinsRequestFragmentsAndSplitsALongReplyAtTheNegotiatedSize)
{
    auto peer = BoundPeer();
    peer->Send(Hex("05 00 00 01 10 00 00 00 1c 00 00 00 02 00 00 00  08 00 00 00 00 00 00 00 02 00 00 00"
                   "05 00 00 02 10 00 00 00 1c 00 00 00 02 00 00 00  04 00 00 00 00 00 00 00 03 00 00 00"));
    EXPECT_EQ(peer->ReceivePdu(), Hex(kSumLittle));

    // Echo of 10000 bytes: the reply of 10012 stub bytes leaves in fragments of at most 4280 bytes.
    rpc::NdrWriter stub;
    stub.Write<uint32_t>(10000);
    stub.Write<uint32_t>(10000);
    std::vector<uint8_t> payload(10000);
    for (size_t index = 0; index < payload.size(); ++index)
        payload[index] = static_cast<uint8_t>(index * 7);
    stub.WriteBytes(payload);
    peer->Send(pdu::EncodeFragments({.type = pdu::Type::request, .callId = 3, .operation = kEcho}, stub.Bytes(), 4280));

    std::vector<uint8_t> reply;
    std::vector<uint8_t> flags;
    for (;;) {
        const auto fragment = peer->ReceivePdu();
        ASSERT_GE(fragment.size(), 24u);
        EXPECT_LE(fragment.size(), 4280u);
        EXPECT_EQ(fragment[2], 2); // response
        EXPECT_EQ(fragment[12], 3);
        flags.push_back(fragment[3]);
        reply.insert(reply.end(), fragment.begin() + 24, fragment.end());
        if (fragment[3] & 2)
            break;
    }
    EXPECT_EQ(flags, (std::vector<uint8_t>{1, 0, 2}));
    ASSERT_EQ(reply.size(), 10012u);
    EXPECT_EQ(std::vector(reply.begin() + 8, reply.end() - 4), payload);
}

TEST_F(ServerTest, AnswersFaultsAndKeepsTheConnection)
{
    auto peer = BoundPeer();
    const struct
    {
        const char* request;
        std::vector<uint8_t> fault;
    } cases[] = {
        // operation 9 does not exist
        {"05 00 00 03 10 00 00 00 18 00 00 00 05 00 00 00 00 00 00 00 00 00 09 00", Fault(5, "02 00 01 1c")},
        // Add with one of its two numbers
        {"05 00 00 03 10 00 00 00 1c 00 00 00 06 00 00 00 04 00 00 00 00 00 00 00 02 00 00 00",
         Fault(6, "f7 06 00 00")},
        // context 7 was never bound
        {"05 00 00 03 10 00 00 00 18 00 00 00 07 00 00 00 00 00 00 00 07 00 00 00", Fault(7, "03 00 01 1c", 0x23, 7)},
    };
    for (const auto& [request, fault] : cases) {
        peer->Send(Hex(request));
        EXPECT_EQ(peer->ReceivePdu(), fault) << request;
    }

    // A manager that throws: the call failed, but it may have run.
    peer->Send(Hex("05 00 00 03 10 00 00 00 18 00 00 00 08 00 00 00 00 00 00 00 00 00 04 00"));
    EXPECT_EQ(peer->ReceivePdu(), Fault(8, "be 06 00 00", 0x03));

    peer->Send(Hex(kAddLittle));
    EXPECT_EQ(peer->ReceivePdu(), Hex(kSumLittle));
}

TEST_F(ServerTest, RejectsUnknownInterfacesTransferSyntaxesAndVersions)
{
    // Each association gets a group of its own.
    int group = 0;
    const auto rejected = [&](const char* reason) {
        return "05 00 0c 03 10 00 00 00 3c 00 00 00 01 00 00 00 b8 10 b8 10 0" + std::to_string(++group) +
               " 00 00 00 06 00 " + PortHex(port) + "00 01 00 00 00 02 00 " + reason + " 00" +
               " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    };
    std::string wrongInterface = kBindLittle;
    wrongInterface.replace(wrongInterface.find("88 6f"), 2, "89");
    std::string ndr64 = kBindLittle;
    ndr64.replace(ndr64.find("04 5d 88 8a eb 1c c9 11 9f e8 08 00 2b 10 48 60 02"), 50,
                  "33 05 71 71 ba be 37 49 83 19 b5 db ef 9c cc 36 01");
    std::string newerMinor = kBindLittle;
    newerMinor.replace(newerMinor.find("4b 11 01 00 00 00"), 17, "4b 11 01 00 01 00");
    for (const auto& [bind, reason] : {std::pair{wrongInterface, "01"}, {ndr64, "02"}, {newerMinor, "01"}}) {
        RawPeer peer(port);
        peer.Send(Hex(bind));
        EXPECT_EQ(peer.ReceivePdu(), Hex(rejected(reason))) << bind;
        // Nothing was bound, so a call finds no interface.
        peer.Send(Hex(kAddLittle));
        EXPECT_EQ(peer.ReceivePdu(), Fault(2, "03 00 01 1c"));
    }

    RawPeer older(port);
    std::string version4 = kBindLittle;
    version4[1] = '4';
    older.Send(Hex(version4));
    EXPECT_EQ(older.ReceivePdu(), Hex("05 00 0d 03 10 00 00 00 15 00 00 00 00 00 00 00 04 00 01 05 00"));
    EXPECT_TRUE(older.Closed());
}

TEST_F(ServerTest, RefusesAMessageOverSixteenMebibytesAndReadsOn)
{
    auto peer = BoundPeer();
    std::vector<uint8_t> stub(pdu::kMaxMessageSize + 8);
    peer->Send(pdu::EncodeFragments({.type = pdu::Type::request, .callId = 4, .operation = kEcho}, stub, 65528));
    EXPECT_EQ(peer->ReceivePdu(), Fault(4, "1b 00 00 1c"));
    peer->Send(Hex(kAddLittle));
    EXPECT_EQ(peer->ReceivePdu(), Hex(kSumLittle));
}

TEST_F(ServerTest, RunsTenCallsAtOnceWhileSilentAndSlowPeersHoldNoThread)
{
    // Peers that stop in the middle of a PDU, and one that never reads the long reply it asked for.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int index = 0; index < 12; ++index) {
        silent.push_back(BoundPeer());
        silent.back()->Send(Hex("05 00 00 03 10 00 00 00 00 10 00 00 02 00 00 00 f0 0f 00 00 00 00 01 00"));
    }
    auto slow = BoundPeer();
    rpc::NdrWriter stub;
    stub.Write<uint32_t>(8 << 20);
    stub.Write<uint32_t>(8 << 20);
    stub.WriteBytes(std::vector<uint8_t>(8 << 20));
    slow->Send(pdu::EncodeFragments({.type = pdu::Type::request, .callId = 2, .operation = kEcho}, stub.Bytes(), 4280));

    rpc::Binding client = Client();
    std::vector<std::future<int32_t>> calls;
    for (int index = 0; index < 10; ++index) {
        calls.push_back(std::async(std::launch::async, [&client] {
            rpc::NdrWriter count;
            count.Write<uint32_t>(10);
            return client.Call(TestSyntax(), kGather, count.Bytes()).Reader().Read<int32_t>();
        }));
    }
    for (auto& call : calls)
        EXPECT_EQ(call.get(), 0); // all ten were inside at the same moment
}

TEST_F(ServerTest, StopsCleanlyWithARunningCallAndClosesThePort)
{
    rpc::Binding client = Client();
    auto held = std::async(std::launch::async, [&client] { return client.Call(TestSyntax(), kHold, {}); });
    ASSERT_TRUE(test::Eventually([&] { return service.Held() == 1; }));
    auto idle = BoundPeer();

    EXPECT_EQ(server.StopListening(), rpc::status::kOk);
    auto stopped = std::async(std::launch::async, [&] { return server.WaitStopped(); });
    service.Release();
    EXPECT_EQ(stopped.get(), rpc::status::kOk);
    EXPECT_FALSE(server.Listening());
    EXPECT_TRUE(idle->Closed());
    EXPECT_THROW(RawPeer{port}, std::runtime_error);
    try {
        held.get();
    } catch (const rpc::CallFailed&) {
        // the reply may be lost with the connection
    }
    EXPECT_EQ(server.StopListening(), rpc::status::kNotListening);
    EXPECT_EQ(server.WaitStopped(), rpc::status::kNotListening);

    // The same port serves again.
    ASSERT_EQ(server.AddEndpoint("127.0.0.1", port), rpc::status::kOk);
    ASSERT_EQ(server.Listen(), rpc::status::kOk);
    EXPECT_EQ(server.Listen(), rpc::status::kAlreadyListening);
    rpc::NdrWriter add;
    add.Write<int32_t>(40);
    add.Write<int32_t>(2);
    EXPECT_EQ(Client().Call(TestSyntax(), kAdd, add.Bytes()).Reader().Read<int32_t>(), 42);
}

TEST_F(ServerTest, UnregisteringWaitsForRunningCallsAndRefusesNewOnes)
{
    rpc::Binding client = Client();
    auto held = std::async(std::launch::async, [&client] { return client.Call(TestSyntax(), kHold, {}); });
    ASSERT_TRUE(test::Eventually([&] { return service.Held() == 1; }));
    auto bound = BoundPeer();

    auto unregistered = std::async(std::launch::async, [&] { return server.Unregister(&service.Interface(), true); });
    EXPECT_EQ(unregistered.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    service.Release();
    EXPECT_EQ(unregistered.get(), rpc::status::kOk);
    EXPECT_EQ(held.get().Reader().Read<int32_t>(), 0);

    bound->Send(Hex(kAddLittle));
    EXPECT_EQ(bound->ReceivePdu(), Fault(2, "03 00 01 1c"));
    EXPECT_EQ(server.Unregister(&service.Interface(), false), rpc::status::kUnknownInterface);
}

TEST(ServerEndpoints, ReportAPortInUse)
{
    rpc::Server first;
    const uint16_t port = test::FreePort();
    ASSERT_EQ(first.AddEndpoint("127.0.0.1", port), rpc::status::kOk);
    EXPECT_EQ(first.AddEndpoint("127.0.0.1", port), rpc::status::kOk);
    rpc::Server second;
    EXPECT_EQ(second.AddEndpoint("127.0.0.1", port), rpc::status::kDuplicateEndpoint);
    EXPECT_EQ(second.AddEndpoint("no address", port), rpc::status::kInvalidNetworkAddress);
    EXPECT_EQ(second.Listen(), rpc::status::kNoEndpoints);
}

TEST(ServerCalls, ServeConnectionsWhileTheOnlyCallIsHeldAndRunTheNextAfterIt)
{
    TestService service;
    rpc::Server server;
    ASSERT_EQ(server.AddEndpoint("127.0.0.1", 0), rpc::status::kOk);
    ASSERT_EQ(server.Register(service.Interface()), rpc::status::kOk);
    ASSERT_EQ(server.Listen(1), rpc::status::kOk);
    rpc::Binding client("127.0.0.1", server.Port());
    auto held = std::async(std::launch::async, [&client] { return client.Call(TestSyntax(), kHold, {}); });
    ASSERT_TRUE(test::Eventually([&] { return service.Held() == 1; }));

    // The one call allowed is running: a bind is still answered, and a call waits for the running one.
    RawPeer peer(server.Port());
    peer.Send(Hex(kBindLittle));
    EXPECT_EQ(peer.ReceivePdu().at(2), 12);
    peer.Send(Hex(kAddLittle));
    auto sum = std::async(std::launch::async, [&peer] { return peer.ReceivePdu(); });
    EXPECT_EQ(sum.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    service.Release();
    EXPECT_EQ(sum.get(), Hex(kSumLittle));
    EXPECT_EQ(held.get().Reader().Read<int32_t>(), 0);
}

} // namespace

namespace {

std::chrono::microseconds ProcessorTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto time = [](const timeval& value) {
        return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

int OpenDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(ServerLimits, WaitsForADescriptorInsteadOfSpinningWhenNoneIsLeft)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the undefined-behaviour checks need descriptors of their own to look at memory";
#endif
    TestService service;
    rpc::Server server;
    ASSERT_EQ(server.AddEndpoint("127.0.0.1", 0), rpc::status::kOk);
    ASSERT_EQ(server.Register(service.Interface()), rpc::status::kOk);
    // The peers wait in the listening socket's queue until the server accepts.
    std::vector<std::unique_ptr<RawPeer>> peers;
    while (peers.size() < 5)
        peers.push_back(std::make_unique<RawPeer>(server.Port()));

    // Room for two of them, and no more.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const rlimit limit{.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 2), .rlim_max = saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_EQ(server.Listen(), rpc::status::kOk);
    for (size_t index = 0; index < 2; ++index) {
        peers[index]->Send(Hex(kBindLittle));
        EXPECT_EQ(peers[index]->ReceivePdu().at(2), 12);
    }

    const auto before = ProcessorTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // measures what the server does meanwhile
    EXPECT_LT(ProcessorTime() - before, std::chrono::milliseconds(150));

    // Connections that end make room: the waiting ones are served.
    peers.erase(peers.begin(), peers.begin() + 3);
    for (auto& peer : peers) {
        peer->Send(Hex(kBindLittle));
        EXPECT_EQ(peer->ReceivePdu().at(2), 12);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
}
