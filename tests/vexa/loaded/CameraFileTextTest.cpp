// Texts in a camera file through the loaded driver: a file that loads saves, and what it saves reads back as it
// was, whatever bytes a text ends in.
#include "tests/support/Environment.h"
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace std::string_literals;

constexpr const char* kDataFolder = "disk/c/qv-vexa/data/";

#define FILE_EXPORT(name) decltype(&::name) name = loaded::Bind<decltype(::name)>(#name)

struct CameraFileExports
{
    FILE_EXPORT(qvvexauChangeExecutionState);
    FILE_EXPORT(qvvexauStoreCameraConfig);
    FILE_EXPORT(qvvexauLoadCameraConfig);
    FILE_EXPORT(qvvexauGetCameraHeaderInfo);
    FILE_EXPORT(imgGetCameraAttributeString);
};

#undef FILE_EXPORT

class CameraFileText : public loaded::SessionTest
{
protected:
    void SetUp() override
    {
        folderExisted = std::filesystem::exists(test::RootPath(kDataFolder));
        SessionTest::SetUp();
        ASSERT_NE(m.qvvexauLoadCameraConfig, nullptr);
        ASSERT_EQ(m.qvvexauChangeExecutionState(sessionId, kImgStatePreinitialized), 0);
    }
    // Later tests of the process may start from a disk without the folder of camera files.
    void TearDown() override
    {
        SessionTest::TearDown();
        for (const char* name : {"unit.vcf", "old.vcf", "stored.vcf"})
            std::filesystem::remove(test::RootPath(std::string(kDataFolder) + name));
        if (!folderExisted) {
            std::error_code ignored;
            std::filesystem::remove(test::RootPath(kDataFolder), ignored);
        }
    }

    /// The unit's own interface section, as the driver saves it: a file loads into a unit only with one.
    std::string InterfaceSection()
    {
        EXPECT_EQ(m.qvvexauStoreCameraConfig(sessionId, "unit.vcf"), 0);
        const std::string unit = test::ReadRootFile(std::string(kDataFolder) + "unit.vcf");
        const size_t start = unit.find("   InterfaceInfo");
        const size_t end = unit.rfind('}');
        EXPECT_TRUE(start != std::string::npos && end != std::string::npos && start < end) << unit;
        return start < end && end != std::string::npos ? unit.substr(start, end - start) : std::string();
    }

    /// Writes `content` as a camera file of an older version, has the driver bring it to the current version, which
    /// loads and saves it, and loads what it saved into the unit; the saved text, or empty when a step failed.
    std::string UpgradedAndLoaded(const std::string& content)
    {
        test::WriteRootFile(std::string(kDataFolder) + "old.vcf", content);
        uint32_t supported = 0;
        char manufacturer[256] = {};
        char model[256] = {};
        const int32_t upgraded = m.qvvexauGetCameraHeaderInfo(sessionId, "old.vcf", 1, &supported, manufacturer, model);
        EXPECT_EQ(upgraded, 0);
        EXPECT_EQ(supported, 1u);
        const std::string saved = test::ReadRootFile(std::string(kDataFolder) + "old.vcf");
        if (upgraded != 0 || saved == content)
            return {};
        EXPECT_EQ(m.qvvexauLoadCameraConfig(sessionId, "old.vcf"), 0) << "the saved file reads back";
        return saved;
    }

    CameraFileExports m;
    bool folderExisted = true;
};

TEST_F(CameraFileText, ATextEndingInABackslashAndANulSavesAndReadsBack)
{
    // The bytes that fuzzing found, with the section that lets them load into the unit.
    const std::string saved = UpgradedAndLoaded("CameraFile(0){CreationDate(\\\0)"s + InterfaceSection() + "}");
    ASSERT_NE(saved, "");
    EXPECT_NE(saved.find("CreationDate (\\\0)\n"s), std::string::npos) << saved;
}

TEST_F(CameraFileText, TextsEndingInNulsBackslashesAndBracketsReadBackAsSaved)
{
    struct Case
    {
        const char* what;
        std::string inFile; // between the parentheses of the file read
        std::string saved;  // between the parentheses of the file saved
    };
    const Case cases[] = {
        {"a NUL alone", "\0"s, "\0"s},
        {"a NUL first", "\0x"s, "\0x"s},
        {"a backslash and a NUL", "x\\\0"s, "x\\\0"s},
        {"a NUL and a backslash", "x\0\\ "s, "x\0\\ "s},
        {"a final backslash", "x\\ ", "x\\ "},
        {"a backslash alone", "\\ ", "\\ "},
        {"an escaped closing bracket", "x\\)", "x\\)"},
        {"a NUL and a closing bracket", "x\0\\)"s, "x\0\\)"s},
        {"a closing bracket and a NUL", "\\)\0"s, "\\)\0"s},
        {"an opening bracket", "x(", "x("},
        {"an escaped opening bracket", "x\\(", "x\\("},
        {"a NUL and an opening bracket", "\0("s, "\0("s},
    };
    const std::string section = InterfaceSection();
    for (const Case& c : cases) {
        const std::string file = "CameraFile (4.00) {\n   Manufacturer (" + c.inFile + ")\n   Model (m" + c.inFile +
                                 ")\n   CreationDate (" + c.inFile + ")\n" + section + "}\n";
        const std::string saved = UpgradedAndLoaded(file);
        ASSERT_NE(saved, "") << c.what;
        for (const std::string keyword : {"Manufacturer", "CreationDate"})
            EXPECT_NE(saved.find(keyword + " (" + c.saved + ")\n"), std::string::npos) << c.what << ":\n" << saved;
        EXPECT_NE(saved.find("Model (m" + c.saved + ")\n"), std::string::npos) << c.what << ":\n" << saved;
    }
}

// A unit keeps a text up to its first NUL, and stores what it keeps: the stored file loads into the unit again as
// the same, and stores again byte for byte.
TEST_F(CameraFileText, AUnitStoresTheTextsItHoldsSoThatTheyLoadBackTheSame)
{
    const std::string section = InterfaceSection();
    for (const std::string& name : {"Gain"s, "Gain\\\0x"s, "Gain\\)\0\\ "s, "Gain\0\\)"s, "Gain(\0"s}) {
        SCOPED_TRACE(name);
        const std::string held = name.substr(0, name.find('\0'));
        const std::string file = "CameraFile (6.00) {\n" + section + "   Attribute (" + name +
                                 ") {\n      Value (List) {\n         Name (Full) {\n         }\n"
                                 "         Default (Full)\n         Current (Full)\n      }\n   }\n}\n";
        test::WriteRootFile(std::string(kDataFolder) + "old.vcf", file);
        ASSERT_EQ(m.qvvexauLoadCameraConfig(sessionId, "old.vcf"), 0);
        char value[16] = {};
        EXPECT_EQ(m.imgGetCameraAttributeString(sessionId, held.c_str(), value, sizeof value), 0);
        EXPECT_STREQ(value, "Full");
        ASSERT_EQ(m.qvvexauStoreCameraConfig(sessionId, "stored.vcf"), 0);
        const std::string stored = test::ReadRootFile(std::string(kDataFolder) + "stored.vcf");
        EXPECT_EQ(stored.find('\0'), std::string::npos) << stored;

        ASSERT_EQ(m.qvvexauLoadCameraConfig(sessionId, "stored.vcf"), 0) << stored;
        EXPECT_EQ(m.imgGetCameraAttributeString(sessionId, held.c_str(), value, sizeof value), 0);
        EXPECT_STREQ(value, "Full");
        ASSERT_EQ(m.qvvexauStoreCameraConfig(sessionId, "stored.vcf"), 0);
        EXPECT_EQ(test::ReadRootFile(std::string(kDataFolder) + "stored.vcf"), stored);
    }
}

/// What the process writes to its standard output while `run` runs.
template <typename Run>
std::string StandardOutputOf(Run&& run)
{
    std::fflush(stdout);
    const std::string path = test::RootPath("stdout.txt");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int saved = ::dup(STDOUT_FILENO);
    EXPECT_TRUE(file >= 0 && saved >= 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    run();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return test::ReadRootFile("stdout.txt");
}

// A character that begins no token of the file is skipped where it stands: a line ending in a carriage return, a
// "#" or ";" between the blocks, bytes above 126. The file loads, and none of it reaches the controller's output.
TEST_F(CameraFileText, StrayCharactersBetweenTheBlocksAreSkippedAndNeverPrinted)
{
    const std::string section = InterfaceSection();
    const std::string file =
        "CameraFile (6.00) {\r\n#;\r\n   Manufacturer (Acme);\r\n\xC3\xA9\x7F\x01" + section + "\r\n}\r\n";
    test::WriteRootFile(std::string(kDataFolder) + "old.vcf", file);
    int32_t status = 1;
    const std::string printed = StandardOutputOf([&] { status = m.qvvexauLoadCameraConfig(sessionId, "old.vcf"); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "");
    char manufacturer[32] = {};
    char model[32] = {};
    uint32_t supported = 0;
    EXPECT_EQ(m.qvvexauGetCameraHeaderInfo(sessionId, "old.vcf", 0, &supported, manufacturer, model), 0);
    EXPECT_STREQ(manufacturer, "Acme");
}

} // namespace
