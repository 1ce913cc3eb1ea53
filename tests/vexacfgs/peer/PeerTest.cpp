// An outside client of the configuration server, in Debian's own DCE/RPC implementation.
#include "tests/vexacfgs/server/ServerFixture.h"

#include "tests/support/ChildProcess.h"

namespace test {
namespace {

TEST_F(ServerTest, AnOutsideClientBindsCallsAndIsRefusedAWrongInterface)
{
    ChildProcess peer({"/usr/bin/python3", QV_CONFIG_PEER_SCRIPT, std::to_string(port)});
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
    EXPECT_NE(peer.Output().find("peer ok"), std::string::npos) << peer.Output();
}

} // namespace
} // namespace test

void* MIDL_user_allocate(size_t size)
{
    return std::malloc(size);
}

void MIDL_user_free(void* pointer)
{
    std::free(pointer);
}
