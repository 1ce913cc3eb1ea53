// Appends fields to a message buffer in the protocol's little-endian order.
#pragma once

#include "qv/bxl/AutoBuffer.h"

#include <bit>
#include <boost/endian/conversion.hpp>
#include <cstdint>

namespace qv::sarvoXT::dhvServer {

template <typename T>
void AppendLittle(bxl::AutoBuffer& buffer, T value)
{
    if constexpr (std::is_same_v<T, double>) {
        AppendLittle(buffer, std::bit_cast<uint64_t>(value));
    } else {
        const T little = boost::endian::native_to_little(value);
        buffer.append(&little, sizeof little);
    }
}

/// Appends an object through its `serializedSize` and `serialize(cursor, end)`.
template <typename T>
void AppendSerialized(bxl::AutoBuffer& buffer, const T& object)
{
    const uint32_t size = object.serializedSize();
    const uint32_t before = buffer.size();
    buffer.extend(size);
    char* cursor = buffer.data() + before;
    object.serialize(cursor, buffer.data() + buffer.size());
}

} // namespace qv::sarvoXT::dhvServer
