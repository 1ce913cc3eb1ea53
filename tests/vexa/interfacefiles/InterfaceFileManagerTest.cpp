#include "vexa/source/User/CameraFile/InterfaceFileManager.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"
#include "tests/vexa/attributes/TestAttributes.h"
#include "tests/vexa/board/BoardFixture.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using boardtest::kSerial;

const std::string kFolder = "disk/c/qv-vexa/data/";

std::vector<DefaultAttributeEntry> WithChannels(DefaultAttributeTable table)
{
    static test::StoredAttribute<KPString> camera0{KPString("img0.vcf")};
    static test::StoredAttribute<KPString> camera{KPString("")};
    static test::StoredAttribute<uint32_t> channel{0};
    std::vector<DefaultAttributeEntry> rows;
    rows.push_back({kAttrCameraFileChannel0, &camera0});
    for (uint32_t id : {kAttrCameraFileChannel1, kAttrCameraFileChannel2, kAttrCameraFileChannel3})
        rows.push_back({id, &camera});
    rows.push_back({kAttrChannel, &channel});
    // The header texts that loading a camera file writes into the unit.
    static test::StoredAttribute<KPString> manufacturer{KPString("")};
    static test::StoredAttribute<KPString> model{KPString("")};
    static test::StoredAttribute<KPString> date{KPString("")};
    rows.push_back({kAttrCameraManufacturer, &manufacturer});
    rows.push_back({kAttrCameraModel, &model});
    rows.push_back({kAttrCameraFileDate, &date});
    // The tap geometry that storing a camera file captures: one tap over the whole image.
    static std::deque<test::StoredAttribute<QVVEXAShared::Rect>> rects;
    static std::deque<test::StoredAttribute<uint32_t>> words;
    words.emplace_back(TapDemystifyKind::Normal);
    rows.push_back({kAttrTapDemystifyType, &words.back()});
    for (uint32_t tap = 0; tap < kTapTableSize; ++tap) {
        rects.emplace_back(tap == 0 ? QVVEXAShared::Rect(0, 0, boardtest::kWidth, boardtest::kHeight)
                                    : QVVEXAShared::Rect());
        rows.push_back({TapDemystify::TapValidRectAttrKey(tap), &rects.back()});
        words.emplace_back(kNoDatalane);
        rows.push_back({tapFirstDatalaneAttr[tap], &words.back()});
        words.emplace_back(0);
        rows.push_back({TapDemystify::TapDirAttrKey(tap), &words.back()});
    }
    return boardtest::Overlay(table, std::move(rows));
}

class InterfaceFiles : public boardtest::BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The fixture's unit table with the camera-file and channel attributes that interface files bind.
        static const std::vector<DefaultAttributeEntry> rows = WithChannels(boardParts.defaultAcqUnitTable());
        boardParts.defaultAcqUnitTable = [] { return DefaultAttributeTable(rows); };
        InstallInterfaceFiles();
        // Each test begins as a new module life does: an earlier test of the process left files in the folder, and
        // the kernel's record that the files were deployed, which lasts as long as the module.
        test::RemoveRootFile(kFolder);
        int32_t status = 0;
        Kernel::SetInterfaceFilesDeployed(false, status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override
    {
        BoardTest::TearDown();
        VEXABoard::interfaceFileSerialNumber = nullptr;
    }

    static void Write(const std::string& name, const std::string& text) { test::WriteRootFile(kFolder + name, text); }
    static std::string Read(const std::string& name) { return test::ReadRootFile(kFolder + name); }
    static bool Exists(const std::string& name) { return std::filesystem::exists(test::RootPath(kFolder + name)); }

    static std::string ActiveFile()
    {
        char name[256] = {};
        EXPECT_EQ(qvvexauGetActiveInterfaceFile(kSerial, name), 0);
        return name;
    }

    static std::string File(uint32_t serial, uint32_t typeBits)
    {
        return "[QVVEXA_HEADER]\nType = 1\nVersion = 15\n[INTERFACE_DATA]\nInterfaceName = \"x\"\nInterfaceTypeEx = " +
               std::to_string(typeBits) + "\nSerialNumber = " + std::to_string(serial) +
               "\n[PORT0]\nChannel0 = \"cam.vcf\"\nDefaultChannel = 0\n";
    }
};

TEST_F(InterfaceFiles, AnEmptyDiskGetsImg0ForTheBoard)
{
    ASSERT_FALSE(Exists("img0.vif"));
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    ASSERT_TRUE(Exists("img0.vif"));
    const std::string text = Read("img0.vif");
    char serial[32];
    std::snprintf(serial, sizeof serial, "SerialNumber = %u\n", kSerial);
    EXPECT_NE(text.find(serial), std::string::npos) << text;
    EXPECT_NE(text.find("InterfaceName = \"img0.vif\"\n"), std::string::npos) << text;
    EXPECT_EQ(ActiveFile(), "img0.vif");

    uint32_t read = 0;
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("img0.vif", &read), 0);
    EXPECT_EQ(read, kSerial);

    // Once a module life: a file changed since stays as it is.
    Write("img0.vif", File(kSerial, 0) + "Mine = 1\n");
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    EXPECT_NE(Read("img0.vif").find("Mine = 1"), std::string::npos);
}

TEST_F(InterfaceFiles, CallersDuringAPassWaitForItsFiles)
{
    // Every caller runs the deploy step first; those that come while the pass runs wait for its end.
    constexpr int kCallers = 4;
    std::vector<uint32_t> serials(kCallers, 0);
    std::vector<int32_t> results(kCallers, 1);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] { results[i] = qvvexauGetSerialNumberFromInterfaceFile("img0.vif", &serials[i]); });
    for (std::thread& caller : callers)
        caller.join();
    for (int i = 0; i < kCallers; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(serials[i], kSerial) << i;
    }
}

TEST_F(InterfaceFiles, AFileOfTheBoardIsKeptAndAnUnreadableOneIsMadeAgain)
{
    Write("img0.vif", File(kSerial, 0) + "Mine = 1\n");
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    EXPECT_NE(Read("img0.vif").find("Mine = 1"), std::string::npos);
    EXPECT_EQ(ActiveFile(), "img0.vif");
}

TEST_F(InterfaceFiles, AFileThatDoesNotOpenIsCreatedAgain)
{
    Write("img0.vif", "[QVVEXA_HEADER]\nVersion = 99\n");
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    const std::string text = Read("img0.vif");
    EXPECT_NE(text.find("Version = 15\n"), std::string::npos) << text;
    uint32_t read = 0;
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("img0.vif", &read), 0);
    EXPECT_EQ(read, kSerial);
}

TEST_F(InterfaceFiles, FilesWithoutASerialNumberAreStampedEachOnItsOwn)
{
    // The board's own type bits decide which files it may stamp.
    uint32_t typeBits = 0;
    {
        int32_t status = 0;
        ScopedBoardReference board = OpenUnit0(status);
        ASSERT_TRUE(board);
        int32_t own = 0;
        typeBits = board.board()->GetAttributeMap().LookupTyped<uint32_t>(kAttrInterfaceTypeBits)->Get(own);
        board.board()->CloseAcqUnit(0, true, status);
    }
    if (typeBits == 0)
        GTEST_SKIP() << "the board has no interface-type bits to share";
    Write("a.vif", "[QVVEXA_HEADER]\nVersion = 99\n");
    Write("b.vif", File(0, typeBits));
    Write("c.vif", "[QVVEXA_HEADER]\nVersion = 99\n");
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    uint32_t read = 0;
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("b.vif", &read), 0);
    EXPECT_EQ(read, kSerial);
}

TEST_F(InterfaceFiles, QueryNamesListsTheFilesThatOpen)
{
    Write("camera.vif", File(7, 0));
    Write("img0.vif.bak", File(7, 0));
    Write("broken.vif", "x = 1\n");
    char name[254] = "x";
    ASSERT_EQ(imgInterfaceQueryNames(0, name), 0);
    std::set<std::string> names = {name};
    ASSERT_EQ(imgInterfaceQueryNames(1, name), 0);
    names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"camera.vif", "img0.vif"}));
    EXPECT_EQ(imgInterfaceQueryNames(2, name), kErrIndexOutOfRange);
    EXPECT_STREQ(name, "");

    // Index 1 answers from the list that index 0 made.
    Write("later.vif", File(7, 0));
    EXPECT_EQ(imgInterfaceQueryNames(2, name), kErrIndexOutOfRange);
    ASSERT_EQ(imgInterfaceQueryNames(0, name), 0);
    EXPECT_EQ(imgInterfaceQueryNames(2, name), 0);
}

TEST_F(InterfaceFiles, SingleValuesOfAFile)
{
    uint32_t value = 5;
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("missing.vif", &value), kErrFileOpen);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(qvvexauGetInterfaceTypeExFromInterfaceFile("missing.vif", &value), kErrFileOpen);
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile(nullptr, &value), kErrInvalidArgument);
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("../../../etc/passwd", &value), kErrInvalidArgument);

    Write("cam.vif", File(3, 12));
    EXPECT_EQ(qvvexauSetSerialNumberInInterfaceFile("cam.vif", 0x1234), 0);
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("cam.vif", &value), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(qvvexauGetInterfaceTypeExFromInterfaceFile("cam.vif", &value), 0);
    EXPECT_EQ(value, 12u);

    // "cam.vcf" has 7 characters: the buffer needs 9 bytes.
    char buffer[16] = "x";
    uint32_t size = 9;
    EXPECT_EQ(qvvexauGetCameraFileFromInterfaceFile("cam.vif", 0, buffer, &size), 0);
    EXPECT_STREQ(buffer, "cam.vcf");
    size = 8;
    EXPECT_EQ(qvvexauGetCameraFileFromInterfaceFile("cam.vif", 0, buffer, &size), kErrInvalidArgument);
    EXPECT_STREQ(buffer, "");

    Write("flat.vif", "[QVVEXA_HEADER]\nVersion = 10\n[INTERFACE_DATA]\nInterfaceTypeEx = 1\n");
    size = 16;
    EXPECT_EQ(qvvexauGetCameraFileFromInterfaceFile("flat.vif", 0, buffer, &size), kErrAttributeNotSupported);
}

TEST_F(InterfaceFiles, AVersion9FileIsUpgradedAndKeepsKeysOfOthers)
{
    Write("old.vif", "[QVVEXA_HEADER]\nVersion = 9\n[INTERFACE_DATA]\nInterfaceTypeEx = 0\nSerialNumber = 5\n"
                     "Camera0 = \"old camera.vcf\"\nSlaveAcqMode = 0\nHorzCounter = 2\nTheirs = 42\n");
    char buffer[64] = {};
    const uint32_t size = sizeof buffer;
    EXPECT_EQ(qvvexauGetCameraFileFromInterfaceFile("old.vif", 0, buffer, &size), 0);
    EXPECT_STREQ(buffer, "old camera.vcf");
    EXPECT_EQ(qvvexauSetSerialNumberInInterfaceFile("old.vif", 6), 0);
    const std::string saved = Read("old.vif");
    EXPECT_NE(saved.find("Version = 15\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Theirs = 42\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[PORT0]\nChannel0 = \"old camera.vcf\"\nSlaveAcqMode = 4294967295\n"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("HorzCounter"), std::string::npos);
}

TEST_F(InterfaceFiles, StoreAndLoadThroughAnInterface)
{
    uint32_t id = 0;
    ASSERT_EQ(imgInterfaceOpen("img0", &id), 0);
    EXPECT_EQ(qvvexauStoreInterfaceConfig(id, "new.vif"), 0);
    ASSERT_TRUE(Exists("new.vif"));
    uint32_t serial = 0;
    EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile("new.vif", &serial), 0);
    EXPECT_EQ(serial, kSerial);
    EXPECT_EQ(qvvexauStoreInterfaceConfig(id, nullptr), kErrInvalidArgument);
    EXPECT_EQ(qvvexauStoreInterfaceConfig(0x7777, "new.vif"), kErrInvalidInterfaceOrSession);

    // The opened interface is initialized: its settings are not loaded.
    EXPECT_EQ(qvvexauLoadInterfaceConfig(id, "new.vif"), kErrCameraModelNotEditable);
    {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(id);
        ASSERT_TRUE(reference);
        int32_t status = 0;
        reference.GetAcqUnit()->ChangeExecutionState(ExecutionState::Preinitialized, status);
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(qvvexauLoadInterfaceConfig(id, "new.vif"), 0);
    EXPECT_EQ(qvvexauLoadInterfaceConfig(id, "missing.vif"), kErrFileOpen);
    EXPECT_EQ(imgClose(id, 1), 0);
}

/// Two boards of the model, with the serial numbers kSerial and kSerial + 1.
class InterfaceFilesOfTwoBoards : public InterfaceFiles
{
protected:
    void SetUp() override
    {
        if (HandedOver("[board]\ncount = 2\n"))
            return;
        // The camera file that File() names, so that a file's interface opens.
        Write("cam.vcf", "CameraFile (6.00) {\n   InterfaceInfo (95x0) {\n      BitDepth (8)\n   }\n}\n");
    }
    void TearDown() override
    {
        if (!handedOver)
            InterfaceFiles::TearDown();
    }

    /// The boards of platform.ini are fitted once for the life of the process, so a test of other boards is handed
    /// to a process of its own; the test then returns at once. Otherwise writes the settings and loads the driver.
    bool HandedOver(const std::string& settings)
    {
        handedOver = test::HandedToAProcessOfItsOwn();
        if (!handedOver) {
            test::WriteRootFile("platform.ini", settings);
            InterfaceFiles::SetUp();
        }
        return handedOver;
    }

    static std::string ActiveFileOf(uint32_t serial)
    {
        char name[256] = {};
        EXPECT_EQ(qvvexauGetActiveInterfaceFile(serial, name), 0);
        return name;
    }
    static uint32_t SerialIn(const char* name)
    {
        uint32_t serial = 0;
        EXPECT_EQ(qvvexauGetSerialNumberFromInterfaceFile(name, &serial), 0) << name;
        return serial;
    }
    /// The board model's interface-type bits, which its files share.
    static constexpr uint32_t kTypeBits = 0x20000;

    bool handedOver = false;
};

TEST_F(InterfaceFilesOfTwoBoards, AnEmptyDiskGetsAFileForEachBoard)
{
    if (handedOver)
        return;
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    for (uint32_t k = 0; k < 2; ++k) {
        const std::string name = "img" + std::to_string(k) + ".vif";
        EXPECT_EQ(SerialIn(name.c_str()), kSerial + k);
        // The port's values were read from the board's unit.
        const std::string text = Read(name);
        EXPECT_NE(text.find("[PORT0]\nChannel0 = \"img0.vcf\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("InterfaceTypeEx = " + std::to_string(kTypeBits) + "\n"), std::string::npos) << text;
        EXPECT_EQ(ActiveFileOf(kSerial + k), name);
    }
}

TEST_F(InterfaceFilesOfTwoBoards, FilesAreMatchedBySerialNumberThenByTypeThenGivenFreeNames)
{
    if (handedOver)
        return;
    // img1.vif is board 0's by its number; img0.vif names no board and shares no type bits with board 1.
    Write("img1.vif", File(kSerial, 0) + "Mine = 1\n");
    Write("img0.vif", File(77, 0));
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    EXPECT_NE(Read("img1.vif").find("Mine = 1"), std::string::npos);
    EXPECT_EQ(ActiveFileOf(kSerial), "img1.vif");
    // So board 1 gets the free name, and the file is made again for it.
    EXPECT_EQ(ActiveFileOf(kSerial + 1), "img0.vif");
    EXPECT_EQ(SerialIn("img0.vif"), kSerial + 1);
}

TEST_F(InterfaceFilesOfTwoBoards, AFileOfNoBoardIsTakenByABoardOfItsType)
{
    if (handedOver)
        return;
    Write("img0.vif", File(kSerial, 0));
    Write("img1.vif", File(77, kTypeBits) + "Mine = 1\n");
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    EXPECT_EQ(ActiveFileOf(kSerial), "img0.vif");
    EXPECT_EQ(ActiveFileOf(kSerial + 1), "img1.vif");
    EXPECT_EQ(SerialIn("img1.vif"), kSerial + 1);
    EXPECT_NE(Read("img1.vif").find("Mine = 1"), std::string::npos) << "the file was taken, not made again";
}

TEST_F(InterfaceFilesOfTwoBoards, AFileWhoseInterfaceDoesNotOpenIsMadeAgain)
{
    if (handedOver)
        return;
    // Only img0 falls back to a camera file of its own; img1.vif names one that is not there.
    Write("img0.vif", File(kSerial, 0));
    std::string text = File(kSerial + 1, 0) + "Mine = 1\n";
    text.replace(text.find("cam.vcf"), 7, "gone.vcf");
    Write("img1.vif", text);
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    EXPECT_EQ(Read("img1.vif").find("Mine = 1"), std::string::npos);
    EXPECT_EQ(SerialIn("img1.vif"), kSerial + 1);
    EXPECT_EQ(ActiveFileOf(kSerial + 1), "img1.vif");
    EXPECT_EQ(ActiveFileOf(kSerial), "img0.vif");
}

/// Two boards, the second with the serial number 0: the numbers count on from 0xFFFFFFFF.
class InterfaceFilesOfAnUnnumberedBoard : public InterfaceFilesOfTwoBoards
{
protected:
    void SetUp() override { HandedOver("[board]\ncount = 2\nserial = 0xFFFFFFFF\n"); }
};

TEST_F(InterfaceFilesOfAnUnnumberedBoard, NoFileIsStampedWithASerialNumber)
{
    if (handedOver)
        return;
    // Board 0 shares the type bits and would give its number, but a board without one stops all stamping.
    Write("other.vif", File(0, kTypeBits));
    EXPECT_EQ(qvvexauDeployInterfaceFiles(), 0);
    EXPECT_EQ(SerialIn("img0.vif"), 0xFFFFFFFFu);
    EXPECT_EQ(SerialIn("other.vif"), 0u);
}

} // namespace
