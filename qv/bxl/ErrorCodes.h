// The codes that the support library's exceptions and statuses answer with.
#pragma once

#include <cstdint>

namespace qv::bxl::error {

// COM-style codes: a failure has one of the top four bits set.
inline constexpr int32_t kUnspecified = -1;
inline constexpr int32_t kNotImplemented = int32_t(0x80004001);
inline constexpr int32_t kNoInterface = int32_t(0x80004002);
inline constexpr int32_t kNullPointer = int32_t(0x80004003);
inline constexpr int32_t kGenericFailure = int32_t(0x80004005);
inline constexpr int32_t kTimeout = int32_t(0x8ABC7003);
inline constexpr int32_t kSyntaxError = int32_t(0x8ABC7004);
inline constexpr int32_t kOutOfRange = int32_t(0x8ABC7007);
inline constexpr int32_t kObjectAlreadyExists = int32_t(0x8ABC7009);
inline constexpr int32_t kNonexistent = int32_t(0x8ABC700A);
/// A missing object answers the code of one that does not exist.
inline constexpr int32_t kNotFound = kNonexistent;
inline constexpr int32_t kInvalidOperation = int32_t(0x8ABC700E);
inline constexpr int32_t kInvalidArgument = int32_t(0x8ABC700F);
inline constexpr int32_t kDeserializationError = int32_t(0x8ABC7014);
inline constexpr int32_t kBufferOverflow = int32_t(0x8ABC7017);
inline constexpr int32_t kAccessDenied = int32_t(0x8ABC7019);
inline constexpr int32_t kFileAlreadyExists = int32_t(0x8ABC701B);
inline constexpr int32_t kInvalidLocale = int32_t(0x8ABC7024);
inline constexpr int32_t kInvalidSequence = int32_t(0x8ABC7030);
inline constexpr int32_t kBadGuidString = int32_t(0x8ABC7032);

// The operating-system exceptions answer small numbers of their own.
inline constexpr int32_t kOSFailure = 42;
inline constexpr int32_t kOSFileNotFound = 7;

/// The top four bits mark a failure; any other non-zero code is a warning, which counts as success.
inline constexpr uint32_t kFailureBits = 0xF0000000u;

constexpr bool Failed(int32_t code)
{
    return (uint32_t(code) & kFailureBits) != 0;
}

} // namespace qv::bxl::error
