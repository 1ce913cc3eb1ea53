// Host names to IPv4 addresses and back, through the controller's host table, and whether an address or a name
// is this controller's own. Addresses are numbers in host order: 127.0.0.1 is 0x7F000001.
#pragma once

#include "qv/bxl/Exception.h"
#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::bxl::osdep {

/// Names longer than this are never looked up.
inline constexpr uint32_t kMaxHostTextLength = 512;

class QV_EXPORT NotResolvedException : public exception::Exception
{
public:
    explicit NotResolvedException(const char* file = nullptr, uint32_t line = 0) noexcept : Exception(file, line) {}
    ~NotResolvedException() override;
    const char* what() const noexcept override;
};

/// A dotted address as it stands; a name of this controller as 127.0.0.1; any other name from the host table.
/// Raises `NotResolvedException`.
uint32_t GetRemoteHostAddress(const WideString& host);
/// This controller's own name for a local address, else the host table's. Raises `NotResolvedException`.
NarrowString GetRemoteHostName(uint32_t address, bool fullyQualified);
/// Takes dotted addresses only.
NarrowString GetRemoteHostName(const NarrowString& address, bool fullyQualified);

/// 127.0.0.1 to 127.255.255.254 and this controller's own addresses; never 0.
bool IsLocalAddress(uint32_t address);
/// A local dotted address or one of this controller's names.
bool IsLocalHost(const WideString& host);

/// Suspends the calling task for the whole clock ticks in `ms`; less than one tick only yields.
void SleepMilliseconds(uint32_t ms);

} // namespace qv::bxl::osdep
