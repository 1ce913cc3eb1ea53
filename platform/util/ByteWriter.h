// Builds a record for a wire or a file, field by field, in a stated byte order.
#pragma once

#include "platform/util/ByteOrder.h"

#include <utility>
#include <vector>

namespace util {

class ByteWriter
{
public:
    explicit ByteWriter(ByteOrder order) : m_order(order) {}

    /// The caller names the type, so that the width of each field stands in the code that defines the format.
    template <Scalar T>
    void Write(std::type_identity_t<T> value)
    {
        WriteZeros(sizeof(T));
        Overwrite<T>(Size() - sizeof(T), value);
    }

    /// Fills in a field that was written before its value was known, such as a length.
    template <Scalar T>
    void Overwrite(size_t position, std::type_identity_t<T> value)
    {
        Store(m_bytes.data() + position, value, m_order);
    }

    void WriteBytes(std::span<const uint8_t> bytes);
    void WriteText(std::string_view text) { WriteBytes(AsBytes(text)); }
    void WriteZeros(size_t count);

    size_t Size() const { return m_bytes.size(); }
    std::span<const uint8_t> Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::exchange(m_bytes, {}); }

private:
    std::vector<uint8_t> m_bytes;
    ByteOrder m_order;
};

} // namespace util
