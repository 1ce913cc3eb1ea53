// The shared form of the security records: a 32-bit size, a 32-bit field mask and the fields whose bits are set,
// all little-endian. Readers skip what they do not know and never read beyond the record or the input.
#pragma once

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/Vector.h"

#include <cstdint>
#include <type_traits>

namespace qv::security::record {

/// Size and mask.
inline constexpr uint32_t kHeaderSize = 8;

inline char* Chars(unsigned char* p)
{
    return reinterpret_cast<char*>(p);
}

inline const char* Chars(const unsigned char* p)
{
    return reinterpret_cast<const char*>(p);
}

/// Writes an integer, a security record, or a value of the library with its own byte form, at the cursor.
template <typename T>
void Put(const T& value, unsigned char*& cursor, unsigned char* end)
{
    if constexpr (requires { value.serialize(cursor, end); }) {
        value.serialize(cursor, end);
    } else {
        char* at = Chars(cursor);
        if constexpr (std::is_integral_v<T>)
            bxl::serialize(value, at, Chars(end));
        else
            value.serialize(at, Chars(end));
        cursor = reinterpret_cast<unsigned char*>(at);
    }
}

template <typename T>
void Get(T& value, const unsigned char*& cursor, const unsigned char* end)
{
    if constexpr (requires { value.deserialize(cursor, end); }) {
        value.deserialize(cursor, end);
    } else {
        const char* at = Chars(cursor);
        if constexpr (std::is_integral_v<T>)
            bxl::deserialize(value, at, Chars(end));
        else
            value.deserialize(at, Chars(end));
        cursor = reinterpret_cast<const unsigned char*>(at);
    }
}

/// `BufferOverflow` unless `size` bytes fit.
inline void CheckRoom(uint32_t size, const unsigned char* cursor, const unsigned char* end)
{
    bxl::checkWriteBounds(size, Chars(cursor), Chars(end));
}

/// Where a record lies in the input, and which of its fields it holds.
struct Header
{
    const unsigned char* start;
    const unsigned char* end; ///< start + the declared size
    uint32_t mask;
};

/// Reads size and mask. A size below the header's own or beyond the input raises `DeserializationError`, so that
/// neither the fields nor the next record can be sought outside the bytes received.
inline Header ReadHeader(const unsigned char* cursor, const unsigned char* end)
{
    const unsigned char* at = cursor;
    uint32_t size = 0;
    uint32_t mask = 0;
    Get(size, at, end);
    Get(mask, at, end);
    if (size < kHeaderSize)
        throw bxl::exception::DeserializationError("qv/security/record", __LINE__);
    bxl::checkReadBounds(size, Chars(cursor), Chars(end));
    return {cursor, cursor + size, mask};
}

inline bool Has(const Header& header, uint32_t bit)
{
    return (header.mask & bit) != 0;
}

template <typename T>
uint32_t SizeOf(const T& value)
{
    if constexpr (requires { value.serializationSize(); })
        return value.serializationSize();
    else
        return value.serializedSize();
}

/// A count, then each element's record.
template <typename T>
uint32_t ListSize(const bxl::Vector<T>& list)
{
    uint32_t size = 4;
    for (const T& item : list)
        size += SizeOf(item);
    return size;
}

/// Checks that the whole list fits before it writes the count.
template <typename T>
void PutList(const bxl::Vector<T>& list, unsigned char*& cursor, unsigned char* end)
{
    CheckRoom(ListSize(list), cursor, end);
    Put(list.size(), cursor, end);
    for (const T& item : list)
        Put(item, cursor, end);
}

/// A count that the remaining bytes cannot hold is refused before anything is allocated, and the list grows only by
/// the records actually read. It is replaced only when every element was read.
template <typename T>
void GetList(bxl::Vector<T>& list, const unsigned char*& cursor, const unsigned char* end)
{
    const unsigned char* at = cursor;
    uint32_t count = 0;
    Get(count, at, end);
    bxl::checkReadBounds(count, Chars(at), Chars(end));
    bxl::Vector<T> items;
    for (uint32_t i = 0; i < count; ++i) {
        T item;
        Get(item, at, end);
        items.push_back(item);
    }
    list.swap(items);
    cursor = at;
}

} // namespace qv::security::record
