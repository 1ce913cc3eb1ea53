/*
 * Keeps the bytes in a reference-counted block that copies share: copying raises the count, and
 * `Drop` frees the block once the last holder lets go. Operations that write bytes first get a
 * block of the buffer's own through `MakeOwn`, then make room, and only then write and move the
 * end. The ring operations use the same length-prefixed layout as `BufferWrapper`, but let a block
 * run past the end of a circular area and go on at its start.
 */
#include "qv/bxl/AutoBuffer.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/osdep/Atomic.h"
#include "qv/bxl/osdep/Memory.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace qv::bxl {

namespace {

constexpr const char* kSource = "qv/bxl/AutoBuffer";
// These go to the exceptions as their line argument, together with `kSource`, so they name fixed
// places and do not follow edits here.
constexpr uint32_t kLineRingTooSmall = 463;
constexpr uint32_t kLineRingNoLength = 504;
constexpr uint32_t kLineRingLength = 526;
constexpr uint32_t kLengthBytes = 4;
constexpr uint32_t kGrowthDivisor = 10;

/// The sum of two sizes, refused when a 32-bit size cannot hold it.
uint32_t Total(uint32_t a, uint32_t b)
{
    // Added in 64 bits, because a wrapped sum would look small and let a write run past the block:
    // 0xFFFFFFF0 + 0x20 would come out as 0x10.
    const uint64_t total = uint64_t(a) + b;
    if (total > UINT32_MAX)
        throw std::bad_alloc();
    return uint32_t(total);
}

bool Inside(const void* p, const char* first, const char* last)
{
    const auto* c = static_cast<const char*>(p);
    // `std::less` orders pointers into unrelated blocks too, which the built-in `<` does not
    // promise.
    return first && !std::less<const char*>()(c, first) && std::less<const char*>()(c, last);
}

} // namespace

struct AutoBuffer::Representation
{
    int32_t references = 1;
    char* data = nullptr;
    uint32_t capacity = 0;
    char* end = nullptr;

    // Null `data` and null `end` give 0, so a representation without a block counts as empty.
    uint32_t size() const { return uint32_t(end - data); }
};

AutoBuffer::AutoBuffer(uint32_t capacity)
{
    reserve(capacity);
    // With a capacity of 0 `reserve` returns early; the buffer still gets a representation, whose
    // `data` stays null.
    if (!m_representation)
        m_representation = new Representation;
}

AutoBuffer::AutoBuffer(const AutoBuffer& other) noexcept : m_representation(other.m_representation)
{
    if (m_representation)
        osdep::AtomicIncrement(&m_representation->references);
}

AutoBuffer::AutoBuffer(const BufferWrapper& bytes)
{
    append(bytes.data, bytes.size);
}

AutoBuffer::AutoBuffer(const void* data, uint32_t size)
{
    append(data, size);
}

AutoBuffer& AutoBuffer::operator=(const AutoBuffer& other) noexcept
{
    // Raised before the old block is dropped, so that assigning a buffer to itself cannot take the
    // count to zero in between.
    if (other.m_representation)
        osdep::AtomicIncrement(&other.m_representation->references);
    Drop(std::exchange(m_representation, other.m_representation));
    return *this;
}

AutoBuffer& AutoBuffer::operator=(const BufferWrapper& bytes)
{
    AutoBuffer copy(bytes);
    std::swap(m_representation, copy.m_representation);
    return *this;
}

AutoBuffer::~AutoBuffer()
{
    Drop(m_representation);
}

void AutoBuffer::Drop(Representation* representation) noexcept
{
    if (representation && osdep::AtomicDecrement(&representation->references) == 0) {
        osdep::Free(representation->data);
        delete representation;
    }
}

const char* AutoBuffer::data() const noexcept
{
    return m_representation ? m_representation->data : nullptr;
}

char* AutoBuffer::data()
{
    // Writes through the answered pointer must not show in other copies. Fetch the pointer again
    // after copying this buffer: an older one still points into the block that is now shared.
    if (m_representation && osdep::AtomicGet(&m_representation->references) > 1)
        MakeOwn();
    return m_representation ? m_representation->data : nullptr;
}

uint32_t AutoBuffer::size() const noexcept
{
    return m_representation ? m_representation->size() : 0;
}

uint32_t AutoBuffer::capacity() const noexcept
{
    return m_representation ? m_representation->capacity : 0;
}

void AutoBuffer::MakeOwn()
{
    if (!m_representation) {
        m_representation = new Representation;
        return;
    }
    if (osdep::AtomicGet(&m_representation->references) == 1)
        return;
    // The copy is complete before the old block is let go, so a failed allocation leaves the
    // buffer as it was. Its capacity is just the bytes in use; spare room of the shared block is
    // not carried over.
    auto* own = new Representation;
    const uint32_t used = m_representation->size();
    if (used) {
        try {
            own->data = static_cast<char*>(osdep::Allocate(used));
        } catch (...) {
            delete own;
            throw;
        }
        std::memcpy(own->data, m_representation->data, used);
    }
    own->capacity = used;
    own->end = own->data + used;
    Drop(std::exchange(m_representation, own));
}

void AutoBuffer::Resize(uint32_t capacity)
{
    Representation& r = *m_representation;
    const uint32_t used = r.size();
    auto* block = static_cast<char*>(osdep::Reallocate(r.data, capacity));
    r.data = block;
    r.capacity = capacity;
    // The block may have moved, so the end is worked out again from the size taken before the
    // call.
    r.end = block + std::min(used, capacity);
}

void AutoBuffer::GrowFor(uint32_t needed)
{
    if (needed <= m_representation->capacity)
        return;
    // Needing 150 bytes gives 150 + 128 = 278; needing 2000 gives 2000 + 200 = 2200.
    Resize(Total(needed, std::max(REALLOC_SIZE, needed / kGrowthDivisor)));
}

void AutoBuffer::clear()
{
    // This also covers a buffer without a representation, which the lines below would dereference.
    if (size() == 0)
        return;
    if (osdep::AtomicGet(&m_representation->references) > 1)
        Drop(std::exchange(m_representation, nullptr));
    else
        m_representation->end = m_representation->data;
}

void AutoBuffer::reserve(uint32_t size)
{
    if (size == 0 || size <= capacity())
        return;
    MakeOwn();
    Resize(size);
}

const char* AutoBuffer::PrepareWrite(const void* source, uint32_t needed)
{
    const char* first = std::as_const(*this).data();
    // The offset must be taken before `MakeOwn` and `GrowFor`, since either can replace the block
    // that `source` points into.
    const bool own = Inside(source, first, first + size());
    const size_t offset = own ? static_cast<const char*>(source) - first : 0;
    MakeOwn();
    GrowFor(needed);
    return own ? m_representation->data + offset : static_cast<const char*>(source);
}

void AutoBuffer::append(const void* source, uint32_t size)
{
    if (size == 0)
        return;
    const char* from = PrepareWrite(source, Total(this->size(), size));
    std::memmove(m_representation->end, from, size);
    m_representation->end += size;
}

void AutoBuffer::appendReversed(const void* source, uint32_t size)
{
    if (size == 0)
        return;
    const char* from = PrepareWrite(source, Total(this->size(), size));
    std::reverse_copy(from, from + size, m_representation->end);
    m_representation->end += size;
}

void AutoBuffer::overwrite(uint32_t offset, const void* source, uint32_t size)
{
    const char* from = PrepareWrite(source, Total(offset, size));
    // Source and target may overlap when the source is this buffer, hence `memmove`. The end is
    // not moved, so bytes written past it are not counted in the size.
    if (size)
        std::memmove(m_representation->data + offset, from, size);
}

void AutoBuffer::truncate(uint32_t size)
{
    if (!m_representation)
        return;
    MakeOwn();
    m_representation->end -= std::min(size, m_representation->size());
}

void AutoBuffer::extend(uint32_t size)
{
    MakeOwn();
    const uint32_t needed = Total(this->size(), size);
    // Grows to exactly the needed size, without the slack that `GrowFor` adds.
    if (needed > m_representation->capacity)
        Resize(needed);
    m_representation->end += size;
}

void AutoBuffer::serialize(char*& cursor, char* end) const
{
    BufferWrapper(*this).serialize(cursor, end);
}

void AutoBuffer::serializeToRing(char* ringStart, char* ringEnd, char*& cursor) const
{
    const auto area = uint64_t(ringEnd - ringStart);
    // A block may fill the whole area, and the cursor then comes back to where it began. The
    // cursor must lie before `ringEnd`, because each step writes first and wraps afterwards.
    if (uint64_t(size()) + kLengthBytes > area || cursor < ringStart || cursor >= ringEnd)
        throw exception::BufferOverflow(kSource, kLineRingTooSmall);
    if (uint64_t(size()) + kLengthBytes <= uint64_t(ringEnd - cursor)) {
        serialize(cursor, ringEnd);
        if (cursor == ringEnd)
            cursor = ringStart;
        return;
    }
    const auto wrap = [&] {
        if (++cursor == ringEnd)
            cursor = ringStart;
    };
    // Written byte by byte, lowest first, because the length itself may straddle the end.
    for (uint32_t i = 0, length = size(); i < kLengthBytes; ++i, length >>= 8) {
        *cursor = char(length & 0xFF);
        wrap();
    }
    const char* bytes = data();
    // With an area of 16, the cursor at 10 and 7 bytes, the length takes 10 to 13, two bytes go to
    // 14 and 15, five to the start, and the cursor ends at 5.
    const uint32_t before = uint32_t(std::min<uint64_t>(size(), uint64_t(ringEnd - cursor)));
    std::memcpy(cursor, bytes, before);
    if (before < size()) {
        std::memcpy(ringStart, bytes + before, size() - before);
        cursor = ringStart + (size() - before);
    } else {
        cursor += before;
        if (cursor == ringEnd)
            cursor = ringStart;
    }
}

void AutoBuffer::deserializeFromRing(const char* ringStart, const char* ringEnd, const char*& cursor)
{
    const auto area = uint64_t(ringEnd - ringStart);
    if (area < kLengthBytes || cursor < ringStart || cursor >= ringEnd)
        throw exception::DeserializationError(kSource, kLineRingNoLength);
    const char* at = cursor;
    uint32_t length = 0;
    for (uint32_t i = 0; i < kLengthBytes; ++i) {
        length |= uint32_t(uint8_t(*at)) << (8 * i);
        if (++at == ringEnd)
            at = ringStart;
    }
    // Checked before the buffer is touched, so a bad length leaves both contents and cursor
    // unchanged.
    if (uint64_t(length) + kLengthBytes > area)
        throw exception::DeserializationError(kSource, kLineRingLength);
    // Once this is done, an unshared buffer has room for both appends without another
    // reallocation.
    reserve(length);
    clear();
    const uint32_t before = uint32_t(std::min<uint64_t>(length, uint64_t(ringEnd - at)));
    append(at, before);
    if (before < length) {
        append(ringStart, length - before);
        at = ringStart + (length - before);
    } else {
        at += before;
        if (at == ringEnd)
            at = ringStart;
    }
    cursor = at;
}

BufferWrapper::BufferWrapper(const AutoBuffer& buffer) : data(buffer.data()), size(buffer.size()) {}

int BufferWrapper::compare(const BufferWrapper& a, const BufferWrapper& b)
{
    const uint32_t common = std::min(a.size, b.size);
    // `memcmp` is skipped for an empty prefix, where either pointer may be null.
    const int order = common ? std::memcmp(a.data, b.data, common) : 0;
    if (order != 0)
        return order < 0 ? -1 : 1;
    if (a.size == b.size)
        return 0;
    return a.size < b.size ? -1 : 1;
}

void BufferWrapper::serialize(char*& cursor, char* end) const
{
    // Works on a local cursor, so the caller's moves only when the whole block is written; the
    // length may already be in the output if the second check throws.
    char* at = cursor;
    bxl::serialize(size, at, end);
    checkWriteBounds(size, at, end);
    if (size)
        std::memcpy(at, data, size);
    cursor = at + size;
}

void BufferWrapper::deserialize(const char*& cursor, const char* end)
{
    const char* at = cursor;
    uint32_t length = 0;
    bxl::deserialize(length, at, end);
    checkReadBounds(length, at, end);
    // Set only after the length has passed the bounds check, so a failure leaves the wrapper as it
    // was.
    data = at;
    size = length;
    cursor = at + length;
}

} // namespace qv::bxl
