// The camera-file exports on the model board, whose camera files are the brace kind, over a camera model that
// records what it is asked.
#include "tests/support/Environment.h"
#include "tests/vexa/CameraFile/RecordingModel.h"
#include "tests/vexa/api/ExportFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace apitest {
namespace {

std::shared_ptr<test::RecordingModel::Log> modelLog;

std::unique_ptr<CameraModel> MakeRecordingModel(int32_t&)
{
    return std::make_unique<test::RecordingModel>(modelLog);
}

/// Where the driver keeps interface and camera files.
constexpr const char* kDataFolder = "disk/c/qv-vexa/data/";

class CameraFileExports : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        modelLog = std::make_shared<test::RecordingModel::Log>();
        InstallCameraModelFactory(&MakeRecordingModel);
        std::filesystem::create_directories(test::RootPath(kDataFolder));
        OpenSession();
        // Camera files are loaded into a unit that is not yet initialized.
        ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId);
        ASSERT_TRUE(reference);
        int32_t status = 0;
        reference.GetAcqUnit()->ChangeExecutionState(ExecutionState::Preinitialized, status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        InstallCameraModelFactory(nullptr);
        ExportTest::TearDown();
    }

    static void WriteCameraFile(const std::string& name, const std::string& text)
    {
        test::WriteRootFile(kDataFolder + name, text);
    }
    static bool Logged(const std::string& line)
    {
        return std::find(modelLog->lines.begin(), modelLog->lines.end(), line) != modelLog->lines.end();
    }
};

/// A file for the model board: its section 95x0 matches the board type 0x9560.
std::string CameraFile(const std::string& model, const char* section = "95x0")
{
    return "CameraFile (6.00) {\n   Manufacturer (Acme)\n   Model (" + model + ")\n   InterfaceInfo (" + section +
           ") {\n      BitDepth (8)\n   }\n}\n";
}

TEST_F(CameraFileExports, LoadsAFileIntoTheUnit)
{
    WriteCameraFile("cam.vcf", CameraFile("M-1"));
    {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId);
        ASSERT_TRUE(reference);
        int32_t status = 0;
        reference.GetAcqUnit()->ConfigureTriggerTimed(TriggerPinType::IsoInput, 0, TriggerAction::Buffer, 1, 0.0, 0,
                                                      status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(reference.GetAcqUnit()->GetTriggerList()->Count(), 1u);
    }
    EXPECT_EQ(qvvexauLoadCameraConfig(sessionId, "cam.vcf"), 0);
    EXPECT_TRUE(Logged("Apply s0"));
    EXPECT_TRUE(Logged("CopyToUnit"));
    {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(interfaceId);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference.GetAcqUnit()->GetTriggerList()->Count(), 0u)
            << "triggers that the file does not name are gone";
    }

    // A file for another board type parses, but has nothing for this unit.
    WriteCameraFile("other.vcf", CameraFile("M-1", "83XX"));
    EXPECT_EQ(qvvexauLoadCameraConfig(sessionId, "other.vcf"), kErrNoInterfaceSection);
    EXPECT_EQ(qvvexauLoadCameraConfig(sessionId, "missing.vcf"), kErrFileOpen);
    EXPECT_EQ(qvvexauLoadCameraConfig(sessionId, nullptr), kErrInvalidArgument);
    // A path too long for the driver's path buffer is refused rather than cut to another name.
    EXPECT_EQ(qvvexauLoadCameraConfig(sessionId, ("/c/" + std::string(509, 'n')).c_str()), kErrInvalidArgument);
}

TEST_F(CameraFileExports, LoadsAConfigurationGivenAsText)
{
    // A leftover file of an earlier call with the same id holds more than the new text.
    const std::string leftover = kDataFolder + std::string("~") + std::to_string(sessionId) + ".vcf";
    test::WriteRootFile(leftover, CameraFile("M-1") + "   garbage that the new text must not keep\n");
    EXPECT_EQ(imgLoadCameraConfigFromString(sessionId, CameraFile("M-2").c_str()), 0);
    EXPECT_TRUE(Logged("Apply s0"));
    EXPECT_FALSE(std::filesystem::exists(test::RootPath(leftover)));
    EXPECT_EQ(imgLoadCameraConfigFromString(sessionId, "CameraFile (6.00) {"), kErrFileFormat);

    // Only boards with INI camera files give their configuration as text.
    char* text = nullptr;
    EXPECT_EQ(imgStoreCameraConfigToString(sessionId, &text), kErrNotSupported);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(imgStoreCameraConfigToString(0x1234, nullptr), kErrInvalidArgument);
    EXPECT_EQ(imgStoreCameraConfigToString(0x1234, &text), kErrInvalidInterfaceOrSession);
}

TEST_F(CameraFileExports, MakesTheFolderOfATextItLoads)
{
    // A disk that no deployment has seen yet has no interface-file folder for the text's temporary file.
    std::filesystem::remove_all(test::RootPath(kDataFolder));
    EXPECT_EQ(imgLoadCameraConfigFromString(sessionId, CameraFile("M-2").c_str()), 0);
    EXPECT_TRUE(Logged("Apply s0"));
}

TEST_F(CameraFileExports, AnswersHeaderQuestions)
{
    uint32_t supported = 7;
    EXPECT_EQ(qvvexauIsInterfaceSupported(sessionId, "missing.vcf", &supported), 0);
    EXPECT_EQ(supported, 0u);
    WriteCameraFile("cam.vcf", CameraFile("M-1"));
    EXPECT_EQ(qvvexauIsInterfaceSupported(sessionId, "cam.vcf", &supported), 0);
    EXPECT_EQ(supported, 1u);

    // A file without a section for the board is an answer, not an error.
    const std::string longModel(300, 'm');
    WriteCameraFile("other.vcf", CameraFile(longModel, "83XX"));
    char manufacturer[256];
    char model[256];
    supported = 7;
    EXPECT_EQ(qvvexauGetCameraHeaderInfo(sessionId, "other.vcf", 0, &supported, manufacturer, model), 0);
    EXPECT_EQ(supported, 0u);
    EXPECT_STREQ(manufacturer, "Acme");
    EXPECT_EQ(std::string(model), longModel.substr(0, 255));

    // Sizes first, then the texts; a buffer that is too small gets nothing and learns the size.
    uint32_t manufacturerSize = 0;
    uint32_t modelSize = 0;
    EXPECT_EQ(qvvexauGetManufacturerAndModel(sessionId, "cam.vcf", nullptr, &manufacturerSize, nullptr, &modelSize), 0);
    EXPECT_EQ(manufacturerSize, 5u);
    EXPECT_EQ(modelSize, 4u);
    char small[4] = "xyz";
    manufacturerSize = 4;
    EXPECT_EQ(qvvexauGetManufacturerAndModel(sessionId, "cam.vcf", small, &manufacturerSize, model, &modelSize),
              kErrInvalidArgument);
    EXPECT_STREQ(small, "xyz");
    EXPECT_EQ(manufacturerSize, 5u);
    EXPECT_EQ(qvvexauGetManufacturerAndModel(sessionId, "cam.vcf", manufacturer, &manufacturerSize, model, &modelSize),
              0);
    EXPECT_STREQ(manufacturer, "Acme");
    EXPECT_STREQ(model, "M-1");

    uint32_t code = 0;
    EXPECT_EQ(qvvexauGetCameraFileErrorText(sessionId, "cam.vcf", &code, model), kErrNotSupported);
}

TEST_F(CameraFileExports, AStoreThatCannotBeReadBackKeepsTheFile)
{
    // This model prints sections that the grammar refuses, so whatever it stores must not reach the disk.
    WriteCameraFile("cam.vcf", CameraFile("M-1"));
    EXPECT_EQ(qvvexauStoreCameraConfig(sessionId, "cam.vcf"), kErrFileFormat);
    EXPECT_EQ(test::ReadRootFile(kDataFolder + std::string("cam.vcf")), CameraFile("M-1"));
    EXPECT_TRUE(Logged("Read s0 all"));

    test::WriteRootFile(kDataFolder + std::string("folder.vcf/kept"), "kept");
    EXPECT_EQ(qvvexauStoreCameraConfig(sessionId, "folder.vcf"), kErrFileFormat);
    EXPECT_EQ(test::ReadRootFile(kDataFolder + std::string("folder.vcf/kept")), "kept");
}

TEST_F(CameraFileExports, AddsAndRemovesTheUnitsSection)
{
    // The unit's section is read anew and put last; the model here cannot print it, so the file stays.
    const std::string text = "CameraFile (6.00) {\n   InterfaceInfo (95x0) {\n      BitDepth (8)\n   }\n"
                             "   InterfaceInfo (83XX) {\n      BitDepth (8)\n   }\n}\n";
    WriteCameraFile("two.vcf", text);
    EXPECT_EQ(qvvexauAddInterface(sessionId, "two.vcf"), kErrFileFormat);
    const std::vector<std::string> added(modelLog->lines.end() - 5, modelLog->lines.end());
    EXPECT_EQ(added,
              (std::vector<std::string>{"Remove s0", "Section 9560/ff0f", "Read s1", "Read s1 all", "CopyFromUnit"}));
    EXPECT_EQ(test::ReadRootFile(kDataFolder + std::string("two.vcf")), text);

    modelLog->lines.clear();
    EXPECT_EQ(qvvexauRemoveInterface(sessionId, "two.vcf"), kErrFileFormat);
    EXPECT_TRUE(Logged("Remove s0"));
}

TEST_F(CameraFileExports, RefusesAChannelWithoutACameraFile)
{
    ASSERT_EQ(imgSetAttribute(sessionId, kAttrChannel, 5), 0);
    EXPECT_EQ(qvvexauStoreConfiguration(sessionId, "img0.vif"), kErrInvalidArgument);
    EXPECT_EQ(qvvexauLoadConfiguration(sessionId, "img0.vif"), kErrInvalidArgument);
}

} // namespace
} // namespace apitest
