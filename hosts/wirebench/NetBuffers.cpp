#include "hosts/wirebench/NetBuffers.h"

#include "platform/util/SaturatingCast.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace wirebench {
namespace {

constexpr uint32_t kHeaderSize = sizeof(NBHeader);
constexpr uint16_t kTypeBoolean = 2;
constexpr uint16_t kTypeNumber = 3;
constexpr uint16_t kTypeInt64 = 17;
constexpr uint32_t kTypeUnicode = 0x1006;
constexpr uint32_t kTypeFlexData = 0x1013;
constexpr uint32_t kTypeSequence = 0x3007;

// Numeric representations of a number value, bits 16 to 19 of its type word.
enum Representation : uint32_t
{
    kDouble = 0,
    kInt8 = 1,
    kInt16 = 2,
    kInt32 = 3,
    kUInt8 = 4,
    kUInt16 = 5,
    kUInt32 = 6,
    kSingle = 7,
};

struct Buffer
{
    bool fifo = false;
    uint32_t elementSize = 0;
    uint32_t capacity = 1;
    std::deque<NBElement> elements;
    bool written = false; // single point: the engine or a module ever wrote
    bool isNew = false;
    int32_t storedError = 0;
};

struct Table
{
    std::mutex mutex;
    std::map<uint64_t, Buffer> buffers;
    uint32_t next = 1;
};

Table& Buffers()
{
    static Table table;
    return table;
}

uint64_t Key(uint32_t first, uint32_t second)
{
    return (uint64_t(first) << 32) | second;
}

NBRef Create(bool fifo, uint32_t elementSize, uint32_t capacity)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    const NBRef ref{table.next++, fifo ? 1u : 2u};
    Buffer& buffer = table.buffers[Key(ref.first, ref.second)];
    buffer.fifo = fifo;
    buffer.elementSize = elementSize;
    buffer.capacity = std::max<uint32_t>(capacity, 1);
    return ref;
}

// Runs `work` on the buffer under the table lock; kNBNoSuchBuffer when it is gone or of the other kind.
template <typename Work>
int32_t WithBuffer(uint32_t first, uint32_t second, bool fifo, Work&& work)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    auto it = table.buffers.find(Key(first, second));
    if (it == table.buffers.end() || it->second.fifo != fifo)
        return kNBNoSuchBuffer;
    return work(it->second);
}

int32_t Delete(uint32_t first, uint32_t second, bool fifo)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    auto it = table.buffers.find(Key(first, second));
    if (it == table.buffers.end() || it->second.fifo != fifo)
        return kNBNoSuchBuffer;
    table.buffers.erase(it);
    return kNBOk;
}

NBElement MakeElement(const Buffer& buffer, uint32_t timestamped, const void* value, const WBTime* time)
{
    NBElement element;
    const auto* bytes = static_cast<const uint8_t*>(value);
    element.bytes.assign(bytes, bytes + buffer.elementSize);
    element.timestamped = timestamped != 0;
    if (timestamped && time)
        element.time = *time;
    return element;
}

void CopyOut(const NBElement& element, void* value, WBTime* time)
{
    std::memcpy(value, element.bytes.data(), element.bytes.size());
    if (time)
        *time = element.time;
}

// Values.

void ReleaseValue(VarDataValue& value)
{
    if ((value.type & kPayloadFlag) && value.value.guts)
        value.value.guts->release();
    value = VarDataValue{};
}

// The payload's interface `id`, holding one reference, or null.
template <typename Interface>
Interface* Query(const VarDataValue& value, const InterfaceId& id)
{
    if (!(value.type & kPayloadFlag) || !value.value.guts)
        return nullptr;
    void* out = nullptr;
    if (value.value.guts->QueryInterface(id, &out) < 0)
        return nullptr;
    return static_cast<Interface*>(out);
}

std::optional<double> NumberOf(const VarDataValue& value)
{
    switch (value.type & kTypeCodeMask) {
    case kTypeBoolean: return value.value.boolean ? 1.0 : 0.0;
    case kTypeNumber: return value.value.number;
    case kTypeInt64: return double(value.value.i64);
    default: break;
    }
    // Of the payloads only flexible numbers are numbers; a text is not read as one.
    if ((value.type & kTypeCodeMask) == kTypeFlexData && value.value.guts)
        return value.value.guts->number();
    return std::nullopt;
}

VarDataValue NumberValue(double number, uint32_t representation)
{
    VarDataValue value;
    value.type = kTypeNumber | (representation << kRepresentationShift);
    value.value.number = number;
    return value;
}

template <typename Integer>
void StoreInteger(void* out, double number)
{
    const Integer v = util::SaturatingCast<Integer>(number);
    std::memcpy(out, &v, sizeof v);
}

template <typename T>
T Load(const void* in)
{
    T v;
    std::memcpy(&v, in, sizeof v);
    return v;
}

bool IsScalar(uint32_t type)
{
    return type <= uint32_t(NBType::UInt8) || type == uint32_t(NBType::Boolean);
}

int32_t ScalarToNB(void* out, const VarDataValue& value, uint32_t type)
{
    const std::optional<double> number = NumberOf(value);
    if (!number)
        return kNBConversionFailed;
    const double d = *number;
    switch (NBType(type)) {
    case NBType::Double: std::memcpy(out, &d, 8); break;
    case NBType::Single: {
        const float f = float(d);
        std::memcpy(out, &f, 4);
        break;
    }
    case NBType::Int64:
        if ((value.type & kTypeCodeMask) == kTypeInt64)
            std::memcpy(out, &value.value.i64, 8);
        else
            StoreInteger<int64_t>(out, d);
        break;
    case NBType::Int32: StoreInteger<int32_t>(out, d); break;
    case NBType::Int16: StoreInteger<int16_t>(out, d); break;
    case NBType::Int8: StoreInteger<int8_t>(out, d); break;
    case NBType::UInt64: StoreInteger<uint64_t>(out, d); break;
    case NBType::UInt32: StoreInteger<uint32_t>(out, d); break;
    case NBType::UInt16: StoreInteger<uint16_t>(out, d); break;
    case NBType::UInt8: StoreInteger<uint8_t>(out, d); break;
    case NBType::Boolean: StoreInteger<uint16_t>(out, d != 0 ? 1.0 : 0.0); break;
    default: return kNBConversionFailed;
    }
    return kNBOk;
}

VarDataValue ScalarToValue(const void* in, uint32_t type)
{
    switch (NBType(type)) {
    case NBType::Double: return NumberValue(Load<double>(in), kDouble);
    case NBType::Single: return NumberValue(Load<float>(in), kSingle);
    case NBType::Int64: {
        VarDataValue value;
        value.type = kTypeInt64;
        value.value.i64 = Load<int64_t>(in);
        return value;
    }
    case NBType::Int32: return NumberValue(Load<int32_t>(in), kInt32);
    case NBType::Int16: return NumberValue(Load<int16_t>(in), kInt16);
    case NBType::Int8: return NumberValue(Load<int8_t>(in), kInt8);
    case NBType::UInt64: return NumberValue(double(Load<uint64_t>(in)), kDouble);
    case NBType::UInt32: return NumberValue(Load<uint32_t>(in), kUInt32);
    case NBType::UInt16: return NumberValue(Load<uint16_t>(in), kUInt16);
    case NBType::UInt8: return NumberValue(Load<uint8_t>(in), kUInt8);
    case NBType::Boolean: {
        VarDataValue value;
        value.type = kTypeBoolean;
        value.value.boolean = Load<uint16_t>(in) != 0;
        return value;
    }
    default: return {};
    }
}

// Calls `each(index, element)` for each element of a sequence value; false when the value is none.
template <typename Each>
bool ForEachElement(const VarDataValue& value, Each&& each)
{
    if (!(value.type & kSequenceFlag))
        return false;
    auto* sequence = Query<IVarDataSequence>(value, kIID_IVarDataSequence);
    if (!sequence)
        return false;
    const uint32_t count = sequence->count();
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        VarDataValue element = sequence->element(i);
        ok = each(i, element);
        ReleaseValue(element);
    }
    sequence->release();
    return ok;
}

int32_t ToNB(uint8_t* out, const VarDataValue& value, uint32_t type, uint32_t p1, uint32_t p2);

int32_t NumberArrayToNB(uint8_t* out, const VarDataValue& value, uint32_t p2)
{
    NBHeader header{};
    auto* elements = out + kHeaderSize;
    const bool ok = ForEachElement(value, [&](uint32_t i, const VarDataValue& element) {
        if (i >= p2)
            return true; // cut to the room
        const std::optional<double> number = NumberOf(element);
        if (!number)
            return false;
        std::memcpy(elements + 8 * i, &*number, 8);
        header.count = i + 1;
        return true;
    });
    if (!ok)
        return kNBConversionFailed;
    std::memcpy(out, &header, kHeaderSize);
    return kNBOk;
}

int32_t TextToNB(uint8_t* out, const VarDataValue& value, uint32_t p2)
{
    NBHeader header{};
    if (auto* text = Query<IVarDataUnicode>(value, kIID_IVarDataUnicode)) {
        header.count = std::min(text->length(), p2);
        std::memcpy(out + kHeaderSize, text->characters(), 2 * size_t(header.count));
        text->release();
    } else if (auto* ansi = Query<IVarDataAnsi>(value, kIID_IVarDataAnsi)) {
        header.count = std::min(ansi->length(), p2);
        for (uint32_t i = 0; i < header.count; ++i) {
            const char16_t unit = static_cast<unsigned char>(ansi->characters()[i]);
            std::memcpy(out + kHeaderSize + 2 * i, &unit, 2);
        }
        ansi->release();
    } else {
        return kNBConversionFailed;
    }
    std::memcpy(out, &header, kHeaderSize);
    return kNBOk;
}

int32_t ArrayToNB(uint8_t* out, const VarDataValue& value, uint32_t elementType, uint32_t p1, uint32_t p2)
{
    const uint64_t elementSize = NBTypeSize(elementType, p1, p2);
    std::memset(out, 0, size_t(elementSize * p1));
    const bool ok = ForEachElement(value, [&](uint32_t i, const VarDataValue& element) {
        return i >= p1 || ToNB(out + elementSize * i, element, elementType, p1, p2) == kNBOk;
    });
    return ok ? kNBOk : kNBConversionFailed;
}

int32_t ToNB(uint8_t* out, const VarDataValue& value, uint32_t type, uint32_t p1, uint32_t p2)
{
    if (IsScalar(type))
        return ScalarToNB(out, value, type);
    switch (NBType(type)) {
    case NBType::NumberArray: return NumberArrayToNB(out, value, p2);
    case NBType::Text: return TextToNB(out, value, p2);
    case NBType::NumberArrays: return ArrayToNB(out, value, uint32_t(NBType::NumberArray), p1, p2);
    case NBType::Texts: return ArrayToNB(out, value, uint32_t(NBType::Text), p1, p2);
    default: break;
    }
    if (type >= uint32_t(NBType::FirstArray) && type <= uint32_t(NBType::LastArray))
        return ArrayToNB(out, value, type - uint32_t(NBType::FirstArray), p1, p2);
    return kNBConversionFailed;
}

VarDataValue NewSequence()
{
    VarDataValue value;
    value.type = kTypeSequence;
    value.value.guts = NewVectorGuts();
    return value;
}

void Append(VarDataValue& sequence, uint32_t index, VarDataValue element)
{
    static_cast<IVarDataSequence*>(sequence.value.guts)->setElement(index, element);
    ReleaseValue(element);
}

VarDataValue ToValue(const uint8_t* in, uint32_t type, uint32_t p1, uint32_t p2)
{
    if (IsScalar(type))
        return ScalarToValue(in, type);
    NBHeader header{};
    switch (NBType(type)) {
    case NBType::NumberArray: {
        std::memcpy(&header, in, kHeaderSize);
        VarDataValue sequence = NewSequence();
        for (uint32_t i = 0; i < std::min(header.count, p2); ++i)
            Append(sequence, i, NumberValue(Load<double>(in + kHeaderSize + 8 * i), kDouble));
        return sequence;
    }
    case NBType::Text: {
        std::memcpy(&header, in, kHeaderSize);
        std::vector<char16_t> units(std::min(header.count, p2));
        // An empty text has no storage to copy into.
        if (!units.empty())
            std::memcpy(units.data(), in + kHeaderSize, 2 * units.size());
        VarDataValue value;
        value.type = kTypeUnicode;
        value.value.guts = NewUnicodeGutsLen(units.data(), uint32_t(units.size()));
        return value;
    }
    default: break;
    }
    uint32_t elementType = 0;
    if (type == uint32_t(NBType::NumberArrays))
        elementType = uint32_t(NBType::NumberArray);
    else if (type == uint32_t(NBType::Texts))
        elementType = uint32_t(NBType::Text);
    else
        elementType = type - uint32_t(NBType::FirstArray);
    const uint64_t elementSize = NBTypeSize(elementType, p1, p2);
    VarDataValue sequence = NewSequence();
    for (uint32_t i = 0; i < p1; ++i)
        Append(sequence, i, ToValue(in + elementSize * i, elementType, p1, p2));
    return sequence;
}

} // namespace

uint64_t NBTypeSize(uint32_t type, uint32_t p1, uint32_t p2)
{
    switch (type) {
    case 0:
    case 2:
    case 6: return 8;
    case 1:
    case 3:
    case 7: return 4;
    case 4:
    case 8:
    case 32: return 2;
    case 5:
    case 9: return 1;
    case 10: return kHeaderSize + 8 * uint64_t(p2);
    case 11: return kHeaderSize + 2 * uint64_t(p2);
    case 22: return (kHeaderSize + 8 * uint64_t(p2)) * p1;
    case 23: return (kHeaderSize + 2 * uint64_t(p2)) * p1;
    default: break;
    }
    if (type >= 12 && type <= 21)
        return NBTypeSize(type - 12, p1, p2) * p1;
    return 0;
}

NBRef NBCreateFIFO(uint32_t elementSize, uint32_t capacity)
{
    return Create(true, elementSize, capacity);
}

NBRef NBCreateSinglePoint(uint32_t elementSize)
{
    return Create(false, elementSize, 1);
}

bool NBExists(NBRef ref)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    return table.buffers.contains(Key(ref.first, ref.second));
}

std::optional<NBElement> NBEngineRead(NBRef ref)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    auto it = table.buffers.find(Key(ref.first, ref.second));
    if (it == table.buffers.end())
        return std::nullopt;
    Buffer& buffer = it->second;
    if (buffer.elements.empty() || (!buffer.fifo && !buffer.isNew))
        return std::nullopt;
    NBElement element = buffer.elements.front();
    if (buffer.fifo)
        buffer.elements.pop_front();
    buffer.isNew = false;
    return element;
}

int32_t NBEngineWrite(NBRef ref, const void* bytes, uint32_t size)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    auto it = table.buffers.find(Key(ref.first, ref.second));
    if (it == table.buffers.end())
        return kNBNoSuchBuffer;
    Buffer& buffer = it->second;
    if (size != buffer.elementSize)
        return kNBBadArgument;
    if (buffer.fifo && buffer.elements.size() >= buffer.capacity)
        return kNBBadArgument;
    NBElement element = MakeElement(buffer, 0, bytes, nullptr);
    if (!buffer.fifo)
        buffer.elements.clear();
    buffer.elements.push_back(std::move(element));
    buffer.isNew = true;
    return kNBOk;
}

int32_t NBStoredErrorCode(NBRef ref)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    auto it = table.buffers.find(Key(ref.first, ref.second));
    return it == table.buffers.end() ? 0 : it->second.storedError;
}

uint32_t NBCount(NBRef ref)
{
    Table& table = Buffers();
    std::lock_guard lock(table.mutex);
    auto it = table.buffers.find(Key(ref.first, ref.second));
    return it == table.buffers.end() ? 0 : uint32_t(it->second.elements.size());
}

} // namespace wirebench

using namespace wirebench;

int32_t WBNBFIFOWriteInternal(uint32_t ref1, uint32_t ref2, uint32_t timestamped, const void* value, const WBTime* time,
                              uint32_t* overflowed, bool)
{
    if (!value || !overflowed)
        return kNBBadArgument;
    return WithBuffer(ref1, ref2, true, [&](Buffer& buffer) {
        *overflowed = 0;
        if (buffer.elements.size() >= buffer.capacity) {
            buffer.elements.pop_front();
            *overflowed = 1;
        }
        buffer.elements.push_back(MakeElement(buffer, timestamped, value, time));
        return kNBOk;
    });
}

int32_t WBNBFIFOReadInternal(uint32_t ref1, uint32_t ref2, uint32_t, void* value, WBTime* time, uint32_t* empty, bool)
{
    if (!value || !empty)
        return kNBBadArgument;
    return WithBuffer(ref1, ref2, true, [&](Buffer& buffer) {
        *empty = buffer.elements.empty() ? 1 : 0;
        if (!*empty) {
            CopyOut(buffer.elements.front(), value, time);
            buffer.elements.pop_front();
        }
        return kNBOk;
    });
}

int32_t WBNBFIFOWriteStoredErrorCode(uint32_t ref1, uint32_t ref2, int32_t code)
{
    return WithBuffer(ref1, ref2, true, [&](Buffer& buffer) {
        buffer.storedError = code;
        return kNBOk;
    });
}

int32_t WBNBFIFODelete(uint32_t ref1, uint32_t ref2)
{
    return Delete(ref1, ref2, true);
}

int32_t WBNBSinglePointWriteInternal(uint32_t ref1, uint32_t ref2, uint32_t timestamped, const void* value,
                                     const WBTime* time, bool)
{
    if (!value)
        return kNBBadArgument;
    return WithBuffer(ref1, ref2, false, [&](Buffer& buffer) {
        buffer.elements.clear();
        buffer.elements.push_back(MakeElement(buffer, timestamped, value, time));
        buffer.isNew = true;
        return kNBOk;
    });
}

int32_t WBNBSinglePointReadInternal(uint32_t ref1, uint32_t ref2, uint32_t, void* value, WBTime* time, uint32_t* empty,
                                    uint32_t* isNew, bool)
{
    if (!value || !empty || !isNew)
        return kNBBadArgument;
    return WithBuffer(ref1, ref2, false, [&](Buffer& buffer) {
        *empty = buffer.elements.empty() ? 1 : 0;
        *isNew = buffer.isNew ? 1 : 0;
        if (!*empty)
            CopyOut(buffer.elements.front(), value, time);
        buffer.isNew = false;
        return kNBOk;
    });
}

int32_t WBNBSinglePointWriteStoredErrorCode(uint32_t ref1, uint32_t ref2, int32_t code)
{
    return WithBuffer(ref1, ref2, false, [&](Buffer& buffer) {
        buffer.storedError = code;
        return kNBOk;
    });
}

int32_t WBNBSinglePointDelete(uint32_t ref1, uint32_t ref2)
{
    return Delete(ref1, ref2, false);
}

int32_t ConvertToNBStructure(void* buffer, const VarDataValue* value, uint32_t type, uint32_t size, uint32_t p1,
                             uint32_t p2)
{
    if (!buffer || !value || size == 0 || NBTypeSize(type, p1, p2) != size)
        return kNBBadArgument;
    std::vector<uint8_t> staged(size);
    const int32_t status = ToNB(staged.data(), *value, type, p1, p2);
    if (status == kNBOk)
        std::memcpy(buffer, staged.data(), size); // a failed conversion leaves the buffer as it was
    return status;
}

int32_t ConvertToVarData(VarDataValue* out, const void* buffer, uint32_t type, uint32_t size, uint32_t p1, uint32_t p2)
{
    if (!out || !buffer || size == 0 || NBTypeSize(type, p1, p2) != size)
        return kNBBadArgument;
    ReleaseValue(*out);
    *out = ToValue(static_cast<const uint8_t*>(buffer), type, p1, p2);
    return kNBOk;
}
