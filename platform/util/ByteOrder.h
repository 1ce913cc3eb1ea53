// Numbers as bytes in a stated order.
#pragma once

#include <boost/endian/conversion.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace util {

/// `ByteOrder::little` or `ByteOrder::big`.
using ByteOrder = boost::endian::order;

/// What has a byte form of its own. A bool has none: each format says how wide it is and what counts as true.
template <typename T>
concept Scalar = (std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>;

template <Scalar T>
T Load(const uint8_t* bytes, ByteOrder order)
{
    using boost::endian::endian_load;
    return order == ByteOrder::big ? endian_load<T, sizeof(T), ByteOrder::big>(bytes)
                                   : endian_load<T, sizeof(T), ByteOrder::little>(bytes);
}

template <Scalar T>
void Store(uint8_t* bytes, T value, ByteOrder order)
{
    using boost::endian::endian_store;
    order == ByteOrder::big ? endian_store<T, sizeof(T), ByteOrder::big>(bytes, value)
                            : endian_store<T, sizeof(T), ByteOrder::little>(bytes, value);
}

inline std::span<const uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace util
