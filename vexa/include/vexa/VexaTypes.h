/* The driver's basic types and the board identification record that its exports hand out. Valid C and C++. */
#ifndef VEXA_TYPES_H
#define VEXA_TYPES_H

#include <stdint.h>

/* A driver status: negative is an error, positive a warning, 0 success (VexaStatus.h). */
typedef int32_t VexaStatus;

/* The public id of a board, interface or session. */
typedef uint32_t VexaId;

/* The identification of one board, as the kernel side fills it for the user side. The caller sets structSize to
 * sizeof(ConfigurationInfo) (156) before asking. */
typedef struct ConfigurationInfo
{
    uint32_t structSize;
    uint32_t boardIdentifier;
    uint32_t serialNumber;
    uint16_t pciDeviceId;
    uint16_t pciVendorId;
    int32_t releaseState;
    int32_t revision;
    uint32_t maxClockFrequency;
    uint32_t reserved28;
    uint32_t boardSpecificInfo;
    uint32_t busType;
    char boardName[52];
    uint32_t numExternalTriggerLines;
    uint32_t numQlnkLines;
    uint32_t reserved100;
    uint32_t reserved104;
    uint32_t reserved108;
    uint32_t deviceAttribute9;
    uint32_t deviceAttribute10;
    uint32_t reserved120;
    uint32_t numIsoInputs;
    uint32_t numIsoOutputs;
    uint32_t traitsWord40;
    uint32_t traitsWord44;
    uint32_t numAcqUnits;
    uint8_t addressing64Bit;
    uint8_t reserved145[3];
    int32_t sensorCode;
    /* A warning or error of the device's start-up that the board reports when it is opened. */
    int32_t deferredStatus;
} ConfigurationInfo;

#ifdef __cplusplus
static_assert(sizeof(ConfigurationInfo) == 156, "callers of the exports rely on this size");
#else
_Static_assert(sizeof(ConfigurationInfo) == 156, "callers of the exports rely on this size");
#endif

#endif
