// A growable byte buffer whose storage is shared between copies and copied on the first change.
#pragma once

#include "qv/bxl/BufferWrapper.h"

#include <cstddef>
#include <cstdint>

namespace qv::bxl {

/// Copies are cheap and may be destroyed in different threads at once; one buffer object is used by one thread.
class AutoBuffer
{
public:
    /// Growth adds at least this much, or a tenth of the new size, so that repeated appends seldom reallocate.
    static constexpr uint32_t REALLOC_SIZE = 128;

    AutoBuffer() noexcept = default;
    explicit AutoBuffer(uint32_t capacity);
    AutoBuffer(const AutoBuffer& other) noexcept;
    AutoBuffer(const BufferWrapper& bytes);
    AutoBuffer(const void* data, uint32_t size);
    AutoBuffer& operator=(const AutoBuffer& other) noexcept;
    /// Copies the bytes before it lets go of its own storage, so a view of this very buffer is safe.
    AutoBuffer& operator=(const BufferWrapper& bytes);
    ~AutoBuffer();

    /// Null, 0 and 0 for a buffer that never had storage.
    const char* data() const noexcept;
    char* data();
    uint32_t size() const noexcept;
    uint32_t capacity() const noexcept;

    /// A shared buffer only lets go of its storage; an unshared one keeps it.
    void clear();
    void reserve(uint32_t size);
    void append(const void* source, uint32_t size);
    /// Stores the bytes in reverse order: a native integer appended this way is written little-endian on the
    /// big-endian target.
    void appendReversed(const void* source, uint32_t size);
    /// Writes at `offset` bytes from the start; the size stays.
    void overwrite(uint32_t offset, const void* source, uint32_t size);
    /// Removes the last `size` bytes, which the buffer must have.
    void truncate(uint32_t size);
    /// Adds `size` bytes of unspecified content for the caller to write.
    void extend(uint32_t size);

    friend bool operator<(const AutoBuffer& a, const AutoBuffer& b) { return BufferWrapper(a) < BufferWrapper(b); }
    friend bool operator==(const AutoBuffer& a, const AutoBuffer& b) { return BufferWrapper(a) == BufferWrapper(b); }

    uint32_t serializedSize() const { return size() + 4; }
    void serialize(char*& cursor, char* end) const;
    /// Writes a block into the circular area [ringStart, ringEnd); what was not yet read is the caller's to protect.
    void serializeToRing(char* ringStart, char* ringEnd, char*& cursor) const;
    /// Reads a block from the circular area into this buffer.
    void deserializeFromRing(const char* ringStart, const char* ringEnd, const char*& cursor);

private:
    struct Representation;

    /// Before every change: a buffer without storage gets a representation, a shared one a copy of its own.
    void MakeOwn();
    void GrowFor(uint32_t needed);
    /// Makes the buffer its own with room for `needed` bytes, and answers where `source` lies afterwards: bytes of
    /// this very buffer move with its storage.
    const char* PrepareWrite(const void* source, uint32_t needed);
    void Resize(uint32_t capacity);
    static void Drop(Representation* representation) noexcept;

    Representation* m_representation = nullptr;
};

} // namespace qv::bxl
