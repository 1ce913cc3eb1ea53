// A view of bytes that somebody else owns, as interface operations take payloads.
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::bxl {

class AutoBuffer;

struct BufferWrapper
{
    BufferWrapper() = default;
    BufferWrapper(const char* first, const char* last) : data(first), size(uint32_t(last - first)) {}
    BufferWrapper(const AutoBuffer& buffer);
    /// The characters without the terminator.
    BufferWrapper(const NarrowString& text) : data(text.data()), size(text.size()) {}

    /// Lexicographic over unsigned bytes; with an equal prefix the shorter one is less. Answers -1, 0 or 1.
    static int compare(const BufferWrapper& a, const BufferWrapper& b);
    friend bool operator<(const BufferWrapper& a, const BufferWrapper& b) { return compare(a, b) < 0; }
    friend bool operator==(const BufferWrapper& a, const BufferWrapper& b) { return compare(a, b) == 0; }

    /// A 32-bit little-endian length, then the bytes.
    uint32_t serializedSize() const { return size + 4; }
    void serialize(char*& cursor, char* end) const;
    /// Points into the input: nothing is copied, and the wrapper is good only while the input lives.
    void deserialize(const char*& cursor, const char* end);

    const char* data = nullptr;
    uint32_t size = 0;
};

} // namespace qv::bxl
