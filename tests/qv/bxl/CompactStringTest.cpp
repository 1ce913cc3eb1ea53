#include "qv/bxl/sarvo/CompactString.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/osdep/CachedHostName.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace qv::bxl;
using namespace qv::bxl::sarvo::compatibility;

namespace {

std::vector<uint8_t> Written(const char16_t* text)
{
    AutoBuffer buffer;
    WriteUnicode(buffer, text);
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.data());
    return {data, data + buffer.size()};
}

std::vector<uint8_t> Join(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<uint8_t> joined(a);
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

} // namespace

TEST(CompactString, WrittenForms)
{
    EXPECT_EQ(Written(u""), test::Hex("00 00 00 00"));
    EXPECT_EQ(Written(nullptr), test::Hex("00 00 00 00"));
    EXPECT_EQ(Written(u"abc"), test::Hex("18 61 62 63 00"));
    EXPECT_EQ(Written(u"\u20aca"), test::Hex("22 ac 20 61 00 00 00"));

    const std::u16string twenty(20, u'\u0100');
    const auto wide = Written(twenty.c_str());
    ASSERT_EQ(wide.size(), 2u + 40 + 2);
    EXPECT_EQ(std::vector<uint8_t>(wide.begin(), wide.begin() + 4), test::Hex("86 02 00 01"));

    EXPECT_EQ(Written(std::u16string(31, u'x').c_str())[0], 0xF8);
    const auto longer = Written(std::u16string(32, u'x').c_str());
    EXPECT_EQ(std::vector<uint8_t>(longer.begin(), longer.begin() + 2), test::Hex("04 02"));
    const auto longest = Written(std::u16string(4096, u'x').c_str());
    EXPECT_EQ(std::vector<uint8_t>(longest.begin(), longest.begin() + 4), test::Hex("0c 00 02 00"));
    EXPECT_EQ(longest.size(), 4u + 4096 + 1);
}

TEST(CompactString, ReadingBack)
{
    const auto bytes = Join(Join(Written(u"abc"), Written(u"")), Written(u"\u20ac\u00e9"));
    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    EXPECT_EQ(ReadUnicode(cursor, end).compareExact(u"abc"), 0);
    EXPECT_EQ(cursor - bytes.data(), 5);
    EXPECT_TRUE(ReadUnicode(cursor, end).empty());
    EXPECT_EQ(cursor - bytes.data(), 9);
    EXPECT_EQ(ReadUnicode(cursor, end).compareExact(u"\u20ac\u00e9"), 0);
    EXPECT_EQ(cursor, end);

    // An empty encoding that is not the four zero bytes still moves on.
    const auto shortEmpty = test::Hex("00 00");
    cursor = shortEmpty.data();
    EXPECT_TRUE(ReadUnicode(cursor, shortEmpty.data() + 2).empty());
    EXPECT_EQ(cursor, shortEmpty.data() + 1 + 1);
}

TEST(CompactString, ReadingRefusesWhatThePeerCannotHaveSent)
{
    for (const char* hex :
         {"", "1c 61 00", "f8 61 62 63", "18 61 62 63", "04", "86 02 00 01", "0c 00 00 ff 61 00", "fe ff ff ff ff"}) {
        const auto bytes = test::Hex(hex);
        const uint8_t* cursor = bytes.data();
        EXPECT_THROW(ReadUnicode(cursor, bytes.data() + bytes.size()), exception::DeserializationError) << hex;
        EXPECT_EQ(cursor, bytes.data());
    }
    // The text ends with its payload, whatever follows.
    const auto bytes = test::Hex("10 61 62 63 64");
    const uint8_t* cursor = bytes.data();
    EXPECT_EQ(ReadUnicode(cursor, bytes.data() + bytes.size()).compareExact(u"ab"), 0);
    EXPECT_EQ(cursor, bytes.data() + 4);
}

TEST(CompactString, Encodings)
{
    const CompactString narrow(u"caf\u00e9");
    EXPECT_TRUE(narrow.isValid());
    EXPECT_FALSE(narrow.isWide());
    EXPECT_EQ(narrow.headerSize(), 1u);
    EXPECT_EQ(narrow.charCount(), 4u);
    EXPECT_EQ(narrow.totalSize(), 6u);
    EXPECT_STREQ(narrow.toNarrow().get(), "caf\xe9");
    EXPECT_EQ(WideString(narrow.toWide().get()).compareExact(u"caf\u00e9"), 0);

    const CompactString wide(u"\u4e2d\u6587", 2);
    const CompactString copy(wide);
    EXPECT_TRUE(copy.isWide());
    EXPECT_EQ(copy.payloadBytes(), 4u);
    EXPECT_EQ(copy.charCount(), 2u);
    EXPECT_EQ(copy.toNarrow(), nullptr);
    EXPECT_EQ(WideString(copy.toWide().get()).compareExact(u"\u4e2d\u6587"), 0);

    const CompactString none(static_cast<const char*>(""));
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.totalSize(), 0u);
    EXPECT_EQ(none.writtenSize(), 2u);
    AutoBuffer buffer;
    none.writeTo(buffer);
    EXPECT_EQ(buffer.size(), 2u);

    const uint8_t invalid[] = {0x1C, 0x61, 0x00};
    const CompactString raw(invalid, sizeof invalid);
    EXPECT_EQ(raw.totalSize(), 0u);
    EXPECT_EQ(raw.toWide(), nullptr);
    const uint8_t valid[] = {0x18, 0x61, 0x62, 0x63, 0x00, 0xEE};
    EXPECT_EQ(CompactString(valid, sizeof valid).totalSize(), 5u);
    EXPECT_FALSE(CompactString(valid, 4).isValid()) << "the terminator is missing";

    EXPECT_EQ(NarrowIfPossible(u"a\u0100", 2), nullptr);
    const uint8_t units[] = {0x61, 0x00, 0x00, 0x00, 0x62};
    const uint8_t* cursor = units;
    EXPECT_TRUE(SkipWideText(cursor, units + sizeof units));
    EXPECT_EQ(cursor, units + 4);
    EXPECT_FALSE(SkipWideText(cursor, units + sizeof units));
}

TEST(CachedHostName, IsFetchedOnceForAllThreads)
{
    test::WriteRootFile("platform.ini", "[interface.2]\nname = gei0\naddress = 10.0.0.2\n");
    std::vector<const WideString*> seen(2);
    std::thread first([&] { seen[0] = &osdep::GetCachedHostName(); });
    std::thread second([&] { seen[1] = &osdep::GetCachedHostName(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->compareExact(u"10.0.0.2"), 0);

    test::WriteRootFile("platform.ini", "[interface.2]\nname = gei0\naddress = 10.0.0.3\n");
    EXPECT_EQ(osdep::GetCachedHostName().compareExact(u"10.0.0.2"), 0) << "never refreshed";
}
