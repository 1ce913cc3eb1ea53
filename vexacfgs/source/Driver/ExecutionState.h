// The states of the driver's acquisition unit that the session asks for or tests, one bit each.
#pragma once

#include <cstdint>

enum DriverExecutionState : uint32_t
{
    kStateConstructed = 0x1,
    kStatePreinitialized = 0x10,
    kStateInitialized = 0x100,
    kStateRunning = 0x100000,
    kStatePaused = 0x1000000,
};

inline bool IsAcquiring(uint32_t state)
{
    return state == kStateRunning || state == kStatePaused;
}
