// Literal records and a way to write and read them in the tests of the security model.
#pragma once

#include "tests/support/Environment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

/// The bytes of one or more hex texts, joined.
inline Bytes Join(std::initializer_list<std::string_view> parts)
{
    Bytes bytes;
    for (std::string_view part : parts) {
        const Bytes more = Hex(part);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

/// A record's bytes, written into an area of exactly its size.
template <typename T>
Bytes Serialized(const T& value)
{
    Bytes bytes(value.serializationSize());
    unsigned char* cursor = bytes.data();
    value.serialize(cursor, bytes.data() + bytes.size());
    return cursor == bytes.data() + bytes.size() ? bytes : Bytes{};
}

/// Reads a value from the bytes and answers how many it consumed.
template <typename T>
size_t Deserialize(T& value, const Bytes& bytes)
{
    const unsigned char* cursor = bytes.data();
    value.deserialize(cursor, bytes.data() + bytes.size());
    return size_t(cursor - bytes.data());
}

// Identifiers as they are written: Data1, Data2, Data3 little-endian, then the eight bytes.
inline constexpr const char* kEveryoneBytes = "60 ee 1a 00 b6 84 d2 11 bb 4d 00 00 c0 e5 8b be";
inline constexpr const char* kNullBytes = "16 16 cb 5d de 8a 96 44 8d 70 89 5d 84 03 4a 17";

} // namespace test
