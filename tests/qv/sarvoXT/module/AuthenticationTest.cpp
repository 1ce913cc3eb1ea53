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
const Token k_MachineToken{true, u"", k_Loopback};
const Token k_AliceToken{false, u"alice", k_Loopback};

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

TEST(Authentication, RenewedCredentialsKeepTheirRequestAndOnlyTheirTokenIsDelivered)
{
    std::string platformIni;
    ASSERT_NO_FATAL_FAILURE(AddUser("alice", "secret", platformIni));
    ASSERT_NO_FATAL_FAILURE(AddUser("bob", "other", platformIni));
    Served served;
    // Alice's proof is wrong, so her request would be retried for ever; the change to bob renews it.
    ASSERT_EQ(served.ask(5, CredentialsBytes(u"alice", "wrong", k_Loopback)), 0);
    served.peer.send(Frame(k_UserChange, 9, served.lastGrant, CredentialsBytes(u"bob", "other", k_Loopback)));
    const Token bobToken{false, u"bob", k_Loopback};
    ASSERT_TRUE(test::Eventually([&] { return served.owner(0)->tokens().back() == bobToken; }));
    EXPECT_EQ(served.owner(0)->tokens(), (std::vector<Token>{k_MachineToken, k_MachineToken, bobToken}));
}

TEST(Authentication, DirectCredentialsAreAuthenticatedAtOnceWithoutTheMachinesToken)
{
    std::string platformIni;
    ASSERT_NO_FATAL_FAILURE(AddUser("alice", "secret", platformIni));
    Served served;
    Bytes direct = CredentialsBytes(u"alice", "secret", k_Loopback);
    // The direct flag is the byte after the name, the domain and the machine address.
    direct[4 + 4 + 5 + 16 + 4] = 1;
    ASSERT_EQ(served.ask(5, direct), 0);
    EXPECT_EQ(served.owner(0)->tokens(), (std::vector<Token>{k_AliceToken}));
}

TEST(Authentication, APeerThatLeavesDuringItsAuthenticationLeavesTheCoreServing)
{
    std::string platformIni;
    ASSERT_NO_FATAL_FAILURE(AddUser("alice", "secret", platformIni));
    auto served = std::make_unique<Served>();
    // A wrong proof: the request is retried for as long as the socket lives.
    ASSERT_EQ(served->ask(5, CredentialsBytes(u"alice", "wrong", k_Loopback)), 0);
    const SmartPtr<Owner> owner = served->owner(0);
    served->peer = RawPeer();
    ASSERT_TRUE(test::Eventually([&] { return owner->states().size() == 2; }));

    RawPeer next;
    ASSERT_TRUE(next.connect(served->core.port));
    const std::optional<uint16_t> connection = Authenticate(next, 10);
    ASSERT_TRUE(connection);
    const std::optional<Bytes> response =
        AskFor(next, *connection, "echo/test", 6, CredentialsBytes(u"alice", "secret", 1));
    ASSERT_TRUE(response);
    EXPECT_EQ(ResponseResult(*response), 0);
    ASSERT_TRUE(test::Eventually([&] { return served->owner(1)->tokens().size() == 2; }));
    EXPECT_EQ(served->owner(1)->tokens().back(), k_AliceToken);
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
