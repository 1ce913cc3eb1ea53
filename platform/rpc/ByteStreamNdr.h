// The NDR form of a configuration byte stream as interfaces pass it: a structure of its size, a unique pointer to a
// conformant array of that many bytes and a unique pointer to the one byte under its read cursor.
#pragma once

#include "platform/rpc/Ndr.h"

#include <optional>

namespace rpc {

struct StreamView
{
    std::span<const uint8_t> bytes;
    bool hasData = false;              // the data pointer was not null
    std::optional<uint8_t> cursorByte; // sent when the cursor pointer was not null
};

/// Reads a stream from stub data. Fails the reader, before anything is allocated, when the array's count differs
/// from the size, when a non-zero size comes without data, or when fewer bytes arrived than announced. The bytes are a
/// view into the stub data.
StreamView ReadByteStream(NdrReader& in);

/// Writes a stream: a null data pointer when `hasData` is false (then `bytes` must be empty), the cursor's byte only
/// when there is one.
void WriteByteStream(NdrWriter& out, std::span<const uint8_t> bytes, bool hasData = true,
                     std::optional<uint8_t> cursorByte = std::nullopt);

} // namespace rpc
