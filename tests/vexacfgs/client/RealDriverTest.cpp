// Our own client against the server with the real driver behind it: in a controller, every kind of command; in this
// process, opening the unit before and after the driver is loaded.
#include "vexa/VexaAttributes.h"
#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "vexacfgs/source/ConfigSession/CfgImage.h"
#include "vexacfgs/source/Sessions/ConfigCommandCode.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"
#include "tests/vexacfgs/client/ControllerFixture.h"
#include "tests/vexacfgs/server/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

/// The board model's sensor and the byte it writes at column x, line y of frame n of an acquisition.
constexpr uint32_t kModelColumns = 640;
constexpr uint32_t kModelLines = 480;
constexpr uint8_t ModelPixel(uint32_t x, uint32_t y, uint32_t n)
{
    return static_cast<uint8_t>(x + 3 * y + 7 * n);
}

constexpr const char* kDriverPath = "/c/qv-rt/system/vexa.out";

/// The first place at which the image differs from the model's frame n; empty when it matches everywhere.
std::string DifferenceFromModel(CfgImage& image, uint32_t n = 0)
{
    const auto* pixels = static_cast<const uint8_t*>(image.GetPixelPointer());
    const uint32_t row = image.GetLineWidth();
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x)
            if (pixels[y * row + x] != ModelPixel(x, y, n))
                return "line " + std::to_string(y) + " column " + std::to_string(x);
    return {};
}

/// The number, modulo 256, of the model's frame that the image holds whole; -1 when it holds none.
int ModelFrameIn(CfgImage& image)
{
    const auto* pixels = static_cast<const uint8_t*>(image.GetPixelPointer());
    if (pixels == nullptr || image.GetWidth() != kModelColumns || image.GetHeight() != kModelLines)
        return -1;
    // 7 x 183 is 1 modulo 256, so the first pixel names the frame.
    const uint32_t frame = (183u * pixels[0]) % 256;
    return DifferenceFromModel(image, frame).empty() ? static_cast<int>(frame) : -1;
}

std::string Hex(ConfigStatus status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(status));
    return text;
}

using ClientOfAControllerWithTheDriver = test::ControllerTest;

TEST_F(ClientOfAControllerWithTheDriver, CommandsReachTheDriverAndAKilledServerGivesTheRemoteException)
{
    RemoteVEXAConfigSession& session = *this->session;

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
    double white = 0, black = 0;
    answers.emplace_back("AutoExposure", session.AutoExposure(&white, &black));
    answers.emplace_back("LoadLightingLimits", session.LoadLightingLimits(LightHeadData{}));
    std::string table;
    for (const auto& [name, answer] : answers) {
        table += name + " " + Hex(answer) + "\n";
        EXPECT_NE(answer, kCfgErrRemoteException) << name;
    }
    std::cout << table;

    EXPECT_EQ(session.Close(), kCfgOk);
    KillController();
    EXPECT_EQ(session.GetImageCompression(type, quality), kCfgErrRemoteException);
    EXPECT_EQ(session.Init(), kCfgErrRemoteException);
}

/// Sends a command of literal bytes on the session and keeps the reply.
ConfigStatus SendCommand(RemoteSession& session, uint32_t code, const std::vector<uint8_t>& request,
                         OwnedByteStream& reply)
{
    OwnedByteStream in;
    if (const ConfigStatus status = ByteStreamWriteBytes(in, request.data(), request.size()); status != kCfgOk)
        return status;
    ByteStreamRelease(reply);
    return session.RemoteCommand(code, &in, &reply, code == kCommandSnapImage ? 1 : 0);
}

// Reading the map (command 5) marks nothing changed, so writing it back (command 6) writes only what the tool sends,
// and the driver takes that.
TEST_F(ClientOfAControllerWithTheDriver, AfterTheMapIsReadWritingItBackWritesOnlyWhatTheToolSends)
{
    RemoteVEXAConfigSession& remote = *session;
    OwnedByteStream reply;
    ASSERT_EQ(SendCommand(remote, kCommandInit, {}, reply), kCfgOk);
    ASSERT_EQ(SendCommand(remote, kCommandGetAttributeMap, {}, reply), kCfgOk);
    EXPECT_GT(reply.size, 4u);
    const std::vector<uint8_t> noAttributes = test::Words({0});
    EXPECT_EQ(SendCommand(remote, kCommandSetAttributeMap, noAttributes, reply), kCfgOk);
    EXPECT_EQ(SendCommand(remote, kCommandSetAttributeMap, noAttributes, reply), kCfgOk);

    // One attribute: the width, a 32-bit value in its value component.
    ASSERT_EQ(SendCommand(remote, kCommandGetAttributeMap, {}, reply), kCfgOk);
    constexpr uint32_t kU32 = 1;
    constexpr uint32_t kValueComponent = 0;
    EXPECT_EQ(SendCommand(remote, kCommandSetAttributeMap,
                          test::Words({1, kAttrRoiWidth, kU32, 1, kU32, kValueComponent, 320}), reply),
              kCfgOk);
    ASSERT_EQ(SendCommand(remote, kCommandSnapImage, test::Words({1}), reply), kCfgOk);
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);
    ASSERT_EQ(image.Load(reply), kCfgOk);
    EXPECT_EQ(image.GetWidth(), 320u);
    EXPECT_EQ(image.GetHeight(), kModelLines);
    EXPECT_EQ(DifferenceFromModel(image), "");
    EXPECT_EQ(remote.Close(), kCfgOk);
}

using ServerBeforeTheDriver = test::ServerTest;

// The driver, once loaded, stays for the process, as the controller keeps it; the server keeps its addresses.
TEST_F(ServerBeforeTheDriver, OpeningTheUnitFailsWithoutTheDriverAndSucceedsOnceItIsLoaded)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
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

namespace {

// Every way of acquiring that the tool has, through the controller: the grab thread, the grab on demand, a list of the
// server's own buffers, the driver's ring and sequence. Each frame is one the model wrote, whole.
TEST_F(ClientOfAControllerWithTheDriver, FramesOfEveryKindOfAcquisitionAreTheModels)
{
    RemoteVEXAConfigSession& remote = *session;
    ASSERT_EQ(remote.Init(), kCfgOk);
    CfgImage image;
    ASSERT_EQ(image.Create(), kCfgOk);

    // The grab thread keeps the newest frame; a request takes it, so frames never go back. A request before the
    // thread's first frame gets the number alone.
    ASSERT_EQ(remote.SetupGrab(1), kCfgOk);
    // However slowly the thread's frames come, three arrive within the time limit. The pixels name a frame modulo
    // 256 and the number, read just after the copy, is the newest frame's: the frame is the last one at or before the
    // number that the pixels name, so frames keep their order however many pass between two requests.
    std::vector<int64_t> frames;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; frames.size() < 3 && std::chrono::steady_clock::now() < giveUp; ++i) {
        CfgImage grabbed;
        ASSERT_EQ(grabbed.Create(), kCfgOk);
        uint32_t number = 99;
        ASSERT_EQ(remote.GrabImage(number, grabbed.GetImage()), kCfgOk) << i;
        EXPECT_NE(number, 99u);
        if (grabbed.GetWidth() == 0)
            continue;
        const int pixels = ModelFrameIn(grabbed);
        ASSERT_GE(pixels, 0) << i;
        const int64_t newest = number;
        frames.push_back(newest - ((newest - pixels) % 256 + 256) % 256);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GE(frames[0], 0);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << testing::PrintToString(frames);
    EXPECT_EQ(remote.StopAcquisition(), kCfgOk);

    // Mode 4 without a thread answers the number alone, which leaves the caller's image as it was.
    ASSERT_EQ(remote.SnapImage(1, image.GetImage()), kCfgOk);
    ASSERT_EQ(ModelFrameIn(image), 0);
    ASSERT_EQ(remote.SetupGrab(4), kCfgOk);
    uint32_t number = 99;
    ASSERT_EQ(remote.GrabImage(number, image.GetImage()), kCfgOk);
    EXPECT_EQ(ModelFrameIn(image), 0);
    EXPECT_EQ(remote.StopAcquisition(), kCfgOk);

    // Mode 0 grabs on demand; the number is the one from before the grab.
    ASSERT_EQ(remote.SetupGrab(0), kCfgOk);
    uint32_t first = 99, second = 99;
    ASSERT_EQ(remote.GrabImage(first, image.GetImage()), kCfgOk);
    const int onDemand = ModelFrameIn(image);
    EXPECT_GE(onDemand, 0);
    ASSERT_EQ(remote.GrabImage(second, image.GetImage()), kCfgOk);
    EXPECT_GT(ModelFrameIn(image), onDemand);
    EXPECT_EQ(remote.StopAcquisition(), kCfgOk);

    // The server's own looping list of three: a copy by number gives that frame, or the newest when the ring has
    // already written over it, and says which it gave.
    ASSERT_EQ(remote.ConfigureAcquisition(1, 3), kCfgOk);
    ASSERT_EQ(remote.StartAcquisition(), kCfgOk);
    for (uint32_t wanted : {0u, 1u, 2u}) {
        uint32_t copied = wanted;
        ASSERT_EQ(remote.CopyImage(copied, image.GetImage()), kCfgOk) << wanted;
        EXPECT_GE(copied, wanted);
        EXPECT_EQ(ModelFrameIn(image), static_cast<int>(copied % 256)) << wanted;
    }
    EXPECT_EQ(remote.StopAcquisition(), kCfgOk);
    EXPECT_EQ(remote.UnconfigureAcquisition(), kCfgOk);

    // The driver's ring, started at once.
    ASSERT_EQ(remote.RingSetup(3, 0, 1), kCfgOk);
    uint32_t copied = 1;
    ASSERT_EQ(remote.CopyImage(copied, image.GetImage()), kCfgOk);
    EXPECT_GE(copied, 1u);
    EXPECT_EQ(ModelFrameIn(image), static_cast<int>(copied % 256));
    EXPECT_EQ(remote.SessionStopAcquisition(), kCfgOk);

    // A sequence: a skip count this board cannot keep reaches the driver and is refused there; then two frames.
    const uint32_t skipped[2] = {0, 1};
    EXPECT_EQ(remote.SequenceSetup(2, skipped, 0, 0), static_cast<ConfigStatus>(kErrBufferKey2TooLarge));
    const uint32_t none[2] = {0, 0};
    ASSERT_EQ(remote.SequenceSetup(2, none, 0, 0), kCfgOk);
    ASSERT_EQ(remote.SessionStartAcquisition(), kCfgOk);
    copied = 1;
    ASSERT_EQ(remote.CopyImage(copied, image.GetImage()), kCfgOk);
    EXPECT_EQ(copied, 1u);
    EXPECT_EQ(ModelFrameIn(image), 1);
    EXPECT_EQ(remote.SessionStopAcquisition(), kCfgOk);
    EXPECT_EQ(remote.Close(), kCfgOk);
}

} // namespace

namespace {

/// A camera file for the model board whose one string attribute, its values and the numeric attribute under the
/// current value carry names and units longer than a record's 256-byte fields.
std::string CameraFileWithLongTexts(const std::string& mode, const std::string& high, const std::string& exposure,
                                    const std::string& units)
{
    return "CameraFile (6.00) {\n   Manufacturer (Acme)\n   Model (M-1)\n   InterfaceInfo (95x0) {\n"
           "      BitDepth (8)\n   }\n   Attribute (" +
           mode + ") {\n      Value (List) {\n         Name (" + high + ") {\n            Attribute (" + exposure +
           ") {\n               Value (Integer) {\n                  Min (0) Max (100) Increment (1) Current (10)"
           " Default (20)\n                  Display { Offset (0) Multiplier (2) Precision (1) Units (" +
           units +
           ") }\n               }\n            }\n         }\n         Name (Low) { }\n"
           "         Default (Low)\n         Current (" +
           high + ")\n      }\n   }\n}\n";
}

// Texts of any length reach the server from a peer's camera file (command 62); the list keeps 255 characters of
// each, and the setters still name the attribute in full.
TEST_F(ClientOfAControllerWithTheDriver, CameraAttributesWithTextsLongerThanTheirFieldsFromAPeersCameraFile)
{
    RemoteVEXAConfigSession& remote = *session;
    ASSERT_EQ(remote.Init(), kCfgOk);
    const std::string mode(300, 'M');
    const std::string high(300, 'H');
    const std::string exposure(300, 'E');
    const std::string units(300, 'u');
    ASSERT_EQ(remote.ReadAttributesFromString(CameraFileWithLongTexts(mode, high, exposure, units).c_str()), kCfgOk);

    CameraAttributeList list;
    ASSERT_EQ(remote.GetCameraAttributeList(list), kCfgOk);
    ASSERT_EQ(list.size(), 4u);
    const auto Text = [](const char(&field)[256]) { return std::string(field, strnlen(field, sizeof field)); };
    EXPECT_EQ(list[0].kind, 1u);
    EXPECT_EQ(Text(list[0].name), mode.substr(0, 255));
    EXPECT_EQ(list[0].numberOfValues, 2u);
    EXPECT_EQ(Text(list[0].currentText), high.substr(0, 255));
    EXPECT_EQ(Text(list[1].name), high.substr(0, 255));
    EXPECT_EQ(list[1].owner, list[0].id);
    EXPECT_EQ(Text(list[2].name), "Low");
    EXPECT_EQ(list[3].kind, 0u);
    EXPECT_EQ(list[3].level, 2u);
    EXPECT_EQ(Text(list[3].name), exposure.substr(0, 255));
    EXPECT_EQ(Text(list[3].units), units.substr(0, 255));
    EXPECT_EQ(list[3].currentNumber, 20.0);
    EXPECT_EQ(list[3].maximum, 200.0);

    // The numeric attribute is set by its whole name: 40 is raw 20, at its default of 20 shown as 40.
    EXPECT_EQ(remote.SetCameraAttribute(list[3].id, nullptr, 0.0, true), kCfgOk);
    ASSERT_EQ(remote.GetCameraAttributeList(list), kCfgOk);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].currentNumber, 40.0);

    // The string attribute takes its default, found by its whole name; the long value's attribute is then gone.
    EXPECT_EQ(remote.SetCameraAttribute(list[0].id, nullptr, 0.0, true), kCfgOk);
    ASSERT_EQ(remote.GetCameraAttributeList(list), kCfgOk);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(Text(list[0].currentText), "Low");
    EXPECT_EQ(remote.Close(), kCfgOk);
}

// Auto exposure (command 32) and the lighting limits (commands 65 with its flag, and 66) reach the driver's own
// exports: the model board has no reference levels to measure with, and checks the limits it is given.
TEST_F(ClientOfAControllerWithTheDriver, AutoExposureAndTheLightingLimitsGiveTheDriversAnswer)
{
    RemoteVEXAConfigSession& remote = *session;
    ASSERT_EQ(remote.Init(), kCfgOk);
    double white = -1, black = -1;
    EXPECT_EQ(remote.AutoExposure(&white, &black), static_cast<ConfigStatus>(kErrNotSupported));
    EXPECT_EQ(white, -1);
    EXPECT_EQ(black, -1);

    // A record without curve points is no valid set of limits.
    LightHeadData limits;
    EXPECT_EQ(remote.LoadLightingLimits(limits), static_cast<ConfigStatus>(kErrLightingFileInvalid));
    EXPECT_EQ(remote.DeployLightHeadData(limits, true), static_cast<ConfigStatus>(kErrLightingFileInvalid));

    QVVEXAShared::LightingData curve{};
    curve.maxCurrentContinuous = 1.5;
    curve.maxDutyCycleStrobed = 25;
    curve.curve[0] = {1, 10};
    curve.curve[1] = {2, 20};
    curve.curveCount = 2;
    limits.record.SetLightingData(curve);
    EXPECT_EQ(remote.LoadLightingLimits(limits), kCfgOk);
    // Without a head's name there is nothing to deploy beyond the limits.
    EXPECT_EQ(remote.DeployLightHeadData(limits, true), kCfgOk);
    EXPECT_EQ(remote.Close(), kCfgOk);
}

} // namespace
