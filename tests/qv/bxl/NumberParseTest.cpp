/*
 * Checks the parsers that turn text into numbers, day counts, nanoseconds and booleans. The
 * helpers Number, Days and Date wrap one parser each and return an empty optional on failure,
 * after checking that the output was left alone; tables of accepted and refused texts run through
 * them. Day 1 is 1 January 1900, and a time of day is a fraction of 86400 seconds. The shared
 * wYear supplies the year to dates written without one, so tests that depend on it either pin it
 * or run in a process of their own.
 */
#include "qv/bxl/NumberParse.h"
#include "qv/bxl/osdep/AbsTimeToString.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace qv::bxl;

namespace {

/// Fixes the year that dates without one take, and gives the process back the year it had.
class PinnedYear
{
public:
    // exchange stores the new year and returns the old one in a single atomic step, so the
    // destructor can put back even 0, the value wYear has before it is filled in.
    explicit PinnedYear(uint16_t year) : m_before(wYear.exchange(year)) {}
    ~PinnedYear() { wYear = m_before; }
    PinnedYear(const PinnedYear&) = delete;
    PinnedYear& operator=(const PinnedYear&) = delete;

private:
    uint16_t m_before;
};

std::optional<double> Number(const char* text)
{
    // -777 is a marker that no table here expects, so a failing parser that writes another number
    // is caught.
    double v = -777;
    if (!AsciiToNumber(text, &v)) {
        EXPECT_EQ(v, -777) << "a failed parse wrote its output";
        return std::nullopt;
    }
    return v;
}

std::optional<double> Days(const char* text)
{
    double v = -777;
    if (!AsciiToDays(text, &v)) {
        EXPECT_EQ(v, -777);
        return std::nullopt;
    }
    return v;
}

// index chooses the order of day, month and year; the default 0 reads the month first.
std::optional<double> Date(const char* text, int index = 0)
{
    double v = -777;
    if (!AsciiToDateTime(text, &v, index)) {
        EXPECT_EQ(v, -777);
        return std::nullopt;
    }
    return v;
}

} // namespace

TEST(NumberParse, Numbers)
{
    // A sign may stand before decimal digits but not before 0x. In 0xeE the letters are digits and
    // not an exponent: 14 * 16 + 14 = 238.
    const std::pair<const char*, double> good[] = {
        {"0x1F", 31},       {"0X1f", 31},   {" -1.5e3", -1500}, {"12 ", 12},      {"5.", 5},
        {".5", 0.5},        {"1E+2", 100},  {"0", 0},           {"007", 7},       {"+3", 3},
        {"2.5E-1", 0.25},   {"0e5", 0},     {"0xE", 14},        {"0xeE", 238},    {"1e0", 1},
        {"-0.125", -0.125}, {"1e22", 1e22}, {"1e-2  ", 0.01},   {"   42   ", 42},
    };
    for (const auto& [text, value] : good) {
        const auto parsed = Number(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_DOUBLE_EQ(*parsed, value) << text;
    }
    // A lone zero is treated more strictly than other numbers: "12 " and "5." pass above, "0 " and
    // "0." do not. An exponent needs at least one digit.
    for (const char* bad : {"0 ", "0.", "-0x10", "0x", "1e", "+", "", "1,5", "12a", "- 1", "1e+", "1.2.3", "0x1g",
                            "1 2", "e5", "1E5 x", "."}) {
        EXPECT_FALSE(Number(bad)) << bad;
    }
    double v = 0;
    EXPECT_FALSE(AsciiToNumber(nullptr, &v));
}

TEST(NumberParse, Durations)
{
    // Fields count from the right as seconds, minutes, hours and days. The leading field may
    // exceed its usual range, so 25:00:00 is 25/24 of a day and 90 is a minute and a half; an
    // empty leading field counts as zero.
    const std::pair<const char*, double> good[] = {
        {"1:30", 90 / 86400.0},
        {"1:02:03", 3723 / 86400.0},
        {"2:03:04:05", 2 + 3 / 24.0 + 4 / 1440.0 + 5 / 86400.0},
        {"25:00:00", 25 / 24.0},
        {"90", 90 / 86400.0},
        {"1.5", 1.5 / 86400.0},
        {"", 0},
        {"   ", 0},
        {". ", 0},
        {"1:30.5 ", 90.5 / 86400.0},
        {":30", 30 / 86400.0},
    };
    for (const auto& [text, value] : good) {
        const auto parsed = Days(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_DOUBLE_EQ(*parsed, value) << text;
    }
    // After the leading field, hours must stay below 24 and minutes and seconds below 60. A
    // fraction belongs to the seconds, so 1.5:2 fails.
    for (const char* bad : {"1:24:00:00", "1:60", ":", ".", "1.5:2", "1:2:3:4:5", "-1", "1:60:00", "1 2"}) {
        EXPECT_FALSE(Days(bad)) << bad;
    }
}

TEST(NumberParse, DatesInMonthDayYearOrder)
{
    const PinnedYear year(2024);
    // Two-digit years split between 73 and 74: 1/1/74 is day 27030, in 1974, and 1/1/73 is day
    // 63190, in 2073. 2/29/1900 is accepted as day 60 although the Gregorian calendar has no such
    // date, and the numbers of later days count it.
    const std::pair<const char*, double> good[] = {
        {"12/25/2007", 39441},
        {"12/25/2007 18:00", 39441.75},
        {"  12/25/2007  18:00 ", 39441.75},
        {"2007-12-25", 39441},
        {"2/29/1900", 60},
        {"12/31/2078", 65380},
        {"1/1/1900", 1},
        {"12/25", DateToDays(25, 12, 2024)},
        {"1/1/74", 27030},
        {"1/1/73", 63190},
        {"1/1/0", 36526},
        {"12/25/2007 18:30:15", 39441 + 18 / 24.0 + 30 / 1440.0 + 15 / 86400.0},
        {"2/29/2024 0:0", 45351},
    };
    for (const auto& [text, value] : good) {
        const auto parsed = Date(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_DOUBLE_EQ(*parsed, value) << text;
    }
    // Dashes need the year first, and one date cannot mix them with slashes. Years outside 1900 to
    // 2078 are refused. A space after the date must be followed by a time, and that time needs a
    // colon and an hour below 24.
    for (const char* bad : {"12-25-2007",
                            "12/25-2007",
                            "12.25.2007",
                            "2/29/2001",
                            "2/30/2000",
                            "13/1/2000",
                            "1/1/1899",
                            "1/1/2079",
                            "12/25/2007 24:00",
                            "12/25/2007 18",
                            "12/25/2007 ",
                            "12/25/2007/1",
                            "12-25",
                            "2007-12",
                            "/12/25",
                            "0/1/2000",
                            "1/0/2000",
                            "12/25/2007 18:60",
                            "12/25/2007 1:2:3:4",
                            "12",
                            "",
                            "   ",
                            "1/1/1000",
                            "1899-12-30"}) {
        EXPECT_FALSE(Date(bad)) << bad;
    }
}

TEST(NumberParse, DatesInOtherOrders)
{
    const PinnedYear year(2024);
    EXPECT_EQ(Date("25/12/2007", 53), 39441);
    EXPECT_EQ(Date("25/12/2007 18:00", 67), 39441.75);
    EXPECT_EQ(Date("2007-12-25", 53), 39441); // year-month-day in every order
    EXPECT_FALSE(Date("12/25/2007", 53));
    EXPECT_EQ(Date("2007/12/25", 70), 39441);
    EXPECT_EQ(Date("2007-12-25", 70), 39441);
    // The index settles which field is which: here 24 is the year, taken as 2024, and 25 is the
    // day.
    EXPECT_EQ(Date("24/12/25", 71), DateToDays(25, 12, 2024));
    EXPECT_FALSE(Date("12/25", 72)); // a year and a month, but no day
}

TEST(NumberParse, TheCurrentYearIsReadOnce)
{
    // Once for the life of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    // 0 stands for a year not yet read. A date parsed by another test could have filled it in,
    // hence the separate process.
    EXPECT_EQ(wYear.load(), 0);
    EXPECT_TRUE(Date("12/25"));
    const uint16_t year = wYear.load();
    EXPECT_GE(year, 2026);
    // Compared with the stored year and not with the clock, so a new year that begins during the
    // test changes nothing.
    EXPECT_EQ(Date("1/1"), DateToDays(1, 1, year));
}

TEST(NumberParse, DayNumbersOfDates)
{
    // The arguments are day, month, year. 4 June 2079 gives 65535, the largest 16-bit value, and
    // lies beyond the years that the text parser accepts.
    EXPECT_EQ(DateToDays(1, 1, 1900), 1);
    EXPECT_EQ(DateToDays(29, 2, 1900), 60);
    EXPECT_EQ(DateToDays(1, 3, 1900), 61);
    EXPECT_EQ(DateToDays(1, 1, 2000), 36526);
    EXPECT_EQ(DateToDays(31, 12, 2078), 65380);
    EXPECT_EQ(DateToDays(4, 6, 2079), 65535);
}

TEST(NumberParse, Values)
{
    const PinnedYear year(2024);
    double v = 0;
    ASSERT_TRUE(AsciiToValue("42", &v, 0));
    EXPECT_EQ(v, 42);
    ASSERT_TRUE(AsciiToValue("1:30", &v, 0));
    EXPECT_EQ(v, 90 / 86400.0);
    ASSERT_TRUE(AsciiToValue("12/25/2007", &v, 0));
    EXPECT_EQ(v, 39441);
    ASSERT_TRUE(AsciiToValue("25/12/2007", &v, 53));
    EXPECT_EQ(v, 39441);
    v = 5;
    // Empty text is no value here, although AsciiToDays reads it as 0. The 5 stored before shows
    // that the three failures write nothing.
    EXPECT_FALSE(AsciiToValue("", &v, 0));
    EXPECT_FALSE(AsciiToValue(nullptr, &v, 0));
    EXPECT_FALSE(AsciiToValue("soon", &v, 0));
    EXPECT_EQ(v, 5);

    ASSERT_TRUE(AsciiToDayValue("12/25/2007 18:00", &v));
    EXPECT_EQ(v, 39441.75);
    ASSERT_TRUE(TextToDayValue(u"1:30", &v));
    EXPECT_EQ(v, 90 / 86400.0);
    ASSERT_TRUE(AsciiToDouble("0x10", &v));
    EXPECT_EQ(v, 16);
    ASSERT_TRUE(TextToDouble(u" 2.5e1", &v));
    EXPECT_EQ(v, 25);
    EXPECT_FALSE(TextToDouble(u"1\u0661", &v)); // becomes "1?"
    EXPECT_FALSE(TextToDouble(nullptr, &v));
    EXPECT_EQ(v, 25);
}

TEST(NumberParse, Nanoseconds)
{
    const PinnedYear year(2024);
    // Fractions of a second are dropped, not rounded: 0.5 gives 0, and 7.9 seconds count as 7.
    // 12/25/2007 is day 39441, and 39441 * 86400 = 3407702400 seconds.
    const std::pair<const char*, int64_t> good[] = {
        {"1:30", 90000000000}, {"12/25/2007", 3407702400000000000}, {"0.5", 0},
        {"3", 3000000000},     {"1:00:00:07.9", 86407000000000},    {"12/25/2007 18:00:01", 3407767201000000000},
    };
    for (const auto& [text, ns] : good) {
        int64_t v = -1;
        ASSERT_TRUE(AsciiToNanosecs(text, &v)) << text;
        EXPECT_EQ(v, ns) << text;
    }
    int64_t v = -1;
    ASSERT_TRUE(TextToNanosecs(u"3", &v));
    EXPECT_EQ(v, 3000000000);
    v = -1;
    EXPECT_FALSE(AsciiToNanosecs("soon", &v));
    EXPECT_FALSE(AsciiToNanosecs("9300000000", &v)); // 9.3e9 s is beyond 64 bits of nanoseconds
    EXPECT_EQ(v, -1);
}

TEST(NumberParse, Booleans)
{
    const std::pair<const char*, bool> good[] = {
        {"Yes", true},           {"on", true},   {"Y", true},
        {"TRUE", true},          {"t", true},    {"It Just Works", true},
        {"unbelievable!", true}, {"Nil", false}, {"yeah, right", false},
        {"OFF", false},          {"n", false},   {"False", false},
    };
    for (const auto& [text, value] : good) {
        // Starts as the opposite, so a parser that returns true without writing is caught.
        bool b = !value;
        ASSERT_TRUE(AsciiToBool(text, &b)) << text;
        EXPECT_EQ(b, value) << text;
    }
    bool b = true;
    // The whole text has to match: a trailing space spoils "yes ", and digits are not booleans.
    for (const char* bad : {"maybe", "", "yes ", "1"})
        EXPECT_FALSE(AsciiToBool(bad, &b)) << bad;
    EXPECT_FALSE(AsciiToBool(nullptr, &b));
    EXPECT_TRUE(b);

    ASSERT_TRUE(TextToBool(u"NO", &b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(TextToBool(u"True", &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(TextToBool(u"", &b));
    EXPECT_FALSE(TextToBool(nullptr, &b));
}

TEST(NumberParse, ThreadsAgreeOnTheCurrentYear)
{
    // The first date parses race to fill in the year while other threads use the shared calendar.
    if (test::HandedToAProcessOfItsOwn())
        return;
    // Sized before the threads start, so no element moves. Each thread writes at its own index,
    // and the results are read after the joins.
    std::vector<double> results(8);
    std::vector<std::u16string> texts(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] {
            EXPECT_TRUE(AsciiToDateTime("1/1", &results[i], 0));
            // 1198605600 is 25 December 2007, 18:00:00 UTC, so thread i gets the year 2007 and the
            // seconds 00 to 07.
            const AbsTime t(int64_t(1198605600) + int64_t(i), 1970, TimeUnit::k_seconds, nullptr);
            texts[i] = std::u16string(osdep::AbsTimeToString(t, u"%Y", u"%S", 0, 1, false, nullptr).view());
        });
    }
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], DateToDays(1, 1, wYear.load()));
        EXPECT_EQ(texts[i], u"2007 0" + std::u16string(1, char16_t(u'0' + i)));
    }
}
