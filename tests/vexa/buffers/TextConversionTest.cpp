/*
 * Checks the conversions between narrow and wide text and the error texts built for callers, above
 * all what happens at the end of the buffer: text is cut to fit, a terminator is kept and nothing
 * is written when there is no room or an error is held.
 */
#include "vexa/source/User/Buffer/TextConversion.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextConversions, NarrowingCutsAndAlwaysTerminates)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    // A size of 1 leaves room for the terminator only, so the second character must stay 'x'.
    UnicodeToMultiByte(out, 1, u"abc");
    EXPECT_EQ(std::string(out, 2), std::string("\0x", 2));
    UnicodeToMultiByte(out, 4, u"abcdef");
    EXPECT_EQ(std::string(out), "abc");
    // The low byte of each character.
    UnicodeToMultiByte(out, 4, u"\u0141\u00e9");
    // 0x0141 loses its high byte and becomes 0x41; 0x00E9 becomes 0xE9.
    EXPECT_EQ(std::string(out), "\x41\xe9");
}

TEST(TextConversions, WideningNeverLeavesATextOpen)
{
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    MultiByteToUnicode(nullptr, 4, "abc");
    MultiByteToUnicode(out, 0, "abc");
    EXPECT_EQ(std::u16string(out, 4), u"xxxx");
    MultiByteToUnicode(out, 4, "abc");
    EXPECT_EQ(std::u16string(out), u"abc");
    // A source that fills the buffer is cut to leave room for the terminator.
    MultiByteToUnicode(out, 4, "abcd");
    EXPECT_EQ(std::u16string(out), u"abc");
    MultiByteToUnicode(out, 4, "\xe9");
    EXPECT_EQ(out[0], u'\u00e9');
}

TEST(ErrorTexts, EveryCodeHasTheOneTextPaddedWithZeros)
{
    char text[255];
    // Filled with 'x' so that the zeros after the text must come from the call: 37 characters,
    // then zeros from index 37 to 254.
    std::memset(text, 'x', sizeof(text));
    int32_t status = 0;
    GetErrorTextA(kErrTimeout, text, 255, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(text), "Error strings are not available in RT");
    EXPECT_EQ(std::string(text).size(), 37u);
    for (int i = 37; i < 255; ++i)
        ASSERT_EQ(text[i], 0) << i;

    char16_t wide[255];
    GetErrorTextW(0, wide, 255, 0, status);
    EXPECT_EQ(std::u16string(wide), u"Error strings are not available in RT");

    char small[6];
    // Five characters and the terminator fill the six bytes.
    GetErrorTextA(0, small, 6, 0, status);
    EXPECT_EQ(std::string(small), "Error");
}

TEST(ErrorTexts, NothingIsWrittenWithAnErrorHeldOrWithoutMemory)
{
    char text[8] = "keep";
    char16_t wide[8] = u"keep";
    int32_t status = kErrTimeout;
    GetErrorTextA(0, text, 8, 0, status);
    GetErrorTextW(0, wide, 8, 0, status);
    EXPECT_EQ(status, kErrTimeout);
    EXPECT_EQ(std::string(text), "keep");
    EXPECT_EQ(std::u16string(wide), u"keep");

    status = 0;
    {
        // Lives only for this block, so allocations work again before the checks run.
        ksl::AllocationFailure failure;
        GetErrorTextW(0, wide, 8, 0, status);
    }
    EXPECT_EQ(status, kErrOutOfMemory);
    EXPECT_EQ(std::u16string(wide), u"keep");
}

} // namespace
