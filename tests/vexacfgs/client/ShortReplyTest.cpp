// Our own client against a server whose replies end before the fields the client reads: the client reads nothing past
// the reply and says so.
#include "vexacfgs/source/ConfigSession/CfgImage.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "platform/rpc/Remote.h"
#include "platform/rpc/Server.h"

#include "tests/support/Environment.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// An in-process server on a loopback port answers the real client with whatever bytes the test
// last stored in Reply(). Command copies those bytes out and reports success, so a refusal can
// only come from the client's own check of the length. The other handlers just do enough for a
// session to open and close.
constexpr int32_t kSession = 7;

/// The reply the server gives to every command.
std::vector<uint8_t>& Reply()
{
    static std::vector<uint8_t> reply;
    return reply;
}

int32_t Open(rpc::remote::Handle, int32_t, char*, char*, int32_t* session)
{
    *session = kSession;
    return 0;
}

int32_t Command(rpc::remote::Handle, int32_t, int32_t, test::Stream*, test::Stream* output)
{
    output->size = static_cast<uint32_t>(Reply().size());
    // The extra byte keeps the request above zero when the reply is empty.
    output->data = static_cast<uint8_t*>(MIDL_user_allocate(Reply().size() + 1));
    std::memcpy(output->data, Reply().data(), Reply().size());
    return 0;
}

int32_t Session(rpc::remote::Handle, int32_t)
{
    return 0;
}

int32_t Password(rpc::remote::Handle, int32_t, int32_t)
{
    return 0;
}

int32_t Version(rpc::remote::Handle, int32_t* version)
{
    *version = 0x0250C001;
    return 0;
}

const rpc::ServerInterface& CutShortServer()
{
    static const rpc::ServerInterface interface =
        rpc::remote::MakeServerInterface<test::Stream>({Open, Command, Session, Session, Password, Version});
    return interface;
}

TEST(ClientOfAServerThatCutsItsRepliesShort, ReadsNothingPastTheReplyAndFailsToLoadIt)
{
    const uint16_t port = test::FreePort();
    // The constructor below takes a host but no port, so the port is set before the client is
    // built.
    test::SetRemotePort(port);
    rpc::Server server;
    ASSERT_EQ(server.AddEndpoint("127.0.0.1", port), rpc::status::kOk);
    ASSERT_EQ(server.Register(CutShortServer()), rpc::status::kOk);
    ASSERT_EQ(server.Listen(), rpc::status::kOk);
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);

    // Each call is given a reply one field short; the targets that field would fill keep their values.
    uint32_t values[2] = {9, 9};
    // Nine marks a target as unwritten. Fields that the short reply does contain, such as type and
    // white, may change and are not checked.
    uint32_t type = 9, quality = 9;
    double white = 9, black = 9;
    uint8_t block[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    uint32_t number = 9;
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    CameraFileDataList cameraFiles;
    uint32_t extra = 9;
    // ReadU32 asks for two words, 8 bytes, and gets 4. The AutoExposure bytes are the double 1.0,
    // enough for white but not for black.
    const struct
    {
        const char* name;
        const char* reply;
        std::function<ConfigStatus()> call;
        std::function<bool()> untouched;
    } cases[] = {
        {"ReadU32", "01 02 03 04", [&] { return session.ReadU32(0, 0, 2, values); },
         [&] { return values[0] == 9 && values[1] == 9; }},
        {"GetImageCompression", "01 00 00 00", [&] { return session.GetImageCompression(type, quality); },
         [&] { return quality == 9; }},
        {"AutoExposure", "00 00 00 00 00 00 f0 3f", [&] { return session.AutoExposure(&white, &black); },
         [&] { return black == 9; }},
        {"ReadBlock", "01 02 03 04", [&] { return session.ReadBlock(1, 0, 0, 4, 2, block); },
         [&] { return block[4] == 9 && block[7] == 9; }},
        {"CopyImage", "05 00 00 00 00 00 09 00 00 00 00 00",
         [&] { return session.CopyImage(number, image.GetImage()); }, [&] { return image.GetWidth() == 0; }},
        {"GetCameraFileDataList", "01 00 00 00", [&] { return session.GetCameraFileDataList(cameraFiles, extra); },
         [&] { return extra == 9; }},
    };
    for (const auto& [name, reply, call, untouched] : cases) {
        // The reply has to be in place before the call, since Command reads it while the call
        // runs.
        Reply() = test::Hex(reply);
        EXPECT_EQ(call(), kCfgErrLoadStream) << name;
        EXPECT_TRUE(untouched()) << name;
    }
    // A whole reply is read.
    Reply() = test::Hex("01 00 00 00 f4 01 00 00");
    // The bytes f4 01 00 00 are 0x1F4, or 500, least significant byte first. This success shows
    // that the refusals above came from the missing bytes.
    EXPECT_EQ(session.GetImageCompression(type, quality), kCfgOk);
    EXPECT_EQ(quality, 500u);
}

} // namespace
