/*
 * Checks the interface files that tie a board to its camera files: creating, opening, upgrading,
 * editing and saving them. InterfaceFile holds the text as sections and keys in memory, and the
 * tests look at it there through Section or on disk through Read. Create and the setters work on
 * the memory side, and Save brings the result to the disk. The fixture loads the module and
 * empties the data folder before each test, so files written by one test do not reach the next.
 */
#include "vexa/source/User/CameraFile/InterfaceFile.h"
#include "tests/support/Environment.h"
#include "tests/vexa/attributes/TestAttributes.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kFolder = "disk/c/qv-vexa/data/";

class InterfaceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion and not an expectation: when the module does not load, the body of the test
        // is not run.
        ASSERT_EQ(kpMain(kModuleEventLoad), 0);
        // The files of an earlier test of the process are not this test's.
        test::RemoveRootFile(kFolder);
        // Made anew after the removal, so that each test starts with an empty folder.
        std::filesystem::create_directories(test::RootPath(kFolder));
    }
    void TearDown() override { kpMain(kModuleEventUnload); }

    static void Write(const std::string& name, const std::string& text) { test::WriteRootFile(kFolder + name, text); }
    static std::string Read(const std::string& name) { return test::ReadRootFile(kFolder + name); }
};

// Flattens a section to "key=value;" in file order, so one comparison covers names, values and
// order. The name includes its brackets, and a section that does not exist gives an empty string.
std::string Section(const IniFileReaderWriter& ini, const char* name)
{
    std::string text;
    for (uint32_t s = 0; s < ini.GetNumSections(); ++s) {
        if (std::string(ini.GetSectionName(s)) != name)
            continue;
        for (uint32_t k = 0; k < ini.GetNumKeys(s); ++k)
            text += std::string(ini.GetKeyName(s, k)) + "=" + ini.GetKeyValue(s, k) + ";";
    }
    return text;
}

TEST_F(InterfaceFileTest, ANewFileHoldsTheBoundRowsWithTheirDefaultsAndReachesTheDiskWhenSaved)
{
    // Creates, saves and reads back one file. The existence check has to come before Save, since
    // afterwards the file is there.
    const auto created = [](const char* name, bool allRows, bool is8320) {
        int32_t status = 0;
        const auto file = InterfaceFile::Create(name, allRows, status, is8320);
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(status, 0);
        // Until it is saved whole, an old file of that name stays as it was.
        EXPECT_FALSE(std::filesystem::exists(test::RootPath(kFolder + name))) << name;
        if (file)
            file->Save(status);
        EXPECT_EQ(status, 0);
        return Read(name);
    };
    // Without the extra rows a port holds four empty channels and a default channel, and the text
    // must match to the last line break.
    EXPECT_EQ(created("img0.vif", false, false),
              "[QVVEXA_HEADER]\nType = 1\nVersion = 15\n\n"
              "[INTERFACE_DATA]\nInterfaceName = \"img0.vif\"\nInterfaceTypeEx = 0\nSerialNumber = 0\n\n"
              "[PORT0]\nChannel0 = \"\"\nChannel1 = \"\"\nChannel2 = \"\"\nChannel3 = \"\"\n"
              "DefaultChannel = 0\n\n"
              "[PORT1]\nChannel0 = \"\"\nChannel1 = \"\"\nChannel2 = \"\"\nChannel3 = \"\"\n"
              "DefaultChannel = 0\n\n");

    const std::string all = created("all.vif", true, false);
    EXPECT_NE(all.find("DefaultChannel = 0\nSlaveAcqMode = 0\nCSYNCLinePolarity = 0\nLUT = 0\n"), std::string::npos)
        << all;

    // The 8320 flag gives the flat layout: version 10 instead of 15, and camera names under
    // Camera0 rather than in port channels.
    const std::string flat = created("flat.vif", true, true);
    EXPECT_NE(flat.find("Version = 10\n"), std::string::npos);
    EXPECT_NE(flat.find("Camera0 = \"rs170.vcf\"\n"), std::string::npos);
    EXPECT_NE(flat.find("FrameTimeOut = 120\n"), std::string::npos);
}

TEST_F(InterfaceFileTest, Version9FilesAreUpgraded)
{
    struct Case
    {
        const char* typeBits;
        const char* lockMode;
        const char* pixelClock;
    };
    // The old SlaveAcqMode is 1 in all three rows, yet type bits 0 turn it into 4294967294 while 8
    // and 2048 turn it into 4294967295. PCLKSelect goes from 0 to 2 in each.
    for (const Case& c :
         {Case{"0", "4294967294", "2"}, Case{"8", "4294967295", "2"}, Case{"2048", "4294967295", "2"}}) {
        // The text has no [PORT0] section, so whatever is found there later was put there by the
        // upgrade.
        Write("old.vif", std::string("[QVVEXA_HEADER]\nVersion = 9\n[INTERFACE_DATA]\nInterfaceTypeEx = ") +
                             c.typeBits +
                             "\nSlaveAcqMode = 1\nPCLKSelect = 0\nCamera0 = \"a b.vcf\"\nHorzCounter = 2\n"
                             "Unknown = kept\n");
        int32_t status = 0;
        const auto file = InterfaceFile::Open("old.vif", status);
        ASSERT_NE(file, nullptr) << status;
        const std::string moved =
            std::string("Channel0=a b.vcf;SlaveAcqMode=") + c.lockMode + ";PCLKSelect=" + c.pixelClock + ";";
        // rfind with position 0 can match only at the start, so this is a prefix test: the moved
        // keys come first and in this order, and defaults may follow.
        EXPECT_EQ(Section(file->Ini(), "[PORT0]").rfind(moved, 0), 0u) << Section(file->Ini(), "[PORT0]");
        // The moved keys and HorzCounter are gone, the unknown key stays, and the missing ones are
        // added at the end. InterfaceName shows its quotes because the default is stored with
        // them, whereas text read from a file loses them.
        EXPECT_EQ(Section(file->Ini(), "[INTERFACE_DATA]"),
                  std::string("InterfaceTypeEx=") + c.typeBits + ";Unknown=kept;InterfaceName=\"\";SerialNumber=0;");
        KPString camera;
        file->GetChannelCameraFile(0, camera, status);
        EXPECT_STREQ(camera.c_str(), "a b.vcf");
        EXPECT_EQ(file->GetU32("SlaveAcqMode", status), std::stoul(c.lockMode));
        file->Save(status);
        EXPECT_EQ(status, 0);
        const std::string saved = Read("old.vif");
        EXPECT_NE(saved.find("Version = 15\n"), std::string::npos);
        EXPECT_NE(saved.find("Unknown = kept\n"), std::string::npos);
        EXPECT_EQ(saved.find("HorzCounter"), std::string::npos);
    }
}

TEST_F(InterfaceFileTest, FilesThatCannotBeReadAreRefused)
{
    struct Case
    {
        const char* text;
        int32_t status;
    };
    // Versions 16 and -1 both count as too new. A missing version, missing type bits and a file
    // without a section count as a wrong format.
    const Case cases[] = {
        {"[QVVEXA_HEADER]\nVersion = 16\n", kErrInterfaceFileTooNew},
        {"[QVVEXA_HEADER]\nVersion = -1\n", kErrInterfaceFileTooNew},
        {"[QVVEXA_HEADER]\nType = 1\n", kErrFileFormat},
        {"[QVVEXA_HEADER]\nVersion = 9\n[INTERFACE_DATA]\nSlaveAcqMode = 0\n", kErrFileFormat}, // no type bits
        // An old lock mode beyond the five known.
        {"[QVVEXA_HEADER]\nVersion = 9\n[INTERFACE_DATA]\nInterfaceTypeEx = 0\nSlaveAcqMode = 5\n", kErrFileFormat},
        {"Version = 15\n", kErrFileFormat},
    };
    for (const Case& c : cases) {
        Write("bad.vif", c.text);
        int32_t status = 0;
        EXPECT_EQ(InterfaceFile::Open("bad.vif", status), nullptr) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
        // Opening must not write: a refused file keeps its text.
        EXPECT_EQ(Read("bad.vif"), c.text);
    }
    int32_t status = 0;
    EXPECT_EQ(InterfaceFile::Open("missing.vif", status), nullptr);
    EXPECT_EQ(status, kErrFileOpen);

    // Names come from remote callers: they stay inside the folder.
    for (const char* name : {"../../qv-rt.ini", "sub/img0.vif", "..\\x.vif", ""}) {
        status = 0;
        EXPECT_EQ(InterfaceFile::Open(name, status), nullptr) << name;
        EXPECT_EQ(status, kErrInvalidArgument) << name;
        status = 0;
        // Create turns away the same names as Open, with the same status.
        EXPECT_EQ(InterfaceFile::Create(name, false, status, false), nullptr) << name;
        EXPECT_EQ(status, kErrInvalidArgument) << name;
    }
    status = 0;
    // A name of 600 characters is refused as an argument, before the question of whether such a
    // file exists.
    EXPECT_EQ(InterfaceFile::Open(std::string(600, 'a').c_str(), status), nullptr);
    EXPECT_EQ(status, kErrInvalidArgument);
}

TEST_F(InterfaceFileTest, KeysAndPortsByName)
{
    // The serial number key is in lower case on purpose, since keys are found whatever their case.
    Write("img1.vif", "[QVVEXA_HEADER]\nVersion = 15\n[INTERFACE_DATA]\nserialnumber = 7\nInterfaceTypeEx = 4\n"
                      "Other = \"x\"\n[PORT0]\nChannel0 = \"zero.vcf\"\n[PORT1]\nChannel0 = \"one.vcf\"\n");
    int32_t status = 0;
    const auto file = InterfaceFile::Open("img1.vif", status);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSerialNumber(status), 7u);
    EXPECT_EQ(file->GetInterfaceTypeEx(status), 4u);
    KPString camera;
    // The second argument picks the port. Both ports have a Channel0, so 1 must give one.vcf and
    // not zero.vcf.
    file->GetValue("channel0", 1, &camera, status);
    EXPECT_STREQ(camera.c_str(), "one.vcf");
    file->GetChannelCameraFile(0, camera, status);
    EXPECT_STREQ(camera.c_str(), "zero.vcf");
    EXPECT_EQ(status, 0);
    // Without SlaveAcqMode in [PORT0] the port's options are not bound.
    EXPECT_EQ(file->FindBinder("LUT"), nullptr);
    EXPECT_EQ(file->GetU32("LUT", status), 0u);
    EXPECT_EQ(status, kErrAttributeNotSupported);

    // The failed read above left its error in status, so it is cleared before the file is changed
    // and saved.
    status = 0;
    file->SetSerialNumber(99, status);
    file->Save(status);
    EXPECT_EQ(status, 0);
    const std::string saved = Read("img1.vif");
    // The new value goes under the key as the file spelled it; no second SerialNumber is needed.
    EXPECT_NE(saved.find("serialnumber = 99\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Other = x\n"), std::string::npos);          // the quotes were the text's, not the value's
    EXPECT_NE(saved.find("DefaultChannel = 0\n"), std::string::npos); // the missing key gets its default
}

TEST_F(InterfaceFileTest, AnEightThreeTwentyFileKeepsItsFlatLayout)
{
    const std::string text = "[QVVEXA_HEADER]\nVersion = 10\n[INTERFACE_DATA]\nInterfaceTypeEx = 1\nCamera0 = "
                             "\"a.vcf\"\n";
    Write("flat.vif", text);
    int32_t status = 0;
    const auto file = InterfaceFile::Open("flat.vif", status);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Section(file->Ini(), "[INTERFACE_DATA]").rfind("InterfaceTypeEx=1;Camera0=a.vcf;", 0), 0u);
    // Version 10 is not raised to 15 as version 9 is above: this is the flat layout's own version.
    EXPECT_EQ(file->GetU32("Version", status), 10u);
    KPString camera;
    file->GetChannelCameraFile(0, camera, status);
    // The flat layout has no port channels, so asking for the camera of channel 0 is an error even
    // though Camera0 is set.
    EXPECT_EQ(status, kErrAttributeNotSupported);
}

TEST_F(InterfaceFileTest, AValueThatWouldNotReadBackKeepsTheOldFile)
{
    int32_t status = 0;
    auto file = InterfaceFile::Create("img0.vif", false, status, false);
    ASSERT_NE(file, nullptr);
    const std::string before = Read("img0.vif");
    // The first name would break the line and begin a section of its own, the second holds the
    // sign that parts key from value, and the third is too long.
    for (const std::string& name : {std::string("a.vcf\r\n[PORT1]"), std::string("a=b.vcf"), std::string(253, 'c')}) {
        status = 0;
        file->SetString("Channel0", name.c_str(), status);
        file->Save(status);
        EXPECT_EQ(status, kErrFileFormat) << name;
        EXPECT_EQ(Read("img0.vif"), before);
    }
    status = 0;
    // With 250 characters the value is saved, with 253 it is not: the limit lies between them. The
    // same object is used after three refusals, so a failed save does not spoil it.
    file->SetString("Channel0", std::string(250, 'c').c_str(), status);
    file->Save(status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(Read("img0.vif").find(std::string(250, 'c')), std::string::npos);
}

} // namespace
