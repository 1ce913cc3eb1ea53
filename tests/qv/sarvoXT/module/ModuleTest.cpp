// The core through its export: building and releasing it, a service served end to end to a raw peer, the
// registry's keys and listener, and a release while peers, dials and authentications are under way.
#include "ModuleHost.h"

#include "hosts/security/Advertising.h"
#include "qv/sarvoXT/Status.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

namespace {

using namespace host;
using fixture::Frame;
using fixture::RawListener;
using fixture::RawPeer;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
using qv::sarvoXT::IServiceRegistration;
using qv::sarvoXT::k_CONNECTED;
using qv::sarvoXT::k_DEAD;
using qv::sarvoXT::k_DISCONNECTED;
namespace st = qv::sarvoXT::status;

constexpr uint32_t k_Loopback = 0x7F000001;
/// The raw peer's socket, its bytes told apart on the wire.
constexpr uint16_t k_PeerSocket = 0x0102;

std::vector<uint16_t> AdvertisedPorts()
{
    std::vector<uint16_t> ports;
    for (const auto& entry : qv::security::host::Advertisements())
        ports.push_back(uint16_t(entry.port));
    return ports;
}

TEST(GetInterface, ServesVersionFiveOnlyAndTheSameCoreUntilItsLastRelease)
{
    WriteOptions({.port = test::FreePort()});
    Module module;
    StatusChain status;
    EXPECT_EQ(module.getInterface(4, status), nullptr);
    EXPECT_EQ(status.code(), st::k_UnsupportedVersion);

    qv::sarvoXT::ISarvoXT* first = module.getInterface(5, status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status.code(), st::k_Success);
    EXPECT_EQ(module.getInterface(5, status), first);
    // No reference came with it: one addRef and one release end the core.
    first->addRef();
    first->release();
}

TEST(GetInterface, ACoreBuiltAfterTheLastReleaseReadsTheOptionsAgain)
{
    Module module;
    for (const uint16_t port : {test::FreePort(), test::FreePort()}) {
        WriteOptions({.port = port});
        StatusChain status;
        SmartPtr<qv::sarvoXT::ISarvoXT> core(module.getInterface(5, status));
        SmartPtr<EchoService> echo(new EchoService);
        SmartPtr<IServiceRegistration> record =
            core->registerService(u"echo", u"test", u"v", u"1", qv::bxl::BufferWrapper(),
                                  SmartPtr<qv::sarvoXT::IService>(echo.get()), status);
        EXPECT_EQ(status.code(), st::k_Success);
        EXPECT_EQ(AdvertisedPorts(), std::vector<uint16_t>{port});
        RawPeer peer;
        EXPECT_TRUE(peer.connect(port));
        EXPECT_TRUE(Authenticate(peer, 9));
    }
    EXPECT_TRUE(AdvertisedPorts().empty());
}

class EndToEnd : public ::testing::TestWithParam<int>
{
protected:
    EndToEnd() : served({.workers = GetParam()}) {}
    Served served;
};

TEST_P(EndToEnd, ARawPeerGetsItsEchoByteForByteAndItsDisconnectEndsTheSocket)
{
    const std::optional<Bytes> grant = AskFor(served.peer, served.connection, "echo/test", k_PeerSocket);
    ASSERT_TRUE(grant);
    // Result 0, the asking socket (little-endian), the core's socket, the version asked for.
    ASSERT_EQ(grant->size(), 23u);
    EXPECT_EQ(ResponseResult(*grant), 0);
    EXPECT_EQ((*grant)[18], 0x02);
    EXPECT_EQ((*grant)[19], 0x01);
    EXPECT_EQ((*grant)[22], 3);
    const uint16_t coreSocket = ResponderSocket(*grant);
    RawPeer& peer = served.peer;

    const Bytes body = {'p', 'i', 'n', 'g', 0, 0xFF};
    peer.send(Frame(101, k_PeerSocket, coreSocket, body, 0x0007));
    const std::optional<Bytes> echoed = peer.readMessage();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(*echoed, Frame(101, coreSocket, k_PeerSocket, body, 0x0007));

    ASSERT_EQ(served.core.echo->owners().size(), 1u);
    const SmartPtr<Owner> owner = served.owner(0);
    // No credentials: the peer's machine, which is known, stands for it.
    EXPECT_EQ(owner->tokens(), (std::vector<Token>{{true, u"", k_Loopback}}));

    peer.send(Frame(k_ServiceDisconnect, k_PeerSocket, coreSocket));
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));
    EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
}

TEST_P(EndToEnd, ReleasingTheCoreWithLivePeersPendingDialsAndAnAuthenticationEndsEverything)
{
    std::string platformIni;
    ASSERT_NO_FATAL_FAILURE(AddUser("alice", "right", platformIni));
    // A peer whose user never authenticates: its request stays queued and the authentication thread runs.
    EXPECT_EQ(served.ask(5, CredentialsBytes(u"alice", "wrong", 1)), 0);
    // A second peer, connected without credentials.
    RawPeer plain;
    ASSERT_TRUE(plain.connect(served.core.port));
    const std::optional<uint16_t> plainConnection = Authenticate(plain, 10);
    ASSERT_TRUE(plainConnection);
    ASSERT_TRUE(AskFor(plain, *plainConnection, "echo/test", 6));
    Core& core = served.core;
    StatusChain status;

    // A dial that nobody answers, and one to a peer that never answers AUTH.
    std::vector<SmartPtr<Owner>> dialling;
    const uint16_t silentPort = test::FreePort();
    RawListener silent(silentPort);
    for (const uint16_t port : {test::FreePort(), silentPort}) {
        qv::sarvoXT::ServiceInfo service;
        service.name = qv::bxl::AnsiToWide("far");
        service.type = qv::bxl::AnsiToWide("away");
        service.address = k_Loopback;
        service.port = port;
        SmartPtr<Owner> owner(new Owner(false));
        owner->setSocket(core.core->connect(service, 1, {}, SmartPtr<qv::sarvoXT::ISocketOwner>(owner.get()), status));
        EXPECT_EQ(status.code(), st::k_Success);
        dialling.push_back(owner);
    }
    ASSERT_EQ(core.echo->owners().size(), 2u);

    served.record.reset();
    core.core.reset();
    for (const auto& owner : core.echo->owners())
        EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    for (const auto& owner : dialling)
        EXPECT_EQ(owner->states(), (std::vector<uint32_t>{k_DISCONNECTED, k_DEAD}));
    EXPECT_TRUE(served.peer.waitForClose());
    EXPECT_TRUE(plain.waitForClose());
}

INSTANTIATE_TEST_SUITE_P(Workers, EndToEnd, ::testing::Values(1, 4));

TEST(ServiceRegistry, KeysIgnoreCaseAndADuplicateIsRefusedWithoutHarmToTheFirst)
{
    Core core;
    SmartPtr<EchoService> other(new EchoService);
    StatusChain status;
    SmartPtr<IServiceRegistration> first =
        core.core->registerService(u"Alpha", u"Beta", u"v", u"1", qv::bxl::BufferWrapper(),
                                   SmartPtr<qv::sarvoXT::IService>(core.echo.get()), status);
    EXPECT_EQ(status.code(), st::k_Success);
    SmartPtr<IServiceRegistration> second = core.core->registerService(
        u"ALPHA", u"beta", u"v", u"1", qv::bxl::BufferWrapper(), SmartPtr<qv::sarvoXT::IService>(other.get()), status);
    EXPECT_EQ(status.code(), st::k_GenericFailure);
    ASSERT_TRUE(second); // the record comes back whatever the status
    EXPECT_EQ(AdvertisedPorts(), std::vector<uint16_t>{core.port});
    second.reset();
    EXPECT_EQ(AdvertisedPorts(), std::vector<uint16_t>{core.port});

    RawPeer peer;
    ASSERT_TRUE(peer.connect(core.port));
    const std::optional<uint16_t> connection = Authenticate(peer, 9);
    ASSERT_TRUE(connection);
    const std::optional<Bytes> granted = AskFor(peer, *connection, "alpha/BETA", 5);
    ASSERT_TRUE(granted);
    EXPECT_EQ(ResponseResult(*granted), 0);
    EXPECT_EQ(core.echo->owners().size(), 1u);
    EXPECT_TRUE(other->owners().empty());
    const std::optional<Bytes> refused = AskFor(peer, *connection, "Alpha", 6);
    ASSERT_TRUE(refused);
    EXPECT_EQ(ResponseResult(*refused), st::k_GenericFailure);
}

TEST(ServiceRegistry, AServiceThatIsNotFoundTakesNoSocketId)
{
    Served served;
    const std::optional<Bytes> refused = AskFor(served.peer, served.connection, "No/Such", 5);
    ASSERT_TRUE(refused);
    EXPECT_EQ(ResponseResult(*refused), st::k_GenericFailure);
    // The first socket of the connection is still the one granted next.
    EXPECT_EQ(served.ask(6), 0);
    EXPECT_EQ(served.lastGrant, 1001);
}

TEST(ServiceRegistry, TheListenerRunsWhileARecordIsEnteredAndIsTriedAgainAfterAFailure)
{
    const uint16_t port = test::FreePort();
    auto occupied = std::make_unique<RawListener>(port);
    Core core({.port = port});
    StatusChain status;
    SmartPtr<IServiceRegistration> first = core.registerEcho(status);
    EXPECT_EQ(status.code(), st::k_NoListeningPort);
    ASSERT_NE(status.message(), nullptr);
    EXPECT_EQ(qv::bxl::WideToAnsi(*status.message()).c_str(),
              "port " + std::to_string(port) + ": Address already in use");
    EXPECT_TRUE(AdvertisedPorts().empty());

    // The port is free again: the next registration listens, and only it is advertised.
    occupied.reset();
    SmartPtr<IServiceRegistration> second =
        core.core->registerService(u"echo", u"other", u"v", u"1", qv::bxl::BufferWrapper(),
                                   SmartPtr<qv::sarvoXT::IService>(core.echo.get()), status);
    EXPECT_EQ(status.code(), st::k_Success);
    EXPECT_EQ(AdvertisedPorts(), std::vector<uint16_t>{port});
    RawPeer peer;
    EXPECT_TRUE(peer.connect(port));
    EXPECT_TRUE(Authenticate(peer, 9));

    // The last record gone, nothing listens; a new one listens again.
    first.reset();
    second.reset();
    EXPECT_TRUE(AdvertisedPorts().empty());
    EXPECT_FALSE(RawPeer().connect(port));
    SmartPtr<IServiceRegistration> third = core.registerEcho(status);
    EXPECT_EQ(status.code(), st::k_Success);
    EXPECT_TRUE(RawPeer().connect(port));
}

} // namespace
