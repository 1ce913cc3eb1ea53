// Header questions with the upgrade flag, on the model board with the driver's camera model.
#include "tests/support/Environment.h"
#include "tests/vexa/api/ExportFixture.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"

#include <filesystem>
#include <string>

namespace apitest {
namespace {

class CameraFileUpgrade : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        InstallCameraModelFactory(&CameraFileModel::Create);
        std::filesystem::create_directories(test::RootPath("disk/c/qv-vexa/data"));
        OpenSession();
    }
    void TearDown() override
    {
        InstallCameraModelFactory(nullptr);
        ExportTest::TearDown();
    }
};

TEST_F(CameraFileUpgrade, AnOutdatedFileForTheBoardIsRewrittenOnce)
{
    const std::string old =
        "CameraFile (5.71) {\n   Model (M-1)\n   InterfaceInfo (95x0) {\n      BitDepth (8)\n   }\n}\n";
    test::WriteRootFile("disk/c/qv-vexa/data/cam.vcf", old);
    uint32_t supported = 0;
    char manufacturer[256];
    char model[256];
    EXPECT_EQ(qvvexauGetCameraHeaderInfo(sessionId, "cam.vcf", 0, &supported, manufacturer, model), 0);
    EXPECT_EQ(test::ReadRootFile("disk/c/qv-vexa/data/cam.vcf"), old) << "without the flag nothing is written";

    EXPECT_EQ(qvvexauGetCameraHeaderInfo(sessionId, "cam.vcf", 1, &supported, manufacturer, model), 0);
    EXPECT_EQ(supported, 1u);
    EXPECT_STREQ(model, "M-1");
    const std::string upgraded = test::ReadRootFile("disk/c/qv-vexa/data/cam.vcf");
    EXPECT_TRUE(upgraded.starts_with("CameraFile (6.00) {\n")) << upgraded;
    EXPECT_NE(upgraded.find("   InterfaceInfo (95x0) {\n      BitDepth (8)\n"), std::string::npos) << upgraded;

    // A current file is left as it is; a file for another board is an answer, not a failure.
    const auto modified = std::filesystem::last_write_time(test::RootPath("disk/c/qv-vexa/data/cam.vcf"));
    EXPECT_EQ(qvvexauGetCameraHeaderInfo(sessionId, "cam.vcf", 1, &supported, manufacturer, model), 0);
    EXPECT_EQ(std::filesystem::last_write_time(test::RootPath("disk/c/qv-vexa/data/cam.vcf")), modified);
    const std::string other = "CameraFile (5.71) {\n   InterfaceInfo (83XX) {\n      BitDepth (8)\n   }\n}\n";
    test::WriteRootFile("disk/c/qv-vexa/data/other.vcf", other);
    EXPECT_EQ(qvvexauGetCameraHeaderInfo(sessionId, "other.vcf", 0, &supported, manufacturer, model), 0);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(test::ReadRootFile("disk/c/qv-vexa/data/other.vcf"), other);
}

} // namespace
} // namespace apitest
