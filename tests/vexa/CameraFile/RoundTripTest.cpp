// A camera file read into the driver's camera model and saved again gives the same text at every later save.
#include "tests/support/Environment.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"

#include <gtest/gtest.h>

#include <string>

namespace test {
extern const char* const kEveryKeywordFile;
}

namespace {

class CameraFileRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The camera files of an earlier test of the process are not this test's.
        test::RemoveRootFile("disk/c/cams");
        InstallCameraModelFactory(&CameraFileModel::Create);
    }
    void TearDown() override { InstallCameraModelFactory(nullptr); }

    /// Loads the file at `path` and saves it in place; the status of the first step that failed.
    static int32_t LoadAndSave(const char* path, std::string& error)
    {
        int32_t status = 0;
        NewStyleCameraFile file(path, status);
        file.LoadFromDisk(false, status);
        char text[512] = {};
        uint32_t size = 0;
        file.GetParseErrorText(&size, text);
        error = text;
        if (status != 0)
            return error = "load: " + error, status;
        file.SaveToDisk(status);
        return status;
    }
};

TEST_F(CameraFileRoundTrip, EveryKeywordGivesTheSameTextAtTheSecondSave)
{
    // Clocks of the file's own list cannot take their frequency from an attribute; the model refuses them.
    std::string text = test::kEveryKeywordFile;
    const std::string boundClocks =
        "      Action (Clock) { ValueFrequency }\n      Action (Clock) { FloatValueFrequency }\n";
    text.erase(text.find(boundClocks), boundClocks.size());
    test::WriteRootFile("disk/c/cams/every.vcf", text);
    std::string error;
    ASSERT_EQ(LoadAndSave("/c/cams/every.vcf", error), 0) << error;
    const std::string first = test::ReadRootFile("disk/c/cams/every.vcf");
    ASSERT_EQ(LoadAndSave("/c/cams/every.vcf", error), 0) << error << "\n" << first;
    EXPECT_EQ(test::ReadRootFile("disk/c/cams/every.vcf"), first);
}

} // namespace

namespace {

TEST_F(CameraFileRoundTrip, AnOlderFileIsBroughtUpToTheCurrentVersion)
{
    test::WriteRootFile("disk/c/cams/old.vcf", "CameraFile (4.50) {\n"
                                               "   InterfaceInfo (8344) {\n"
                                               "      BitDepth (10)\n"
                                               "      BinaryThreshold (5, 2000)\n"
                                               "      Tap (0) { Position (Normal) Start (Left, Top) }\n"
                                               "   }\n"
                                               "}\n");
    std::string error;
    ASSERT_EQ(LoadAndSave("/c/cams/old.vcf", error), 0) << error;
    const std::string text = test::ReadRootFile("disk/c/cams/old.vcf");
    EXPECT_TRUE(text.starts_with("CameraFile (6.00) {\n")) << text;
    // Ten bits a component: the threshold keeps its low ten bits, and the colour layout is written out.
    for (const char* line :
         {"      BinaryThreshold (5, 976)\n", "      NumComponents (1)\n", "      NumPhantomComponents (0)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

} // namespace
