#include "FakeBoard.h"
#include "TestAttributes.h"
#include "TextFile.h"

#include "vexa/source/User/Attributes/BoardAttributeManagers.h"

#include "platform/board/BoardSupport.h"
#include "platform/board/Boards.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Zeros(int n)
{
    std::string text = std::to_string(n);
    for (int i = 0; i < n; ++i)
        text += " 0";
    return text;
}

std::string Text(const KPString& s)
{
    return std::string(s.c_str(), s.length());
}

} // namespace

TEST(BoardAttributes, AFreshBoardWritesItsFortyAttributesInIdOrder)
{
    board::SetTemperature(38.5);
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(board.map.Count(), 40u);

    test::File file(std::tmpfile());
    board.map.WriteToStream(file.get(), status);
    EXPECT_EQ(status, 0);
    const std::string expected = "40\n"
                                 "1073086465 4660\n"     // 0x3FF60001 board identifier
                                 "1073086466 8\n"        // 0x3FF60002 forwards to the data width
                                 "1073086467 0\n"        // 0x3FF60003
                                 "1073086473 640\n"      // 0x3FF60009
                                 "1073086474 480\n"      // 0x3FF6000A
                                 "1073086482 9\n"        // 0x3FF60012 external trigger lines
                                 "1073086483 7\n"        // 0x3FF60013 QLNK lines
                                 "1073086651 40000000\n" // 0x3FF600BB maximum clock
                                 "1073086656 27440068\n" // 0x3FF600C0 serial number
                                 "1073086888 3\n"        // 0x3FF601A8 isolated inputs
                                 "1073086889 0\n"        // 0x3FF601A9 isolated outputs
                                 "1073086893 1\n"        // 0x3FF601AD no hardware: one unit
                                 "1073086900 3.85000000000000000e+01\n"
                                 "1073086901 0\n"
                                 "1073086902 0\n"
                                 "1073087485 0\n"
                                 "1073087521 0\n" // the catch-alls write a zero value
                                 "1073087522 0.00000000000000000e+00\n"
                                 "1073087542 0 0 0 0\n"
                                 "1073087597 0 \n"
                                 "1073087678 4 img0\n" // 0x3FF604BE interface name
                                 "1073087680 0\n"
                                 "1073087708 131072\n"
                                 "1073087737 7\n" // revision
                                 "1073087738 0\n" // bus type
                                 "1073087767 5\n" // isolated input state
                                 "1073087768 0\n" // no isolated output: its refusal is not written
                                 "1073087803 0\n"
                                 "1073087804 0\n"
                                 "1073087805 0\n"
                                 "1073087822 8\n" // data width, from the EEPROM
                                 "1073087823 3\n"
                                 "1073087825 " +
                                 Zeros(64) +
                                 "\n"
                                 "1073087826 " +
                                 Zeros(32) +
                                 "\n"
                                 "1073087829 00000000:00000000\n"
                                 "1073087843 0\n"
                                 "1073087851 7\n" // capabilities
                                 "1073087859 65295\n"
                                 "1073087860 7\n"
                                 "1073087874 0\n";
    EXPECT_EQ(test::TextOf(file.get()), expected);

    // The file reads back into a board without an error: refusals of read-only entries are not reported.
    test::FakeBoard other;
    other.Build(status);
    test::File again = test::FileWith(expected);
    other.map.ReadFromStream(again.get(), status);
    EXPECT_EQ(status, 0);
}

TEST(BoardAttributes, TwoBoardsKeepSeparateValues)
{
    test::FakeBoard first(100);
    test::FakeBoard second(200);
    int32_t status = 0;
    first.Build(status);
    second.Build(status);
    first.Set<uint32_t>(kAttrRelinquishWithoutClear, 5, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(first.Get<uint32_t>(kAttrRelinquishWithoutClear, status), 5u);
    EXPECT_EQ(second.Get<uint32_t>(kAttrRelinquishWithoutClear, status), 0u);
    EXPECT_EQ(first.Get<uint32_t>(kAttrSerialNumber, status), 100u);
    EXPECT_EQ(second.Get<uint32_t>(kAttrSerialNumber, status), 200u);

    // A file of one board changes the other's value only.
    test::File file = test::FileWith("1\n1073087874 9\n");
    second.map.ReadFromStream(file.get(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first.Get<uint32_t>(kAttrRelinquishWithoutClear, status), 5u);
    EXPECT_EQ(second.Get<uint32_t>(kAttrRelinquishWithoutClear, status), 9u);
}

TEST(BoardAttributes, OnlyTheLedsTheRelinquishFlagAndTheCatchAllsTakeWrites)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    for (const DefaultAttributeEntry& row : DefaultBoardAttributeTable()) {
        Attribute* attribute = board.map.Find(row.id);
        if (row.zavenna == nullptr) {
            EXPECT_EQ(attribute, nullptr) << std::hex << row.id;
            continue;
        }
        ASSERT_NE(attribute, nullptr);
        // Writing the value the attribute holds changes nothing but tells whether it may be written.
        std::vector<unsigned char> buffer(attribute->GetSize() + 1 + 256);
        int32_t readStatus = 0;
        attribute->GetAsVoidPtr(buffer.data(), readStatus);
        status = 0;
        attribute->SetFromVoidPtr(buffer.data(), status);
        int32_t expected = kErrAttributeNotWritable;
        if (row.id == kAttrLed2 || row.id == kAttrLed3 || row.id == kAttrRelinquishWithoutClear)
            expected = 0;
        else if (row.id == kAttrInvalidU32 || row.id == kAttrInvalidU64 || row.id == kAttrInvalidDouble ||
                 row.id == kAttrInvalidRect || row.id == kAttrInvalidString || row.id == kAttrInvalidVector64 ||
                 row.id == kAttrInvalidVector32)
            expected = kErrAttributeNotSupported;
        EXPECT_EQ(status, expected) << std::hex << row.id;
    }
}

TEST(BoardAttributes, ReadOutsOfTheBoard)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    EXPECT_EQ(board.Get<uint32_t>(kAttrBoardDataWidthAlias, status), board.Get<uint32_t>(kAttrDataWidth, status));
    uint8_t eeprom[2] = {};
    ASSERT_EQ(sysEEPROMRead(eeprom, 2, 12), 0);
    EXPECT_EQ(board.Get<uint32_t>(kAttrDataWidth, status), uint32_t{eeprom[0]} << 8 | eeprom[1]);

    EXPECT_EQ(board.Get<uint32_t>(kAttrNumAcqUnits, status), 1u) << "a board without hardware has one unit";
    board.handle = VEXADeviceHandle{7};
    EXPECT_EQ(board.Get<uint32_t>(kAttrNumAcqUnits, status), 2u) << "otherwise its record says";

    EXPECT_EQ(board.Get<uint32_t>(kAttrPciBus, status), 0u) << "no device: the kernel gives no location";
    EXPECT_EQ(board.Get<uint32_t>(kAttrIsoInputState, status), 5u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(board.Get<uint32_t>(kAttrIsoOutputState, status), 0u);
    EXPECT_EQ(status, kErrBadTriggerLine);

    status = 0;
    board::SetTemperature(-4.25);
    EXPECT_EQ(board.Get<double>(kAttrTemperature, status), -4.25);
    EXPECT_EQ(board.Get<uint32_t>(kAttrBoardRevision, status), 7u);
    board.info.revision = 8;
    EXPECT_EQ(board.Get<uint32_t>(kAttrBoardRevision, status), 8u) << "read from the record at each read";
    board.info.serialNumber = 1;
    EXPECT_EQ(board.Get<uint32_t>(kAttrSerialNumber, status), 0x01A2B3C4u) << "taken when the copy was made";
    EXPECT_EQ(status, 0);
}

TEST(BoardAttributes, AnIdWithoutAnAttributeReachesTheCatchAllOfItsType)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    EXPECT_EQ(board.map.Lookup(kAttrUnused0014), board.map.Find(kAttrInvalidU32));
    EXPECT_EQ(board.Get<uint32_t>(kAttrInternalClockFrequency, status), 0u);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    status = 0;
    EXPECT_EQ(Text(board.Get<KPString>(kAttrUnused0014, status)), "");
    EXPECT_EQ(status, kErrAttributeNotSupported);
    status = 0;
    EXPECT_EQ(board.Get<Rect>(kAttrBoardType, status), Rect()) << "a u32 attribute read as a Rect";
    EXPECT_EQ(status, kErrAttributeNotSupported);

    status = kErrTimeout;
    board.Get<uint32_t>(kAttrUnused0014, status);
    EXPECT_EQ(status, kErrTimeout) << "the catch-all never replaces an error";
}

TEST(BoardAttributes, TheLedsTakeZeroAndOne)
{
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    for (uint32_t id : {kAttrLed2, kAttrLed3}) {
        board.Set<uint32_t>(id, 1, status);
        EXPECT_EQ(board.Get<uint32_t>(id, status), 1u);
        EXPECT_EQ(status, 0);
        board.Set<uint32_t>(id, 2, status);
        EXPECT_EQ(status, kErrBadLedValue);
        status = 0;
        EXPECT_EQ(board.Get<uint32_t>(id, status), 1u) << "the LED is left alone";
        board.Set<uint32_t>(id, 0, status);
        EXPECT_EQ(board.Get<uint32_t>(id, status), 0u);
        EXPECT_EQ(status, 0);
    }
    int32_t led3 = -1;
    board.Set<uint32_t>(kAttrLed3, 1, status);
    ASSERT_EQ(sysLEDGetState(3, &led3), 0);
    EXPECT_EQ(led3, 2) << "LED 3 is on in state 2";
    // The LEDs are the controller's, not the board's: the tests after this one find them off.
    board.Set<uint32_t>(kAttrLed3, 0, status);
    EXPECT_EQ(status, 0);
}

TEST(BoardAttributes, CapabilitiesFollowTheIdentifierAndTheBootRom)
{
    constexpr uint32_t present = 0xA100B100;
    struct Case
    {
        uint32_t boardType, first, second;
        std::array<uint32_t, 2> expected;
    };
    const Case cases[] = {
        {0x30, present, present, {7, 7}}, {0x30, 0, 0xA100B101, {6, 5}},
        {0x31, 0, present, {6, 7}},       {0x40, 0, 0, {7, 7}},
        {0xF0, present, 0, {7, 7}},       {0x00, present, 0, {7, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttributeManagers::ComputeZavennaCapabilities(c.boardType, c.first, c.second), c.expected)
            << std::hex << c.boardType << " " << c.first << " " << c.second;

    // The controller's boot ROM has both; the answer is worked out once per board.
    test::FakeBoard board;
    int32_t status = 0;
    board.Build(status);
    EXPECT_EQ(board.Get<uint32_t>(kAttrLightingCapabilities, status), 7u);
    board.info.boardIdentifier = 0;
    EXPECT_EQ(board.Get<uint32_t>(kAttrBoardCapabilities, status), 7u);
    test::FakeBoard plain;
    plain.info.boardIdentifier = 0;
    plain.Build(status);
    EXPECT_EQ(plain.Get<uint32_t>(kAttrBoardCapabilities, status), 7u);
    EXPECT_EQ(status, 0);
}

TEST(BoardAttributes, TheInterfaceNameLosesItsLastExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"img0.vif", "img0"}, {"noextension", "noextension"}, {"a.b.c", "a.b"}, {"ends.", "ends"}, {"", ""}};
    for (const auto& [file, name] : cases) {
        test::FakeBoard board;
        board.interfaceFile = file;
        int32_t status = 0;
        board.Build(status);
        EXPECT_EQ(Text(board.Get<KPString>(kAttrInterfaceName, status)), name) << file;
        EXPECT_EQ(status, 0);
    }
}

TEST(BoardAttributes, TheFilteredKeysJoinBothTablesLessTheSuppressedIds)
{
    test::StoredAttribute<uint32_t> present;
    const DefaultAttributeEntry unitRows[] = {
        {kAttrChannel, &present},    // suppressed
        {kAttrBitDepth, &present},   // shown
        {kAttrRowBytes, nullptr},    // no attribute
        {kAttrInvalidU32, &present}, // in both tables, listed once
    };
    std::set<uint32_t> keys;
    int32_t status = 0;
    GetFilteredKeysZavenna(unitRows, keys, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keys.size(), 40u) << "39 of the board's 40, and one of the unit's";
    EXPECT_EQ(keys.count(kAttrNumAcqUnits), 0u) << "the board gives it an attribute, but it is suppressed";
    EXPECT_EQ(keys.count(kAttrBoardType), 1u);
    EXPECT_EQ(keys.count(kAttrBitDepth), 1u);
    EXPECT_EQ(keys.count(kAttrChannel), 0u);
    EXPECT_EQ(keys.count(kAttrRowBytes), 0u);
    EXPECT_EQ(keys.count(kAttrInternalClockFrequency), 0u) << "a row without an attribute";

    keys.clear();
    status = kErrTimeout;
    GetFilteredKeysZavenna(unitRows, keys, status);
    EXPECT_TRUE(keys.empty());
}
