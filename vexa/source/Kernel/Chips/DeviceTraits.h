// What a device class fixes about its hardware: product, line counts and acquisition units.
#pragma once

#include <cstdint>

struct DeviceTraits
{
    uint8_t byte0 = 0;
    uint32_t word4 = 0;
    uint32_t productNumber = 0;
    uint32_t word12 = 0;
    uint32_t numExternalTriggerLines = 0;
    uint32_t numQlnkLines = 0;
    /// The external trigger lines can switch their signalling.
    uint8_t extTrigSignallingSwitchable = 0;
    uint8_t byte25 = 0;
    uint8_t byte26 = 0;
    uint32_t numIsoInputs = 0;
    uint32_t numIsoOutputs = 0;
    uint8_t byte36 = 0;
    uint32_t word40 = 0;
    uint32_t word44 = 0;
    uint32_t numAcqUnits = 0;
    uint8_t byte52 = 0;
    uint8_t byte53 = 0;
    uint8_t byte54 = 0;
    uint8_t addressing64Bit = 0;
};
