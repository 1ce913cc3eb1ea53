// Buffer numbers: cumulative image counts modulo 2^28, compared by modular distance, and their extension to the
// 64-bit count that the transfer units keep.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

namespace BufferNumbers {

inline constexpr uint32_t kModulus = 0x10000000;
inline constexpr uint32_t kMask = kModulus - 1;
/// Half the range: a is ahead of b when 1 <= (a - b) mod 2^28 <= kHalfRange.
inline constexpr uint32_t kHalfRange = 0x8000000;

/// Numbers from here up select rather than name a buffer.
inline constexpr BufferNumber kFirstSelector = kModulus;
inline constexpr BufferNumber kNone = 0xFFFFFFFF;
/// The newest transferred buffer, as the hardware picks it.
inline constexpr BufferNumber kNewest = 0xFFFFFFFE;
/// The oldest buffer still in the ring, as the hardware picks it.
inline constexpr BufferNumber kOldest = 0xFFFFFFFD;
/// A wait that stays armed whatever the count does.
inline constexpr BufferNumber kAlwaysArmed = 0xFFFFFFFC;

/// A 64-bit count or number with every bit set: nothing yet, or nothing found.
inline constexpr uint64_t kAllOnes = ~uint64_t{0};

/// The 64-bit cumulative number nearest to `count` whose low 28 bits are `number`.
inline uint64_t Extend(uint64_t count, uint32_t number)
{
    number &= kMask;
    uint64_t extended = (count & ~uint64_t{kMask}) | number;
    const auto distance = static_cast<int32_t>(static_cast<uint32_t>(count & kMask) - number);
    if (distance > static_cast<int32_t>(kHalfRange))
        extended += kModulus;
    else if (distance < -static_cast<int32_t>(kHalfRange))
        extended -= kModulus;
    return extended;
}

/// The number of the last of `count` images; kNone before the first.
inline BufferNumber LastOf(uint64_t count)
{
    return count == 0 ? kNone : static_cast<BufferNumber>((count - 1) & kMask);
}

} // namespace BufferNumbers
