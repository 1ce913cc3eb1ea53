#include "vexacfgs/source/ConfigSession/ByteStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

/// The bytes a reader may take; none when the cursor lies outside the data.
std::span<const uint8_t> Unread(const ByteStream_struct& stream)
{
    if (stream.data == nullptr || stream.cursor == nullptr)
        return {};
    const auto start = reinterpret_cast<uintptr_t>(stream.data);
    const auto cursor = reinterpret_cast<uintptr_t>(stream.cursor);
    if (cursor < start || cursor - start > stream.size)
        return {};
    return {stream.cursor, stream.size - (cursor - start)};
}

} // namespace

ConfigStatus ByteStreamAppend(ByteStream_struct& stream, uint64_t count, uint8_t*& place)
{
    const uint64_t oldSize = stream.data ? stream.size : 0;
    const uint64_t newSize = oldSize + count;
    if (newSize > std::numeric_limits<uint32_t>::max())
        return kCfgErrOutOfMemory;
    if (count == 0) {
        place = stream.data ? stream.data + oldSize : nullptr;
        return kCfgOk;
    }
    auto* grown = static_cast<uint8_t*>(std::realloc(stream.data, static_cast<size_t>(newSize)));
    if (grown == nullptr)
        return kCfgErrOutOfMemory;
    // The block may have moved: a reader's position moves with it.
    if (stream.cursor != nullptr && stream.data != nullptr)
        stream.cursor = grown + (reinterpret_cast<uintptr_t>(stream.cursor) - reinterpret_cast<uintptr_t>(stream.data));
    stream.data = grown;
    stream.size = static_cast<uint32_t>(newSize);
    place = grown + oldSize;
    return kCfgOk;
}

ConfigStatus ByteStreamWriteBytes(ByteStream_struct& stream, const void* bytes, uint64_t count)
{
    if (bytes == nullptr || count == 0)
        return kCfgOk;
    uint8_t* place = nullptr;
    const ConfigStatus status = ByteStreamAppend(stream, count, place);
    if (status == kCfgOk)
        std::memcpy(place, bytes, static_cast<size_t>(count));
    return status;
}

ConfigStatus ByteStreamWrite(ByteStream_struct& stream, bool value)
{
    return ByteStreamWrite<uint8_t>(stream, value ? 1 : 0);
}

ConfigStatus ByteStreamWriteAt(ByteStream_struct& stream, uint32_t value, uint64_t offset)
{
    if (stream.data == nullptr || offset + 4 > stream.size)
        return kCfgErrSaveStream;
    util::Store(stream.data + offset, value, kStreamOrder);
    return kCfgOk;
}

util::ByteReader ByteStreamReader(const ByteStream_struct& stream)
{
    return util::ByteReader(Unread(stream), kStreamOrder);
}

void ByteStreamConsume(ByteStream_struct& stream, const util::ByteReader& reader)
{
    if (reader.Ok())
        stream.cursor += reader.Position();
}

ConfigStatus ByteStreamReadBlock(ByteStream_struct& stream, uint64_t count, std::span<const uint8_t>& block)
{
    auto reader = ByteStreamReader(stream);
    const auto bytes = reader.ReadBytes(count);
    if (!reader.Ok())
        return kCfgErrLoadStream;
    block = bytes;
    ByteStreamConsume(stream, reader);
    return kCfgOk;
}

ConfigStatus ByteStreamReadBytes(ByteStream_struct& stream, void* into, uint64_t count)
{
    std::span<const uint8_t> block;
    const ConfigStatus status = ByteStreamReadBlock(stream, count, block);
    if (status == kCfgOk && !block.empty())
        std::memcpy(into, block.data(), block.size());
    return status;
}

ConfigStatus ByteStreamRead(bool& value, ByteStream_struct& stream)
{
    uint8_t byte = 0;
    const ConfigStatus status = ByteStreamRead(byte, stream);
    if (status == kCfgOk)
        value = byte != 0;
    return status;
}

ConfigStatus ByteStreamReadCounted(ByteStream_struct& stream, std::string_view& bytes)
{
    auto reader = ByteStreamReader(stream);
    const auto length = reader.Read<uint32_t>();
    const auto text = reader.ReadText(length);
    if (!reader.Ok())
        return kCfgErrLoadStream;
    bytes = text;
    ByteStreamConsume(stream, reader);
    return kCfgOk;
}

uint64_t ByteStreamRemaining(const ByteStream_struct& stream)
{
    return Unread(stream).size();
}

uint64_t ByteStreamPosition(const ByteStream_struct& stream)
{
    return stream.size - ByteStreamRemaining(stream);
}

void ByteStreamRelease(ByteStream_struct& stream)
{
    std::free(stream.data);
    stream = {};
}

OwnedByteStream::OwnedByteStream(std::span<const uint8_t> bytes)
{
    ByteStreamWriteBytes(*this, bytes.data(), bytes.size());
    ByteStreamRewind(*this);
}
