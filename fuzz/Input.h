// Helpers for the fuzz targets: an input cut into a selector and its parts, and what a target does when a property of
// the code it drives does not hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace fuzz {

/// Ends the run as a finding: the fuzzer keeps the input that led here.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

/// The first byte, which picks what a target does with the rest; 0 for an empty input.
inline uint8_t TakeSelector(std::span<const uint8_t>& input)
{
    if (input.empty())
        return 0;
    const uint8_t selector = input[0];
    input = input.subspan(1);
    return selector;
}

/// The bytes as UTF-16 code units, little-endian; an odd last byte is dropped.
inline std::u16string Utf16(std::span<const uint8_t> bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

} // namespace fuzz
