// The driver's narrow string, shared by the driver and the configuration server. It reports no status: when it
// cannot get memory it sets its failed flag, which stays set, and keeps the text it had.
#pragma once

#include "platform/ksl/Memory.h"

#include <cstddef>
#include <cstdint>
#include <new>

/// Allocates from the platform allocator; it keeps no state.
template <typename T>
class tKPAllocator
{
public:
    tKPAllocator() {}
    ~tKPAllocator() {}

    /// `count` elements, or null when memory is short.
    T* allocate(uint32_t count, const void* /*hint*/ = nullptr)
    {
        if (uint64_t{count} * sizeof(T) > SIZE_MAX)
            return nullptr;
        return static_cast<T*>(_memNew(size_t{count} * sizeof(T), kMemAllocNonPaged));
    }
    void deallocate(T* block, uint32_t /*count*/)
    {
        if (block != nullptr)
            _memDelete(block);
    }
};

/// Holds any byte, NUL included, followed by a terminating NUL. Counts and positions are 32-bit, as on the target.
/// Buffers grow in steps of 32 bytes and never shrink. Sizes are computed without wrapping: a request that cannot
/// be held in 32 bits fails like an allocation.
template <typename T, typename U, typename A>
class tKPBasicString
{
public:
    /// "Up to the end" for a count.
    static constexpr uint32_t npos = 0xFFFFFFFF;

    tKPBasicString() : tKPBasicString(A()) {}
    explicit tKPBasicString(const A& allocator);
    tKPBasicString(const T* text, const A& allocator = A());
    tKPBasicString(const tKPBasicString& source, uint32_t position, uint32_t count, const A& allocator = A());
    tKPBasicString(const tKPBasicString& source) : tKPBasicString(source, 0, npos, source.m_allocator) {}
    ~tKPBasicString();

    tKPBasicString& operator=(const tKPBasicString& source) { return assign(source, 0, source.length()); }
    tKPBasicString& operator=(const T* text) { return assign(text); }

    /// The buffer; null only when the string never got one.
    const T* c_str() const { return m_data; }
    const T* data() const { return m_data; }
    /// For a caller that fills the text in place, after `assign(n, c)` made room for it.
    T* data() { return m_data; }
    uint32_t length() const { return m_stored == 0 ? 0 : m_stored - 1; }
    uint32_t size() const { return length(); }
    bool empty() const { return length() == 0; }
    uint32_t capacity() const { return m_capacity; }
    /// Set for good once an allocation failed or a size could not be held.
    bool failed() const { return m_failed != 0; }

    /// Makes room for at least `count` + 1 characters.
    void reserve(uint32_t count);

    /// At most `count` characters of `source` from `position`; a position at or past its end gives the empty text.
    tKPBasicString& assign(const tKPBasicString& source, uint32_t position, uint32_t count);
    /// At most `count` characters of `text`, stopping at its NUL.
    tKPBasicString& assign(const T* text, uint32_t count);
    tKPBasicString& assign(const T* text);
    /// `count` copies of `c`.
    tKPBasicString& assign(uint32_t count, T c);

    tKPBasicString& append(uint32_t count, T c);
    void push_back(T c) { append(1, c); }
    /// At most `count` characters of `text`, stopping at its NUL.
    tKPBasicString& append(const T* text, uint32_t count);
    tKPBasicString& append(const T* text);
    tKPBasicString& operator+=(const T* text) { return append(text); }

    /// Three-way, by unsigned characters over the shorter length, then by length: -1, 0 or 1.
    int compare(const tKPBasicString& other) const;
    /// The same against the characters of `text` before its NUL.
    int compare(const T* text) const;

private:
    // The largest `count` that reserve can honour: its buffer size must fit in 32 bits.
    static constexpr uint64_t kMaxReserve = 0xFFFFFFDF;

    bool Reserve(uint64_t count);
    // A source inside this string's own text, which a reallocation would move.
    uint32_t OffsetInBuffer(const T* text) const;

    uint32_t m_failed = 0;
    T* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_stored = 0; // characters in use, the terminating NUL included; 0 only without a buffer
    A m_allocator;
};

namespace STL {

template <typename T, typename U, typename A>
class basic_string : public tKPBasicString<T, U, A>
{
public:
    using Base = tKPBasicString<T, U, A>;
    using Base::Base;
    basic_string(const basic_string&) = default;
    basic_string& operator=(const basic_string& source)
    {
        Base::operator=(source);
        return *this;
    }
    basic_string& operator=(const T* text)
    {
        Base::operator=(text);
        return *this;
    }

    /// A static empty text, the default of text arguments.
    static const T* _Nullstr()
    {
        static const T empty[1] = {};
        return empty;
    }
};

} // namespace STL

/// The driver's string.
using KPString = STL::basic_string<char, char, tKPAllocator<char>>;

/// The string's text, or "" for a string that holds none.
inline const char* TextOf(const KPString& text)
{
    return text.c_str() != nullptr ? text.c_str() : "";
}

extern template class tKPBasicString<char, char, tKPAllocator<char>>;
