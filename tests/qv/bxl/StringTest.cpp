#include "qv/bxl/Exception.h"
#include "qv/bxl/StringBase.h"
#include "tests/qv/bxl/Bytes.h"

#include <gtest/gtest.h>

using namespace qv::bxl;
using exception::OutOfRange2;

namespace {

std::u16string Units(const WideString& s)
{
    return std::u16string(s.view());
}

} // namespace

TEST(StringBase, EmptyNullAndEmbeddedZerosAreKept)
{
    for (const NarrowString& s : {NarrowString(), NarrowString(static_cast<const char*>(nullptr)), NarrowString("")}) {
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(*s.c_str(), '\0');
    }
    const NarrowString withZero("a\0b", 3);
    EXPECT_EQ(withZero.size(), 3u);
    EXPECT_TRUE(withZero.containsNul());
    EXPECT_FALSE(NarrowString("ab").containsNul());
    EXPECT_EQ(withZero[3], '\0');
}

TEST(StringBase, OrderingIgnoresCaseByUpperCasingWhileSearchesDoNot)
{
    EXPECT_TRUE(NarrowString("ABC") == NarrowString("abc"));
    EXPECT_TRUE(NarrowString("abc") < NarrowString("ABD"));
    EXPECT_TRUE(NarrowString("ab") < NarrowString("abc"));
    // Upper-casing puts a letter before '_' (0x5F), whatever its case.
    EXPECT_TRUE(NarrowString("a") < NarrowString("_"));
    EXPECT_LT(NarrowString("ABC").compareExact("abc"), 0);
    EXPECT_TRUE(WideString(u"\u00e9") != WideString(u"\u00c9"));
    EXPECT_EQ(NarrowString("aBc").find(NarrowString("B")), 1u);
    EXPECT_EQ(NarrowString("abc").find(NarrowString("B")), NarrowString::npos);
    // Characters above 0x7F compare as unsigned.
    EXPECT_TRUE(NarrowString("\xE9") > NarrowString("z"));
}

TEST(StringBase, SearchesAnswerTheirEdgeCases)
{
    const NarrowString abc("abc");
    const NarrowString empty;
    constexpr auto npos = NarrowString::npos;
    EXPECT_EQ(abc.find('c', 3), npos);
    EXPECT_EQ(abc.find(empty, 0), 0u);
    EXPECT_EQ(abc.find(empty, 3), npos);
    EXPECT_EQ(empty.rfind('a', npos), npos);
    EXPECT_EQ(empty.find_last_of(abc), npos);
    EXPECT_EQ(abc.rfind(empty, 7), 3u);
    EXPECT_EQ(NarrowString("abcabc").rfind(NarrowString("bc"), 3), 1u);
    EXPECT_EQ(NarrowString("abcabc").rfind('a', npos), 3u);
    EXPECT_EQ(NarrowString("xxaby").find_first_of(NarrowString("ba")), 2u);
    EXPECT_EQ(NarrowString("xxaby").find_first_not_of(NarrowString("x")), 2u);
    EXPECT_EQ(NarrowString("xxaby").find_last_not_of('y'), 3u);
    EXPECT_EQ(NarrowString("xxaby").find_last_of('x', 4), 1u);
}

TEST(StringBase, PositionsBeyondTheEndRaiseAndChangeNothing)
{
    NarrowString s("abc");
    EXPECT_EQ(s.erase(3, 5), "abc");
    EXPECT_EQ(s.erase(0, 0), "abc");
    try {
        s.erase(4, 0);
        FAIL();
    } catch (const OutOfRange2& e) {
        EXPECT_STREQ(e.what(), "Out of range: String offset out of range");
        EXPECT_EQ(e.getErrorCode(), int32_t(0x8ABC7007));
        EXPECT_STREQ(e.file, "qv/bxl/StringBase");
        EXPECT_EQ(e.line, 1065u);
    }
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(NarrowString(s, 3, NarrowString::npos).empty());
    EXPECT_THROW(NarrowString(s, 4, 1), OutOfRange2);
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_THROW(s.copy(out, 1, 4), OutOfRange2);
    EXPECT_THROW(s.replace(4, 0, NarrowString("x")), OutOfRange2);
    EXPECT_EQ(s.copy(out, 5, 1), 2u);
    EXPECT_EQ(std::string(out, 4), "bcxx");
    EXPECT_EQ(s.compareExact("abc"), 0);
}

TEST(StringBase, EditsGiveTheExpectedText)
{
    NarrowString s("abc");
    EXPECT_EQ(s.replace(1, 1, NarrowString("XYZ")).compareExact("aXYZc"), 0);
    NarrowString t("abc");
    EXPECT_EQ(t.replace(0, 2, NarrowString("Q")).compareExact("Qc"), 0);
    NarrowString self("ab");
    self.append(self);
    EXPECT_EQ(self.compareExact("abab"), 0);
    self.replace(1, 2, self, 0, 3);
    EXPECT_EQ(self.compareExact("aabab"), 0);
    self = self;
    EXPECT_EQ(self.compareExact("aabab"), 0);
    self.append("xyz", 2).append(2, '!').push_back('?');
    EXPECT_EQ(self.compareExact("aababxy!!?"), 0);
    EXPECT_EQ(self.substr(8).compareExact("!?"), 0);
    EXPECT_EQ(self.substr(1, 2).compareExact("ab"), 0);
    char* at = self.erase(self.begin() + 1, self.begin() + 3);
    EXPECT_EQ(*at, 'a');
    EXPECT_EQ(self.compareExact("aabxy!!?"), 0);
    self.resize(3);
    self.resize(5, '-');
    EXPECT_EQ(self.compareExact("aab--"), 0);
    EXPECT_EQ((NarrowString("ab") + NarrowString("cd")).compareExact("abcd"), 0);
}

TEST(StringBase, WidthsConvertInTheDefaultEncoding)
{
    const char16_t units[] = {0x47, 0xFC, 0x20AC, 0};
    EXPECT_EQ(NarrowString(units).compareExact("G\xFC?"), 0);
    EXPECT_EQ(Units(WideString("\xE9x")), u"\u00e9x");
    EXPECT_EQ(Units(AnsiToWide(static_cast<const char*>(nullptr))), u"");
    EXPECT_EQ(WideToAnsi(WideString(u"ok")).compareExact("ok"), 0);
    WideString w;
    w = "ab";
    EXPECT_EQ(Units(w), u"ab");
}

TEST(StringSerialisation, MatchesTheLiteralBytes)
{
    const std::pair<WideString, const char*> wide[] = {
        {WideString(u"ab"), "02000000 6162"},
        {WideString(u"\u20ac"), "03000000 e282ac"},
        {WideString(), "00000000"},
        {WideString(u"\xD800\x0041"), "04000000 eda080 41"},
    };
    for (const auto& [text, hex] : wide) {
        std::vector<char> out(text.serializedSize());
        char* cursor = out.data();
        text.serialize(cursor, out.data() + out.size());
        EXPECT_EQ(out, test::Chars(hex)) << hex;
        EXPECT_EQ(cursor, out.data() + out.size());

        WideString back(u"old");
        const char* in = out.data();
        back.deserialize(in, out.data() + out.size());
        EXPECT_EQ(Units(back), Units(text));
        EXPECT_EQ(in, out.data() + out.size());
    }
    const std::pair<NarrowString, const char*> narrow[] = {
        {NarrowString("ab"), "03000000 616200"},
        {NarrowString(), "01000000 00"},
    };
    for (const auto& [text, hex] : narrow) {
        std::vector<char> out(text.serializedSize());
        char* cursor = out.data();
        text.serialize(cursor, out.data() + out.size());
        EXPECT_EQ(out, test::Chars(hex)) << hex;
    }
    EXPECT_EQ(WideString(u"A\u20ac").serializedSize(), 8u);
}

TEST(StringSerialisation, ShortOrMalformedInputKeepsStringAndCursor)
{
    struct Case
    {
        const char* hex;
        bool narrow;
        int32_t code;
    };
    const Case cases[] = {
        {"02000000 6162", true, int32_t(0x8ABC7014)},      // no terminator
        {"00000000", true, int32_t(0x8ABC7014)},           // a narrow count of zero
        {"03000000 6162", false, int32_t(0x8ABC7014)},     // cut inside the text
        {"ffffffff 6162", false, int32_t(0x8ABC7014)},     // a count far beyond the input
        {"ffffffff 6162", true, int32_t(0x8ABC7014)},      //
        {"020000", false, int32_t(0x8ABC7014)},            // cut inside the count
        {"02000000 c080", false, int32_t(0x8ABC7030)},     // overlong
        {"04000000 f09f9880", false, int32_t(0x8ABC7030)}, // four-byte form
    };
    for (const auto& c : cases) {
        const auto bytes = test::Chars(c.hex);
        const char* cursor = bytes.data();
        try {
            if (c.narrow) {
                NarrowString s("keep");
                try {
                    s.deserialize(cursor, bytes.data() + bytes.size());
                } catch (...) {
                    EXPECT_EQ(s.compareExact("keep"), 0);
                    throw;
                }
            } else {
                WideString s(u"keep");
                try {
                    s.deserialize(cursor, bytes.data() + bytes.size());
                } catch (...) {
                    EXPECT_EQ(Units(s), u"keep");
                    throw;
                }
            }
            ADD_FAILURE() << c.hex;
        } catch (const exception::Exception& e) {
            EXPECT_EQ(e.getErrorCode(), c.code) << c.hex;
        }
        EXPECT_EQ(cursor, bytes.data()) << c.hex;
    }
}

TEST(StringSerialisation, AWideStringThatDoesNotFitWritesNothing)
{
    const WideString text(u"ab\u20ac");
    std::vector<char> out(text.serializedSize() - 1, 0x55);
    char* cursor = out.data();
    EXPECT_THROW(text.serialize(cursor, out.data() + out.size()), exception::BufferOverflow);
    EXPECT_EQ(cursor, out.data());
    EXPECT_EQ(out, std::vector<char>(out.size(), 0x55));
}
