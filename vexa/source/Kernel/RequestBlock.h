// The request block of one kernel call: operation code, the address of the caller's status, the result field, then
// the arguments in call order, each at the next offset that is a multiple of its alignment. It lives on the caller's
// stack for the one call and never leaves the module.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>

namespace Kernel {

struct RequestHeader
{
    uint32_t operationCode;
    int32_t* status;
    /// 4, 2 or 1 bytes of the operation's result, from the first byte; the rest of the word is padding.
    alignas(uint32_t) unsigned char result[sizeof(uint32_t)];
};

inline int32_t* RequestHeaderStatus(const void* block)
{
    int32_t* status;
    std::memcpy(&status, static_cast<const unsigned char*>(block) + offsetof(RequestHeader, status), sizeof(status));
    return status;
}

inline uint32_t RequestHeaderCode(const void* block)
{
    uint32_t code;
    std::memcpy(&code, static_cast<const unsigned char*>(block) + offsetof(RequestHeader, operationCode), sizeof(code));
    return code;
}

/// What the block holds for an argument: a reference as the address of the caller's object, anything else as a
/// byte copy.
template <typename T>
using BlockField = std::conditional_t<std::is_reference_v<T>, std::remove_reference_t<T>*, T>;

template <typename T>
BlockField<T> ToBlockField(T&& value)
{
    if constexpr (std::is_reference_v<T>)
        return &value;
    else
        return value;
}

template <typename R, typename... A>
class RequestLayout
{
    static_assert(sizeof(R) <= sizeof(uint32_t));
    static_assert((std::is_trivially_copyable_v<BlockField<A>> && ...));

    static constexpr std::size_t RoundUp(std::size_t value, std::size_t alignment)
    {
        return (value + alignment - 1) / alignment * alignment;
    }

    static constexpr std::array<std::size_t, sizeof...(A) + 1> ComputeOffsets()
    {
        std::array<std::size_t, sizeof...(A) + 1> offsets{};
        std::size_t end = sizeof(RequestHeader);
        std::size_t i = 0;
        ((offsets[i++] = RoundUp(end, alignof(BlockField<A>)), end = offsets[i - 1] + sizeof(BlockField<A>)), ...);
        offsets[sizeof...(A)] = RoundUp(end, alignof(uint32_t));
        return offsets;
    }

    static constexpr auto kOffsets = ComputeOffsets();

public:
    static constexpr std::size_t kAlignment = std::max({alignof(RequestHeader), alignof(BlockField<A>)...});

    template <std::size_t I>
    static constexpr std::size_t Offset()
    {
        return kOffsets[I];
    }

    static constexpr std::size_t Size() { return kOffsets[sizeof...(A)]; }
};

/// One block of an operation with result R and arguments A.
template <typename R, typename... A>
class RequestBlock
{
    using Layout = RequestLayout<R, A...>;

public:
    RequestBlock(uint32_t operationCode, int32_t& status, BlockField<A>... arguments)
    {
        std::memset(m_bytes, 0, sizeof(m_bytes));
        RequestHeader header{operationCode, &status, {}};
        std::memcpy(m_bytes, &header, sizeof(header));
        Store(std::index_sequence_for<A...>{}, arguments...);
    }

    void* Data() { return m_bytes; }
    static constexpr std::size_t Size() { return Layout::Size(); }

    R Result() const { return ReadResult<R>(m_bytes); }

private:
    template <std::size_t... I>
    void Store(std::index_sequence<I...>, BlockField<A>... arguments)
    {
        (std::memcpy(m_bytes + Layout::template Offset<I>(), &arguments, sizeof(arguments)), ...);
    }

    alignas(Layout::kAlignment) unsigned char m_bytes[Layout::Size()];

public:
    template <typename T>
    static T ReadResult(const unsigned char* block)
    {
        T value{};
        std::memcpy(&value, block + offsetof(RequestHeader, result), sizeof(T));
        return value;
    }
};

/// Reads and writes the fields of a block that the kernel side received.
template <typename R, typename... A>
class RequestView
{
    using Layout = RequestLayout<R, A...>;

public:
    explicit RequestView(void* block) : m_bytes(static_cast<unsigned char*>(block)) {}

    int32_t& Status() const { return *RequestHeaderStatus(m_bytes); }

    template <std::size_t I>
    auto& Field() const
    {
        using T = BlockField<std::tuple_element_t<I, std::tuple<A...>>>;
        return *std::launder(reinterpret_cast<T*>(m_bytes + Layout::template Offset<I>()));
    }

    void SetResult(R value) const { std::memcpy(m_bytes + offsetof(RequestHeader, result), &value, sizeof(R)); }

private:
    unsigned char* m_bytes;
};

} // namespace Kernel
