// Byte strings written as they appear on the wire.
#pragma once

#include "qv/bxl/AutoBuffer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const qv::bxl::AutoBuffer& buffer)
{
    const auto* first = reinterpret_cast<const uint8_t*>(buffer.data());
    return Bytes(first, first + buffer.size());
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline const char* Begin(const Bytes& bytes)
{
    return reinterpret_cast<const char*>(bytes.data());
}
inline const char* End(const Bytes& bytes)
{
    return Begin(bytes) + bytes.size();
}

} // namespace test
