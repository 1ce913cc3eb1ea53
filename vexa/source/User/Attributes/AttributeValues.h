// The seven value types of attributes and binders, their type codes and the catch-all attribute of each.
#pragma once

#include "vexa/VexaAttributes.h"
#include "vexa/shared/KPString.h"
#include "vexa/shared/Rect.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <array>
#include <cstdint>

namespace STL {

/// Exactly N entries and no count; entries that nobody filled are 0.
template <typename T, uint32_t N>
struct fixed_vector : std::array<T, N>
{};

} // namespace STL

using QVVEXAShared::Rect;

// `u64` (KernelTypes.h) is a native 64-bit value; its text form puts the high word first.
using AttrVector64 = STL::fixed_vector<uint32_t, 64>;
using AttrVector32 = STL::fixed_vector<uint32_t, 32>;

/// The codes that GetAttributeType answers and that AttributeKey carries.
namespace AttributeType {
enum Enum : uint32_t
{
    U32 = 1,
    Double = 2,
    Vector64 = 3,
    Rect = 4,
    String = 5,
    Vector32 = 6,
    U64 = 7,
};
} // namespace AttributeType

/// Per value type: its code, and the id under which every default table holds the attribute that refuses all access
/// and that lookups of a missing id fall back to.
template <typename T>
struct AttributeValueTraits;

namespace AttributeType {
template <Enum Type, uint32_t FallbackId>
struct Row
{
    static constexpr Enum type = Type;
    static constexpr uint32_t fallbackId = FallbackId;
};
} // namespace AttributeType

template <>
struct AttributeValueTraits<uint32_t> : AttributeType::Row<AttributeType::U32, kAttrInvalidU32>
{};
template <>
struct AttributeValueTraits<double> : AttributeType::Row<AttributeType::Double, kAttrInvalidDouble>
{};
template <>
struct AttributeValueTraits<AttrVector64> : AttributeType::Row<AttributeType::Vector64, kAttrInvalidVector64>
{};
template <>
struct AttributeValueTraits<Rect> : AttributeType::Row<AttributeType::Rect, kAttrInvalidRect>
{};
template <>
struct AttributeValueTraits<KPString> : AttributeType::Row<AttributeType::String, kAttrInvalidString>
{};
template <>
struct AttributeValueTraits<AttrVector32> : AttributeType::Row<AttributeType::Vector32, kAttrInvalidVector32>
{};
template <>
struct AttributeValueTraits<u64> : AttributeType::Row<AttributeType::U64, kAttrInvalidU64>
{};

/// The id that a lookup expecting no particular type falls back to.
inline constexpr uint32_t kUntypedFallbackId = kAttrInvalidU32;
