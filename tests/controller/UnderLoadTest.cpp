// The controller program with every module, kept busy at once from outside: a live grab through the configuration
// server, values round through the published items, a change of the configuration store that the tag engine follows,
// time polling against a server of the test's; then SIGTERM.
#include "vexacfgs/source/ConfigSession/CfgImage.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "hosts/wirebench/NetBuffers.h"
#include "hosts/wirebench/NetVariable.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"
#include "tests/nQVTimeSync/SntpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kDouble = 0;
constexpr uint32_t kDoubleSize = 8;
constexpr uint32_t kFifoDepth = 64;
constexpr const char* kItem = "\\\\localhost\\load\\value";
/// Enough of each kind of traffic that they overlap.
constexpr int kFrames = 5;
constexpr int kValues = 20;
constexpr size_t kTimeRequests = 2;
/// What the tag engine logs once its plug-in has loaded the process that the store change switched on.
constexpr const char* kProcessLoaded = "tag engine: 0: \\\\.\\Load: Loaded process.\n";

std::string Hex(int32_t status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(status));
    return text;
}

TEST(ControllerUnderLoad, GrabsPublishesFollowsTheStoreAndPollsTimeAtOnceThenStopsCleanlyOnSigterm)
{
    // The store holds a process that is switched off, so the tag engine starts without it.
    namespace tqs = qv::tagger::config::tqs;
    tqs::Configuration store;
    tqs::Process process(store);
    process.setName(u"Load");
    process.setEnabled(false);
    store.getRovova().setProcesses({process});
    store.commit();

    test::ScriptedServer timeServer([](const std::vector<uint8_t>&, size_t) {
        return std::optional<test::Reply>(test::Reply{test::ServerReply(test::SharedTime::kEpoch)});
    });
    test::WriteSntpSettings("source.sntp.address = 127.0.0.1\nsource.sntp.port = " + std::to_string(timeServer.Port()) +
                            "\nsource.sntp.interval = 1\n");
    test::SetRemotePort(test::FreePort());
    test::GiveTheControllerItsOwnPort();

    test::ChildProcess controller({test::BuildPath("bin/controller")});
    ASSERT_TRUE(controller.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << controller.Output();
    for (const char* module : {"vexa", "vexacfgs", "qvsxtcor", "qvdhvxts", "velnor", "sntpsource"})
        ASSERT_EQ(controller.Output().find(std::string(module) + ": not in the modules folder"), std::string::npos)
            << module;

    // A live grab, as the configuration tool keeps one going.
    ASSERT_TRUE(test::Eventually([] {
        int32_t version = 0;
        return RemoteSession::RemoteQueryVersion("127.0.0.1", &version) == kCfgOk;
    }));
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(session.Init(), kCfgOk);
    ASSERT_EQ(session.SetupGrab(1), kCfgOk);
    std::atomic<int> frames = 0;
    std::atomic<int32_t> grabFailure = kCfgOk;
    std::thread grabbing([&] {
        while (frames < kFrames) {
            CfgImage image;
            uint32_t number = 0;
            ConfigStatus result = image.Create();
            if (result == kCfgOk)
                result = session.GrabImage(number, image.GetImage());
            if (result != kCfgOk) {
                grabFailure = result;
                return;
            }
            if (image.GetWidth() != 0)
                ++frames;
        }
    });

    // A configuration tool switches the process on, as the controller's tag engine follows the store.
    process.setEnabled(true);
    store.commit();

    // Values written through a network variable of this process come back through another, by way of the
    // controller's publish-subscribe server.
    ASSERT_NE(VxLoadLibraryFromPath("/c/qv-rt/system/velnor.out", 0), MODULE_HANDLE(0)) << os::LoadError();
    char* address = nullptr;
    ASSERT_EQ(symFindByName(sysSymTbl, wirebench::kNetVarSubscribeExport, &address, nullptr), OK);
    const auto subscribe = reinterpret_cast<wirebench::NetVarSubscribe>(address);
    const wirebench::NBRef in = wirebench::NBCreateFIFO(kDoubleSize, kFifoDepth);
    const wirebench::NBRef out = wirebench::NBCreateFIFO(kDoubleSize, kFifoDepth);
    wirebench::NetVariable reader, writer;
    ASSERT_EQ(
        subscribe(kItem, in.first, in.second, 0, kDouble, 0, 0, 1, 1, 0, 0, 0, &reader.unsubscribe, &reader.handle), 0);
    ASSERT_EQ(
        subscribe(kItem, out.first, out.second, 0, kDouble, 0, 0, 0, 1, 0, 0, 0, &writer.unsubscribe, &writer.handle),
        0);
    double sent = 0;
    double received = 0;
    ASSERT_TRUE(test::Eventually([&] {
        if (sent < kValues) {
            sent += 1;
            wirebench::NBEngineWrite(out, &sent, kDoubleSize);
        }
        while (const auto element = wirebench::NBEngineRead(in))
            std::memcpy(&received, element->bytes.data(), kDoubleSize);
        return received == kValues;
    })) << "last value received: "
        << received;

    ASSERT_TRUE(test::Eventually([&] { return frames >= kFrames || grabFailure != kCfgOk; }));
    grabbing.join();
    EXPECT_EQ(grabFailure, kCfgOk) << Hex(grabFailure);
    ASSERT_TRUE(test::Eventually([&] { return timeServer.RequestCount() >= kTimeRequests; }));
    ASSERT_TRUE(controller.AwaitOutput(kProcessLoaded)) << controller.Output();
    EXPECT_EQ(session.StopAcquisition(), kCfgOk);

    controller.Signal(SIGTERM);
    EXPECT_EQ(controller.Wait(), 0) << controller.Output();
    EXPECT_TRUE(controller.Output().ends_with("vexa: unloaded\n")) << controller.Output();
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "ThreadSanitizer", "runtime error"})
        EXPECT_EQ(controller.Output().find(report), std::string::npos) << controller.Output();
}

} // namespace
