#include "qv/bxl/FixedPoint128.h"

#include <cstring>

namespace nQVKP100 {

namespace {

constexpr uint64_t kSignBit = uint64_t(1) << 63;
constexpr uint32_t kTopBit32 = uint32_t(1) << 31;
constexpr unsigned kDoubleMantissaBits = 52;
constexpr uint32_t kDoubleExponentMask = 0x7FF;
constexpr uint32_t kDoubleSpecialExponent = 0x7FF;
// The mantissa placed in the fraction word stands for m x 2^-64, the double for m x 2^(e - 1075): it shifts right by
// 1011 - e.
constexpr int kDoubleShiftBias = 1011;

// Magnitudes as eight 32-bit words, least significant first, for the products.
using Wide = std::array<uint32_t, 8>;

struct Unsigned128
{
    uint64_t high = 0;
    uint64_t low = 0;
};

Unsigned128 ShiftLeft(Unsigned128 v, unsigned n)
{
    if (n == 0)
        return v;
    if (n >= 128)
        return {};
    if (n >= 64)
        return {v.low << (n - 64), 0};
    return {(v.high << n) | (v.low >> (64 - n)), v.low << n};
}

Unsigned128 ShiftRight(Unsigned128 v, unsigned n, bool arithmetic)
{
    const uint64_t fill = (arithmetic && (v.high & kSignBit)) ? ~uint64_t(0) : 0;
    if (n == 0)
        return v;
    if (n >= 128)
        return {fill, fill};
    if (n >= 64) {
        const unsigned k = n - 64;
        return {fill, k == 0 ? v.high : (v.high >> k) | (fill << (64 - k))};
    }
    return {(v.high >> n) | (fill << (64 - n)), (v.low >> n) | (v.high << (64 - n))};
}

bool Less(const Unsigned128& a, const Unsigned128& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

Unsigned128 Subtract(const Unsigned128& a, const Unsigned128& b)
{
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

} // namespace

tFixedPoint128::tFixedPoint128(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const uint32_t exponent = uint32_t(bits >> kDoubleMantissaBits) & kDoubleExponentMask;
    if (exponent == kDoubleSpecialExponent) {
        // Infinity and NaN saturate by their sign.
        *this = negative ? Lowest() : Highest();
        return;
    }
    const uint64_t mantissa =
        (bits & ((uint64_t(1) << kDoubleMantissaBits) - 1)) | (uint64_t(1) << kDoubleMantissaBits);
    const tFixedPoint128 placed = FromParts(0, mantissa);
    *this = placed.shifted(kDoubleShiftBias - int(exponent), false);
    if (negative)
        *this = -*this;
}

tFixedPoint128::tFixedPoint128(double d1, double d2) : tFixedPoint128(tFixedPoint128(d1) + tFixedPoint128(d2)) {}

tFixedPoint128& tFixedPoint128::operator+=(const tFixedPoint128& b)
{
    const uint64_t low = m_low + b.m_low;
    m_high += b.m_high + (low < m_low ? 1 : 0);
    m_low = low;
    return *this;
}

tFixedPoint128& tFixedPoint128::operator-=(const tFixedPoint128& b)
{
    const uint64_t low = m_low - b.m_low;
    m_high -= b.m_high + (m_low < b.m_low ? 1 : 0);
    m_low = low;
    return *this;
}

tFixedPoint128 tFixedPoint128::operator-() const
{
    tFixedPoint128 v = FromParts(int64_t(~m_high), ~m_low);
    return v += FromParts(0, 1);
}

tFixedPoint128 tFixedPoint128::multiply(const tFixedPoint128& a, const tFixedPoint128& b, bool* overflow)
{
    const bool negative = a.isNegative() != b.isNegative();
    const Words x = (a.isNegative() ? -a : a).words();
    const Words y = (b.isNegative() ? -b : b).words();

    // Sixteen 32 x 32 partial products into a 256-bit product, least significant word first.
    Wide product{};
    for (int i = 0; i < 4; ++i) {
        uint64_t carry = 0;
        const uint64_t xi = x[3 - i];
        for (int j = 0; j < 4; ++j) {
            const uint64_t sum = xi * y[3 - j] + product[i + j] + carry;
            product[i + j] = uint32_t(sum);
            carry = sum >> 32;
        }
        for (int k = i + 4; carry != 0 && k < 8; ++k) {
            const uint64_t sum = uint64_t(product[k]) + carry;
            product[k] = uint32_t(sum);
            carry = sum >> 32;
        }
    }

    // Bits 64 to 191 are the result; bit 63 rounds half away from zero.
    tFixedPoint128 result(product[5], product[4], product[3], product[2]);
    if (product[1] & kTopBit32)
        result += FromParts(0, 1);
    if (overflow)
        *overflow = product[7] != 0 || product[6] != 0 || result.isNegative();
    return negative ? -result : result;
}

tFixedPoint128& tFixedPoint128::operator*=(const tFixedPoint128& b)
{
    return *this = multiply(*this, b, nullptr);
}

tFixedPoint128 tFixedPoint128::divide(const tFixedPoint128& a, const tFixedPoint128& b, tFixedPoint128* remainder)
{
    if (b.isZero() || a.isZero()) {
        if (remainder)
            *remainder = tFixedPoint128();
        return tFixedPoint128();
    }
    const bool negative = a.isNegative() != b.isNegative();
    const tFixedPoint128 ma = a.isNegative() ? -a : a;
    const tFixedPoint128 mb = b.isNegative() ? -b : b;

    // Restoring division of the 192-bit dividend a x 2^64, so that the quotient counts ulps.
    const Unsigned128 divisor{mb.m_high, mb.m_low};
    // The dividend's bits from the most significant: integer part, fraction, 64 zero bits.
    const uint64_t dividend[3] = {ma.m_high, ma.m_low, 0};
    Unsigned128 rest{};
    bool restCarry = false;
    Unsigned128 quotient{};
    for (int bit = 191; bit >= 0; --bit) {
        restCarry = (rest.high & kSignBit) != 0;
        rest = ShiftLeft(rest, 1);
        rest.low |= (dividend[2 - bit / 64] >> (bit % 64)) & 1;
        quotient = ShiftLeft(quotient, 1);
        if (restCarry || !Less(rest, divisor)) {
            rest = Subtract(rest, divisor);
            quotient.low |= 1;
        }
    }

    tFixedPoint128 q = FromParts(int64_t(quotient.high), quotient.low);
    if (negative)
        q = -q;
    if (remainder) {
        tFixedPoint128 r = ma - multiply(q.isNegative() ? -q : q, mb, nullptr);
        *remainder = a.isNegative() ? -r : r;
    }
    return q;
}

tFixedPoint128& tFixedPoint128::operator/=(const tFixedPoint128& b)
{
    return *this = divide(*this, b, nullptr);
}

tFixedPoint128 tFixedPoint128::shifted(int n, bool arithmetic) const
{
    const Unsigned128 v{m_high, m_low};
    const Unsigned128 r = n >= 0 ? ShiftRight(v, unsigned(n), arithmetic) : ShiftLeft(v, unsigned(-int64_t(n)));
    return FromParts(int64_t(r.high), r.low);
}

tFixedPoint128& tFixedPoint128::operator>>=(unsigned n)
{
    return *this = shifted(int(n & 127), true);
}

double tFixedPoint128::toDouble() const
{
    // The scale of each word, least significant first: 2^-64, 2^-32, 1, 2^32.
    static const double kScale[4] = {1.0 / 18446744073709551616.0, 1.0 / 4294967296.0, 1.0, 4294967296.0};
    const bool negative = isNegative();
    const Words w = (negative ? -*this : *this).words();
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += double(w[3 - i]) * kScale[i];
    return negative ? -sum : sum;
}

void tFixedPoint128::roundToInteger(qv::bxl::RoundingMode mode, const tFixedPoint128& max, const tFixedPoint128& min,
                                    tFixedPoint128& value, int32_t* status)
{
    using qv::bxl::RoundingMode;
    namespace ts = qv::bxl::timestatus;

    const bool negative = value.isNegative();
    const tFixedPoint128 one(1);
    tFixedPoint128 dropped = FromParts(0, value.m_low);
    if (negative && !dropped.isZero()) {
        dropped = one - dropped;
        value += dropped;
    } else {
        value -= dropped;
    }

    bool awayFromZero = false;
    bool up = false;
    switch (mode) {
    case RoundingMode::k_towardZero: break;
    case RoundingMode::k_nearestEven: {
        const tFixedPoint128 half = FromParts(0, kSignBit);
        awayFromZero = dropped > half || (dropped == half && value.isOdd());
        up = !negative;
        break;
    }
    case RoundingMode::k_up:
        awayFromZero = !negative && !dropped.isZero();
        up = true;
        break;
    case RoundingMode::k_down:
        awayFromZero = negative && !dropped.isZero();
        up = false;
        break;
    default: ts::Set(status, ts::kUnsupported); break;
    }

    bool crossed = false;
    if (awayFromZero) {
        const tFixedPoint128 before = value;
        if (up)
            value += one;
        else
            value -= one;
        crossed = up ? value < before : value > before;
    }
    if (crossed || value > max || value < min)
        ts::Set(status, ts::kOverflow);
}

} // namespace nQVKP100
