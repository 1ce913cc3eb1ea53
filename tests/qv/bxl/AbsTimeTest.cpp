#include "qv/bxl/AbsTime.h"
#include "qv/bxl/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace qv::bxl;
using nQVKP100::tFixedPoint128;

namespace {

tFixedPoint128::Words W(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return {w0, w1, w2, w3};
}

int64_t Rounded(double value, RoundingMode mode, int32_t* status = nullptr)
{
    tFixedPoint128 v(value);
    tFixedPoint128::roundToInteger(mode, tFixedPoint128::FromParts(std::numeric_limits<int64_t>::max(), 0),
                                   tFixedPoint128::FromParts(std::numeric_limits<int64_t>::min(), 0), v, status);
    EXPECT_EQ(v.fractionBits(), 0u);
    return v.integerPart();
}

} // namespace

TEST(FixedPoint, DoublesConvertExactlyBothWays)
{
    const tFixedPoint128 v(-2.25);
    EXPECT_EQ(v.words(), W(0xFFFFFFFF, 0xFFFFFFFD, 0xC0000000, 0));
    EXPECT_EQ(v.toDouble(), -2.25);
    EXPECT_EQ(tFixedPoint128(1.0).words(), W(0, 1, 0, 0));
    EXPECT_EQ(tFixedPoint128(0.0).words(), W(0, 0, 0, 0));
    EXPECT_EQ(tFixedPoint128(4294967296.5).words(), W(1, 0, 0x80000000, 0));
    EXPECT_EQ(tFixedPoint128(0x1p-64).words(), W(0, 0, 0, 1));
    EXPECT_EQ(tFixedPoint128(0x1p-65).words(), W(0, 0, 0, 0));
    EXPECT_EQ(tFixedPoint128(3.0, 0.5).toDouble(), 3.5);
    EXPECT_EQ(AbsTime::min.words(), W(0x80000000, 0, 0, 0));
    EXPECT_EQ(AbsTime::max.words(), W(0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_EQ(tFixedPoint128(std::numeric_limits<double>::infinity()), AbsTime::max);
    EXPECT_EQ(tFixedPoint128(-std::numeric_limits<double>::quiet_NaN()), AbsTime::min);
    EXPECT_EQ(tFixedPoint128(-std::numeric_limits<double>::infinity()), AbsTime::min);
}

TEST(FixedPoint, ArithmeticCarriesThroughAllWords)
{
    const tFixedPoint128 ulp(0, 0, 0, 1);
    EXPECT_EQ((tFixedPoint128(0, 0, 0xFFFFFFFF, 0xFFFFFFFF) + ulp).words(), W(0, 1, 0, 0));
    EXPECT_EQ((tFixedPoint128(0, 1, 0, 0) - ulp).words(), W(0, 0, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_EQ((-tFixedPoint128(0)).words(), W(0, 0, 0, 0));
    EXPECT_EQ((-ulp).words(), W(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_EQ((5 - tFixedPoint128(1.5)).toDouble(), 3.5);
    EXPECT_EQ((AbsTime::max + ulp), AbsTime::min); // wraps

    EXPECT_EQ((tFixedPoint128(1.5) * tFixedPoint128(-2.25)).toDouble(), -3.375);
    EXPECT_EQ((tFixedPoint128(-3) * tFixedPoint128(-7)).toDouble(), 21.0);
    // Half an ulp rounds away from zero: 0.5 ulp x 1 ulp... shown with 2^-33 x 2^-32 = 2^-65.
    EXPECT_EQ((tFixedPoint128(0, 0, 0, 2) * tFixedPoint128(0x1p-1)).words(), W(0, 0, 0, 1));
    EXPECT_EQ((tFixedPoint128(0, 0, 0, 1) * tFixedPoint128(0x1p-1)).words(), W(0, 0, 0, 1));
    EXPECT_EQ((tFixedPoint128(0, 0, 0, 1) * tFixedPoint128(0x1p-2)).words(), W(0, 0, 0, 0));
    EXPECT_EQ((tFixedPoint128(-1) * tFixedPoint128(0, 0, 0, 1) * tFixedPoint128(0x1p-1)).words(),
              W(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));

    EXPECT_EQ((tFixedPoint128(1) / tFixedPoint128(3)).words(), W(0, 0, 0x55555555, 0x55555555));
    EXPECT_EQ((tFixedPoint128(-1) / tFixedPoint128(3)).words(), W(0xFFFFFFFF, 0xFFFFFFFF, 0xAAAAAAAA, 0xAAAAAAAB));
    EXPECT_EQ((tFixedPoint128(7.5) / tFixedPoint128(-2.5)).toDouble(), -3.0);
    EXPECT_EQ((tFixedPoint128(1) / tFixedPoint128(0, 0, 0, 1)).words(), W(0, 0, 0, 0)); // 2^64 wraps out
    tFixedPoint128 rest;
    EXPECT_EQ(tFixedPoint128::divide(tFixedPoint128(-7), tFixedPoint128(2), &rest).toDouble(), -3.5);
    EXPECT_TRUE(rest.isZero());
    tFixedPoint128::divide(tFixedPoint128(-1), tFixedPoint128(3), &rest);
    EXPECT_EQ(rest.words(), W(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)); // -1 ulp, the dividend's sign
}

TEST(FixedPoint, ShiftsAndComparisons)
{
    EXPECT_EQ((tFixedPoint128(-4) >> 1).toDouble(), -2.0);
    EXPECT_EQ((tFixedPoint128(1) >> 33).words(), W(0, 0, 0, 0x80000000));
    EXPECT_EQ((tFixedPoint128(1) >> 128).words(), W(0, 1, 0, 0)); // the count is taken modulo 128
    EXPECT_EQ(tFixedPoint128(1).shifted(-3).toDouble(), 8.0);
    EXPECT_TRUE(tFixedPoint128(1).shifted(-128).isZero());
    EXPECT_EQ(tFixedPoint128(-1).shifted(200).words(), W(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_TRUE(tFixedPoint128(-1).shifted(200, false).isZero());
    EXPECT_EQ((tFixedPoint128(0xF0F0F0F0u, 1, 2, 3) & tFixedPoint128(0xFF, 3, 3, 1)).words(), W(0xF0, 1, 2, 1));

    EXPECT_LT(tFixedPoint128(-0.5), tFixedPoint128(0.25));
    EXPECT_LT(tFixedPoint128(0.25), tFixedPoint128(0.5));
    EXPECT_LT(AbsTime::min, tFixedPoint128(-1e18));
    EXPECT_TRUE(tFixedPoint128(2.5) != 2);
    EXPECT_FALSE(tFixedPoint128(2) != 2u);
    EXPECT_TRUE(tFixedPoint128(3).isOdd());
    EXPECT_TRUE(tFixedPoint128(-0.5).isNegative());
    EXPECT_EQ(tFixedPoint128(0x12345678u, 0x9ABCDEF0u, 0, 0).toInt32(), int32_t(0x9ABCDEF0));
}

TEST(FixedPoint, RoundingModes)
{
    struct Case
    {
        double value;
        RoundingMode mode;
        int64_t expected;
    };
    const Case cases[] = {
        {2.5, RoundingMode::k_nearestEven, 2},   {3.5, RoundingMode::k_nearestEven, 4},
        {-2.5, RoundingMode::k_nearestEven, -2}, {-2.7, RoundingMode::k_nearestEven, -3},
        {-0.3, RoundingMode::k_nearestEven, 0},  {2.6, RoundingMode::k_nearestEven, 3},
        {-2.5, RoundingMode::k_up, -2},          {2.1, RoundingMode::k_up, 3},
        {-2.5, RoundingMode::k_down, -3},        {2.5, RoundingMode::k_down, 2},
        {-2.9, RoundingMode::k_towardZero, -2},  {2.9, RoundingMode::k_towardZero, 2},
    };
    for (const Case& c : cases) {
        int32_t status = 0;
        EXPECT_EQ(Rounded(c.value, c.mode, &status), c.expected) << c.value << " mode " << int(c.mode);
        EXPECT_EQ(status, 0);
    }
    int32_t status = 0;
    EXPECT_EQ(Rounded(-2.7, RoundingMode(5), &status), -2);
    EXPECT_EQ(status, -50003);
}

TEST(FixedPoint, RoundingReportsTheRangeAndKeepsAnEarlierError)
{
    tFixedPoint128 v(2147483648.0);
    int32_t status = 0;
    tFixedPoint128::roundToInteger(RoundingMode::k_towardZero, tFixedPoint128(int32_t(0x7FFFFFFF)),
                                   tFixedPoint128(int32_t(-0x7FFFFFFF - 1)), v, &status);
    EXPECT_EQ(status, -50175);
    EXPECT_EQ(v.toDouble(), 2147483648.0); // not clamped

    tFixedPoint128 top = AbsTime::max;
    status = 0;
    tFixedPoint128::roundToInteger(RoundingMode::k_up, AbsTime::max, AbsTime::min, top, &status);
    EXPECT_EQ(status, -50175); // the step past the top wraps

    tFixedPoint128 w(1.5);
    status = -7;
    tFixedPoint128::roundToInteger(RoundingMode(9), AbsTime::max, AbsTime::min, w, &status);
    EXPECT_EQ(status, -7);
}

TEST(AbsTime, CountsSinceAnEpoch)
{
    int32_t status = 0;
    EXPECT_EQ(AbsTime(0, 1970, TimeUnit::k_nanoseconds, &status).words(), W(0, 2082844800, 0, 0));
    const AbsTime oneNano(1, 1970, TimeUnit::k_nanoseconds, &status);
    EXPECT_EQ(oneNano.integerPart(), 2082844800);
    EXPECT_EQ(oneNano.fractionBits(), 18446744073u);
    EXPECT_EQ(AbsTime(-3, 1970, TimeUnit::k_seconds, &status).integerPart(), 2082844797);
    EXPECT_EQ(AbsTime(2, 1904 + 66, TimeUnit::k_days, &status).integerPart(), 2082844800 + 172800);
    EXPECT_EQ(AbsTime(1, 1601, TimeUnit::k_hours, &status).integerPart(), -9561628800 + 3600);
    EXPECT_EQ(AbsTime(-1, 1, TimeUnit::k_milliseconds, &status).toDouble(), -60052752000.001);
    EXPECT_EQ(status, 0);

    const AbsTime unknownUnit(5, 1970, TimeUnit(0x36CAD7C1), &status);
    EXPECT_EQ(status, -50003);
    EXPECT_EQ(unknownUnit.integerPart(), 2082844805);
    status = 0;
    EXPECT_EQ(AbsTime(5, 2000, TimeUnit::k_seconds, &status).integerPart(), 5);
    EXPECT_EQ(status, -50003);

    // 2^62 days does not fit in 64 bits of seconds, whatever the sign of the wrapped product.
    for (int64_t days : {int64_t(1) << 62, int64_t(1) << 58, -(int64_t(1) << 60)}) {
        status = 0;
        AbsTime(days, 1970, TimeUnit::k_days, &status);
        EXPECT_EQ(status, -50175) << days;
    }
    status = 0;
    AbsTime(std::numeric_limits<int64_t>::max(), 1970, TimeUnit::k_seconds, &status);
    EXPECT_EQ(status, -50175);
}

TEST(AbsTime, ToCountReversesTheCountConstructor)
{
    int32_t status = 0;
    const AbsTime start1970(0, 0x7B2, TimeUnit::k_seconds, &status);
    EXPECT_EQ(start1970.toCount(1970, TimeUnit::k_seconds, RoundingMode::k_towardZero, &status), 0);
    EXPECT_EQ(AbsTime(2082844800u).toCount(1970, TimeUnit::k_nanoseconds, RoundingMode::k_towardZero, &status), 0);
    const AbsTime t(1735689600123456789, 1970, TimeUnit::k_nanoseconds, &status);
    EXPECT_EQ(t.toCount(1970, TimeUnit::k_nanoseconds, RoundingMode::k_nearestEven, &status), 1735689600123456789);
    EXPECT_EQ(t.toCount(1970, TimeUnit::k_milliseconds, RoundingMode::k_towardZero, &status), 1735689600123);
    EXPECT_EQ(t.toCount(1601, TimeUnit::k_hundredNanoseconds, RoundingMode::k_towardZero, &status), 133801632001234567);
    EXPECT_EQ(t.toCount(1970, TimeUnit::k_days, RoundingMode::k_towardZero, &status), 20089);
    EXPECT_EQ(status, 0);

    t.toCount(1970, TimeUnit::k_attoseconds, RoundingMode::k_towardZero, &status);
    EXPECT_EQ(status, -50175);
    status = 0;
    t.toCount(1969, TimeUnit::k_seconds, RoundingMode::k_towardZero, &status);
    EXPECT_EQ(status, -50003);
}

TEST(AbsTime, IntervalsAndSeconds)
{
    const AbsTime one(1u), two(2u), three(3u);
    EXPECT_TRUE(AbsTime::overlaps(one, two, two, three));
    EXPECT_FALSE(AbsTime::overlaps(one, one, two, three));
    EXPECT_TRUE(AbsTime::contains(one, two, one, two));
    EXPECT_FALSE(AbsTime::contains(one, three, one, two));

    EXPECT_EQ(AbsTime::fraction(AbsTime(tFixedPoint128(-2.25))), 0.75);
    EXPECT_EQ(AbsTime::fractionalSeconds(AbsTime(tFixedPoint128(5.25))), 0.25);
    const AbsTime almost(0, 5, 0xFFFFFFFF, 0xFFFFF000);
    EXPECT_EQ(AbsTime::fractionalSeconds(almost), 0.0);
    EXPECT_EQ(AbsTime::wholeSeconds(almost), 5);
    EXPECT_EQ(AbsTime::roundedSeconds(almost), 6);
    EXPECT_EQ(AbsTime::roundedSeconds(AbsTime(tFixedPoint128(5.5))), 5);
    EXPECT_EQ(AbsTime::wholeSeconds(AbsTime(tFixedPoint128(-2.25))), -2);
}

TEST(AbsTime, CurrentTimeIsAfter2025)
{
    const AbsTime now = osdep::CurrentTime();
    EXPECT_GT(now.integerPart(), int64_t(2082844800) + 1735689600);
}

TEST(AbsTime, BytesAreOneLittleEndian128BitNumber)
{
    const AbsTime t(0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u);
    char bytes[17] = {};
    char* cursor = bytes;
    t.serialize(cursor, bytes + 16);
    EXPECT_EQ(cursor, bytes + 16);
    const uint8_t expected[16] = {0x10, 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09,
                                  0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);

    AbsTime read;
    const char* in = bytes;
    read.deserialize(in, bytes + 16);
    EXPECT_EQ(read, t);
    EXPECT_EQ(in, bytes + 16);

    const uint8_t minimum[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
    in = reinterpret_cast<const char*>(minimum);
    read.deserialize(in, in + 16);
    EXPECT_EQ(read, AbsTime::min);

    in = bytes;
    EXPECT_THROW(read.deserialize(in, bytes + 15), exception::DeserializationError);
    EXPECT_EQ(in, bytes);
    EXPECT_EQ(read, AbsTime::min);
    cursor = bytes;
    EXPECT_THROW(t.serialize(cursor, bytes + 15), exception::BufferOverflow);
    EXPECT_EQ(cursor, bytes);
}
