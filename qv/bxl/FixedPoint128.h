// The signed 128-bit fixed-point number with 64 fraction bits under the library's absolute times. It is exact binary
// arithmetic in four 32-bit words, so every build, 32-bit or 64-bit, gives the same bits.
#pragma once

#include <array>
#include <cstdint>

namespace qv::bxl {

/// How a fixed-point value becomes a whole number.
enum class RoundingMode : int32_t
{
    k_nearestEven = 1, ///< to nearest, a tie to the even integer
    k_towardZero = 2,
    k_up = 3,   ///< toward positive infinity
    k_down = 4, ///< toward negative infinity
};

/// Codes of the conversions' optional status. A code is stored only while the status holds no error (is not negative).
namespace timestatus {
inline constexpr int32_t kUnsupported = -50003; ///< an unknown epoch year, unit code or rounding mode
inline constexpr int32_t kOverflow = -50175;    ///< a result that does not fit

inline void Set(int32_t* status, int32_t code)
{
    if (status && *status >= 0)
        *status = code;
}
} // namespace timestatus

} // namespace qv::bxl

namespace nQVKP100 {

/// The integer part is the upper 64 bits as a two's-complement number, the fraction the lower 64 bits: -2.25 is the
/// integer part -3 with the fraction 0.75. One ulp is 2^-64. Overflow of +, -, * and shifts wraps silently.
class tFixedPoint128
{
public:
    using Words = std::array<uint32_t, 4>;

    constexpr tFixedPoint128() = default;
    /// w0 is the most significant word.
    constexpr tFixedPoint128(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
        : m_high((uint64_t(w0) << 32) | w1), m_low((uint64_t(w2) << 32) | w3)
    {}
    constexpr tFixedPoint128(int32_t value) : m_high(uint64_t(int64_t(value))), m_low(0) {}
    constexpr tFixedPoint128(uint32_t value) : m_high(value), m_low(0) {}
    explicit tFixedPoint128(double value);
    tFixedPoint128(double d1, double d2);

    static constexpr tFixedPoint128 Lowest() { return FromParts(INT64_MIN, 0); }
    static constexpr tFixedPoint128 Highest() { return FromParts(INT64_MAX, UINT64_MAX); }

    /// The integer part and the raw fraction bits.
    static constexpr tFixedPoint128 FromParts(int64_t integer, uint64_t fraction)
    {
        tFixedPoint128 v;
        v.m_high = uint64_t(integer);
        v.m_low = fraction;
        return v;
    }

    tFixedPoint128& operator+=(const tFixedPoint128& b);
    tFixedPoint128& operator-=(const tFixedPoint128& b);
    /// Rounded to the nearest ulp, a half away from zero; bits above the 128-bit range are lost.
    tFixedPoint128& operator*=(const tFixedPoint128& b);
    /// Truncated toward zero to a whole ulp. A zero divisor gives zero.
    tFixedPoint128& operator/=(const tFixedPoint128& b);
    /// Arithmetic shift right by n & 127.
    tFixedPoint128& operator>>=(unsigned n);

    friend tFixedPoint128 operator+(tFixedPoint128 a, const tFixedPoint128& b) { return a += b; }
    friend tFixedPoint128 operator-(tFixedPoint128 a, const tFixedPoint128& b) { return a -= b; }
    friend tFixedPoint128 operator-(int32_t n, const tFixedPoint128& a) { return tFixedPoint128(n) - a; }
    friend tFixedPoint128 operator*(tFixedPoint128 a, const tFixedPoint128& b) { return a *= b; }
    friend tFixedPoint128 operator/(tFixedPoint128 a, const tFixedPoint128& b) { return a /= b; }
    friend tFixedPoint128 operator>>(tFixedPoint128 a, unsigned n) { return a >>= n; }
    friend tFixedPoint128 operator&(const tFixedPoint128& a, const tFixedPoint128& b)
    {
        return FromParts(int64_t(a.m_high & b.m_high), a.m_low & b.m_low);
    }
    tFixedPoint128 operator-() const;

    /// The quotient as `/`, and the remainder a − quotient × b, which takes the sign of a.
    static tFixedPoint128 divide(const tFixedPoint128& a, const tFixedPoint128& b, tFixedPoint128* remainder);
    /// Positive n shifts right, negative n left, by |n| bits; beyond 127 a left shift gives 0 and a right shift all
    /// sign bits (arithmetic) or 0 (logical).
    tFixedPoint128 shifted(int n, bool arithmetic = true) const;
    /// The product as `*`, reporting whether its magnitude left the signed 128-bit range.
    static tFixedPoint128 multiply(const tFixedPoint128& a, const tFixedPoint128& b, bool* overflow);

    friend constexpr bool operator==(const tFixedPoint128&, const tFixedPoint128&) = default;
    friend constexpr bool operator<(const tFixedPoint128& a, const tFixedPoint128& b)
    {
        return int64_t(a.m_high) != int64_t(b.m_high) ? int64_t(a.m_high) < int64_t(b.m_high) : a.m_low < b.m_low;
    }
    friend constexpr bool operator>(const tFixedPoint128& a, const tFixedPoint128& b) { return b < a; }
    friend constexpr bool operator<=(const tFixedPoint128& a, const tFixedPoint128& b) { return !(b < a); }
    friend constexpr bool operator>=(const tFixedPoint128& a, const tFixedPoint128& b) { return !(a < b); }

    constexpr bool isZero() const { return m_high == 0 && m_low == 0; }
    constexpr bool isNegative() const { return (m_high >> 63) != 0; }
    /// The lowest bit of the integer part.
    constexpr bool isOdd() const { return (m_high & 1) != 0; }
    constexpr int64_t integerPart() const { return int64_t(m_high); }
    constexpr uint64_t fractionBits() const { return m_low; }
    constexpr Words words() const
    {
        return {uint32_t(m_high >> 32), uint32_t(m_high), uint32_t(m_low >> 32), uint32_t(m_low)};
    }

    double toDouble() const;
    /// The low 32 bits of the integer part.
    constexpr int32_t toInt32() const { return int32_t(uint32_t(m_high)); }

    /// Rounds value in place to a whole number by mode, then tests it against [min, max]. An unknown mode sets
    /// -50003 and truncates toward zero; a result outside the range, or a step past the ends of the 128-bit range,
    /// sets -50175. Nothing clamps the value.
    static void roundToInteger(qv::bxl::RoundingMode mode, const tFixedPoint128& max, const tFixedPoint128& min,
                               tFixedPoint128& value, int32_t* status);

private:
    uint64_t m_high = 0; ///< w0:w1, the integer part
    uint64_t m_low = 0;  ///< w2:w3, the fraction
};

} // namespace nQVKP100
