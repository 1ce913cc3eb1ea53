// Numbers in the "C" form on one thread while the host, and every other thread, keep a decimal comma.
#include "platform/os/NumericLocale.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

/// What the calling thread writes and reads for 4.99708.
struct Numbers
{
    std::string written;
    double read = 0;
};

Numbers ThisThread()
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", 4.99708);
    return {text, std::strtod("4.99708", nullptr)};
}

TEST(NumericLocale, TheCallingThreadAloneWritesAndReadsADecimalPointUntilTheGuardEnds)
{
    const test::CommaLocale comma;
    ASSERT_EQ(ThisThread().written, "4,99708") << "the host writes a decimal comma";
    {
        const os::CNumericLocale numbers;
        ASSERT_TRUE(numbers.Held());
        EXPECT_EQ(ThisThread().written, "4.99708");
        EXPECT_EQ(ThisThread().read, 4.99708);
        {
            const os::CNumericLocale nested;
            EXPECT_EQ(ThisThread().written, "4.99708");
        }
        EXPECT_EQ(ThisThread().written, "4.99708") << "the outer guard still holds";

        Numbers other;
        std::thread([&] { other = ThisThread(); }).join();
        EXPECT_EQ(other.written, "4,99708");
        EXPECT_EQ(other.read, 4.0);
        EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8") << "the process keeps its locale";
    }
    EXPECT_EQ(test::HostNumbers(), "de_DE.UTF-8 ,");
    EXPECT_EQ(ThisThread().written, "4,99708");
    EXPECT_EQ(ThisThread().read, 4.0);
}

TEST(NumericLocale, AThreadWithALocaleOfItsOwnGetsThatOneBack)
{
    const test::CommaLocale comma;
    std::thread([] {
        const locale_t own = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
        ASSERT_NE(own, locale_t{});
        const locale_t global = uselocale(own);
        {
            const os::CNumericLocale numbers;
            EXPECT_EQ(ThisThread().written, "4.99708");
        }
        EXPECT_EQ(uselocale(locale_t{}), own);
        EXPECT_EQ(ThisThread().written, "4,99708");
        uselocale(global);
        freelocale(own);
    }).join();
}

} // namespace
