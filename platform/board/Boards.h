// The boards fitted to this controller, as platform.ini configures them, and the controller's own peripherals.
#pragma once

#include "platform/board/BoardModel.h"

#include <cstdint>
#include <span>

namespace board {

/// Section [board] of platform.ini: `count` boards (default 1, at most kMaxBoards), `product` (default 0x9560) and
/// the `serial` of the first board (default 0x01A2B3C4); each further board has the next serial number.
struct BoardSettings
{
    uint32_t count = 1;
    uint32_t product = kDefaultProduct;
    uint32_t serial = kDefaultSerial;
};

inline constexpr uint32_t kMaxBoards = 8;
/// Where platform.ini holds BoardSettings, and the key of their count.
inline constexpr const char* kBoardSection = "board";
inline constexpr const char* kBoardCountKey = "count";

BoardSettings ReadBoardSettings();

/// The configured boards, made on first use, in bus order: PCI bus 1, devices 0 onwards.
std::span<BoardModel* const> Boards();

/// Puts the configured boards into the device tree, once; later calls do nothing.
void InsertBoards();

/// The board behind `device`, an iDevice of the device tree, or null. Null names the first board.
BoardModel* FindBoard(const void* device);

/// The controller's temperature sensor and LEDs, for tests.
void SetTemperature(double celsius);
uint64_t LedBlinks();

} // namespace board
