// Helpers of the data-model tests: a stream's bytes, and a stream to read from literal bytes.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"

#include "tests/support/Environment.h"

#include <string>
#include <vector>

namespace test {

inline std::vector<uint8_t> Bytes(const ByteStream_struct& stream)
{
    const auto bytes = ByteStreamBytes(stream);
    return {bytes.begin(), bytes.end()};
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline std::vector<uint8_t> Repeat(uint8_t byte, size_t count)
{
    return std::vector<uint8_t>(count, byte);
}

} // namespace test
