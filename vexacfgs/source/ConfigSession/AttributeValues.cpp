#include "vexacfgs/source/ConfigSession/AttributeTypes.h"

#include <algorithm>

namespace {

template <util::Scalar T>
ConfigStatus SaveScalar(ByteStream_struct& stream, T value)
{
    return ByteStreamWrite<T>(stream, value);
}

template <util::Scalar T>
ConfigStatus LoadScalar(ByteStream_struct& stream, T& value)
{
    return ByteStreamRead(value, stream);
}

template <size_t N>
ConfigStatus SaveVector(ByteStream_struct& stream, const FixedVector<N>& value)
{
    uint8_t* place = nullptr;
    const ConfigStatus status = ByteStreamAppend(stream, 4 + 4 * N, place);
    if (status != kCfgOk)
        return status;
    util::Store<uint32_t>(place, N, kStreamOrder);
    for (size_t i = 0; i < N; ++i)
        util::Store(place + 4 + 4 * i, value[i], kStreamOrder);
    return kCfgOk;
}

template <size_t N>
ConfigStatus LoadVector(ByteStream_struct& stream, FixedVector<N>& value)
{
    auto reader = ByteStreamReader(stream);
    const auto count = reader.Read<uint32_t>();
    // No more numbers than the vector holds are taken, whatever the count says.
    if (count > N)
        reader.Fail();
    const auto numbers = reader.ReadBytes(4 * uint64_t{count});
    if (!reader.Ok())
        return kCfgErrLoadStream;
    for (uint32_t i = 0; i < count; ++i)
        value[i] = util::Load<uint32_t>(numbers.data() + 4 * i, kStreamOrder);
    ByteStreamConsume(stream, reader);
    return kCfgOk;
}

} // namespace

VEXAcfgAttrType ComponentValueType(VEXAcfgAttrType owner, VEXAcfgAttrComponentType component)
{
    switch (component) {
    case VEXAcfgAttrComponentName:
    case VEXAcfgAttrComponentToolTip:
    case VEXAcfgAttrComponent8:
    case VEXAcfgAttrComponent12:
    case VEXAcfgAttrComponent13: return VEXAcfgAttrTypeString;
    case VEXAcfgAttrComponentEnumItems: return VEXAcfgAttrTypeEnumVector;
    case VEXAcfgAttrComponentReadable:
    case VEXAcfgAttrComponentWritable: return VEXAcfgAttrTypeBool;
    case VEXAcfgAttrComponent10:
    case VEXAcfgAttrComponentVisibility: return VEXAcfgAttrTypeU32;
    default: return owner;
    }
}

ConfigStatus SaveValue(ByteStream_struct& stream, uint32_t value)
{
    return SaveScalar(stream, value);
}
ConfigStatus SaveValue(ByteStream_struct& stream, uint64_t value)
{
    return SaveScalar(stream, value);
}
ConfigStatus SaveValue(ByteStream_struct& stream, int64_t value)
{
    return SaveScalar(stream, value);
}
ConfigStatus SaveValue(ByteStream_struct& stream, double value)
{
    return SaveScalar(stream, value);
}
ConfigStatus SaveValue(ByteStream_struct& stream, const SuperKSLString& value)
{
    return value.Save(stream);
}
ConfigStatus SaveValue(ByteStream_struct& stream, const FixedVector<32>& value)
{
    return SaveVector(stream, value);
}
ConfigStatus SaveValue(ByteStream_struct& stream, const FixedVector<64>& value)
{
    return SaveVector(stream, value);
}

ConfigStatus SaveValue(ByteStream_struct& stream, const Rect& value)
{
    uint8_t* place = nullptr;
    const ConfigStatus status = ByteStreamAppend(stream, 16, place);
    if (status != kCfgOk)
        return status;
    const int32_t words[] = {value.left, value.top, value.width, value.height};
    for (size_t i = 0; i < std::size(words); ++i)
        util::Store(place + 4 * i, words[i], kStreamOrder);
    return kCfgOk;
}

ConfigStatus SaveValue(ByteStream_struct& stream, const VEXAjxEnumItem_struct& value)
{
    uint8_t* place = nullptr;
    const ConfigStatus status = ByteStreamAppend(stream, kEnumItemWireSize, place);
    if (status != kCfgOk)
        return status;
    std::reverse_copy(std::begin(value.name), std::end(value.name), reinterpret_cast<char*>(place));
    util::Store(place + kEnumItemReservedOffset, value.reserved, kStreamOrder);
    util::Store(place + kEnumItemValueOffset, value.value, kStreamOrder);
    return kCfgOk;
}

ConfigStatus SaveValue(ByteStream_struct& stream, const EnumItemList& value)
{
    ConfigStatus status = ByteStreamWrite<uint32_t>(stream, static_cast<uint32_t>(value.size()));
    for (auto item = value.begin(); status == kCfgOk && item != value.end(); ++item)
        status = SaveValue(stream, *item);
    return status;
}

ConfigStatus LoadValue(ByteStream_struct& stream, uint32_t& value)
{
    return LoadScalar(stream, value);
}
ConfigStatus LoadValue(ByteStream_struct& stream, uint64_t& value)
{
    return LoadScalar(stream, value);
}
ConfigStatus LoadValue(ByteStream_struct& stream, int64_t& value)
{
    return LoadScalar(stream, value);
}
ConfigStatus LoadValue(ByteStream_struct& stream, double& value)
{
    return LoadScalar(stream, value);
}
ConfigStatus LoadValue(ByteStream_struct& stream, SuperKSLString& value)
{
    return value.Load(stream);
}
ConfigStatus LoadValue(ByteStream_struct& stream, FixedVector<32>& value)
{
    return LoadVector(stream, value);
}
ConfigStatus LoadValue(ByteStream_struct& stream, FixedVector<64>& value)
{
    return LoadVector(stream, value);
}

ConfigStatus LoadValue(ByteStream_struct& stream, Rect& value)
{
    std::span<const uint8_t> block;
    const ConfigStatus status = ByteStreamReadBlock(stream, 16, block);
    if (status != kCfgOk)
        return status;
    value =
        Rect(util::Load<int32_t>(block.data(), kStreamOrder), util::Load<int32_t>(block.data() + 4, kStreamOrder),
             util::Load<int32_t>(block.data() + 8, kStreamOrder), util::Load<int32_t>(block.data() + 12, kStreamOrder));
    return kCfgOk;
}

ConfigStatus LoadValue(ByteStream_struct& stream, VEXAjxEnumItem_struct& value)
{
    std::span<const uint8_t> block;
    const ConfigStatus status = ByteStreamReadBlock(stream, kEnumItemWireSize, block);
    if (status != kCfgOk)
        return status;
    std::reverse_copy(block.begin(), block.begin() + kEnumItemNameSize, reinterpret_cast<uint8_t*>(value.name));
    value.name[sizeof(value.name) - 1] = '\0';
    value.reserved = util::Load<uint32_t>(block.data() + kEnumItemReservedOffset, kStreamOrder);
    value.value = util::Load<uint32_t>(block.data() + kEnumItemValueOffset, kStreamOrder);
    return kCfgOk;
}

ConfigStatus LoadValue(ByteStream_struct& stream, EnumItemList& value)
{
    auto reader = ByteStreamReader(stream);
    const auto count = reader.Read<uint32_t>();
    // Nothing is allocated for items that the stream does not hold.
    reader.Require(kEnumItemWireSize * uint64_t{count});
    if (!reader.Ok())
        return kCfgErrLoadStream;
    ByteStreamConsume(stream, reader);
    if (value.size() < count)
        value.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        LoadValue(stream, value[i]);
    return kCfgOk;
}

uintptr_t ArgumentForm(const uint32_t& value)
{
    return value;
}

uintptr_t ArgumentForm(const int64_t& value)
{
    return static_cast<uint32_t>(value);
}

uintptr_t ArgumentForm(const SuperKSLString& value)
{
    return reinterpret_cast<uintptr_t>(value.c_str());
}

/// The driver writes at most this many bytes of a text attribute, terminator included.
static constexpr size_t kDriverTextSize = 512;

void* WritableForm(SuperKSLString& value)
{
    return value.Reserve(kDriverTextSize);
}
