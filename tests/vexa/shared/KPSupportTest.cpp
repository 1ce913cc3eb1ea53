#include "platform/os/Files.h"
#include "tests/support/Environment.h"
#include "vexa/shared/KPAtomic.h"
#include "vexa/shared/KPFile.h"
#include "vexa/shared/KPFormat.h"
#include "vexa/shared/KPVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

KP_VERSION_BLOCK("Corvane", "Copyright Corvane", "TESTS", "tests.out", "Support tests", "4.0.0f3", "TESTS",
                 "qv/vxworks/ppc/gcc/release");

namespace {

std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = kpVsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    EXPECT_EQ(result, int32_t(std::strlen(buffer))) << format;
    return buffer;
}

int32_t FormatInto(char* buffer, uint32_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = kpVsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

} // namespace

TEST(KPFormat, LaysOutIntegers)
{
    EXPECT_EQ(Format("%5d|%-5d|%05d", -42, -42, -42), "  -42|-42  |-0042");
    EXPECT_EQ(Format("%+u %#o %x %#x %X", 5u, 8u, 255u, 255u, 255u), "+5 010 ff 0xff FF");
    EXPECT_EQ(Format("%.3d|%08.3d|%#06x", 7, 7, 255), "007|     007|0x00ff");
    EXPECT_EQ(Format("%.0d|% d|%i|%ld", 0, 3, -2147483647 - 1, 12), "0| 3|-2147483648|12");
    EXPECT_EQ(Format("%*d|%-*d|%.*d", 4, 1, 3, 2, 2, 3), "   1|2  |03");
    EXPECT_EQ(Format("%*d|", -3, 9), "9  |") << "a negative width from an argument left-justifies";
    EXPECT_EQ(Format("100%% %5%"), "100% %");
}

TEST(KPFormat, LaysOutCharactersAndStrings)
{
    EXPECT_EQ(Format("%5c|%-3c|", 'x', 'y'), "    x|y  |");
    EXPECT_EQ(Format("[%s][%.2s][%5s][%-4s]", nullptr, "abc", "ab", "ab"), "[][ab][   ab][ab  ]");
    EXPECT_EQ(Format("%ls %lc", u"w\u0141de", 0x141 + 'A' - 0x41), std::string("w\x41"
                                                                               "de A"));
    int32_t count = 0;
    EXPECT_EQ(Format("abc%n!", &count), "abc!");
    EXPECT_EQ(count, 3);
}

TEST(KPFormat, ShowsWhatItDoesNotSupport)
{
    EXPECT_EQ(Format("%f %d %Lg", 1.5, 7, 2.5L), "<<'f' not supported>> 7 <<'g' not supported>>");
    EXPECT_EQ(Format("a%kb%d", 1), "a<<invalid conversion specifier 'k'>>");
}

TEST(KPFormat, CutsTheTextAtTheEndOfTheBuffer)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(FormatInto(buffer, 0, "abc"), -1);
    EXPECT_EQ(buffer[0], '#') << "size 0 writes nothing at all";
    EXPECT_EQ(FormatInto(buffer, 4, "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(FormatInto(buffer, 4, "abcd%d", 5), -1);
    EXPECT_STREQ(buffer, "abc") << "the NUL is put at the end";

    testing::internal::CaptureStdout();
    const int32_t result = kpDebugPrintf("%s", std::string(300, 'p').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(254, 'p'));
    EXPECT_EQ(result, -1);
}

TEST(KPFormat, AssertionsHaltByTheFlagOfTheirLevel)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(kpAssertPrintf(25, "notice %d\n", 1), 9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "notice 1\n");
    EXPECT_DEATH(kpAssertPrintf(15, "warning\n"), "kpHalt");
    kpAssertWarningHalt = 0;
    EXPECT_EQ(kpAssertPrintf(15, "warning\n"), 8);
    EXPECT_DEATH(kpHalt(), "kpHalt");
}

TEST(KPAtomic, ChangesWordsAndAnswersAsTheCountersNeed)
{
    uint32_t word = 1;
    EXPECT_EQ(kpAtomicAdd(&word, -1), 0u);
    EXPECT_EQ(kpAtomicAdd(&word, -1), 0xFFFFFFFFu);
    EXPECT_EQ(kpAtomicExchange(&word, 6), 0xFFFFFFFFu);
    kpAtomicOr(&word, 0x9);
    EXPECT_EQ(word, 0xFu);
    kpAtomicAnd(&word, 0x3);
    EXPECT_EQ(word, 0x3u);
}

TEST(KPVersion, WritesTheTextForms)
{
    char buffer[kKPVersionLongStringSize];
    const tKPVersion release = 0x0250C001, development = 0x02500000 | 3 << 9 | 17;
    EXPECT_EQ(kpVersionToString(release, buffer), buffer + 7);
    EXPECT_STREQ(buffer, "2.5.0f1");
    kpVersionToLongString(&release, buffer);
    EXPECT_STREQ(buffer, "2.5.0f1");
    kpVersionToString(&development, buffer);
    EXPECT_STREQ(buffer, "2.5.0d17");
    kpVersionToLongString(development, buffer);
    EXPECT_STREQ(buffer, "2.5.0d3.17");
    kpVersionToString(0x02104001, buffer);
    EXPECT_STREQ(buffer, "2.1.0a1");
    kpVersionToString(0x01B0C000, buffer);
    EXPECT_STREQ(buffer, "1.11.0f0");
    kpVersionToLongString(0xFFFF7FFF, buffer);
    EXPECT_STREQ(buffer, "255.15.15a31.511") << "the longest form fits";
}

TEST(KPVersion, ChecksRanges)
{
    EXPECT_EQ(kpCheckVersionRange(0x0210C001, 0x0180C000, 0x0210C001, 0x0180C000), 0);
    EXPECT_EQ(kpCheckVersionRange(0x0210C001, 0x0180C000, 0x0170C000, 0x0100C000), -50252);
    EXPECT_EQ(kpCheckVersionRange(0x0170C000, 0x0100C000, 0x0210C001, 0x0180C000), -50253);
    EXPECT_EQ(kpCheckVersionRange(0x0100C000, 0x0180C000, 0x0210C001, 0x0180C000), -50000);
    EXPECT_EQ(kpCheckVersionRange(0x0210C001, 0x0180C000, 0x0100C000, 0x0180C000), -50000);
}

TEST(KPVersion, HandsOutTheModulesVersionBlock)
{
    const char* const* strings = kpGetVersionStrings();
    EXPECT_STREQ(strings[0], "nQVVersion_CompanyName=Corvane");
    EXPECT_STREQ(strings[6], "nQVVersion_FileVersion=4.0.0f3");
    EXPECT_STREQ(strings[7], "nQVVersion_InternalName=TESTS 4.0.0f3");
    EXPECT_TRUE(
        std::regex_match(strings[8], std::regex("nQVVersion_Comments=20[0-9]{2}/[01][0-9]/[0-3][0-9] "
                                                "[0-2][0-9]:[0-5][0-9]:[0-6][0-9], qv/vxworks/ppc/gcc/release")))
        << strings[8];
    EXPECT_EQ(strings[9], nullptr);
}

TEST(KPFile, ReadsAFileOfTheDiskByItsControllerPath)
{
    test::WriteRootFile("disk/c/qv-vexa/bin/data.bin", "0123456789");
    tKPFile file;
    int32_t status = 0;
    EXPECT_EQ(file.open("/c/qv-vexa/bin/data.bin", 0, status), nullptr);
    EXPECT_EQ(status, -50256);
    EXPECT_FALSE(file.isOpen());

    status = 0;
    ASSERT_NE(file.open("/c/qv-vexa/bin/data.bin", tKPFile::kModeRead, status), nullptr);
    char bytes[4] = {};
    EXPECT_EQ(file.seek(3, SEEK_SET, status), 3u);
    EXPECT_EQ(file.getSize(), 10u);
    EXPECT_EQ(file.read(bytes, 3, status), 3u);
    EXPECT_EQ(std::string(bytes, 3), "345") << "the size leaves the position";
    EXPECT_EQ(file.seek(1, SEEK_END, status), 0u);
    EXPECT_EQ(status, -50150);

    status = 0;
    file.close();
    EXPECT_EQ(file.read(bytes, 1, status), 0u);
    EXPECT_EQ(status, -50150);
    status = 0;
    EXPECT_EQ(file.open("/c/../../outside", tKPFile::kModeRead, status), nullptr);
    EXPECT_EQ(status, -50150);
}
