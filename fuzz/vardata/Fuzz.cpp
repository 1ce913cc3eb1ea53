// Values in their byte forms, as published values, written values and the store carry them, and the engine forms
// that a network variable converts them to and from.
#include "fuzz/Input.h"

#include "hosts/wirebench/NetBuffers.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/VarData.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

/// Selector bits: the compact form or the store form; a framed value or a bare one; whether to convert.
constexpr uint8_t kCompact = 0x01;
constexpr uint8_t kFramed = 0x02;
constexpr uint8_t kConvert = 0x04;

/// An engine buffer larger than this is not worth a conversion here.
constexpr uint64_t kMaxEngineSize = 1 << 20;

/// The size that `serializedSize` gives leaves out the type word in front of every value.
constexpr size_t kTypeWordSize = 4;

std::vector<char> Serialized(const VarData& value, bool compact)
{
    std::vector<char> bytes(value.serializedSize(compact) + kTypeWordSize);
    char* cursor = bytes.data();
    value.serialize(cursor, bytes.data() + bytes.size(), compact);
    fuzz::Check(cursor == bytes.data() + bytes.size(), "a value fills the size it announces");
    return bytes;
}

/// Into the engine form of the type and back: the engine's buffer is written only within its size.
void Convert(const VarData& value, std::span<const uint8_t> parameters)
{
    if (parameters.size() < 3)
        return;
    const uint32_t type = parameters[0];
    const uint32_t p1 = parameters[1] % 16;
    const uint32_t p2 = parameters[2] % 16;
    const uint64_t size = wirebench::NBTypeSize(type, p1, p2);
    if (size == 0 || size > kMaxEngineSize)
        return;
    const auto buffer = std::make_unique<uint8_t[]>(size);
    if (ConvertToNBStructure(buffer.get(), &value, type, uint32_t(size), p1, p2) != 0)
        return;
    VarData back;
    ConvertToVarData(&back, buffer.get(), type, uint32_t(size), p1, p2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> input(data, size);
    const uint8_t selector = fuzz::TakeSelector(input);
    const bool compact = selector & kCompact;
    std::span<const uint8_t> parameters;
    if (selector & kConvert) {
        const size_t count = std::min<size_t>(3, input.size());
        parameters = input.first(count);
        input = input.subspan(count);
    }
    const char* first = reinterpret_cast<const char*>(input.data());
    const char* end = first + input.size();
    const char* cursor = first;
    VarData value;
    try {
        if (selector & kFramed)
            value.deserializeFramed(cursor, end, compact);
        else
            value.deserialize(cursor, end, compact);
    } catch (const qv::bxl::exception::Exception&) {
        return 0;
    }
    fuzz::Check(cursor >= first && cursor <= end, "reading stays inside the input");

    // The form written is canonical: reading it and writing again gives the same bytes.
    const std::vector<char> written = Serialized(value, compact);
    const char* again = written.data();
    VarData copy;
    copy.deserialize(again, written.data() + written.size(), compact);
    fuzz::Check(again == written.data() + written.size(), "a written value reads back whole");
    fuzz::Check(Serialized(copy, compact) == written, "a written value writes the same again");

    // A value that has no text or engine form says so by an exception.
    try {
        value.toUnicodeString();
        Convert(value, parameters);
    } catch (const std::exception&) {
    }
    return 0;
}
