// The value types of the configuration data model: type codes, component types, the values each carries and their
// byte-stream forms.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"
#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include "vexa/shared/Rect.h"

#include <array>
#include <cstdint>
#include <vector>

/// Tags every attribute and sub-attribute record. Codes 1 to 7 are the driver's own attribute type numbers.
enum VEXAcfgAttrType : uint32_t
{
    VEXAcfgAttrTypeU32 = 1,
    VEXAcfgAttrTypeF64 = 2,
    VEXAcfgAttrTypeMaxLinesVector = 3,
    VEXAcfgAttrTypeRect = 4,
    VEXAcfgAttrTypeString = 5,
    VEXAcfgAttrTypePGWaveformVector = 6,
    VEXAcfgAttrTypeU64 = 7,
    VEXAcfgAttrTypeEnum = 100,
    VEXAcfgAttrTypeBool = 101,
    VEXAcfgAttrTypeCommand = 102,
    /// A kind of component only: no attribute has it.
    VEXAcfgAttrTypeEnumVector = 103,
    VEXAcfgAttrTypeI64 = 104,
};

/// The facet of an attribute that one component holds.
enum VEXAcfgAttrComponentType : uint32_t
{
    VEXAcfgAttrComponentValue = 0,
    VEXAcfgAttrComponentName = 1,
    VEXAcfgAttrComponent2 = 2,
    VEXAcfgAttrComponent3 = 3,
    VEXAcfgAttrComponentEnumItems = 4,
    VEXAcfgAttrComponentReadable = 5,
    VEXAcfgAttrComponentWritable = 6,
    VEXAcfgAttrComponentToolTip = 7,
    VEXAcfgAttrComponent8 = 8,
    VEXAcfgAttrComponent9 = 9,
    VEXAcfgAttrComponent10 = 10,
    VEXAcfgAttrComponentVisibility = 11,
    VEXAcfgAttrComponent12 = 12,
    VEXAcfgAttrComponent13 = 13,
};

inline constexpr uint32_t kLastComponentType = VEXAcfgAttrComponent13;

/// How far down the remote tool's attribute views an attribute shows; the tool gives the values their meaning.
enum VEXAjxAttributeVisibility_enum : uint32_t
{
};

inline constexpr size_t kEnumItemNameSize = 512;

/// One entry of an enumeration. It travels as its 520 bytes reversed as one number: the name's bytes last first,
/// then the reserved word, then the value.
struct VEXAjxEnumItem_struct
{
    uint32_t value = 0;
    uint32_t reserved = 0;
    char name[kEnumItemNameSize] = {};
};

inline constexpr size_t kEnumItemReservedOffset = kEnumItemNameSize;
inline constexpr size_t kEnumItemValueOffset = kEnumItemReservedOffset + sizeof(uint32_t);
inline constexpr size_t kEnumItemWireSize = kEnumItemValueOffset + sizeof(uint32_t);

/// The driver's rectangle; the stream carries left, top, width and height, in that order.
using Rect = QVVEXAShared::Rect;

template <size_t N>
using FixedVector = std::array<uint32_t, N>;

using EnumItemList = std::vector<VEXAjxEnumItem_struct>;

// The value tags: each names its value type, its type code and the components an attribute of it carries when it is
// built with all of them.

struct AttrU32
{
    using Value = uint32_t;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeU32;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13});
};
struct AttrF64
{
    using Value = double;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeF64;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13});
};
struct AttrMaxLinesVector
{
    using Value = FixedVector<64>;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeMaxLinesVector;
    static constexpr auto subComponents = std::to_array<uint32_t>({0});
};
struct AttrRect
{
    using Value = Rect;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeRect;
    static constexpr auto subComponents = std::to_array<uint32_t>({0});
};
struct AttrString
{
    using Value = SuperKSLString;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeString;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 5, 6, 7, 11, 12, 13});
};
struct AttrPGWaveformVector
{
    using Value = FixedVector<32>;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypePGWaveformVector;
    static constexpr auto subComponents = std::to_array<uint32_t>({0});
};
struct AttrU64
{
    using Value = uint64_t;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeU64;
    static constexpr auto subComponents = std::to_array<uint32_t>({0});
};
struct AttrEnum
{
    using Value = VEXAjxEnumItem_struct;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeEnum;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 4, 5, 6, 7, 11, 12, 13});
};
struct AttrBool
{
    using Value = uint32_t;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeBool;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 5, 6, 7, 11, 12, 13});
};
struct AttrCommand
{
    using Value = uint32_t;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeCommand;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 5, 6, 7, 11, 12, 13});
};
struct AttrEnumVector
{
    using Value = EnumItemList;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeEnumVector;
};
struct AttrI64
{
    using Value = int64_t;
    static constexpr VEXAcfgAttrType attributeType = VEXAcfgAttrTypeI64;
    static constexpr auto subComponents = std::to_array<uint32_t>({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13});
};

/// Calls `action` with the tag whose code is `type` and gives its result; `otherwise()` for a code without a tag.
/// The attribute tags are all but AttrEnumVector, which only components have.
template <bool withComponentOnlyTags, typename Action, typename Otherwise>
auto VisitAttrTag(VEXAcfgAttrType type, Action&& action, Otherwise&& otherwise)
{
    switch (type) {
    case VEXAcfgAttrTypeU32: return action(AttrU32{});
    case VEXAcfgAttrTypeF64: return action(AttrF64{});
    case VEXAcfgAttrTypeMaxLinesVector: return action(AttrMaxLinesVector{});
    case VEXAcfgAttrTypeRect: return action(AttrRect{});
    case VEXAcfgAttrTypeString: return action(AttrString{});
    case VEXAcfgAttrTypePGWaveformVector: return action(AttrPGWaveformVector{});
    case VEXAcfgAttrTypeU64: return action(AttrU64{});
    case VEXAcfgAttrTypeEnum: return action(AttrEnum{});
    case VEXAcfgAttrTypeBool: return action(AttrBool{});
    case VEXAcfgAttrTypeCommand: return action(AttrCommand{});
    case VEXAcfgAttrTypeI64: return action(AttrI64{});
    case VEXAcfgAttrTypeEnumVector:
        if constexpr (withComponentOnlyTags)
            return action(AttrEnumVector{});
        else
            return otherwise();
    }
    return otherwise();
}

/// The value type a component of `component` must hold in an attribute of type `owner` (the typing rule).
VEXAcfgAttrType ComponentValueType(VEXAcfgAttrType owner, VEXAcfgAttrComponentType component);

// Byte-stream forms of the values. A load changes its target only when it succeeds: it checks that the stream holds
// the whole value first, and gives kCfgErrLoadStream otherwise.

ConfigStatus SaveValue(ByteStream_struct& stream, uint32_t value);
ConfigStatus SaveValue(ByteStream_struct& stream, uint64_t value);
ConfigStatus SaveValue(ByteStream_struct& stream, int64_t value);
ConfigStatus SaveValue(ByteStream_struct& stream, double value);
ConfigStatus SaveValue(ByteStream_struct& stream, const Rect& value);
ConfigStatus SaveValue(ByteStream_struct& stream, const SuperKSLString& value);
ConfigStatus SaveValue(ByteStream_struct& stream, const FixedVector<32>& value);
ConfigStatus SaveValue(ByteStream_struct& stream, const FixedVector<64>& value);
ConfigStatus SaveValue(ByteStream_struct& stream, const VEXAjxEnumItem_struct& value);
ConfigStatus SaveValue(ByteStream_struct& stream, const EnumItemList& value);

ConfigStatus LoadValue(ByteStream_struct& stream, uint32_t& value);
ConfigStatus LoadValue(ByteStream_struct& stream, uint64_t& value);
ConfigStatus LoadValue(ByteStream_struct& stream, int64_t& value);
ConfigStatus LoadValue(ByteStream_struct& stream, double& value);
/// Right and bottom are computed from the four numbers read.
ConfigStatus LoadValue(ByteStream_struct& stream, Rect& value);
ConfigStatus LoadValue(ByteStream_struct& stream, SuperKSLString& value);
/// A count, then that many numbers into the first elements; the others keep their values. A count above the
/// vector's size is refused.
ConfigStatus LoadValue(ByteStream_struct& stream, FixedVector<32>& value);
ConfigStatus LoadValue(ByteStream_struct& stream, FixedVector<64>& value);
/// The last byte of the name becomes 0, so the name is always a C string.
ConfigStatus LoadValue(ByteStream_struct& stream, VEXAjxEnumItem_struct& value);
/// A count n, then n items into the first n places; a shorter list is first grown with all-zero items, a longer one
/// is not shortened.
ConfigStatus LoadValue(ByteStream_struct& stream, EnumItemList& value);

inline ConfigStatus ByteStreamWrite(ByteStream_struct& stream, const VEXAjxEnumItem_struct& item)
{
    return SaveValue(stream, item);
}
inline ConfigStatus ByteStreamRead(VEXAjxEnumItem_struct& item, ByteStream_struct& stream)
{
    return LoadValue(stream, item);
}

/// The one 32-bit argument through which the driver's attribute setter takes a value: the number itself for 32-bit
/// values, the low half of an I64, the address of anything wider.
uintptr_t ArgumentForm(const uint32_t& value);
uintptr_t ArgumentForm(const int64_t& value);
uintptr_t ArgumentForm(const SuperKSLString& value);
template <typename Value>
uintptr_t ArgumentForm(const Value& value)
{
    return reinterpret_cast<uintptr_t>(&value);
}

/// Where the driver's attribute getter may write the value. A text gets room for the driver's 512 bytes.
void* WritableForm(SuperKSLString& value);
template <typename Value>
void* WritableForm(Value& value)
{
    return &value;
}

/// The type-conversion table: for each row the driver's attribute type, the configuration attribute type and the
/// two value types of the remote tool's attribute views; -1 where a type has no counterpart.
struct TypeConversion
{
    int32_t driverType;
    int32_t configType;
    int32_t jxType;
    int32_t jxTypeSecondForm;
};

inline constexpr TypeConversion typeConversionTable[] = {
    {1, 1, 0, 0},   {2, 2, 2, 2},    {3, 3, -1, -1},  {4, 4, -1, 0},   {5, 5, 3, 3},    {6, 6, -1, -1},
    {7, 7, -1, -1}, {-1, 100, 4, 4}, {-1, 101, 5, 5}, {-1, 102, 6, 5}, {-1, 104, 1, 1},
};
inline constexpr size_t typeConversionTableSize = std::size(typeConversionTable);

/// The configuration type of a driver attribute type, or 0 when no row has it. The rows that mark "no driver type"
/// name none.
constexpr uint32_t ConvertDriverAttributeType(int32_t driverType)
{
    for (const auto& row : typeConversionTable)
        if (row.driverType >= 0 && row.driverType == driverType)
            return static_cast<uint32_t>(row.configType);
    return 0;
}
