#include "qv/bxl/osdep/AbsTimeToString.h"
#include "qv/bxl/Exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace qv::bxl;
using namespace qv::bxl::osdep;

namespace {

AbsTime Since1970(int64_t nanoseconds)
{
    return AbsTime(nanoseconds, 1970, TimeUnit::k_nanoseconds, nullptr);
}

std::u16string Text(const AbsTime& t, uint32_t digits, const char16_t* date = u"%Y-%m-%d",
                    const char16_t* time = u"%H:%M:%S", bool timeFirst = false, const char16_t* suffix = nullptr)
{
    return std::u16string(AbsTimeToString(t, date, time, digits, 0, timeFirst, suffix).view());
}

// 2007-12-25 18:00:00 UTC.
constexpr int64_t kChristmas2007 = int64_t(1198605600) * 1000000000;

} // namespace

TEST(AbsTimeToString, FractionsRoundAndCarry)
{
    const AbsTime t = Since1970(999600000);
    EXPECT_EQ(Text(t, 3), u"1970-01-01 00:00:01.000");
    EXPECT_EQ(Text(t, 2), u"1970-01-01 00:00:01.00");
    EXPECT_EQ(Text(t, 1), u"1970-01-01 00:00:01.0");
    EXPECT_EQ(Text(t, 0), u"1970-01-01 00:00:01");
    EXPECT_EQ(Text(Since1970(123456789), 3), u"1970-01-01 00:00:00.123");
    EXPECT_EQ(Text(Since1970(kChristmas2007 + 6000000), 2), u"2007-12-25 18:00:00.01");
    EXPECT_EQ(Text(Since1970(kChristmas2007 + 499999999), 0), u"2007-12-25 18:00:00");
    EXPECT_EQ(Text(Since1970(kChristmas2007 + 500000001), 0), u"2007-12-25 18:00:01");
}

TEST(AbsTimeToString, SecondsOnTheRightSideOfAFraction)
{
    // Half a second before 1970 is still in 1969.
    EXPECT_EQ(Text(Since1970(-500000000), 3), u"1969-12-31 23:59:59.500");
    EXPECT_EQ(Text(Since1970(-1), 3), u"1970-01-01 00:00:00.000");
    // A fraction a hair below a whole second shows the next second, not the one before it.
    const AbsTime almost(0, 2082844805, 0xFFFFFFFF, 0xFFFFF800);
    EXPECT_EQ(Text(almost, 3), u"1970-01-01 00:00:06.000");
    EXPECT_EQ(Text(almost, 0), u"1970-01-01 00:00:06");
}

TEST(AbsTimeToString, FormatsAndFields)
{
    const AbsTime t = Since1970(kChristmas2007 + 250000000);
    EXPECT_EQ(std::u16string(AbsTimeToString(t, nullptr, nullptr, 3, 0, false, nullptr).view()),
              u"12/25/07 18:00:00"); // %X is no seconds field of its own
    EXPECT_EQ(Text(t, 3, u"%d.%m.%Y", u"%H:%M"), u"25.12.2007 18:00");
    EXPECT_EQ(Text(t, 3, u"", u"%H:%M:%S", true), u"18:00:00.250");
    EXPECT_EQ(Text(t, 3, u"%Y", u"", true), u"2007");
    EXPECT_EQ(Text(t, 1, u"%Y", u"%H:%M:%S", true, u"UTC"), u"18:00:00.3 UTC 2007");
    EXPECT_EQ(Text(t, 1, u"%Y", u"", false, u"UTC"), u"2007");
    EXPECT_EQ(Text(t, 2, u"%Y", u"%S|%#S|S|%%S"), u"2007 00.25|00.25|S|%S.25");
    EXPECT_EQ(std::u16string(DefaultDateFormat().view()), u"%x");
    EXPECT_EQ(std::u16string(DecimalSeparator().view()), u".");
}

TEST(AbsTimeToString, LimitsAndErrors)
{
    EXPECT_EQ(Text(AbsTime::min, 3), u"");
    EXPECT_THROW(Text(Since1970(0), 4), exception::InvalidArgument);
    WideString format(u"%S");
    AbsTime t = Since1970(999600000);
    InsertFractionalSeconds(format, t, 0);
    EXPECT_EQ(std::u16string(format.view()), u"%S");
    EXPECT_EQ(t, Since1970(999600000));
    EXPECT_THROW(InsertFractionalSeconds(format, t, 4), exception::InvalidArgument);
    InsertFractionalSeconds(format, t, 1);
    EXPECT_EQ(std::u16string(format.view()), u"%S.0");
    EXPECT_EQ(t, Since1970(1999600000));
    EXPECT_EQ(Text(Since1970(int64_t(0x7FFFFFFF) * 1000000000), 0), u"2038-01-19 03:14:07");
    EXPECT_EQ(Text(Since1970(-int64_t(0x80000000) * 1000000000), 0), u"1901-12-13 20:45:52");
    try {
        Text(Since1970(int64_t(0x80000000) * 1000000000), 0);
        FAIL();
    } catch (const exception::OutOfRange& e) {
        EXPECT_EQ(e.line, 407u);
    }
    EXPECT_THROW(Text(AbsTime::max, 0), exception::OutOfRange);
}

TEST(AbsTimeToString, TheProcessLocaleIsNeverChanged)
{
    // With a locale in the environment, the default formats still leave the process in the "C" locale.
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const AbsTime t = Since1970(kChristmas2007 + 250000000);
    EXPECT_EQ(std::u16string(AbsTimeToString(t, nullptr, nullptr, 3, 0, false, nullptr).view()), u"12/25/07 18:00:00");
    EXPECT_EQ(std::u16string(DefaultTimeFormat().view()), u"%X");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    unsetenv("LC_ALL");
}

TEST(AbsTimeToString, LocalTime)
{
    setenv("TZ", "XST-3", 1);
    tzset();
    const AbsTime t = Since1970(kChristmas2007);
    EXPECT_EQ(std::u16string(AbsTimeToString(t, u"%Y-%m-%d", u"%H:%M", 0, 1, false, nullptr).view()),
              u"2007-12-25 21:00");
    std::tm calendar{};
    AbsTimeToUtcCalendar(t, calendar, true);
    EXPECT_EQ(calendar.tm_hour, 18);
    EXPECT_EQ(calendar.tm_year, 107);
    EXPECT_GT(CurrentTimeLocked().integerPart(), 2082844800 + int64_t(1735689600));
}
