// The INI camera file of the older boards, on a test unit of such a board: keys bound to the unit's attributes per
// board type, the upgrade of older versions, and saves that never lose the file.
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/Environment.h"
#include "tests/vexa/CameraFile/OldUnit.h"
#include "vexa/source/User/Attributes/BoardAttributeOwner.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Rect = QVVEXAShared::Rect;
using test::OldUnit;

constexpr const char* kPath = "/c/cams/old.txt";
constexpr const char* kDiskPath = "disk/c/cams/old.txt";

std::string VersionNineFile(uint32_t cameraType, uint32_t mask)
{
    return "[QVVEXA_HEADER]\nType = 0\nVersion = 9\n\n[CAMERA_DATA]\nCameraName = \"Cam 1\"\nInterfaceTypeEx = " +
           std::to_string(mask) + "\nCameraType = " + std::to_string(cameraType) +
           "\nMode = 1\nStartField = 1\nACQWinXoff = 4\nACQWinYoff = 2\nACQWinWidth = 645\nACQWinHeight = 480\n"
           "HCOUNTStartRef = 10\nWhiteLevel_8316E_mV = 700\nGain = 12\nMyOwnKey = kept\n\n";
}

class OldStyleCameraFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The camera files of an earlier test of the process are not this test's.
        test::RemoveRootFile("disk/c/cams");
    }

    int32_t Load(OldUnit& unit, const std::string& text)
    {
        test::WriteRootFile(kDiskPath, text);
        int32_t status = 0;
        file = std::make_unique<OldStyleCameraFile>(kPath, status);
        file->LoadFromDisk(unit, status);
        return status;
    }

    std::unique_ptr<OldStyleCameraFile> file;
};

TEST_F(OldStyleCameraFileTest, UpgradesVersionNineAndBindsTheKeysOfTheBoardType)
{
    OldUnit unit(0x8316);
    ASSERT_EQ(Load(unit, VersionNineFile(2, 2)), 0);
    EXPECT_TRUE(file->IsCurrentVersion());
    int32_t status = 0;
    file->LoadConfiguration(unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.At<uint32_t>(kAttrAnalogGain), 12u);
    EXPECT_EQ(unit.At<uint32_t>(kAttrLinePixelsRef), 11u) << "the file's value plus one";
    EXPECT_DOUBLE_EQ(unit.At<double>(kAttrWhiteLevel), 0.7) << "millivolts in the file, volts in the unit";
    EXPECT_EQ(unit.At<Rect>(kAttrMaxImageRect), Rect(0, 0, 944, 625));
    EXPECT_EQ(unit.At<Rect>(kAttrTapValidRect0), Rect(0, 0, 640, 480));

    std::string model;
    file->GetModel(model, status);
    EXPECT_EQ(model, "Cam 1");
    file->SaveToDisk(status);
    ASSERT_EQ(status, 0);
    const std::string saved = test::ReadRootFile(kDiskPath);
    for (const char* line : {"Version = 10\n", "InterfaceTypeEx = 2050\n", "AcquireField = 1\n", "ACQWinWidth = 640\n",
                             "ACQWinXoff = 4\n", "HCOUNTStartRef = 10\n", "CameraName = \"Cam 1\"\n",
                             "MyOwnKey = kept\n", "STCBrightness = 0.00000000000000e+00\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}

// On the program's own root, as the platform reads the root once.
TEST(OldStyleCameraFileLocale, AHostWithADecimalCommaReadsAndWritesTheNumbersWithAPoint)
{
    const test::CommaLocale comma;
    OldUnit unit(0x8316);
    std::string text = VersionNineFile(2, 2);
    text.replace(text.find("mV = 700"), 8, "mV = 700.5");
    test::WriteRootFile("disk/c/cams/comma.txt", text);
    int32_t status = 0;
    OldStyleCameraFile file("/c/cams/comma.txt", status);
    file.LoadFromDisk(unit, status);
    ASSERT_EQ(status, 0);
    file.LoadConfiguration(unit, status);
    EXPECT_DOUBLE_EQ(unit.At<double>(kAttrWhiteLevel), 0.7005);
    file.SaveToDisk(status);
    ASSERT_EQ(status, 0);
    const std::string saved = test::ReadRootFile("disk/c/cams/comma.txt");
    for (const char* line : {"WhiteLevel_8316E_mV = 7.00500000000000e+02\n", "STCBrightness = 0.00000000000000e+00\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
}

TEST_F(OldStyleCameraFileTest, RefusesOtherVersionsBoardsAndInterfaces)
{
    struct Case
    {
        uint32_t boardType;
        std::string text;
        int32_t expected;
    };
    const Case cases[] = {
        {0x8316, "[QVVEXA_HEADER]\nVersion = 11\n", kErrCameraFileTooNew},
        // Beyond 32 bits the target's conversion saturates; it does not wrap to 10.
        {0x8316, "[QVVEXA_HEADER]\nVersion = 4294967306\n", kErrCameraFileTooNew},
        {0x8316, "[QVVEXA_HEADER]\nType = 0\n", kErrFileFormat},
        {0x8316, "Version = 10\n", kErrFileFormat},
        {0x8316, VersionNineFile(9, 8), kErrNoInterfaceSection}, // the bit of 0x8332 only
        {0x9560, VersionNineFile(2, 2), kErrInvalidInterfaceOrSession},
    };
    for (const Case& c : cases) {
        OldUnit unit(c.boardType);
        EXPECT_EQ(Load(unit, c.text), c.expected) << c.text;
    }
    // Camera types 0 to 3 also serve the 0x8312 board.
    OldUnit unit(0x8312);
    EXPECT_EQ(Load(unit, VersionNineFile(3, 2)), 0);
}

TEST_F(OldStyleCameraFileTest, ASaveNeverLosesTheFile)
{
    // A file that did not load has no keys; saving it would empty the file.
    OldUnit unit(0x8316);
    const std::string tooNew = "[QVVEXA_HEADER]\nVersion = 11\n";
    ASSERT_EQ(Load(unit, tooNew), kErrCameraFileTooNew);
    int32_t status = 0;
    file->SaveToDisk(status);
    EXPECT_EQ(status, kErrFileFormat);
    EXPECT_EQ(test::ReadRootFile(kDiskPath), tooNew);

    // A name that would break its line, or not fit its buffer, is refused before the file is touched.
    const std::string good = VersionNineFile(2, 2);
    for (const std::string& name : {std::string("two\nlines"), std::string("a = b"), std::string(253, 'n')}) {
        ASSERT_EQ(Load(unit, good), 0);
        status = 0;
        file->SetModel(name, status);
        file->SaveToDisk(status);
        EXPECT_EQ(status, kErrFileFormat) << name;
        EXPECT_EQ(test::ReadRootFile(kDiskPath), good);
    }
    ASSERT_EQ(Load(unit, good), 0);
    status = 0;
    file->SetModel(std::string(252, 'n'), status);
    file->SaveToDisk(status);
    EXPECT_EQ(status, 0) << "252 characters and their quotes fit";
}

TEST_F(OldStyleCameraFileTest, StoringToANewFileWritesTheWholeUnit)
{
    OldUnit unit(0x8316);
    std::filesystem::create_directories(test::RootPath("disk/c/cams"));
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrAnalogGain, 42, status);
    {
        OldStyleCameraFile fresh(kPath, status);
        fresh.StoreConfiguration(unit, status);
        fresh.SaveToDisk(status);
        ASSERT_EQ(status, 0);
    }
    const std::string saved = test::ReadRootFile(kDiskPath);
    EXPECT_TRUE(saved.starts_with("[QVVEXA_HEADER]\nVersion = 10\nType = 0\n\n[CAMERA_DATA]\n")) << saved;
    EXPECT_NE(saved.find("\nGain = 42\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nInterfaceTypeEx = 2\n"), std::string::npos);

    // It reads back on the same board, and gives the unit what it held.
    unit.Set<uint32_t>(kAttrAnalogGain, 0, status);
    OldStyleCameraFile again(kPath, status);
    again.LoadFromDisk(unit, status);
    again.LoadConfiguration(unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.At<uint32_t>(kAttrAnalogGain), 42u);
}

TEST_F(OldStyleCameraFileTest, OffersNoInterfacesAndNoErrorTexts)
{
    int32_t status = 0;
    OldStyleCameraFile cam(kPath, status);
    cam.LoadFromDisk(false, status);
    EXPECT_EQ(status, kErrNotSupported);
    status = kErrFileOpen;
    cam.GetErrorText(nullptr, nullptr, status);
    EXPECT_EQ(status, kErrFileOpen) << "an error held stays";
}

} // namespace
