// The interface type that a camera-file section or interface action applies to: a type word and a mask of the
// positions that must match.
#pragma once

#include <cstdint>
#include <string>

struct InterfaceType
{
    uint32_t type = 0;
    uint32_t mask = 0;

    /// Both sides agree on the positions that both of them fix.
    bool Matches(const InterfaceType& key) const
    {
        return (mask & key.type) == (type & mask) && (key.mask & type) == (key.type & key.mask);
    }

    bool operator==(const InterfaceType&) const = default;
};

/// The type as camera files name it: the four digits of the low 16 bits, most significant first, each written as
/// '0' plus its value, and "x" where the mask leaves the digit open.
inline std::string InterfaceTypeText(const InterfaceType& type)
{
    constexpr int kDigitBits = 4;
    constexpr uint32_t kDigit = 0xF;
    std::string text;
    for (int shift = 3 * kDigitBits; shift >= 0; shift -= kDigitBits)
        text += ((type.mask >> shift) & kDigit) != 0 ? static_cast<char>('0' + ((type.type >> shift) & kDigit)) : 'x';
    return text;
}

/// Board types whose camera-file sections the upgrade of older files copies and derives, and the mask with which
/// a section names exactly one of them.
namespace CameraFileBoard {
inline constexpr uint32_t k8340 = 0x8340;
inline constexpr uint32_t k8344 = 0x8344;
inline constexpr uint32_t k8348 = 0x8348;
inline constexpr uint32_t k8352 = 0x8352;
inline constexpr uint32_t k8356 = 0x8356;
inline constexpr uint32_t k8360 = 0x8360;
inline constexpr uint32_t k8364 = 0x8364;
inline constexpr uint32_t kExactMask = 0xFFFFFFFF;

inline constexpr InterfaceType Exactly(uint32_t boardType)
{
    return InterfaceType{boardType, kExactMask};
}
} // namespace CameraFileBoard
