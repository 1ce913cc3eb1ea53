// Our own client against a server: in this process with a driver of the test's, and in a controller that is killed.
#include "vexa/VexaAttributes.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "vexacfgs/source/ConfigSession/CfgImage.h"

#include "platform/ksl/Registry.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "platform/rpc/PasswordCheck.h"
#include "platform/rpc/Server.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/vexacfgs/client/ControllerFixture.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kSerial = 0x00C0FFEE;

struct Recorded
{
    std::vector<uint32_t> written;
    std::vector<uint32_t> skipCounts;
    uint32_t pulseArguments[10] = {};
};

Recorded& Record()
{
    static Recorded recorded;
    return recorded;
}

int32_t FakeGetAttribute(uint32_t, uint32_t attribute, void* value)
{
    uint32_t word = 0;
    switch (attribute) {
    case kAttrSerialNumber: word = kSerial; break;
    case kAttrRoiWidth: word = 3; break;
    case kAttrRoiHeight: word = 2; break;
    case kAttrBitDepth:
    case kAttrBitsPerComponent: word = 8; break;
    default: break;
    }
    std::memcpy(value, &word, sizeof word);
    return 0;
}
int32_t FakeRead(uint32_t, uint32_t, uint32_t offset, uint32_t, void* value)
{
    const uint32_t word = 0xA0B0C000 | offset;
    std::memcpy(value, &word, sizeof word);
    return 0;
}
int32_t FakeWrite(uint32_t, uint32_t, uint32_t, uint32_t, const void* value)
{
    uint32_t word = 0;
    std::memcpy(&word, value, sizeof word);
    Record().written.push_back(word);
    return 0;
}
int32_t FakeSequenceSetup(uint32_t, uint32_t count, void**, const uint32_t* skipCounts, uint32_t, uint32_t)
{
    Record().skipCounts.assign(skipCounts, skipCounts + count);
    return 0;
}
int32_t FakePulseCreate2(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g, uint32_t h,
                         uint32_t i, uint32_t j, uint32_t* pulseId)
{
    const uint32_t arguments[10] = {a, b, c, d, e, f, g, h, i, j};
    std::memcpy(Record().pulseArguments, arguments, sizeof arguments);
    *pulseId = 77;
    return 0;
}
int32_t FakeGrabArea(uint32_t, void** address, uint32_t, uint32_t, uint32_t, uint32_t height, uint32_t width,
                     uint32_t rowPixels)
{
    auto* pixels = static_cast<uint8_t*>(*address);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * rowPixels + x] = static_cast<uint8_t>(10 * y + x);
    return 0;
}

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = test::FreePort();
        test::SetRemotePort(port);
        module = VxLoadLibraryFromPath("/c/qv-rt/system/vexacfgs.out", 0);
        ASSERT_NE(module, 0u) << os::LoadError();
        test::ExportOpening(exports);
        Export("imgGetAttribute", &FakeGetAttribute);
        ASSERT_TRUE(test::Eventually([&] {
            int32_t version = 0;
            return RemoteSession::RemoteQueryVersion("127.0.0.1", &version) == kCfgOk && version == 0x0250C001;
        }));
        int status = 0;
        session = std::make_unique<RemoteVEXAConfigSession>("tool", "127.0.0.1", "img0", status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(session->Init(), kCfgOk);
    }

    void TearDown() override
    {
        session.reset();
        if (module)
            VxFreeLibrary(module, 0);
    }

    template <typename Function>
    void Export(const char* name, Function* function)
    {
        exports.emplace_back(std::make_unique<os::SymbolRegistration>(name, os::SymbolAddress(function)));
    }

    uint16_t port = 0;
    MODULE_HANDLE module = 0;
    std::unique_ptr<RemoteVEXAConfigSession> session;
    test::Exports exports;
};

TEST_F(ClientTest, RegistersAndSkipCountsArriveAsTheyWereSent)
{
    Export("imgRead", &FakeRead);
    Export("imgWrite", &FakeWrite);
    Export("imgSequenceSetup", &FakeSequenceSetup);
    uint32_t values[2] = {};
    ASSERT_EQ(session->ReadU32(1, 0x24, 2, values), kCfgOk);
    EXPECT_EQ(values[0], 0xA0B0C024u);
    EXPECT_EQ(values[1], 0xA0B0C024u);
    const uint32_t toWrite[2] = {0x01020304, 0xCAFEF00D};
    ASSERT_EQ(session->WriteU32(1, 0x24, 2, toWrite), kCfgOk);
    EXPECT_EQ(Record().written, (std::vector<uint32_t>{0x01020304, 0xCAFEF00D}));
    const uint32_t skips[3] = {5, 0x01000000, 7};
    ASSERT_EQ(session->SequenceSetup(3, skips, 0, 1), kCfgOk);
    EXPECT_EQ(Record().skipCounts, (std::vector<uint32_t>{5, 0x01000000, 7}));
}

TEST_F(ClientTest, PulsesTriggersAndUnboundExports)
{
    Export("imgPulseCreate2", &FakePulseCreate2);
    uint32_t pulse = 3;
    ASSERT_EQ(session->PulseCreate2(2, 10, 20, 1, 2, 0, 3, 4, 1, 5, &pulse), kCfgOk);
    EXPECT_EQ(pulse, 77u);
    EXPECT_EQ(Record().pulseArguments[9], 5u);
    // Without the driver's export, the server's answer comes back and the targets keep their values.
    uint32_t a = 9;
    SignalType type = 9;
    uint32_t number = 9, polarity = 9, skip = 9;
    double timeout = 9;
    TimeBase timebase = 9;
    EXPECT_EQ(session->SessionTriggerGet(1, &a, &type, &number, &polarity, &skip, &timeout, &timebase),
              kCfgErrConfigureFailed);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(session->GetVideoModes(*std::make_unique<CameraVideoModeList>()), kCfgErrNotSupported);
    double gains[3] = {1, 1, 1};
    EXPECT_EQ(session->CalculateBayerGains(4, &gains[0], &gains[1], &gains[2]), kCfgOk);
    EXPECT_EQ(gains[1], 0.0);
}

TEST_F(ClientTest, GrabbedPixelsReachTheCallersImage)
{
    Export("imgGrabArea", &FakeGrabArea);
    EXPECT_EQ(session->SetupGrab(0), kCfgErrConfigureFailed); // the driver has no grab set-up here
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    uint32_t number = 5;
    ASSERT_EQ(session->GrabImage(number, image.GetImage()), kCfgOk);
    EXPECT_EQ(number, 0u); // the number from before this grab
    ASSERT_EQ(image.GetWidth(), 3u);
    ASSERT_EQ(image.GetHeight(), 2u);
    const auto* pixels = static_cast<const uint8_t*>(image.GetPixelPointer());
    const uint32_t row = image.GetLineWidth();
    EXPECT_EQ((std::vector<uint8_t>{pixels[0], pixels[2], pixels[row], pixels[row + 2]}),
              (std::vector<uint8_t>{0, 2, 10, 12}));
}

/// A session's own client that asks the server's password check, which needs no session.
class PasswordClient : public RemoteSession
{
public:
    ConfigStatus Check(int32_t first, int32_t second)
    {
        PasswordCall call(first, second);
        ConfigStatus status = Bind("127.0.0.1");
        if (status == kCfgOk)
            status = ExecuteCall(call, 0);
        Unbind();
        return status;
    }
};

TEST_F(ClientTest, ThePasswordCallGivesTheServersCheckOfItsTwoValues)
{
    // The setting gives the second value in hexadecimal, above 2^31.
    constexpr int32_t kSecond = static_cast<int32_t>(0x89ABCDEFu);
    const std::string settings = test::ReadRootFile("platform.ini");
    test::WriteRootFile("platform.ini", settings + "\n[rpc]\npassword = 1234, 0x89ABCDEF\n");
    const struct
    {
        int32_t first;
        int32_t second;
        int32_t answer;
    } cases[] = {
        {1234, kSecond, 0},
        {1234, 1234, rpc::kPasswordRejected},
        {kSecond, 1234, rpc::kPasswordRejected},
        {0, 0, rpc::kPasswordRejected},
    };
    for (const auto& [first, second, answer] : cases)
        EXPECT_EQ(PasswordClient().Check(first, second), answer) << first << ", " << second;
    test::WriteRootFile("platform.ini", settings);
    EXPECT_EQ(PasswordClient().Check(1234, kSecond), rpc::kPasswordRejected);
}

using ClientOfAController = test::ControllerTest;

TEST_F(ClientOfAController, AServerThatIsKilledGivesTheRemoteException)
{
    uint32_t type = 9, quality = 9;
    EXPECT_EQ(session->GetImageCompression(type, quality), kCfgOk);
    EXPECT_NE(quality, 9u);
    KillController();
    EXPECT_EQ(session->GetImageCompression(type, quality), kCfgErrRemoteException);
    EXPECT_EQ(session->RemotePing(), kCfgErrRemoteException);
}

TEST(ClientOfAControllerThatCannotListen, SaysWhyAndStops)
{
    const uint16_t port = test::FreePort();
    test::SetRemotePort(port);
    rpc::Server holder;
    ASSERT_EQ(holder.AddEndpoint("127.0.0.1", port), 0);
    test::GiveTheControllerItsOwnPort();
    test::ChildProcess controller({test::BuildPath("bin/controller")});
    // The server, left waiting after its failed set-up, still unloads: the controller ends instead of serving.
    EXPECT_EQ(controller.Wait(), 1) << controller.Output();
    EXPECT_NE(controller.Output().find("[vexacfgs] RpcServerUseProtseqEp on port " + std::to_string(port) +
                                       " failed with status = 1740\n"),
              std::string::npos)
        << controller.Output();
    EXPECT_NE(
        controller.Output().find("vexacfgs: failed with status -2: port " + std::to_string(port) + " is in use\n"),
        std::string::npos)
        << controller.Output();
    EXPECT_EQ(controller.Output().find("serving until"), std::string::npos) << controller.Output();
}

} // namespace
