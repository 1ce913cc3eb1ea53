// Integers as wide text in any base from 2 to 36, with capital letters for the digits above 9.
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::bxl::osdep {

/// Raises `UnableToConvert` unless 2 <= base <= 36 and digit < base.
char16_t ConvertDigitToCharacter(uint32_t digit, uint32_t base);

WideString UnsignedToString(uint16_t value, uint32_t base);
WideString UnsignedToString(uint32_t value, uint32_t base);
WideString UnsignedToString(uint64_t value, uint32_t base);

// Only base 10 shows a sign; in every other base a negative value is shown as its bit pattern.
WideString IntegerToString(int16_t value, uint32_t base);
WideString IntegerToString(int32_t value, uint32_t base);
WideString IntegerToString(uint32_t value, uint32_t base);
WideString IntegerToString(int64_t value, uint32_t base);
WideString IntegerToString(uint64_t value, uint32_t base);

} // namespace qv::bxl::osdep
