// Which user a raw peer acts for: its real machine, the user's token once the user is verified, and user changes.
#include "ModuleHost.h"

#include "qv/sarvoXT/Status.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

namespace {

using namespace host;
using fixture::Frame;
using fixture::RawPeer;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;
namespace st = qv::sarvoXT::status;

constexpr uint32_t k_Loopback = 0x7F000001;
constexpr uint32_t k_Claimed = 0x0A010101; // 10.1.1.1, which the peer is not
constexpr uint8_t k_ServiceConnect = 0xE3;
constexpr uint8_t k_UserChange = 0xE6;
const Token k_MachineToken{true, u"", k_Loopback};
const Token k_AliceToken{false, u"alice", k_Loopback};

/// A core serving "echo/test" and a raw peer on an authenticated stream.
struct Served
{
    Served()
    {
        StatusChain status;
        record = core.registerEcho(status);
        EXPECT_EQ(status.code(), st::k_Success);
        EXPECT_TRUE(peer.connect(core.port));
        connection = Authenticate(peer, 9).value_or(0);
    }

    /// Asks for the service, with credentials when there are any; answers the response's code.
    int32_t ask(uint16_t socketId, const Bytes& credentials = {})
    {
        if (credentials.empty())
            peer.send(Frame(k_ServiceConnect, 9, connection, fixture::ServiceConnectBody("echo/test", socketId, 1)));
        else
            peer.send(Frame(k_ServiceConnect, 9, connection,
                            ServiceConnectWithCredentials("echo/test", socketId, 1, credentials), 1));
        const std::optional<Bytes> response = peer.readMessage();
        if (!response)
            return st::k_GenericFailure;
        lastGrant = ResponderSocket(*response);
        return ResponseResult(*response);
    }

    SmartPtr<Owner> owner(size_t index) { return core.echo->owners().at(index); }

    Core core;
    SmartPtr<qv::sarvoXT::IServiceRegistration> record;
    RawPeer peer;
    uint16_t connection = 0;
    uint16_t lastGrant = 0;
};

TEST(Authentication, AnUnknownMachineWithoutAVerifiedUserIsRefusedWhateverAddressItClaims)
{
    // Only 10.1.1.1 is a known machine; the peer comes from loopback.
    std::string platformIni = "[security]\nmachines = 10.1.1.1\n";
    test::WriteRootFile("platform.ini", platformIni);
    Served served;
    EXPECT_EQ(served.ask(5), st::k_NoAccessToken);
    EXPECT_EQ(served.ask(6, CredentialsBytes(u"mallory", "guess", k_Claimed)), st::k_NoAccessToken);
    // The service had accepted both: their owners heard the end.
    ASSERT_EQ(served.core.echo->owners().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(served.owner(i)->states(), (std::vector<uint32_t>{qv::sarvoXT::k_DISCONNECTED, qv::sarvoXT::k_DEAD}));
}

TEST(Authentication, AUsersTokenFollowsTheMachinesAndNamesTheRealMachine)
{
    std::string platformIni;
    ASSERT_NO_FATAL_FAILURE(AddUser("alice", "secret", platformIni));
    Served served;
    const Bytes alice = CredentialsBytes(u"ALICE", "secret", k_Claimed);
    ASSERT_EQ(served.ask(5, alice), 0);
    ASSERT_TRUE(test::Eventually([&] { return served.owner(0)->tokens().size() == 2; }));
    EXPECT_EQ(served.owner(0)->tokens(), (std::vector<Token>{k_MachineToken, {false, u"ALICE", k_Loopback}}));

    // Equal credentials, the name in another case: answered at once from the cache, with nothing after.
    ASSERT_EQ(served.ask(6, CredentialsBytes(u"alice", "secret", k_Claimed)), 0);
    EXPECT_EQ(served.owner(1)->tokens(), (std::vector<Token>{{false, u"ALICE", k_Loopback}}));
}

TEST(Authentication, AUserChangeReplacesTheEarlierUsersPendingRequest)
{
    std::string platformIni;
    ASSERT_NO_FATAL_FAILURE(AddUser("alice", "secret", platformIni));
    Served served;
    const Bytes alice = CredentialsBytes(u"alice", "secret", k_Loopback);
    ASSERT_EQ(served.ask(5, alice), 0);
    const uint16_t first = served.lastGrant;
    // A change to no user: the machine's token at once, and alice's request is gone.
    served.peer.send(Frame(k_UserChange, 9, first, {0, 0, 0, 0}));
    ASSERT_TRUE(test::Eventually([&] { return served.owner(0)->tokens().size() >= 2; }));

    // A second socket of alice is verified by the thread, which would have met the first one's request before.
    ASSERT_EQ(served.ask(6, alice), 0);
    ASSERT_TRUE(test::Eventually([&] { return served.owner(1)->tokens().size() == 2; }));
    EXPECT_EQ(served.owner(1)->tokens().back(), k_AliceToken);
    EXPECT_EQ(served.owner(0)->tokens().back(), k_MachineToken);

    // Back to alice, now cached: answered at once.
    served.peer.send(Frame(k_UserChange, 9, first, alice));
    ASSERT_TRUE(test::Eventually([&] { return served.owner(0)->tokens().back() == k_AliceToken; }));
}

TEST(Authentication, MalformedCredentialsAreAnsweredAsAMalformedRequest)
{
    Served served;
    Bytes broken = CredentialsBytes(u"alice", "secret", k_Loopback);
    broken[0] = uint8_t(broken[0] + 1); // the size of the rest no longer fits
    EXPECT_EQ(served.ask(5, broken), st::k_DeserializationError);
    EXPECT_TRUE(served.core.echo->owners().empty());
    EXPECT_EQ(served.ask(6), 0);
}

} // namespace
