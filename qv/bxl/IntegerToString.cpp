/*
 * Turns integers into wide text by repeated division in one template, which the overloads reach
 * directly or after a sign step. The places are filled from the last to the first in a stack
 * buffer. Each digit passes through ConvertDigitToCharacter, which also checks the base, so a base
 * of 1 or above 36 raises at the first digit.
 */
#include "qv/bxl/IntegerToString.h"

#include "qv/bxl/Exception.h"

#include <limits>

namespace qv::bxl::osdep {

namespace {

constexpr const char* kSource = "qv/bxl/osdep/IntegerToString";
constexpr uint32_t kLineDigit = 33;
constexpr uint32_t kLineBaseZero = 53;
constexpr uint32_t kLineBuffer = 64;
constexpr uint32_t kDecimal = 10;

template <typename T>
WideString Digits(T value, uint32_t base)
{
    // One character per bit is enough for base 2; the last place is the terminator.
    constexpr size_t kPlaces = std::numeric_limits<T>::digits + 1;
    char16_t buffer[kPlaces] = {};
    char16_t* at = buffer + kPlaces - 1;
    // Tested before the loop because the division below would be undefined for base 0.
    if (base == 0)
        throw exception::UnableToConvert(kSource, kLineBaseZero);
    // The body runs before the test, so 0 gives "0". In base 16, 255 leaves remainder 15 twice and
    // gives "FF".
    do {
        const T quotient = T(value / base);
        const T remainder = T(value - quotient * base);
        if (at == buffer)
            throw exception::UnableToConvert(kSource, kLineBuffer);
        *--at = ConvertDigitToCharacter(uint32_t(remainder), base);
        value = quotient;
    } while (value != 0);
    return WideString(at);
}

template <typename Unsigned, typename Signed>
WideString WithSign(Signed value, uint32_t base)
{
    // Negating in the unsigned type keeps the lowest value defined: -2147483648 gives the
    // magnitude 2147483648.
    if (base == kDecimal && value < 0)
        return WideString(u"-") + Digits(Unsigned(0 - Unsigned(value)), base);
    return Digits(Unsigned(value), base);
}

} // namespace

char16_t ConvertDigitToCharacter(uint32_t digit, uint32_t base)
{
    static constexpr char16_t characterTable[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The array size counts the terminator, hence the -1, which leaves 36.
    constexpr uint32_t kLargestBase = std::size(characterTable) - 1;
    if (base < 2 || base > kLargestBase || digit >= base)
        throw exception::UnableToConvert(kSource, kLineDigit);
    return characterTable[digit];
}

WideString UnsignedToString(uint16_t value, uint32_t base)
{
    return Digits(value, base);
}

WideString UnsignedToString(uint32_t value, uint32_t base)
{
    return Digits(value, base);
}

WideString UnsignedToString(uint64_t value, uint32_t base)
{
    return Digits(value, base);
}

WideString IntegerToString(int16_t value, uint32_t base)
{
    // The magnitude of a negative short is taken in 32 bits; any other short is its 16-bit pattern.
    if (base == kDecimal && value < 0)
        return WideString(u"-") + Digits(uint32_t(-int32_t(value)), base);
    return Digits(uint16_t(value), base);
}

WideString IntegerToString(int32_t value, uint32_t base)
{
    return WithSign<uint32_t>(value, base);
}

WideString IntegerToString(uint32_t value, uint32_t base)
{
    return Digits(value, base);
}

WideString IntegerToString(int64_t value, uint32_t base)
{
    return WithSign<uint64_t>(value, base);
}

WideString IntegerToString(uint64_t value, uint32_t base)
{
    return Digits(value, base);
}

} // namespace qv::bxl::osdep
