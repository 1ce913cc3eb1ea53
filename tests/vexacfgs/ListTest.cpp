#include "vexacfgs/source/ConfigSession/Device.h"
#include "vexacfgs/source/ConfigSession/FileLists.h"

#include "tests/vexacfgs/StreamBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using test::Bytes;
using test::Hex;

namespace {

Device Board(const char* name, uint64_t serial, const char* description = "VEXA PCI-8312")
{
    return Device(name, serial, description, "", 0x03800000, kDeviceType1394);
}

} // namespace

TEST(Device, SavesItsSixFieldsInOrder)
{
    OwnedByteStream stream;
    ASSERT_EQ(Board("img0", 0x1234ABCD, "ab").Save(stream), kCfgOk);
    EXPECT_EQ(Bytes(stream), Hex("04000000 696d6730 cdab341200000000 02000000 6162 00000000 00008003 34393331"));

    DeviceList empty;
    OwnedByteStream none;
    ASSERT_EQ(empty.Save(none), kCfgOk);
    EXPECT_EQ(Bytes(none), Hex("00000000"));
}

TEST(Device, ListsLoadBackAndStopAtAShortRecord)
{
    DeviceList list;
    list.push_back(Board("img0", 1));
    list.push_back(Board("interfaceType:8312", 0xFFFFFFFF, "Phantom VEXA PCI-8312"));
    OwnedByteStream stream;
    ASSERT_EQ(list.Save(stream), kCfgOk);

    DeviceList loaded;
    loaded.push_back(Board("stale", 9));
    ByteStreamRewind(stream);
    ASSERT_EQ(loaded.Load(stream), kCfgOk);
    EXPECT_EQ(loaded, list);
    EXPECT_EQ(loaded[1].description.View(), "Phantom VEXA PCI-8312");
    EXPECT_EQ(loaded[0].extraText.View(), "");

    // The second record is cut short: the first stays, the second is not half read.
    OwnedByteStream cut(std::span<const uint8_t>(stream.data, stream.size - 3));
    ASSERT_EQ(loaded.Load(cut), kCfgErrLoadStream);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name.View(), "img0");
}

TEST(Device, AStringWithANulInsideLoadsItsFirstPart)
{
    OwnedByteStream stream(Hex("05000000 61620063 64 0100000000000000 00000000 00000000 00000000 34393331 ff"));
    Device device;
    ASSERT_EQ(device.Load(stream), kCfgOk);
    EXPECT_EQ(device.name.View(), "ab");
    EXPECT_EQ(device.serialNumber, 1u);
    EXPECT_EQ(device.deviceType, kDeviceType1394);
    EXPECT_EQ(ByteStreamRemaining(stream), 1u);
}

TEST(Device, EqualityIgnoresTheDescriptionOnly)
{
    EXPECT_EQ(Board("img0", 1, "one"), Board("img0", 1, "other"));
    EXPECT_NE(Board("img0", 1), Board("IMG0", 1));
    EXPECT_NE(Board("img0", 1), Board("img0", 0x100000001));
    auto older = Board("img0", 1);
    older.driverVersion = 0x03000000;
    EXPECT_NE(older, Board("img0", 1));
}

TEST(DeviceListMap, EnumeratesAHostOnceAndRefreshesOnRequest)
{
    int calls = 0;
    std::vector<std::string> addresses;
    DeviceList answer;
    answer.push_back(Board("img0", 1));
    ConfigStatus result = kCfgOk;
    DeviceListMap map(SESSION_TYPE_VEXA, [&](SESSION_TYPE engine, const char* address, DeviceList& list) {
        EXPECT_EQ(engine, SESSION_TYPE_VEXA);
        ++calls;
        addresses.push_back(address ? address : "(null)");
        if (result == kCfgOk)
            list = answer;
        return result;
    });

    DeviceList list;
    ASSERT_EQ(map.GetDeviceList(nullptr, list), kCfgOk);
    ASSERT_EQ(map.GetDeviceList("127.0.0.1", list), kCfgOk);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list, answer);

    bool changed = true;
    answer[0].description = "renamed";
    ASSERT_EQ(map.RefreshDeviceList("127.0.0.1", &changed), kCfgOk);
    EXPECT_FALSE(changed);
    answer.push_back(Board("img1", 2));
    ASSERT_EQ(map.RefreshDeviceList(nullptr, &changed), kCfgOk);
    EXPECT_TRUE(changed);
    EXPECT_EQ(addresses, (std::vector<std::string>{"(null)", "127.0.0.1", "(null)"}));

    // A failing enumeration caches nothing, so the next request asks again.
    result = kCfgErrConfigureFailed;
    EXPECT_EQ(map.RefreshDeviceList(nullptr, &changed), kCfgErrConfigureFailed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(map.GetDeviceList(nullptr, list), kCfgErrConfigureFailed);
    EXPECT_EQ(calls, 5);
}

TEST(DeviceListMap, TheModulesMapsUseTheEnumeratorTheServerBinds)
{
    DeviceList list;
    DeviceListMap::SetEnumerator({});
    EXPECT_EQ(DeviceListMap::GetSingleton(SESSION_TYPE_VEXAjx).GetDeviceList("10.0.0.1", list), kCfgErrInternal);
    DeviceListMap::SetEnumerator([](SESSION_TYPE engine, const char*, DeviceList& out) {
        out.assign(1, Board("img0", engine));
        return kCfgOk;
    });
    ASSERT_EQ(DeviceListMap::GetSingleton(SESSION_TYPE_VEXAjx).GetDeviceList("10.0.0.1", list), kCfgOk);
    EXPECT_EQ(list[0].serialNumber, 2u);
    EXPECT_NE(&DeviceListMap::GetSingleton(SESSION_TYPE_VEXA), &DeviceListMap::GetSingleton(SESSION_TYPE_VEXAjx));

    // A server started again binds its enumeration afresh, and the lists of the one before are gone with it.
    DeviceListMap::SetEnumerator([](SESSION_TYPE, const char*, DeviceList& out) {
        out.assign(1, Board("img1", 7));
        return kCfgOk;
    });
    ASSERT_EQ(DeviceListMap::GetSingleton(SESSION_TYPE_VEXAjx).GetDeviceList("10.0.0.1", list), kCfgOk);
    EXPECT_EQ(list[0].serialNumber, 7u);
    DeviceListMap::SetEnumerator({});
    EXPECT_EQ(DeviceListMap::GetSingleton(SESSION_TYPE_VEXAjx).GetDeviceList("10.0.0.1", list), kCfgErrInternal);

    testing::internal::CaptureStderr();
    DeviceListMap::GetSingleton(static_cast<SESSION_TYPE>(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: index < tableSize, file ./source/ConfigSession/Device, line 394\n");
    DeviceListMap::SetEnumerator({});
}

TEST(FileLists, EmptyListsAreACountAndTheExtraWord)
{
    OwnedByteStream stream;
    CameraFileDataList().Save(stream);
    InterfaceFileDataList().Save(stream);
    StringList().Save(stream);
    CameraVideoModeList().Save(stream);
    EXPECT_EQ(Bytes(stream), Hex("00000000 00000000 00000000 00000000 00000000 00000000"));
}

TEST(FileLists, FileRecordsAreWordsThenRawTextBlocks)
{
    CameraFileDataList cameraFiles;
    CameraFileData file;
    file.flags = 1;
    std::strcpy(file.fileName, "cam.vcf");
    std::strcpy(file.model, "M");
    cameraFiles.push_back(file);
    OwnedByteStream stream;
    ASSERT_EQ(cameraFiles.Save(stream), kCfgOk);
    ASSERT_EQ(stream.size, 1556u);
    EXPECT_EQ(std::vector<uint8_t>(stream.data, stream.data + 23),
              Hex("01000000 00000000 00000000 01000000 63616d2e766366"));
    EXPECT_EQ(stream.data[4 + 1036], 'M');

    InterfaceFileDataList interfaces;
    InterfaceFileData interface;
    interface.flags = 1;
    std::strcpy(interface.name, "img0.vif");
    interfaces.push_back(interface);
    interfaces.push_back(interface);
    OwnedByteStream two;
    ASSERT_EQ(interfaces.Save(two), kCfgOk);
    EXPECT_EQ(two.size, 4u + 2 * 524 + 4);

    InterfaceFileDataList back;
    ByteStreamRewind(two);
    ASSERT_EQ(back.Load(two), kCfgOk);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[1].name, "img0.vif");
    EXPECT_EQ(back[1].flags, 1u);
}

TEST(FileLists, TextFromAPeerAlwaysEnds)
{
    auto record =
        test::Concat({Hex("01000000 00000000 00000000 02000000"), test::Repeat('x', 3 * 512), Hex("07000000")});
    OwnedByteStream stream(record);
    CameraFileDataList list;
    ASSERT_EQ(list.Load(stream), kCfgOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::strlen(list[0].fileName), 511u);
    EXPECT_EQ(std::strlen(list[0].model), 511u);
    EXPECT_EQ(list.extraValue, 7u);

    // The count promises two records; the one that is there stays and the extra word is not read.
    record[0] = 2;
    OwnedByteStream short_(record);
    EXPECT_EQ(list.Load(short_), kCfgErrLoadStream);
    EXPECT_EQ(list.size(), 1u);
}

TEST(FileLists, CameraAttributesTravelReversedAsOneNumber)
{
    CameraAttribute attribute;
    attribute.id = 1;
    attribute.kind = 2;
    attribute.name[0] = 'A';
    attribute.units[0] = 'u';
    attribute.minimum = 1.0;
    attribute.precision = 3;
    CameraAttributeList list;
    list.push_back(attribute);
    OwnedByteStream stream;
    ASSERT_EQ(list.Save(stream), kCfgOk);
    ASSERT_EQ(stream.size, 840u);
    const uint8_t* wire = stream.data + 4;
    EXPECT_EQ(std::vector<uint8_t>(wire + 828, wire + 832), Hex("01000000"));
    EXPECT_EQ(std::vector<uint8_t>(wire + 816, wire + 820), Hex("02000000"));
    EXPECT_EQ(wire[815], 'A');
    EXPECT_EQ(wire[259], 'u');
    EXPECT_EQ(std::vector<uint8_t>(wire + 260, wire + 264), Hex("03000000"));
    EXPECT_EQ(std::vector<uint8_t>(wire + 280, wire + 288), Hex("000000000000f03f"));

    CameraAttributeList back;
    ByteStreamRewind(stream);
    ASSERT_EQ(back.Load(stream), kCfgOk);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(std::memcmp(&back[0], &attribute, sizeof(attribute)), 0);
}

TEST(FileLists, ArrayCopyTakesWhatFitsOrTellsTheCount)
{
    CameraAttributeList list;
    list.resize(5);
    list[1].id = 11;
    list.extraValue = 0;
    CameraAttribute records[2];
    uint32_t count = 2;
    uint32_t extra = 9;
    ASSERT_EQ(list.Save(records, &count, &extra), kCfgOk);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(records[1].id, 11u);
    EXPECT_EQ(extra, 0u);
    ASSERT_EQ(list.Save(nullptr, &count, nullptr), kCfgOk);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(list.Save(records, nullptr, &extra), kCfgErrBadPointer);
}

TEST(FileLists, StringListsCarryEmptyStringsAndRefuseShortOnes)
{
    OwnedByteStream stream(Hex("03000000 02000000 6162 00000000 05000000 6364"));
    StringList list;
    EXPECT_EQ(list.Load(stream), kCfgErrLoadStream);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].View(), "ab");
    EXPECT_EQ(list[1].View(), "");

    OwnedByteStream saved;
    ASSERT_EQ(list.Save(saved), kCfgOk);
    EXPECT_EQ(Bytes(saved), Hex("02000000 02000000 6162 00000000"));
}

TEST(FileLists, ListsWithoutLayoutReadOnlyAnEmptyList)
{
    CameraFeatureList features;
    OwnedByteStream empty(Hex("00000000"));
    EXPECT_EQ(features.Load(empty), kCfgOk);
    OwnedByteStream full(Hex("01000000 00000000"));
    EXPECT_EQ(features.Load(full), kCfgErrLoadStream);
}

TEST(DeviceListMap, CallersForOneEngineShareOneEnumeration)
{
    std::atomic<int> calls = 0;
    DeviceListMap map(SESSION_TYPE_VEXA, [&](SESSION_TYPE, const char*, DeviceList& list) {
        ++calls;
        std::this_thread::yield();
        list.assign(1, Board("img0", 1));
        return kCfgOk;
    });
    std::vector<std::thread> callers;
    std::atomic<int> found = 0;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            DeviceList list;
            if (map.GetDeviceList(nullptr, list) == kCfgOk && list.size() == 1)
                ++found;
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(found, 4);
}
