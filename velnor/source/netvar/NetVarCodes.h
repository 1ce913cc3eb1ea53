// The codes that the module's two functions and its variables answer; the engine reads them as its error codes.
#pragma once

#include <cstdint>

namespace netvar_code {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kNullArgument = 1;
inline constexpr int32_t kNoMemory = 2;
inline constexpr int32_t kFailed = 42;
inline constexpr int32_t kBadAddress = 54;
inline constexpr int32_t kSelfLoadFailed = -2223;
/// The warning form of "client read buffer overflowed.".
inline constexpr int32_t kReadBufferOverflowed = 1950678981;
} // namespace netvar_code
