// The baud rates that camera files name, and the divisor codes of the serial-link attribute that stand for them.
// Code 2 is 56000, not 57600: the reader and the writer both keep to it.
#pragma once

#include <cstdint>

struct SerialBaudRate
{
    int32_t rate;
    uint32_t divisor;
};

inline constexpr SerialBaudRate kSerialBaudRates[] = {
    {300, 384}, {600, 192}, {1200, 96}, {1800, 64}, {2000, 58}, {2400, 48}, {3600, 32},
    {4800, 24}, {7200, 16}, {9600, 12}, {19200, 6}, {38400, 3}, {56000, 2}, {115200, 1},
};
