// The growable byte buffer that carries every configuration command's arguments and results, and its readers and
// writers. Every number is little-endian in the stream; a read never passes the stream's size.
#pragma once

#include "platform/util/ByteReader.h"
#include "vexacfgs/source/ConfigSession/ConfigStatus.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

/// On the wire: the size, then that many bytes. The block comes from the C heap and is released with `free` by the
/// stream's owner; copying the structure does not copy the block.
struct ByteStream_struct
{
    uint32_t size = 0;
    uint8_t* data = nullptr;
    /// Read position inside data; null while the stream is not set up for reading. Writers never move it.
    uint8_t* cursor = nullptr;
};

inline constexpr util::ByteOrder kStreamOrder = util::ByteOrder::little;

// Writing. Each append grows the block by exactly its bytes; when the block cannot grow, or the size would pass
// 32 bits, it returns kCfgErrOutOfMemory and leaves the stream as it was.

/// Appends `count` bytes and gives their place, for a caller that fills them itself.
ConfigStatus ByteStreamAppend(ByteStream_struct& stream, uint64_t count, uint8_t*& place);

/// Appends the bytes as they are; nothing for a null pointer or a count of 0.
ConfigStatus ByteStreamWriteBytes(ByteStream_struct& stream, const void* bytes, uint64_t count);

template <util::Scalar T>
ConfigStatus ByteStreamWrite(ByteStream_struct& stream, std::type_identity_t<T> value)
{
    uint8_t* place = nullptr;
    const ConfigStatus status = ByteStreamAppend(stream, sizeof(T), place);
    if (status == kCfgOk)
        util::Store(place, value, kStreamOrder);
    return status;
}

/// One byte, 1 for true.
ConfigStatus ByteStreamWrite(ByteStream_struct& stream, bool value);

/// Overwrites a 32-bit number written before; kCfgErrSaveStream when offset + 4 passes the size.
ConfigStatus ByteStreamWriteAt(ByteStream_struct& stream, uint32_t value, uint64_t offset);

// Reading. Every read first checks the bytes left between the cursor and the end of the data: when too few remain
// (also without a data block or cursor) it returns kCfgErrLoadStream, moves nothing and leaves its target unchanged.

ConfigStatus ByteStreamReadBytes(ByteStream_struct& stream, void* into, uint64_t count);

/// The next `count` bytes in place, and the cursor moved past them.
ConfigStatus ByteStreamReadBlock(ByteStream_struct& stream, uint64_t count, std::span<const uint8_t>& block);

template <util::Scalar T>
ConfigStatus ByteStreamRead(T& value, ByteStream_struct& stream)
{
    std::span<const uint8_t> block;
    const ConfigStatus status = ByteStreamReadBlock(stream, sizeof(T), block);
    if (status == kCfgOk)
        value = util::Load<T>(block.data(), kStreamOrder);
    return status;
}

/// One byte; any byte but 0 is true.
ConfigStatus ByteStreamRead(bool& value, ByteStream_struct& stream);

/// A 32-bit length and that many bytes, in place. Both are checked before the cursor moves.
ConfigStatus ByteStreamReadCounted(ByteStream_struct& stream, std::string_view& bytes);

/// Reads a 32-bit value at an offset from the start of the data, without moving the cursor; kCfgErrSaveStream when
/// offset + 4 passes the size.
template <util::Scalar T>
requires(sizeof(T) == 4) ConfigStatus ByteStreamPeekAt(T& value, const ByteStream_struct& stream, uint64_t offset)
{
    if (stream.data == nullptr || offset + 4 > stream.size)
        return kCfgErrSaveStream;
    value = util::Load<T>(stream.data + offset, kStreamOrder);
    return kCfgOk;
}

/// A bounds-checked reader over the bytes not yet read, for a record that is read whole and then taken with
/// `ByteStreamConsume`, or left unread when the reader failed.
util::ByteReader ByteStreamReader(const ByteStream_struct& stream);
void ByteStreamConsume(ByteStream_struct& stream, const util::ByteReader& reader);

/// Bytes between the cursor and the end of the data; 0 without a cursor.
uint64_t ByteStreamRemaining(const ByteStream_struct& stream);

/// Offset of the cursor from the start of the data.
uint64_t ByteStreamPosition(const ByteStream_struct& stream);

/// Puts the cursor at the start of the data.
inline void ByteStreamRewind(ByteStream_struct& stream)
{
    stream.cursor = stream.data;
}

/// Frees the block and empties the stream.
void ByteStreamRelease(ByteStream_struct& stream);

inline std::span<const uint8_t> ByteStreamBytes(const ByteStream_struct& stream)
{
    return {stream.data, stream.data ? stream.size : 0};
}

/// A stream that frees its own block: for streams the server keeps, and for tests.
class OwnedByteStream : public ByteStream_struct
{
public:
    OwnedByteStream() = default;
    /// A stream holding a copy of `bytes`, set up for reading.
    explicit OwnedByteStream(std::span<const uint8_t> bytes);
    ~OwnedByteStream() { ByteStreamRelease(*this); }
    OwnedByteStream(const OwnedByteStream&) = delete;
    OwnedByteStream& operator=(const OwnedByteStream&) = delete;
};
