// The 128-bit identifier: text and byte forms, and the generator of new ones.
#pragma once

#include "qv/bxl/StringBase.h"

#include <array>
#include <cstdint>

namespace qv::bxl {

/// Ordered and printed from its fields, so that every build gives the same order and text.
class Guid
{
public:
    using Tail = std::array<uint8_t, 8>;

    /// The null identifier, which is not all zero.
    Guid() noexcept;
    constexpr Guid(uint32_t data1, uint16_t data2, uint16_t data3, const Tail& data4) noexcept
        : Data1(data1), Data2(data2), Data3(data3), Data4(data4)
    {}
    /// Sixteen bytes in the target's memory order: the integer fields most significant byte first.
    explicit Guid(const uint8_t* bytes) noexcept;
    /// The braced text form of 38 characters; hex digits of either case. Raises `BadGuidString`.
    explicit Guid(const WideString& text);
    explicit Guid(const char16_t* text) : Guid(WideString(text)) {}

    void swap(Guid& other) noexcept { std::swap(*this, other); }
    friend bool operator==(const Guid&, const Guid&) = default;
    /// `Data1`, then `Data2`, `Data3` and the bytes of `Data4`, numerically.
    friend auto operator<=>(const Guid&, const Guid&) = default;

    bool isNull() const noexcept;
    /// Replaces the string's content with the braced text in capitals.
    void toString(WideString& out) const;

    /// `Data1`, `Data2` and `Data3` little-endian, then the bytes of `Data4` as they are.
    static constexpr uint32_t serializedSize() { return 16; }
    void serialize(char*& cursor, char* end) const;
    void deserialize(const char*& cursor, const char* end);

    static const Guid k_null;

    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    Tail Data4;
};

inline constexpr Guid Guid::k_null{0x5DCB1616, 0x8ADE, 0x4496, {0x8D, 0x70, 0x89, 0x5D, 0x84, 0x03, 0x4A, 0x17}};

inline Guid::Guid() noexcept : Guid(k_null) {}

inline bool Guid::isNull() const noexcept
{
    return *this == k_null;
}

namespace osdep {
/// A new time-based identifier (version 1, variant 10), unique within the process: calls are serialised, and a call
/// waits until the 100-ns clock has moved on from the previous one.
Guid MakeGUID();
} // namespace osdep

/// A new identifier folded into 64 bits.
uint64_t makeGuid64();

} // namespace qv::bxl
