// Our own client against the server with the real driver behind it: in a controller, every kind of command; in this
// process, opening the unit before and after the driver is loaded.
#include "vexa/VexaAttributes.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "vexacfgs/source/ConfigSession/CfgImage.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

/// The board model's sensor and the byte it writes at column x, line y of the first frame of an acquisition.
constexpr uint32_t kModelColumns = 640;
constexpr uint32_t kModelLines = 480;
constexpr uint8_t ModelPixel(uint32_t x, uint32_t y)
{
    return static_cast<uint8_t>(x + 3 * y);
}

constexpr const char* kDriverPath = "/c/qv-rt/system/vexa.out";

/// The first place at which the image differs from the model's first frame; empty when it matches everywhere.
std::string DifferenceFromModel(CfgImage& image)
{
    const auto* pixels = static_cast<const uint8_t*>(image.GetPixelPointer());
    const uint32_t row = image.GetLineWidth();
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x)
            if (pixels[y * row + x] != ModelPixel(x, y))
                return "line " + std::to_string(y) + " column " + std::to_string(x);
    return {};
}

std::string Hex(ConfigStatus status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(status));
    return text;
}

TEST(ClientOfAControllerWithTheDriver, CommandsReachTheDriverAndAKilledServerGivesTheRemoteException)
{
    const uint16_t port = test::FreePort();
    test::SetRemotePort(port);
    test::ChildProcess controller({test::BuildPath("bin/controller")});
    ASSERT_TRUE(controller.AwaitOutput("vexacfgs: serves the configuration tool on port " + std::to_string(port)))
        << controller.Output();
    ASSERT_TRUE(test::Eventually([&] {
        int32_t version = 0;
        return RemoteSession::RemoteQueryVersion("127.0.0.1", &version) == kCfgOk;
    }));
    int status = 0;
    RemoteVEXAConfigSession session("tool", "127.0.0.1", "img0", status);
    ASSERT_EQ(status, 0);

    // A driver without its board-listing and attribute-listing exports answers those two with CONFIGURE_FAILED; with
    // them, img0 is listed and the width is set to 320.
    DeviceList devices;
    const ConfigStatus listed = session.Enumerate(devices);
    if (listed != kCfgErrConfigureFailed) {
        ASSERT_EQ(listed, kCfgOk);
        std::vector<std::string> names;
        for (const Device& device : devices)
            names.emplace_back(device.name.View());
        EXPECT_NE(std::find(names.begin(), names.end(), "img0"), names.end()) << testing::PrintToString(names);
    }

    ASSERT_EQ(session.Init(), kCfgOk);
    uint32_t columns = kModelColumns;
    const ConfigStatus mapped = session.GetAttributeMap();
    if (mapped != kCfgErrConfigureFailed) {
        ASSERT_EQ(mapped, kCfgOk);
        EXPECT_EQ(session.ValidateAttributeMap(), kCfgOk);
        TypedAttribute<AttrU32> width(true);
        width.SetKey(kAttrRoiWidth);
        ASSERT_EQ(session.GetAttribute(width), kCfgOk);
        EXPECT_EQ(width.GetValue(), kModelColumns);
        width.SetValue(320);
        ASSERT_EQ(session.SetAttribute(width), kCfgOk);
        columns = 320;
    }
    std::cout << "listing " << Hex(listed) << ", attribute map " << Hex(mapped) << "\n";

    // A snapped frame carries the model's pixels at the width set.
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    ASSERT_EQ(session.SnapImage(1, image.GetImage()), kCfgOk);
    EXPECT_EQ(image.GetWidth(), columns);
    EXPECT_EQ(image.GetHeight(), kModelLines);
    EXPECT_EQ(DifferenceFromModel(image), "");

    EXPECT_EQ(session.SetImageCompression(0, 500), kCfgOk);
    uint32_t type = 9, quality = 9;
    EXPECT_EQ(session.GetImageCompression(type, quality), kCfgOk);
    EXPECT_EQ(quality, 500u);

    // The remaining kinds: registers, triggers, pulses, files, camera attributes, diagnostics, serial and light heads.
    // Each reaches the driver and comes back with the driver's own answer, never the transport's.
    std::vector<std::pair<std::string, ConfigStatus>> answers;
    uint32_t words[2] = {};
    answers.emplace_back("ReadU32", session.ReadU32(0, 0, 2, words));
    answers.emplace_back("SessionTriggerClear", session.SessionTriggerClear());
    uint32_t line = 0;
    answers.emplace_back("SessionTriggerRead2", session.SessionTriggerRead2(0, 0, 0, &line));
    uint32_t pulse = 0;
    answers.emplace_back("PulseCreate2", session.PulseCreate2(0, 100, 100, 0, 0, 0, 0, 0, 0, 0, &pulse));
    answers.emplace_back("PulseDispose", session.PulseDispose(pulse));
    CameraFileDataList cameraFiles;
    uint32_t extra = 0;
    answers.emplace_back("GetCameraFileDataList", session.GetCameraFileDataList(cameraFiles, extra));
    InterfaceFileDataList interfaceFiles;
    answers.emplace_back("GetInterfaceFileDataList", session.GetInterfaceFileDataList(0, interfaceFiles));
    SuperKSLString path;
    answers.emplace_back("GetDataFilePath", session.GetDataFilePath(path));
    CameraAttributeList cameraAttributes;
    answers.emplace_back("GetCameraAttributeList", session.GetCameraAttributeList(cameraAttributes));
    uint32_t first = 0, second = 0;
    answers.emplace_back("InitializeDiagnostics", session.InitializeDiagnostics(&first, &second));
    SuperKSLString serialText;
    answers.emplace_back("GetSerialErrorText", session.GetSerialErrorText(serialText));
    LightHeadDataList lightHeads;
    answers.emplace_back("EnumerateLightHeads", session.EnumerateLightHeads(lightHeads));
    SuperKSLString attributes;
    answers.emplace_back("WriteAttributesToString", session.WriteAttributesToString(attributes));
    std::string table;
    for (const auto& [name, answer] : answers) {
        table += name + " " + Hex(answer) + "\n";
        EXPECT_NE(answer, kCfgErrRemoteException) << name;
    }
    std::cout << table;

    EXPECT_EQ(session.Close(), kCfgOk);
    controller.Signal(SIGKILL);
    controller.Wait();
    EXPECT_EQ(session.GetImageCompression(type, quality), kCfgErrRemoteException);
    EXPECT_EQ(session.Init(), kCfgErrRemoteException);
}

using ServerBeforeTheDriver = test::ServerTest;

// The driver, once loaded, stays for the process, as the controller keeps it; the server keeps its addresses.
TEST_F(ServerBeforeTheDriver, OpeningTheUnitFailsWithoutTheDriverAndSucceedsOnceItIsLoaded)
{
    const int32_t id = Open("img0");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Command(id, 1, {}), test::kConfigureFailed);
    const MODULE_HANDLE driver = VxLoadLibraryFromPath(kDriverPath, 0);
    ASSERT_NE(driver, 0u) << os::LoadError();
    EXPECT_EQ(Command(id, 1, {}), 0);
    EXPECT_EQ(Command(id, 2, {}), 0);
    EXPECT_EQ(rpc::remote::ConfigClose(binding, id), 0);
}

} // namespace
