// The one bounds-checked reader of bytes that come from outside.
#pragma once

#include "platform/util/ByteOrder.h"

namespace util {

/// A read past the end takes nothing, gives zero or no bytes, and fails the reader for good. So a record is read field
/// by field and checked once, with `Ok`, before any of it is used.
class ByteReader
{
public:
    ByteReader(std::span<const uint8_t> bytes, ByteOrder order) : m_bytes(bytes), m_order(order) {}

    template <Scalar T>
    T Read()
    {
        const auto bytes = ReadBytes(sizeof(T));
        return m_ok ? Load<T>(bytes.data(), m_order) : T{};
    }

    /// The next `count` bytes, in place. The count is wide so that a caller's product of two 32-bit words cannot wrap.
    std::span<const uint8_t> ReadBytes(uint64_t count)
    {
        if (!Require(count))
            return {};
        const auto bytes = m_bytes.subspan(m_position, static_cast<size_t>(count));
        m_position += bytes.size();
        return bytes;
    }

    std::string_view ReadText(uint64_t count) { return AsText(ReadBytes(count)); }
    void Skip(uint64_t count) { ReadBytes(count); }

    /// Fails the reader unless `count` bytes are left. Ask this before allocating for a count that was read.
    bool Require(uint64_t count)
    {
        m_ok = m_ok && count <= Remaining();
        return m_ok;
    }

    /// For input that is long enough but malformed.
    void Fail() { m_ok = false; }

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_bytes.size() - m_position; }
    std::span<const uint8_t> Rest() const { return m_bytes.subspan(m_position); }

private:
    std::span<const uint8_t> m_bytes;
    ByteOrder m_order;
    size_t m_position = 0;
    bool m_ok = true;
};

} // namespace util
