// The library's growable array: a standard vector with a checked `at`, the library's growth rule and a byte form.
#pragma once

#include "qv/bxl/LittleEndian.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv::bxl {

namespace detail {
[[noreturn]] void ThrowVectorOutOfRange();

template <typename T>
concept SelfSerializing = requires(T& t, const T& c, char*& out, const char*& in)
{
    c.serializedSize();
    c.serialize(out, out);
    t.deserialize(in, in);
};

template <typename T>
uint32_t ElementSize(const T& value)
{
    if constexpr (SelfSerializing<T>)
        return uint32_t(value.serializedSize());
    else
        return uint32_t(sizeof(T));
}

template <typename T>
void WriteElement(const T& value, char*& cursor, char* end)
{
    if constexpr (SelfSerializing<T>)
        value.serialize(cursor, end);
    else
        bxl::serialize(value, cursor, end);
}

template <typename T>
void ReadElement(T& value, const char*& cursor, const char* end)
{
    if constexpr (SelfSerializing<T>)
        value.deserialize(cursor, end);
    else
        bxl::deserialize(value, cursor, end);
}
} // namespace detail

template <typename T>
class Vector
{
public:
    using value_type = T;
    using size_type = uint32_t;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    explicit Vector(size_type count) : m_items(count) {}
    template <typename It>
    requires(!std::is_integral_v<It>) Vector(It first, It last) : m_items(first, last) {}
    Vector(std::initializer_list<T> items) : m_items(items) {}

    size_type size() const noexcept { return size_type(m_items.size()); }
    bool empty() const noexcept { return m_items.empty(); }
    iterator begin() noexcept { return m_items.begin(); }
    iterator end() noexcept { return m_items.end(); }
    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }
    T* data() noexcept { return m_items.data(); }
    const T* data() const noexcept { return m_items.data(); }

    /// Unchecked.
    T& operator[](size_type i) noexcept { return m_items[i]; }
    const T& operator[](size_type i) const noexcept { return m_items[i]; }
    /// Raises `OutOfRange` for an index at or beyond the size.
    T& at(size_type i)
    {
        if (i >= size())
            detail::ThrowVectorOutOfRange();
        return m_items[i];
    }
    const T& at(size_type i) const { return const_cast<Vector&>(*this).at(i); }
    T& front() noexcept { return m_items.front(); }
    T& back() noexcept { return m_items.back(); }
    const T& front() const noexcept { return m_items.front(); }
    const T& back() const noexcept { return m_items.back(); }

    /// A full vector grows to 2 × size + 1 elements.
    void push_back(const T& value)
    {
        Grow();
        m_items.push_back(value);
    }
    void push_back(T&& value)
    {
        Grow();
        m_items.push_back(std::move(value));
    }
    iterator insert(const_iterator at, const T& value) { return m_items.insert(at, value); }
    iterator erase(const_iterator at) { return m_items.erase(at); }
    void pop_back() { m_items.pop_back(); }
    void reserve(size_type count) { m_items.reserve(count); }
    size_type capacity() const noexcept { return size_type(m_items.capacity()); }
    void clear() noexcept { m_items.clear(); }
    void swap(Vector& other) noexcept { m_items.swap(other.m_items); }

    friend bool operator==(const Vector& a, const Vector& b) { return a.m_items == b.m_items; }
    friend bool operator<(const Vector& a, const Vector& b) { return a.m_items < b.m_items; }

    /// A 32-bit little-endian count, then each element's own form.
    uint32_t serializedSize() const
    {
        uint32_t total = 4;
        for (const T& item : m_items)
            total += detail::ElementSize(item);
        return total;
    }
    /// Checks the room for the whole vector before it writes anything.
    void serialize(char*& cursor, char* end) const
    {
        checkWriteBounds(serializedSize(), cursor, end);
        bxl::serialize(size(), cursor, end);
        for (const T& item : m_items)
            detail::WriteElement(item, cursor, end);
    }
    /// Leaves this vector and the cursor as they were unless every element was read. A count that the remaining
    /// bytes cannot hold is refused before anything is allocated.
    void deserialize(const char*& cursor, const char* end)
    {
        const char* at = cursor;
        uint32_t count = 0;
        bxl::deserialize(count, at, end);
        checkReadBounds(count, at, end);
        Vector items(count);
        for (T& item : items.m_items)
            detail::ReadElement(item, at, end);
        swap(items);
        cursor = at;
    }

private:
    void Grow()
    {
        if (m_items.size() == m_items.capacity())
            m_items.reserve(2 * m_items.size() + 1);
    }

    std::vector<T> m_items;
};

} // namespace qv::bxl
