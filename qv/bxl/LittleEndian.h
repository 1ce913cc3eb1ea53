// Values written at a cursor in little-endian order, bounds-checked against the end of the area.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::bxl {

/// Raises `BufferOverflow` unless `size` bytes fit between cursor and end. The size is compared with the room left,
/// never added to the cursor, so a huge size cannot wrap past the test.
void checkWriteBounds(size_t size, const char* cursor, const char* end);
/// Raises `DeserializationError` unless `size` bytes remain between cursor and end.
void checkReadBounds(size_t size, const char* cursor, const char* end);

void serialize(uint8_t value, char*& cursor, char* end);
void serialize(uint16_t value, char*& cursor, char* end);
void serialize(uint32_t value, char*& cursor, char* end);
void serialize(int32_t value, char*& cursor, char* end);

void deserialize(uint8_t& value, const char*& cursor, const char* end);
void deserialize(uint16_t& value, const char*& cursor, const char* end);
void deserialize(uint32_t& value, const char*& cursor, const char* end);
void deserialize(int32_t& value, const char*& cursor, const char* end);
/// An IEEE double, least significant byte first.
void deserialize(double& value, const char*& cursor, const char* end);

} // namespace qv::bxl
