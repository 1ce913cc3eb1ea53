// The brace camera file on disk: loading refuses what it cannot use, older files are brought up to the current
// version, and a save either replaces the file whole or leaves it as it was.
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"
#include "tests/support/Environment.h"
#include "tests/vexa/CameraFile/RecordingModel.h"
#include "vexa/source/User/CameraFile/TemporaryFile.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

namespace {

std::shared_ptr<test::RecordingModel::Log> modelLog;

std::unique_ptr<CameraModel> MakeRecordingModel(int32_t&)
{
    return std::make_unique<test::RecordingModel>(modelLog);
}

class NewStyleCameraFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The camera files of an earlier test of the process are not this test's.
        test::RemoveRootFile("disk/c/cams");
        modelLog = std::make_shared<test::RecordingModel::Log>();
        InstallCameraModelFactory(&MakeRecordingModel);
    }
    void TearDown() override { InstallCameraModelFactory(nullptr); }

    /// Loads the text from /c/cams/<name>, without a unit.
    int32_t Load(const std::string& name, const std::string& text, bool headerOnly = false)
    {
        test::WriteRootFile("disk/c/cams/" + name, text);
        int32_t status = 0;
        file = std::make_unique<NewStyleCameraFile>(("/c/cams/" + name).c_str(), status);
        file->LoadFromDisk(headerOnly, status);
        return status;
    }

    bool Logged(const std::string& line) const { return Count(line) > 0; }
    /// How often the model was asked for exactly this; the parse asks once for what the file says.
    long Count(const std::string& line) const
    {
        return std::count(modelLog->lines.begin(), modelLog->lines.end(), line);
    }

    std::unique_ptr<NewStyleCameraFile> file;
};

constexpr const char* kHeaderOnlyFile = "CameraFile (6.00) {\n"
                                        "   Type (Digital)\n"
                                        "   Manufacturer (Acme \\) Ltd)\n"
                                        "   Model (M-1)\n"
                                        "   CreationDate ()\n"
                                        "}\n";

TEST_F(NewStyleCameraFileTest, RefusesWhatItCannotUse)
{
    struct Case
    {
        const char* text; // null: no file at all
        int32_t expected;
    };
    const Case cases[] = {
        {"CameraFile (6.10) {\n   Model (M)\n}\n", kErrCameraFileTooNew},
        {"CameraFile (6.00) {\n   Model (M)\n", kErrFileFormat},
        {"Camera (6.00) {}\n", kErrFileFormat},
        {nullptr, kErrFileOpen},
    };
    for (const Case& c : cases) {
        int32_t status = 0;
        if (c.text) {
            status = Load("bad.vcf", c.text);
        } else {
            file = std::make_unique<NewStyleCameraFile>("/c/cams/missing.vcf", status);
            file->LoadFromDisk(false, status);
        }
        EXPECT_EQ(status, c.expected) << (c.text ? c.text : "missing");
    }

    // A folder opens but does not read: the parse ends, the process goes on.
    std::filesystem::create_directories(test::RootPath("disk/c/cams/folder.vcf"));
    int32_t status = 0;
    file = std::make_unique<NewStyleCameraFile>("/c/cams/folder.vcf", status);
    file->LoadFromDisk(false, status);
    EXPECT_EQ(status, kErrFileFormat);
}

TEST_F(NewStyleCameraFileTest, WithoutAModelNothingLoads)
{
    InstallCameraModelFactory(nullptr);
    test::WriteRootFile("disk/c/cams/cam.vcf", kHeaderOnlyFile);
    int32_t status = 0;
    NewStyleCameraFile cam("/c/cams/cam.vcf", status);
    EXPECT_EQ(status, kErrNotSupported);
}

TEST_F(NewStyleCameraFileTest, CurrentFilesLoadAsTheyAre)
{
    ASSERT_EQ(Load("cam.vcf", kHeaderOnlyFile), 0);
    EXPECT_TRUE(file->IsCurrentVersion());
    std::string text;
    int32_t status = 0;
    file->GetManufacturer(text, status);
    EXPECT_EQ(text, "Acme \\) Ltd");

    // 5.71 needs only the version change.
    ASSERT_EQ(Load("old.vcf", "CameraFile (5.71) {\n   Model (M)\n}\n"), 0);
    EXPECT_TRUE(file->IsCurrentVersion());
    // A header-only read keeps the old version, so that a caller can tell the file is outdated.
    ASSERT_EQ(Load("old.vcf", "CameraFile (5.00) {\n   Model (M)\n}\n", true), 0);
    EXPECT_FALSE(file->IsCurrentVersion());
}

TEST_F(NewStyleCameraFileTest, PromotionTo500FitsThresholdsToTheComponents)
{
    const std::string text = "CameraFile (4.50) {\n"
                             "   InterfaceInfo (83XX) {\n      BitDepth (10)\n      BinaryThreshold (5, 2000)\n   }\n"
                             "   InterfaceInfo (84XX) {\n      BitDepth (24)\n      BinaryThreshold (300, 200)\n   }\n"
                             "   InterfaceInfo (85XX) {\n      BitDepth (40)\n      BinaryThreshold (7, 9)\n   }\n"
                             "}\n";
    ASSERT_EQ(Load("cam.vcf", text), 0);
    EXPECT_TRUE(file->IsCurrentVersion());
    // Ten bits: 2000 keeps its low ten bits.
    EXPECT_TRUE(Logged("s0 3FF60425=1"));
    EXPECT_TRUE(Logged("s0 3FF600C6=976"));
    EXPECT_EQ(Count("s0 3FF600C5=5"), 1) << "a threshold that fits is not written again";
    // 24 bits are three components of eight bits in a 32-bit pixel.
    EXPECT_TRUE(Logged("s1 3FF60066=32"));
    EXPECT_TRUE(Logged("s1 3FF60425=3"));
    EXPECT_TRUE(Logged("s1 3FF60490=1"));
    EXPECT_TRUE(Logged("s1 3FF600C5=44")) << "300 AND 255";
    EXPECT_EQ(Count("s1 3FF600C6=200"), 1) << "200 fits eight bits and stays";
    // More than 32 bits per component keeps every bit.
    EXPECT_EQ(Count("s2 3FF600C6=9"), 1);
    // Every section gets a tap.
    EXPECT_EQ(file->Context().GetNumTaps(2), 1u);
}

TEST_F(NewStyleCameraFileTest, PromotionCopiesAndDerivesTheSectionsOfOtherBoards)
{
    // One tap of ten bits on its first lane: the 0x8344 description also serves the 0x8340 board.
    const auto twoSections = [](const char* first, const char* second) {
        const std::string tap = "      BitDepth (10)\n      Tap (0) { Position (Normal) Start (Left, Top) }\n";
        return std::string("CameraFile (4.00) {\n") + "   InterfaceInfo (" + first + ") {\n" + tap + "   }\n" +
               "   InterfaceInfo (" + second + ") {\n" + tap + "   }\n}\n";
    };
    ASSERT_EQ(Load("cam.vcf", twoSections("8344", "8356")), 0);
    EXPECT_TRUE(file->IsCurrentVersion());
    EXPECT_TRUE(Logged("Copy s0 as 8340/ffffffff"));
    EXPECT_TRUE(Logged("Build s1 as 8348/ffffffff"));
    // This model derives nothing, so there is no 0x8348 section for the later steps to build on.
    EXPECT_FALSE(Logged("Build actions 8356 as 8348"));

    // With a 0x8340 section already there, nothing is copied.
    modelLog->lines.clear();
    ASSERT_EQ(Load("cam.vcf", twoSections("8344", "8340")), 0);
    EXPECT_FALSE(Logged("Copy s0 as 8340/ffffffff"));
}

/// The text saved into /c/cams/<name>.
std::string Saved(const std::string& name)
{
    return test::ReadRootFile("disk/c/cams/" + name);
}

TEST_F(NewStyleCameraFileTest, SavesTheSameTextTwice)
{
    ASSERT_EQ(Load("cam.vcf", kHeaderOnlyFile), 0);
    int32_t status = 0;
    file->SaveToDisk(status);
    ASSERT_EQ(status, 0);
    const std::string first = Saved("cam.vcf");
    EXPECT_EQ(first, "CameraFile (6.00) {\n   Type (Digital)\n   Manufacturer (Acme \\) Ltd)\n   Model (M-1)\n"
                     "   CreationDate ()\n}\n");
    ASSERT_EQ(Load("cam.vcf", first), 0);
    file->SaveToDisk(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Saved("cam.vcf"), first);
}

TEST_F(NewStyleCameraFileTest, AFailedSaveKeepsWhatWasThere)
{
    // What the reader would refuse is never written: this model prints sections the grammar does not take.
    ASSERT_EQ(Load("cam.vcf", "CameraFile (6.00) {\n   InterfaceInfo (83XX) {\n      BitDepth (8)\n   }\n}\n"), 0);
    const std::string before = Saved("cam.vcf");
    int32_t status = 0;
    file->SaveToDisk(status);
    EXPECT_EQ(status, kErrFileFormat);
    EXPECT_EQ(Saved("cam.vcf"), before);

    // A full disk.
    ASSERT_EQ(Load("full.vcf", kHeaderOnlyFile), 0);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{16, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    status = 0;
    file->SaveToDisk(status);
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(status, kErrFileFormat);
    EXPECT_EQ(Saved("full.vcf"), kHeaderOnlyFile);

    // A folder in the file's place.
    ASSERT_EQ(Load("cam.vcf", kHeaderOnlyFile), 0);
    test::WriteRootFile("disk/c/cams/folder.vcf/kept", "kept");
    status = 0;
    NewStyleCameraFile overFolder("/c/cams/folder.vcf", status);
    overFolder.Context().SetModel("M");
    overFolder.SaveToDisk(status);
    EXPECT_EQ(status, kErrFileFormat);
    EXPECT_EQ(test::ReadRootFile("disk/c/cams/folder.vcf/kept"), "kept");
}

TEST(TemporaryFile, WriteReplacesWhatAnEarlierCallLeft)
{
    // What an earlier test of the process left there is not this test's.
    test::RemoveRootFile("disk/c/tmp");
    test::WriteRootFile("disk/c/tmp/cam.vcf", "CameraFile (6.00) { Model (a much longer leftover text) }\n");
    {
        TemporaryFile file("/c/tmp/cam.old.txt", false);
        EXPECT_STREQ(file.GetPath(), "/c/tmp/cam.vcf");
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(file.Write("short"));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(test::ReadRootFile("disk/c/tmp/cam.vcf"), "short");
        EXPECT_EQ(file.GetSize(), 5u);
    }
    EXPECT_FALSE(std::filesystem::exists(test::RootPath("disk/c/tmp/cam.vcf")));

    TemporaryFile plain("cam", false);
    EXPECT_STREQ(plain.GetName(), "cam.vcf");
}

} // namespace
