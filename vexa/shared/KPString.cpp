#include "vexa/shared/KPString.h"

#include <algorithm>

namespace {

template <typename T>
uint32_t BoundedLength(const T* text, uint32_t count)
{
    uint32_t length = 0;
    if (text != nullptr)
        while (length < count && text[length] != T())
            ++length;
    return length;
}

} // namespace

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>::tKPBasicString(const A& allocator) : m_allocator(allocator)
{
    reserve(1);
    if (m_data != nullptr) {
        m_data[0] = T();
        m_stored = 1;
    }
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>::tKPBasicString(const T* text, const A& allocator) : m_allocator(allocator)
{
    assign(text);
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>::tKPBasicString(const tKPBasicString& source, uint32_t position, uint32_t count,
                                        const A& allocator)
    : m_allocator(allocator)
{
    assign(source, position, count);
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>::~tKPBasicString()
{
    m_allocator.deallocate(m_data, m_capacity);
    m_data = nullptr;
    m_capacity = 0;
    m_stored = 0;
}

template <typename T, typename U, typename A>
void tKPBasicString<T, U, A>::reserve(uint32_t count)
{
    Reserve(count);
}

template <typename T, typename U, typename A>
bool tKPBasicString<T, U, A>::Reserve(uint64_t count)
{
    if (count > kMaxReserve) {
        m_failed = 1;
        return false;
    }
    const auto wanted = static_cast<uint32_t>((count & ~uint64_t{31}) + 32);
    if (m_capacity >= wanted)
        return true;
    T* grown = m_allocator.allocate(wanted);
    if (grown == nullptr) {
        m_failed = 1;
        return false;
    }
    if (m_stored == 0) {
        // The first buffer: it starts as the empty text, so that every operation finds its NUL.
        grown[0] = T();
        m_stored = 1;
    } else {
        std::copy(m_data, m_data + m_stored, grown);
    }
    m_allocator.deallocate(m_data, m_capacity);
    m_data = grown;
    m_capacity = wanted;
    return true;
}

template <typename T, typename U, typename A>
uint32_t tKPBasicString<T, U, A>::OffsetInBuffer(const T* text) const
{
    // Compared as addresses, since a pointer into another object has no order with this buffer.
    const auto address = reinterpret_cast<uintptr_t>(text), start = reinterpret_cast<uintptr_t>(m_data);
    if (m_data == nullptr || address < start || address >= start + m_stored * sizeof(T))
        return npos;
    return static_cast<uint32_t>((address - start) / sizeof(T));
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::assign(const tKPBasicString& source, uint32_t position,
                                                         uint32_t count)
{
    const uint32_t available = source.length();
    const uint32_t taken = position >= available ? 0 : std::min(count, available - position);
    // Room for `taken` never moves the buffer of a string that assigns a part of itself (see the capacity rule).
    if (!Reserve(taken))
        return *this;
    // Forward, so that a later part of this very string is read before it is overwritten.
    for (uint32_t i = 0; i < taken; ++i)
        m_data[i] = source.m_data[position + i];
    m_data[taken] = T();
    m_stored = taken + 1;
    return *this;
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::assign(const T* text, uint32_t count)
{
    const uint32_t taken = BoundedLength(text, count);
    const uint32_t offset = OffsetInBuffer(text);
    if (!Reserve(uint64_t{taken} + 1))
        return *this;
    if (offset != npos)
        text = m_data + offset;
    for (uint32_t i = 0; i < taken; ++i)
        m_data[i] = text[i];
    m_data[taken] = T();
    m_stored = taken + 1;
    return *this;
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::assign(const T* text)
{
    return assign(text, npos);
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::assign(uint32_t count, T c)
{
    if (!Reserve(count))
        return *this;
    std::fill(m_data, m_data + count, c);
    m_data[count] = T();
    m_stored = count + 1;
    return *this;
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::append(uint32_t count, T c)
{
    if (!Reserve(uint64_t{m_stored} + count))
        return *this;
    const uint32_t end = m_stored - 1;
    std::fill(m_data + end, m_data + end + count, c);
    m_data[end + count] = T();
    m_stored += count;
    return *this;
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::append(const T* text, uint32_t count)
{
    const uint32_t taken = BoundedLength(text, count);
    const uint32_t offset = OffsetInBuffer(text);
    if (!Reserve(uint64_t{m_stored} + taken))
        return *this;
    if (offset != npos)
        text = m_data + offset;
    const uint32_t end = m_stored - 1;
    for (uint32_t i = 0; i < taken; ++i)
        m_data[end + i] = text[i];
    m_data[end + taken] = T();
    m_stored += taken;
    return *this;
}

template <typename T, typename U, typename A>
tKPBasicString<T, U, A>& tKPBasicString<T, U, A>::append(const T* text)
{
    return append(text, npos);
}

namespace {

template <typename T>
int CompareCharacters(const T* left, uint32_t leftLength, const T* right, uint32_t rightLength)
{
    using Unsigned = std::make_unsigned_t<T>;
    const uint32_t shorter = std::min(leftLength, rightLength);
    for (uint32_t i = 0; i < shorter; ++i) {
        const auto l = static_cast<Unsigned>(left[i]), r = static_cast<Unsigned>(right[i]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return leftLength == rightLength ? 0 : leftLength < rightLength ? -1 : 1;
}

} // namespace

template <typename T, typename U, typename A>
int tKPBasicString<T, U, A>::compare(const tKPBasicString& other) const
{
    return CompareCharacters(m_data, length(), other.m_data, other.length());
}

template <typename T, typename U, typename A>
int tKPBasicString<T, U, A>::compare(const T* text) const
{
    return CompareCharacters(m_data, length(), text, BoundedLength(text, npos));
}

template class tKPBasicString<char, char, tKPAllocator<char>>;
