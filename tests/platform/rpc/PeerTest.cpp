#include "platform/rpc/Server.h"
#include "tests/platform/rpc/TestService.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

TEST(OutsideClient, BindsCallsAndIsRefusedAWrongInterface)
{
    rpctest::TestService service;
    rpc::Server server;
    ASSERT_EQ(server.AddEndpoint("127.0.0.1", 0), rpc::status::kOk);
    ASSERT_EQ(server.Register(service.Interface()), rpc::status::kOk);
    ASSERT_EQ(server.Listen(), rpc::status::kOk);

    // Debian's own interpreter, which has the outside client installed.
    test::ChildProcess peer({"/usr/bin/python3", QV_PEER_SCRIPT, std::to_string(server.Port())});
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
    EXPECT_NE(peer.Output().find("peer ok"), std::string::npos) << peer.Output();
}
