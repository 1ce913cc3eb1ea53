#include "platform/board/BoardSupport.h"
#include "platform/board/Boards.h"
#include "platform/ksl/DeviceTree.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A device of the tree at a bus location where no board sits.
class NotABoard final : public iDevice
{
public:
    uint32_t getAttribute(tDevAttributeKey, tStatus*) const override { return 0xBEEF; }
    void setAttribute(tDevAttributeKey, uint32_t, tStatus*) override {}
};

} // namespace

TEST(BoardSupport, EEPROMWordsAreBigEndianAndErasedWordsReadAllOnes)
{
    uint8_t bytes[8] = {};
    ASSERT_EQ(sysEEPROMRead(bytes, 4, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), test::Hex("00c8 03e8")); // 200, 1000
    ASSERT_EQ(sysEEPROMRead(bytes, 2, 50), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 2), test::Hex("009c")); // 156
    ASSERT_EQ(sysEEPROMRead(bytes, 2, 48), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 2), test::Hex("0000")); // the sensor code
    ASSERT_EQ(sysEEPROMRead(bytes, 3, 15), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), test::Hex("32 ffff")); // the low byte of word 14, then erased

    uint8_t untouched[2] = {1, 2};
    EXPECT_EQ(sysEEPROMRead(untouched, 2, 0xFF), -1);
    EXPECT_EQ(sysEEPROMRead(untouched, 0xFFFFFFFF, 2), -1);
    EXPECT_EQ(untouched[0], 1);
}

TEST(BoardSupport, TheBootROMHoldsTheSerialAndTheCapabilityWords)
{
    uint8_t bytes[4] = {};
    ASSERT_EQ(sysBootROMRead(nullptr, bytes, 4, 0x20000), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), test::Hex("01a2b3c4"));
    ASSERT_EQ(sysBootROMRead(nullptr, bytes, 4, 0x20030), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), test::Hex("a100b100"));
    ASSERT_EQ(sysBootROMRead(nullptr, bytes, 4, 0x20034), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), test::Hex("a100b100"));
    ASSERT_EQ(sysBootROMRead(nullptr, bytes, 2, 0x20004), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 2), test::Hex("ffff"));

    NotABoard other;
    EXPECT_EQ(sysBootROMRead(&other, bytes, 4, 0x20000), -1);
    EXPECT_EQ(sysBootROMRead(nullptr, bytes, 8, 0x3FFFC), -1);
}

TEST(BoardSupport, TheProductNameComesInTwoCalls)
{
    uint32_t length = 0;
    ASSERT_EQ(sysGetProductName(nullptr, &length), 0);
    ASSERT_EQ(length, 7u);
    std::string name(length, '\0');
    ASSERT_EQ(sysGetProductName(name.data(), &length), 0);
    EXPECT_EQ(name, "QV 9560");
    length = 2;
    char shortBuffer[3] = "--";
    ASSERT_EQ(sysGetProductName(shortBuffer, &length), 0);
    EXPECT_EQ(std::string(shortBuffer), "QV");
    EXPECT_EQ(sysGetProductName(nullptr, nullptr), -1);
    EXPECT_EQ(sysGetProductNumber(), 0x9560u);
}

TEST(BoardSupport, LEDsTemperatureAndTheBlinkTrigger)
{
    int32_t state = -1;
    EXPECT_EQ(sysLEDGetState(2, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(sysLEDSetState(2, 1), 0);
    EXPECT_EQ(sysLEDSetState(3, 2), 0);
    EXPECT_EQ(sysLEDGetState(3, &state), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(sysLEDSetState(3, 1), -1) << "not a state of LED 3";
    EXPECT_EQ(sysLEDSetState(4, 0), -1);
    EXPECT_EQ(sysLEDGetState(1, &state), -1);

    board::SetTemperature(51.25);
    EXPECT_EQ(sysTempRead(), 51.25);
    const uint64_t blinks = board::LedBlinks();
    sysLEDBlinkTrigger();
    EXPECT_EQ(board::LedBlinks(), blinks + 1);
}

TEST(BoardSupport, PlatformIniSetsTheCountProductAndFirstSerial)
{
    // The boards are made from the settings once, when the process first asks for them.
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("platform.ini", "[other]\ncount = 5\n\n[board]\ncount = 2\nproduct = 0x1702\nserial = 256\n");
    const auto boards = board::Boards();
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0]->Identity().serial, 256u);
    EXPECT_EQ(boards[1]->Identity().serial, 257u);
    EXPECT_EQ(sysGetProductNumber(), 0x1702u);
    EXPECT_EQ(boards[1]->Identity().busIndex, 0x108u);
    uint32_t length = 0;
    sysGetProductName(nullptr, &length);
    std::string name(length, '\0');
    sysGetProductName(name.data(), &length);
    EXPECT_EQ(name, "QV 1702");
}

TEST(BoardSupport, MalformedSettingsKeepTheDefaults)
{
    test::WriteRootFile("platform.ini", "[board]\ncount = many\nproduct = -3\nserial = 0x1z\n");
    const auto settings = board::ReadBoardSettings();
    EXPECT_EQ(settings.count, 1u);
    EXPECT_EQ(settings.product, 0x9560u);
    EXPECT_EQ(settings.serial, 0x01A2B3C4u);
    test::WriteRootFile("platform.ini", "[board]\ncount = 1000\n");
    EXPECT_EQ(board::ReadBoardSettings().count, board::kMaxBoards);
    // Boards that a later test of the process makes take the defaults.
    test::RemoveRootFile("platform.ini");
}
