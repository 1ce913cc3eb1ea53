#include "hosts/security/ThinAuth.h"
#include "hosts/security/auth/ProofHash.h"
#include "hosts/security/credentials/Credentials.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace qv;
using namespace qv::security;
using namespace qv::security::domain::client::thinauth;
using host::Credentials;

namespace {

const bxl::Guid k_Domain{0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
constexpr uint32_t k_Loopback = 0x7F000001;

bxl::SmartPtr<ICredentials> UserCredentials(const char16_t* name, std::string_view password, uint32_t machine,
                                            bool direct = false)
{
    return bxl::SmartPtr<ICredentials>(
        new Credentials(name, k_Domain, machine, host::DeriveProof(name, password), direct));
}

IThinAuth& Auth()
{
    IThinAuth* auth = GetThinAuthInterface(2);
    EXPECT_NE(auth, nullptr);
    return *auth;
}

void AddUser(std::string_view name, std::string_view password)
{
    const std::string hash = host::HashProof(host::DeriveProof(bxl::AnsiToWide(std::string(name).c_str()), password));
    ASSERT_FALSE(hash.empty());
    test::WriteRootFile("platform.ini", "[users]\n" + std::string(name) + " = " + hash + "\n");
}

} // namespace

TEST(ThinAuth, OnlyListedMachinesGetAToken)
{
    const auto token = Auth().machineLogin(k_Loopback)->accessToken();
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->isNobody());
    EXPECT_EQ(token->getClientMachine(), k_Loopback);
    EXPECT_FALSE(Auth().machineLogin(0x7F000002)->accessToken());

    // A leading zero is octal to some readers and decimal to others, and a short form is a different address to
    // each: neither admits any machine.
    const std::string list = "10.0.0.7, 127.0.0.2 bogus 1.2.3.400 010.0.0.9 127.1";
    test::WriteRootFile("platform.ini", "[security]\nmachines = " + list + "\n");
    EXPECT_FALSE(Auth().machineLogin(k_Loopback)->accessToken());
    EXPECT_TRUE(Auth().machineLogin(0x0A000007)->accessToken());
    EXPECT_TRUE(Auth().machineLogin(0x7F000002)->accessToken());
    for (const uint32_t unlisted : {0x0A000009u, 0x08000009u})
        EXPECT_FALSE(Auth().machineLogin(unlisted)->accessToken()) << std::hex << unlisted;
    // The line is named once, with every word that it leaves out.
    const std::string log = test::ReadRootFile("system.log");
    const std::string line = "platform.ini:2: [security] machines = \"" + list +
                             "\" holds \"bogus\", \"1.2.3.400\", \"010.0.0.9\" and \"127.1\", which are not IPv4 "
                             "addresses of four decimal numbers from 0 to 255: those machines are left out\n";
    EXPECT_EQ(test::Occurrences(log, "platform.ini:2: [security] machines = \"" + list + "\""), 1u) << log;
    EXPECT_NE(log.find(line), std::string::npos) << log;
    test::WriteRootFile("platform.ini", "[security]\nmachines = 127.0.0.1 127.1\n");
    EXPECT_TRUE(Auth().machineLogin(k_Loopback)->accessToken());
    EXPECT_NE(test::ReadRootFile("system.log")
                  .find("platform.ini:2: [security] machines = \"127.0.0.1 127.1\" holds \"127.1\", which is not an "
                        "IPv4 address of four decimal numbers from 0 to 255: that machine is left out\n"),
              std::string::npos);

    test::WriteRootFile("platform.ini", "[security\nmachines = 127.0.0.1\n");
    EXPECT_FALSE(Auth().machineLogin(k_Loopback)->accessToken());
}

TEST(ThinAuth, AUserWithTheRightProofGetsTheirToken)
{
    AddUser("alice", "secret");
    auto good = UserCredentials(u"Alice", "secret", 0x0A000009);
    const auto token = Auth().authenticate(good, 5000, nullptr, 0);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->getUserName(), bxl::WideString(u"Alice"));
    EXPECT_EQ(token->getDomainID(), k_Domain);
    EXPECT_EQ(token->getClientMachine(), 0x0A000009u);
    EXPECT_FALSE(token->isNobody());
    auto again = UserCredentials(u"alice", "secret", 1);
    EXPECT_EQ(Auth().authenticate(again, 5000, nullptr, 0)->getUserID(), token->getUserID());

    auto wrong = UserCredentials(u"alice", "guess", 1);
    auto unknown = UserCredentials(u"mallory", "secret", 1);
    bxl::SmartPtr<ICredentials> none(new Credentials());
    bxl::SmartPtr<ICredentials> null;
    for (auto* credentials : {&wrong, &unknown, &none, &null})
        EXPECT_FALSE(Auth().authenticate(*credentials, 5000, nullptr, 0));
}

TEST(ThinAuth, AUserWhoseHashCannotBeReadIsNamedWithoutIt)
{
    // A password written where its hash belongs: crypt(3) takes its first two letters for a salt.
    for (const char* stored : {"secret123", "$6$saltsalt$short", "*"}) {
        test::WriteRootFile("platform.ini", std::string("[users]\nbob = ") + stored + "\n");
        auto credentials = UserCredentials(u"Bob", stored, k_Loopback);
        EXPECT_FALSE(Auth().authenticate(credentials, 5000, nullptr, 0)) << stored;
    }
    const std::string log = test::ReadRootFile("system.log");
    EXPECT_NE(log.find("platform.ini:2: [users] bob is not a hash that crypt(3) can read: the user cannot log in\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("secret123"), std::string::npos) << log;

    AddUser("bob", "secret123");
    auto good = UserCredentials(u"bob", "secret123", k_Loopback);
    EXPECT_TRUE(Auth().authenticate(good, 5000, nullptr, 0));
}

TEST(ThinAuth, NoUserIsBuiltIn)
{
    for (const auto* name : {u"admin", u"root", u"guest", u"administrator"}) {
        auto credentials = UserCredentials(name, "", k_Loopback);
        EXPECT_FALSE(Auth().authenticate(credentials, 5000, nullptr, 0));
    }
}

TEST(ThinAuth, AuthenticationEndsAtItsTimeOutOrWhenCancelled)
{
    // A hash this costly takes minutes to check.
    test::WriteRootFile("platform.ini", "[users]\nslow = $6$rounds=999999999$saltsalt$xxxxxxxxxxxxxxxxxxxxxx\n");
    auto credentials = UserCredentials(u"slow", "secret", k_Loopback);

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Auth().authenticate(credentials, 100, nullptr, 0));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    EXPECT_LT(elapsed, std::chrono::seconds(10));

    bxl::osdep::Event cancel(false, false);
    // The stop of a socket that is being authenticated.
    std::thread canceller([&] { cancel.set(); });
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Auth().authenticate(credentials, 600000, &cancel, 0));
    elapsed = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(ThinAuth, OnlyVersionTwoIsOffered)
{
    EXPECT_EQ(GetThinAuthInterface(1), nullptr);
    EXPECT_EQ(GetThinAuthInterface(2), GetThinAuthInterface(2));
}
