#include "qv/bxl/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace qv::bxl;

namespace {

std::string Ascii(unsigned index, double value, unsigned size = 32, int* result = nullptr)
{
    char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const int n = NumberToAscii(index, buffer, size, value);
    if (result)
        *result = n;
    return buffer;
}

} // namespace

TEST(NumberFormat, TableOfFormats)
{
    struct Case
    {
        unsigned index;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, 1234.5, "1234.5"},
        {0, 1e-5, "1E-05"},
        {0, 1e100, "1E+100"},
        {1, 2.5, "2"},
        {3, 2.0 / 3, "0.67"},
        {9, 1.0 / 3, "0.33333333"},
        {10, 12345, "1E+04"},
        {12, 12345, "1.23E+04"},
        {12, -1.5e-300, "-1.50E-300"},
        {19, 7, "07"},
        {21, 42.4, "0042"},
        {25, 1, "00000001"},
        {26, 0.5, "12"},
        {27, 0.0625, "1.5"},
        {31, 0.5, "720.00"},
        {34, 0.5, "43200.00"},
        {35, 1.5, "36:00"},
        {36, 1.5, "36:00:00"},
        {37, 0.5 + 1.25 / 86400, "12:00:01.2"},
        {38, 0.5 + 1.25 / 86400, "12:00:01.25"},
        {39, 0.5 + 1.25 / 86400, "12:00:01.250"},
        {40, 0.0625, "90:00"},
        {43, 1.0 / 86400 + 0.003 / 86400, "00:01.003"},
        {44, 39441.75, "18:00"},
        {45, 39441.75 + 61.0 / 86400, "18:01:01"},
        {46, 39441.75, "12/25 18:00"},
        {47, 39441.75, "12/25 18:00:00"},
        {48, 36526, "01/01/00"},
        {49, 39441.75, "12/25/07 18:00"},
        {50, 39441.75, "12/25/07 18:00:00"},
        {51, 39441.75, "25/12 18:00"},
        {53, 39441.75, "25/12/07"},
        {55, 39441.75, "25/12/07 18:00:00"},
        {56, 10, "0xA"},
        {59, 255.9, "0x00FF"},
        {63, -1.0, "0xFFFFFFFF"},
        {63, 1e20, "0x7FFFFFFF"},
        {63, NAN, "0x80000000"},
        {64, 39441.75, "12/25/2007"},
        {66, 39441.75, "12/25/2007 18:00:00"},
        {68, 39441.75, "25/12/2007 18:00"},
        {70, 60, "1900-02-29"},
        {71, 36526.75, "2000-01-01 18:00"},
        {72, 61, "1900-03-01 00:00:00"},
        {73, 0.5 + 1.25 / 86400, "12:00:01.2"},
        {74, 1234.5, "1234.5"},
        {1000, 0.5, "0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ascii(c.index, c.value), c.text) << "index " << c.index << " of " << c.value;

    int n = 0;
    EXPECT_EQ(Ascii(0, 1234.5, 32, &n), "1234.5");
    EXPECT_EQ(n, 6);
}

TEST(NumberFormat, CutTextsAndOverflow)
{
    int n = 0;
    EXPECT_EQ(Ascii(35, 2147483647.0, 32, &n), "***************");
    EXPECT_EQ(n, -15);
    EXPECT_EQ(Ascii(35, -2147483647.0, 8, &n), "*******");
    EXPECT_EQ(n, -7);
    EXPECT_EQ(Ascii(35, 2147483647.0, 1, &n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Ascii(3, 1234.5678, 5, &n), "1234");
    EXPECT_EQ(n, 7); // the whole length, beyond the buffer

    char untouched[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(NumberToAscii(0, untouched, 0, 1.0), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(NumberToAscii(0, nullptr, 32, 1.0), 0);

    char mark[32];
    EXPECT_EQ(SetOverflow(mark, 16), -15);
    EXPECT_STREQ(mark, "***************");
    EXPECT_EQ(SetOverflow(mark, 3), -2);
    EXPECT_STREQ(mark, "**");
}

TEST(NumberFormat, TextOfAnyLength)
{
    WideString out(u"old");
    EXPECT_EQ(NumberToText(1e40, 1, out), 41);
    EXPECT_EQ(std::u16string(out.view()), u"10000000000000000303786028427003666890752");
    EXPECT_EQ(NumberToText(2.5, 2, out), 3);
    EXPECT_EQ(std::u16string(out.view()), u"2.5");
    // A value that never fits gives the mark, and ends.
    EXPECT_EQ(NumberToText(3e9, 36, out), -15);
    EXPECT_EQ(std::u16string(out.view()), u"***************");
}

TEST(NumberFormat, Names)
{
    unsigned short index = 999;
    EXPECT_TRUE(FormatNameToIndex("HH:MM:SS", &index));
    EXPECT_EQ(index, 36);
    EXPECT_TRUE(FormatNameToIndex("hh:mm:ss", &index));
    EXPECT_EQ(index, 45);
    EXPECT_TRUE(FormatNameToIndex("hh:mm:ss.s", &index));
    EXPECT_EQ(index, 73);
    EXPECT_FALSE(FormatNameToIndex("general", &index));
    EXPECT_EQ(index, 73);

    char buffer[16];
    EXPECT_STREQ(FormatIndexToName(200, buffer, 8), "General");
    EXPECT_STREQ(FormatIndexToName(36, buffer, 4), "HH:");
    EXPECT_STREQ(FormatIndexToName(55, buffer, 16), "dd/mm/yy hh:mm:");
    EXPECT_EQ(FormatIndexToName(1, buffer, 0), buffer);
    for (unsigned i = 0; i < kDisplayFormatCount; ++i) {
        ASSERT_TRUE(FormatNameToIndex(pszFormat[i], &index));
        EXPECT_EQ(index, i);
    }
}

TEST(NumberFormat, DayNumbers)
{
    struct Case
    {
        double value;
        unsigned short fields[kDateFieldCount];
    };
    const Case cases[] = {
        {39441.75, {2007, 12, 25, 18, 0, 0, 0}},
        {60, {1900, 2, 29, 0, 0, 0, 0}},
        {61, {1900, 3, 1, 0, 0, 0, 0}},
        {1, {1900, 1, 1, 0, 0, 0, 0}},
        {0, {1900, 1, 0, 0, 0, 0, 0}},
        {1461, {1903, 12, 31, 0, 0, 0, 0}},
        {1462, {1904, 1, 1, 0, 0, 0, 0}},
        {65535, {2079, 6, 4, 0, 0, 0, 0}},
        {65537, {1900, 1, 1, 0, 0, 0, 0}}, // day numbers are 16-bit
        {36526 + 0.5 + 1.0 / 86400 + 0.123 / 86400, {2000, 1, 1, 12, 0, 1, 123}},
    };
    for (const Case& c : cases) {
        unsigned short fields[kDateFieldCount];
        GetDate0(&c.value, fields);
        EXPECT_TRUE(std::equal(fields, fields + kDateFieldCount, c.fields)) << c.value;
    }
}

TEST(NumberFormat, Nanoseconds)
{
    char buffer[32];
    EXPECT_EQ(NanosecsToAscii(129600000000000, 66, buffer, 32), 19);
    EXPECT_STREQ(buffer, "01/01/1900 12:00:00");
    char16_t wide[32];
    NanosecsToText(129600000000000, 66, wide, 32);
    EXPECT_EQ(std::u16string(wide), u"01/01/1900 00:00:00");
    NanosecsToText(129600000000000, 66, wide, 6);
    EXPECT_EQ(std::u16string(wide), u"01/01");
    wide[0] = u'x';
    NanosecsToText(0, 0, wide, 0);
    EXPECT_EQ(wide[0], u'x');
}
