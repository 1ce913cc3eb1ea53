/*
 * Stores and loads fixed-width values at a cursor that moves forward as they pass. The bounds are
 * checked first, then the bytes are transferred and the cursor advanced, so a call that raises
 * leaves the cursor, and for a read the value, as they were. Successive calls therefore lay values
 * back to back without padding. Signed integers and doubles travel as unsigned integers of the
 * same width.
 */
#include "qv/bxl/LittleEndian.h"

#include "qv/bxl/Exception.h"

#include <boost/endian/conversion.hpp>

#include <bit>

namespace qv::bxl {

namespace {

constexpr const char* kSource = "qv/bxl/little_endian";
constexpr uint32_t kLineWrite = 112;
constexpr uint32_t kLineRead = 128;

bool Fits(size_t size, const char* cursor, const char* end)
{
    // The order matters: with the cursor past the end, the negative difference would turn into a
    // huge size_t. A size of 0 fits even at the end.
    return cursor <= end && size <= size_t(end - cursor);
}

template <typename T>
void Write(T value, char*& cursor, char* end)
{
    checkWriteBounds(sizeof(T), cursor, end);
    // The store works on bytes, so the cursor needs no alignment.
    boost::endian::endian_store<T, sizeof(T), boost::endian::order::little>(reinterpret_cast<unsigned char*>(cursor),
                                                                            value);
    cursor += sizeof(T);
}

template <typename T>
void Read(T& value, const char*& cursor, const char* end)
{
    checkReadBounds(sizeof(T), cursor, end);
    value = boost::endian::endian_load<T, sizeof(T), boost::endian::order::little>(
        reinterpret_cast<const unsigned char*>(cursor));
    cursor += sizeof(T);
}

} // namespace

void checkWriteBounds(size_t size, const char* cursor, const char* end)
{
    if (!Fits(size, cursor, end))
        throw exception::BufferOverflow(kSource, kLineWrite);
}

void checkReadBounds(size_t size, const char* cursor, const char* end)
{
    if (!Fits(size, cursor, end))
        throw exception::DeserializationError(kSource, kLineRead);
}

void serialize(uint8_t value, char*& cursor, char* end)
{
    Write(value, cursor, end);
}

void serialize(uint16_t value, char*& cursor, char* end)
{
    Write(value, cursor, end);
}

void serialize(uint32_t value, char*& cursor, char* end)
{
    Write(value, cursor, end);
}

void serialize(int32_t value, char*& cursor, char* end)
{
    // The two's complement pattern is written: -2 becomes FE FF FF FF.
    Write(uint32_t(value), cursor, end);
}

void deserialize(uint8_t& value, const char*& cursor, const char* end)
{
    Read(value, cursor, end);
}

void deserialize(uint16_t& value, const char*& cursor, const char* end)
{
    Read(value, cursor, end);
}

void deserialize(uint32_t& value, const char*& cursor, const char* end)
{
    Read(value, cursor, end);
}

void deserialize(int32_t& value, const char*& cursor, const char* end)
{
    uint32_t bits = 0;
    Read(bits, cursor, end);
    value = int32_t(bits);
}

void deserialize(double& value, const char*& cursor, const char* end)
{
    uint64_t bits = 0;
    Read(bits, cursor, end);
    // The bits are reinterpreted, not converted: 0x3FF0000000000000 becomes 1.0.
    value = std::bit_cast<double>(bits);
}

} // namespace qv::bxl
