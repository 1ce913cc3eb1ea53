// A camera file that the tool stored with a gain the board refuses: the controller started on it serves all the same,
// says that its start-up snap failed, and the tool mends the file through it.
#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

/// The controller's state folder, below the test's root.
constexpr const char* kState = "refused";
constexpr const char* kCameraFile = "refused/disk/c/qv-vexa/data/img0.vcf";
constexpr uint32_t kRefusedGain = 600;
constexpr uint32_t kGoodGain = 100;

/// A session of the tool on img0 of a controller that serves until SIGTERM.
struct ToolOnController
{
    test::ChildProcess controller{{test::BuildPath("bin/controller"), "--root", test::RootPath(kState)}};
    std::unique_ptr<RemoteVEXAConfigSession> session;

    /// False, with the reason recorded by the test, when the controller does not come up to serve the tool.
    bool Open()
    {
        if (!controller.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) {
            ADD_FAILURE() << controller.Output();
            return false;
        }
        int status = 0;
        session = std::make_unique<RemoteVEXAConfigSession>("tool", "127.0.0.1", "img0", status);
        if (status != 0 || session->Init() != kCfgOk || session->GetAttributeMap() != kCfgOk) {
            ADD_FAILURE() << "opening img0: " << status << "\n" << controller.Output();
            return false;
        }
        return true;
    }

    /// Sets the gain (command 4), validates (command 7) and stores the camera file (command 9).
    ConfigStatus StoreGain(uint32_t gain)
    {
        TypedAttribute<AttrU32> attribute(true);
        attribute.SetKey(kAttrGain);
        attribute.SetValue(gain);
        if (const ConfigStatus set = session->SetAttribute(attribute); set != kCfgOk)
            return set;
        const ConfigStatus validated = session->ValidateAttributeMap();
        const ConfigStatus stored = session->SaveAttributeMap("img0.vcf");
        return validated != kCfgOk ? validated : stored;
    }

    int Stop()
    {
        session.reset();
        controller.Signal(SIGTERM);
        return controller.Wait();
    }
};

TEST(ControllerStartedOnARefusedGain, ServesSaysItsSnapFailedAndIsMendedByTheTool)
{
    const std::optional<uint16_t> port = test::GiveTheConfigServerItsOwnPort(kState);
    ASSERT_TRUE(port);
    test::GiveTheControllerItsOwnPort(kState);
    test::SetRemotePort(*port);
    {
        // The gain is checked when the unit is validated, so the tool can store a value the board refuses.
        ToolOnController tool;
        ASSERT_TRUE(tool.Open());
        EXPECT_EQ(tool.StoreGain(kRefusedGain), kErrGainTooHigh);
        EXPECT_EQ(tool.Stop(), 0) << tool.controller.Output();
    }
    ASSERT_NE(test::ReadRootFile(kCameraFile).find("Gain (600)"), std::string::npos) << test::ReadRootFile(kCameraFile);

    {
        ToolOnController tool;
        ASSERT_TRUE(tool.Open());
        EXPECT_NE(tool.controller.Output().find("vexa: started, but its start-up exercise failed with status "
                                                "-1074396851 (0xBFF6014D): the snap failed\n"),
                  std::string::npos)
            << tool.controller.Output();
        EXPECT_EQ(tool.StoreGain(kGoodGain), kCfgOk);
        EXPECT_EQ(tool.Stop(), 0) << tool.controller.Output();
    }
    EXPECT_NE(test::ReadRootFile(kCameraFile).find("Gain (100)"), std::string::npos) << test::ReadRootFile(kCameraFile);

    test::ChildProcess mended({test::BuildPath("bin/controller"), "--root", test::RootPath(kState), "--check"});
    EXPECT_EQ(mended.Wait(), 0) << mended.Output();
    EXPECT_NE(mended.Output().find("vexa: started itself; entry kpMain found; snapped img0: 640 x 480"),
              std::string::npos)
        << mended.Output();
}

} // namespace
