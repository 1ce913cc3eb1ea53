#include "qv/bxl/Guid.h"
#include "qv/bxl/Exception.h"
#include "tests/qv/bxl/Bytes.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace qv::bxl;

namespace {

std::u16string Text(const Guid& guid)
{
    WideString text(u"old");
    guid.toString(text);
    return std::u16string(text.view());
}

} // namespace

TEST(Guid, TheNullIdentifierIsNotAllZero)
{
    EXPECT_EQ(Text(Guid()), u"{5DCB1616-8ADE-4496-8D70-895D84034A17}");
    EXPECT_TRUE(Guid().isNull());
    const Guid zero(u"{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(zero.isNull());
    EXPECT_EQ(zero.Data1, 0u);
    EXPECT_EQ(zero.Data4, Guid::Tail{});
    EXPECT_EQ(Guid(u"{5dcb1616-8ade-4496-8d70-895d84034a17}"), Guid::k_null);
}

TEST(Guid, MalformedTextIsRefusedAndChangesNothing)
{
    for (const char16_t* text : {u"{5DCB1616-8ADE-4496-8D70-895D84034A1}", u"{5DCB1616-8ADE-4496-8D70-895D84034A17}x",
                                 u"(5DCB1616-8ADE-4496-8D70-895D84034A17}", u"{5DCB1616-8ADE-4496-8D70-895D84034G17}",
                                 u"{5DCB1616-8ADE-4496+8D70-895D84034A17}", u""}) {
        Guid target(u"{00000000-0000-0000-0000-000000000001}");
        EXPECT_THROW(target = Guid(text), exception::BadGuidString) << std::string(text, text + 10);
        EXPECT_EQ(target.Data4[7], 1);
    }
}

TEST(Guid, SerialisesItsFieldsLittleEndian)
{
    const auto bytes = test::Chars("1616cb5d de8a 9644 8d70895d84034a17");
    std::vector<char> out(16);
    char* cursor = out.data();
    Guid::k_null.serialize(cursor, out.data() + 16);
    EXPECT_EQ(out, bytes);
    Guid back(u"{00000000-0000-0000-0000-000000000000}");
    const char* in = bytes.data();
    back.deserialize(in, bytes.data() + 16);
    EXPECT_TRUE(back.isNull());

    in = bytes.data();
    Guid untouched(u"{00000000-0000-0000-0000-000000000000}");
    EXPECT_THROW(untouched.deserialize(in, bytes.data() + 15), exception::DeserializationError);
    EXPECT_EQ(in, bytes.data());
    EXPECT_FALSE(untouched.isNull());
    cursor = out.data();
    EXPECT_THROW(Guid().serialize(cursor, out.data() + 15), exception::BufferOverflow);
}

TEST(Guid, IsOrderedByItsFields)
{
    const Guid a(u"{00000001-FFFF-0000-0000-000000000000}");
    const Guid b(u"{00000002-0000-0000-0000-000000000000}");
    const Guid c(u"{00000002-0000-0001-0000-000000000000}");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(c < a);
    EXPECT_NE(a, b);
    const uint8_t raw[16] = {0x5D, 0xCB, 0x16, 0x16, 0x8A, 0xDE, 0x44, 0x96,
                             0x8D, 0x70, 0x89, 0x5D, 0x84, 0x03, 0x4A, 0x17};
    EXPECT_TRUE(Guid(raw).isNull());
}

TEST(MakeGUID, EightThreadsMakeEightyThousandDifferentVersionOneIdentifiers)
{
    constexpr int kThreads = 8, kEach = 10000;
    std::vector<std::vector<Guid>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[t].push_back(osdep::MakeGUID());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<Guid> all;
    const auto node = made[0][0].Data4;
    for (const auto& list : made)
        for (const Guid& guid : list) {
            all.insert(guid);
            EXPECT_EQ(guid.Data3 >> 12, 1);
            EXPECT_EQ(guid.Data4[0] >> 6, 2);
            EXPECT_TRUE(std::equal(node.begin() + 2, node.end(), guid.Data4.begin() + 2));
        }
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_NE(makeGuid64(), makeGuid64());
}

TEST(MakeGUID, EndsWithTheControllersEthernetAddress)
{
    // The generator reads the node once, when the process first makes a GUID.
    if (test::HandedToAProcessOfItsOwn())
        return;
    // Unit 0 is the first interface that has a hardware address.
    test::WriteRootFile("platform.ini", "[interface.1]\nname = lo0\naddress = 127.0.0.1\n"
                                        "[interface.2]\nname = gei0\naddress = 10.0.0.2\n"
                                        "ethernet = 02:00:5e:10:00:2A\n");
    const Guid guid = osdep::MakeGUID();
    EXPECT_EQ(guid.Data4[0] >> 6, 2);
    EXPECT_EQ(guid.Data4, (Guid::Tail{guid.Data4[0], guid.Data4[1], 0x02, 0x00, 0x5E, 0x10, 0x00, 0x2A}));
}

TEST(MakeGUID, WithoutAnEthernetAddressTheNodeIsOneNoCardHas)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    // The default interface table has no hardware address: the node is random, with the multicast bit set.
    const Guid guid = osdep::MakeGUID();
    EXPECT_EQ(guid.Data4[2] & 0x01, 0x01);
    const Guid next = osdep::MakeGUID();
    EXPECT_TRUE(std::equal(guid.Data4.begin() + 2, guid.Data4.end(), next.Data4.begin() + 2));
}

TEST(Guid, ShortIdentifiersWarnThatTheirFoldIsUnsettledOnBigEndianTargets)
{
    // Whether release assertions are shown is read once, at the first.
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("disk/qv-rt.ini", "[KRD]\nShowReleaseAsserts=TRUE\n");
    makeGuid64();
    EXPECT_NE(test::ReadRootFile("system.log")
                  .find("qv/bxl/Guid(139): Release Assertion failed: makeGuid64() not yet implemented for big endian "
                        "platforms. The result of this function may not be valid\a"),
              std::string::npos);
}
