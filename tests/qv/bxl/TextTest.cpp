#include "qv/bxl/CompareText.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/IntegerToString.h"
#include "qv/bxl/TextConversion.h"
#include "tests/qv/bxl/Bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace qv::bxl;

TEST(TextConversion, NarrowIsLatinOneAndOnlyTwoEncodingNamesAreKnown)
{
    const char16_t wide[] = {0x41, 0xE9, 0x20AC};
    for (const char* encoding : {"", "US-ASCII"}) {
        const auto narrow = osdep::WideToAnsi(wide, wide + 3, encoding);
        EXPECT_STREQ(narrow.get(), "A\xE9?");
        const char e9[] = "\xE9";
        EXPECT_EQ(osdep::AnsiToWide(e9, e9 + 1, encoding)[0], 0xE9);
    }
    EXPECT_THROW(osdep::WideToAnsi(wide, wide + 3, "UTF-8"), exception::InvalidLocale);
    EXPECT_THROW(osdep::AnsiToWide("a", 1, "UTF-8"), exception::InvalidLocale);
    EXPECT_EQ(std::u16string(osdep::AnsiToWide("abcdef", 3, "").get()), u"abc");
    EXPECT_EQ(std::u16string(osdep::AnsiToWide("ab", 3, "").get()), u"ab");
    EXPECT_EQ(std::u16string(osdep::AnsiToWide("ab", 0, "").get()), u"");
    EXPECT_EQ(osdep::WideToAnsi(nullptr, nullptr, "")[0], '\0');
}

TEST(Utf8, EncodesEachUnitOnItsOwn)
{
    const char16_t text[] = {0x24, 0xA2, 0x20AC, 0xD800, 0};
    EXPECT_EQ(getUTF8Length(text), 9u);
    const auto utf8 = WideToUtf8(text);
    EXPECT_EQ(test::Chars(utf8.get(), utf8.get() + 9), test::Chars("24 c2a2 e282ac eda080"));
    EXPECT_EQ(WideToUtf8(static_cast<const char16_t*>(nullptr))[0], '\0');
    EXPECT_EQ(getUTF8Length(nullptr, nullptr), 0u);

    const auto bytes = test::Chars("e282ac eda080 41");
    EXPECT_EQ(getWideLengthOfUTF8(bytes.data(), bytes.size()), 3u);
    EXPECT_EQ(std::u16string(Utf8ToWide(bytes.data(), bytes.size()).get()), u"\u20ac\xD800"
                                                                            u"A");
    EXPECT_EQ(Utf8ToWide(nullptr, 4)[0], u'\0');

    char six[6] = {};
    EXPECT_EQ(encodeUTF8Char(six, 0x7FFFFFFF, false), 6u);
    EXPECT_EQ(test::Chars(six, six + 6), test::Chars("fdbfbfbfbfbf"));
    EXPECT_EQ(encodeUTF8Char(nullptr, 0x10000, true), 4u);
}

TEST(Utf8, RefusesMalformedCutAndLongForms)
{
    for (const char* hex : {"c080", "e08080", "80", "f09f9880", "c1bf", "e282", "c2", "e2 82 41", "ff"}) {
        const auto bytes = test::Chars(hex);
        EXPECT_THROW(Utf8ToWide(bytes.data(), bytes.size()), exception::InvalidSequence) << hex;
    }
    // The count stops the reader even where more bytes follow.
    const auto bytes = test::Chars("e282ac");
    EXPECT_THROW(getWideLengthOfUTF8(bytes.data(), 2), exception::InvalidSequence);
}

TEST(CompareText, BothFamiliesAndAllForms)
{
    using osdep::CompareExact;
    using osdep::CompareNoCase;
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_LT(CompareNoCase("ab", "abc"), 0);
    EXPECT_EQ(CompareNoCase("", ""), 0);
    EXPECT_LT(CompareExact("ABC", "abc"), 0);
    EXPECT_EQ(CompareExact("abc", "abc"), 0);
    EXPECT_GT(CompareNoCase(u"abd", u"ABC"), 0);
    EXPECT_LT(CompareNoCase(u"ab", u"ABC"), 0);
    // Where one text ends, narrow texts answer the upper-cased difference, wide ones the plain one.
    EXPECT_EQ(CompareNoCase("ab", "abc"), -'C');
    EXPECT_EQ(CompareNoCase("abc", "AB"), 'C');
    EXPECT_EQ(CompareNoCase(u"ab", u"abc"), -'c');
    const char16_t u100[] = {0x100, 0}, u101[] = {0x101, 0};
    EXPECT_NE(CompareNoCase(u100, u101), 0);

    const char a0b[] = {'a', 0, 'b'}, a0c[] = {'a', 0, 'c'};
    EXPECT_LT(CompareExact(a0b, a0b + 3, a0c, a0c + 3), 0);
    EXPECT_LT(CompareNoCase(a0b, a0b + 3, a0c, a0c + 3), 0);
    EXPECT_EQ(CompareNoCase(a0b, a0b + 3, a0c, a0c), 3);
    const char16_t w[] = {u'x', u'Y'}, W[] = {u'X', u'y'};
    EXPECT_EQ(CompareNoCase(w, w + 2, W, W + 2), 0);
    EXPECT_NE(CompareExact(w, w + 2, W, W + 2), 0);
}

TEST(IntegerToString, FormatsEveryWidthAndBase)
{
    struct Case
    {
        WideString text;
        const char16_t* expected;
    };
    using osdep::IntegerToString;
    const Case cases[] = {
        {IntegerToString(int32_t(0), 10), u"0"},
        {IntegerToString(uint32_t(255), 16), u"FF"},
        {IntegerToString(int32_t(35), 36), u"Z"},
        {IntegerToString(int32_t(36), 36), u"10"},
        {IntegerToString(int32_t(5), 2), u"101"},
        {IntegerToString(int32_t(-1), 10), u"-1"},
        {IntegerToString(int32_t(-1), 16), u"FFFFFFFF"},
        {IntegerToString(int16_t(-1), 16), u"FFFF"},
        {IntegerToString(int16_t(-32768), 10), u"-32768"},
        {IntegerToString(int32_t(INT32_MIN), 10), u"-2147483648"},
        {IntegerToString(int64_t(INT64_MIN), 10), u"-9223372036854775808"},
        {IntegerToString(int64_t(-1), 2), u"1111111111111111111111111111111111111111111111111111111111111111"},
        {IntegerToString(UINT64_MAX, 2), u"1111111111111111111111111111111111111111111111111111111111111111"},
        {osdep::UnsignedToString(uint16_t(0xBEEF), 16), u"BEEF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(c.text.view()), c.expected);
    for (uint32_t base : {0u, 1u, 37u})
        EXPECT_THROW(IntegerToString(int32_t(7), base), exception::UnableToConvert) << base;
}

TEST(Exceptions, AnswerTheirTextsAndCodes)
{
    using namespace exception;
    struct Case
    {
        std::function<void()> raise;
        const char* text;
        int32_t code;
    };
    const Case cases[] = {
        {[] { throw Exception(); }, "unspecified exception", -1},
        {[] { throw OutOfRange(); }, "Out of range", int32_t(0x8ABC7007)},
        {[] { throw BoundExceeded(); }, "A request was made that would exceed the bounds", int32_t(0x8ABC7007)},
        {[] { throw BoundExceeded2("f", 1, "x"); }, "A request was made that would exceed the bounds: x",
         int32_t(0x8ABC7007)},
        {[] { throw InvalidArgument(); }, "Invalid argument(s)", int32_t(0x8ABC700F)},
        {[] { throw NonexistentException2("f", 1, "y"); }, "The object does not exist: y", int32_t(0x8ABC700A)},
        {[] { throw ObjectAlreadyExists(); }, "Object already exists", int32_t(0x8ABC7009)},
        {[] { throw FileAlreadyExists(); }, "File already exists", int32_t(0x8ABC701B)},
        {[] { throw AccessDenied("f", 1, "/c/x"); }, "Access denied: /c/x", int32_t(0x8ABC7019)},
        {[] { throw DeserializationError(); }, "Failed to deserialize", int32_t(0x8ABC7014)},
        {[] { throw BufferOverflow(); }, "Buffer overflowed", int32_t(0x8ABC7017)},
        {[] { throw BadGuidString(); }, "Badly formatted Guid string.", int32_t(0x8ABC7032)},
        {[] { throw InvalidSequence(); }, "Invalid UTF8 encoding sequence", int32_t(0x8ABC7030)},
        {[] { throw SyntaxError("f", 1, WideString()); }, "SyntaxError", int32_t(0x8ABC7004)},
        {[] { throw SyntaxError("f", 1, WideString(u"bad \u20ac")); }, "SyntaxError: bad ?", int32_t(0x8ABC7004)},
        {[] { throw UnableToConvert(); }, "Unable to convert.", -1},
        {[] { throw InvalidLocale(); }, "Invalid locale", int32_t(0x8ABC7024)},
        {[] { throw NotImplemented(); }, "Not implemented", int32_t(0x80004001)},
        {[] { throw qv::bxl::osdep::OSException(); }, "Unknown error", 42},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.text);
            const auto* own = dynamic_cast<const Exception*>(&e);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->getErrorCode(), c.code) << c.text;
        }
    }
    const Exception plain;
    EXPECT_EQ(plain.file, nullptr);
    EXPECT_EQ(plain.line, 0u);
}

TEST(Exceptions, PosixErrorMapsTheErrorNumber)
{
    const std::pair<int, int32_t> cases[] = {{0, 0}, {ENOENT, 7}, {EACCES, 42}};
    for (const auto& [number, code] : cases) {
        errno = number;
        const qv::bxl::osdep::PosixError error;
        EXPECT_EQ(error.whatcode(), number);
        EXPECT_EQ(error.getErrorCode(), code);
        EXPECT_GT(std::strlen(error.what()), 0u);
    }
    EXPECT_EQ(qv::bxl::osdep::OSException().whatcode(), 0);
    EXPECT_EQ(qv::bxl::osdep::PosixError("gone", 2).getErrorCode(), 7);
}
