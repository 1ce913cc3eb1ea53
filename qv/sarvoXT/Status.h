// The status codes that the messaging core writes into the statuses of its interface operations.
#pragma once

#include "qv/bxl/ErrorCodes.h"

#include <cstdint>

namespace qv::sarvoXT::status {

inline constexpr int32_t k_Success = 0;
inline constexpr int32_t k_NotImplemented = bxl::error::kNotImplemented;
inline constexpr int32_t k_NoInterface = bxl::error::kNoInterface;
inline constexpr int32_t k_NullPointer = bxl::error::kNullPointer;
/// The value that every operation writes first.
inline constexpr int32_t k_GenericFailure = bxl::error::kGenericFailure;

/// An event could not be queued or a timer not scheduled; a listener that does not listen was stopped.
inline constexpr int32_t k_QueueFailure = int32_t(0x8ABC5000);
inline constexpr int32_t k_OutOfMemory = int32_t(0x8ABC5001);
/// No peer stream, a refused block, or a socket that is not connected.
inline constexpr int32_t k_NotConnected = int32_t(0x8ABC5003);
/// A non-blocking send would exceed `Xmitter_MaxBytesToEnqueue`.
inline constexpr int32_t k_SendQueueFull = int32_t(0x8ABC5004);
inline constexpr int32_t k_NoListeningPort = int32_t(0x8ABC5006);
/// The socket manager shuts down; a socket has no owner.
inline constexpr int32_t k_ShuttingDown = int32_t(0x8ABC5007);
inline constexpr int32_t k_TimerRefused = int32_t(0x8ABC5008);

inline constexpr int32_t k_UnsupportedVersion = int32_t(0x8ABC7001);
inline constexpr int32_t k_Timeout = bxl::error::kTimeout;
inline constexpr int32_t k_NotFound = bxl::error::kNotFound;
inline constexpr int32_t k_InvalidOperation = bxl::error::kInvalidOperation;
inline constexpr int32_t k_InvalidArgument = bxl::error::kInvalidArgument;
inline constexpr int32_t k_DeserializationError = bxl::error::kDeserializationError;
inline constexpr int32_t k_AddSocketFailed = int32_t(0x8ABC7015);
inline constexpr int32_t k_BufferOverflow = bxl::error::kBufferOverflow;
/// No access token for the peer's credentials.
inline constexpr int32_t k_NoAccessToken = int32_t(0x8ABC7021);

} // namespace qv::sarvoXT::status
