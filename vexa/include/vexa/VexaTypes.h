/* The driver's basic types, the records and callbacks of its exports and the board identification record. Valid C
 * and C++. */
#ifndef VEXA_TYPES_H
#define VEXA_TYPES_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define VEXA_BEGIN_DECLS extern "C" {
#define VEXA_END_DECLS }
#else
#define VEXA_BEGIN_DECLS
#define VEXA_END_DECLS
#endif

/* Marks an export of the driver module; the module shows nothing else. */
#define VEXA_API __attribute__((visibility("default")))

/* A driver status: negative is an error, positive a warning, 0 success (VexaStatus.h). */
typedef int32_t VexaStatus;

/* The public id of a board, interface or session. */
typedef uint32_t VexaId;

/* One character of a wide text: UTF-16 on every target. */
typedef char16_t VexaWideChar;

/* A rectangle as attributes of type Rect hold it: right = left + width and bottom = top + height. Horizontal values in
 * pixels, vertical ones in lines. */
typedef struct VexaRect
{
    int32_t left;
    int32_t width;
    int32_t top;
    int32_t height;
    int32_t right;
    int32_t bottom;
} VexaRect;

/* One attribute of a board or unit, as qvvexauGetAttributeKeys lists it: its value type (VexaAttributeType) and id. */
typedef struct VexaAttributeKey
{
    uint32_t type;
    uint32_t id;
} VexaAttributeKey;

/* A handle of the Wirebench host's memory manager. A string handle's block holds a signed 32-bit length and that many
 * bytes, without terminator. */
typedef void* VexaHostHandle;

/* The Wirebench host's image cluster: a string handle with the image's name, and the host image. */
typedef struct WB_GRImage
{
    VexaHostHandle name;
    void* image;
} WB_GRImage;

/* The argument block of imgSessionPGStart, passed by value; this driver offers the function to no session and only
 * hands the block on. */
typedef struct VexaPGStartArguments
{
    uint32_t words[15];
} VexaPGStartArguments;

/* One lighting record, as a lighting file holds it (qvvexauLoadLightingLimits). C++ callers pass the driver's own
 * record type; C callers see it only through a pointer. */
#ifdef __cplusplus
namespace QVVEXAShared {
struct LightFileData;
}
typedef QVVEXAShared::LightFileData VexaLightingRecord;
#else
typedef struct VexaLightingRecord VexaLightingRecord;
#endif

/* Callbacks of the signal waits (imgSessionWaitSignalAsync, imgSessionAcquire and imgSessionWaitSignalAsync2). They
 * run on the driver's worker thread with the status of the wait that just ended; a non-zero result keeps the wait
 * armed. */
typedef uint32_t (*VexaSignalCallback)(uint32_t sessionId, int32_t status, uint32_t signal, void* userData);
typedef uint32_t (*VexaSignalCallback2)(uint32_t sessionId, int32_t status, uint32_t signalType,
                                        uint32_t signalIdentifier, void* userData);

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
