// An item's data as the host pushes it and points keep it: a value, event flags, a timestamp and a status.
#pragma once

#include "qv/bxl/AbsTime.h"
#include "qv/bxl/StatusChain.h"
#include "qv/bxl/VarData.h"

#include <cstdint>

namespace qv::sarvoXT::dhvServer {

/// Presence bits of a data record.
namespace data_bit {
inline constexpr uint32_t kValue = 0x01;
inline constexpr uint32_t kEventFlags = 0x02;
inline constexpr uint32_t kTimestamp = 0x04;
inline constexpr uint32_t kStatus = 0x08;
} // namespace data_bit

/// Event flags that the server itself sets; the others pass through from the host.
inline constexpr uint64_t IAQ64_CE_WRITEBUFFER_FULL = 0x0000000400000000ull;
inline constexpr uint64_t IAQ64_CE_WRITEBUFFER_OVERFLOW = 0x0000000800000000ull;
/// Event flag a subscriber without read right always sees.
inline constexpr uint64_t kEventAccessDenied = 0x0000000001000000ull;

struct DataRecord
{
    uint32_t mask = 0;
    VarData value;
    uint64_t eventFlags = 0;
    bxl::AbsTime timestamp = bxl::AbsTime::min;
    bxl::StatusChain status;
};

} // namespace qv::sarvoXT::dhvServer
