// The driver status codes that the camera-file layer reports.
#pragma once

#include <cstdint>

namespace CameraFileStatus {

constexpr int32_t Code(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

inline constexpr int32_t kErrOutOfMemory = Code(0xBFF60003);
/// The camera file was rejected by the parser, or an INI key or section is missing or cannot be stored.
inline constexpr int32_t kErrCameraFileRejected = Code(0xBFF60018);
inline constexpr int32_t kErrFileCannotOpen = Code(0xBFF600E0);
/// The platform's own code for exhausted memory, mapped to kErrOutOfMemory at the exports.
inline constexpr int32_t kPlatformOutOfMemory = -50352;

/// Sets `code` unless the status already holds an error: the first error survives.
inline void SetError(int32_t& status, int32_t code)
{
    if (status >= 0)
        status = code;
}

} // namespace CameraFileStatus
