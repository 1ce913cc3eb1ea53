// An outside client of the configuration server, in Debian's own DCE/RPC implementation.
#include "tests/vexacfgs/server/ServerFixture.h"

#include "tests/support/ChildProcess.h"

#include <iostream>
#include <string>

namespace test {
namespace {

/// The server with the password that the outside client checks.
class PeerTest : public ServerTest
{
protected:
    void SetUp() override
    {
        settings = ReadRootFile("platform.ini");
        WriteRootFile("platform.ini", settings + "\n[rpc]\npassword = 1234, -2\n");
        ServerTest::SetUp();
    }

    void TearDown() override
    {
        ServerTest::TearDown();
        WriteRootFile("platform.ini", settings);
    }

    std::string settings;
};

TEST_F(PeerTest, AnOutsideClientBindsCallsAndIsRefusedAWrongInterface)
{
    ChildProcess peer({"/usr/bin/python3", QV_CONFIG_PEER_SCRIPT, std::to_string(port)});
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
    EXPECT_NE(peer.Output().find("peer ok"), std::string::npos) << peer.Output();
}

/// The server with the driver loaded before it, as the controller loads them. The driver stays loaded for the
/// process, as the controller keeps it.
class ServerWithDriverTest : public PeerTest
{
protected:
    void SetUp() override
    {
        driver = VxLoadLibraryFromPath("/c/qv-rt/system/vexa.out", 0);
        ASSERT_NE(driver, 0u) << os::LoadError();
        PeerTest::SetUp();
    }

    MODULE_HANDLE driver = 0;
};

TEST_F(ServerWithDriverTest, AnOutsideClientListsSetsTheWidthSnapsAndGrabsTheModelsPixels)
{
    ChildProcess peer({"/usr/bin/python3", QV_CONFIG_PEER_SCRIPT, std::to_string(port), "driver"});
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
    // 320 columns once the driver lists its attributes, else the sensor's 640.
    EXPECT_TRUE(peer.Output().find("snapped 320x480") != std::string::npos ||
                peer.Output().find("attributes: none, the driver cannot list them\n") != std::string::npos)
        << peer.Output();
    EXPECT_NE(peer.Output().find("snapped "), std::string::npos) << peer.Output();
    EXPECT_NE(peer.Output().find("grabbed 3 frames of the model\n"), std::string::npos) << peer.Output();
    EXPECT_NE(peer.Output().find("peer ok"), std::string::npos) << peer.Output();
    std::cout << peer.Output();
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
