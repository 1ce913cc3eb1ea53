// The old single-number form of the signals that the waits take: trigger lines and acquisition status signals.
#pragma once

#include <cstdint>

namespace SignalNumbers {

/// 0 to 3 external lines, 4 to 7 QLNK lines 0 to 3, 12 to 14 QLNK lines 4 to 6, 8 to 11, 15 and 16 status signals.
/// False for any other number.
bool OldSignalToSignal(uint32_t oldSignal, uint32_t& type, uint32_t& identifier);

/// The reverse: external lines and status signals keep their number, QLNK 0 to 3 gives 4 to 7 and 4 to 6 gives 12
/// to 14. False for anything else.
bool SignalToOldSignal(uint32_t type, uint32_t identifier, uint32_t& oldSignal);

} // namespace SignalNumbers
