// Literal bytes for the support library's tests.
#pragma once

#include "tests/support/Environment.h"

#include <string>
#include <vector>

namespace test {

inline std::vector<char> Chars(std::string_view hex)
{
    const auto bytes = Hex(hex);
    return {bytes.begin(), bytes.end()};
}

inline std::vector<char> Chars(const char* first, const char* last)
{
    return {first, last};
}

} // namespace test
