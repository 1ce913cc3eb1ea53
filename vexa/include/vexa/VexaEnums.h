/* The small codes of the driver's exports: signal types, states and timebases, polarities, execution states,
 * buffer numbers and element commands, attribute value types and camera-action kinds. Valid C and C++. */
#ifndef VEXA_ENUMS_H
#define VEXA_ENUMS_H

#include <stdint.h>

/* What a signal argument names: a trigger line of the board, or a status signal of the acquisition. */
typedef uint32_t IMG_SIGNAL_TYPE;
enum VexaSignalType
{
    kImgSignalExternal = 0,
    kImgSignalQlnk = 1,
    kImgSignalIsoIn = 2,
    kImgSignalIsoOut = 3,
    /* Identifiers: VexaStatusSignal. */
    kImgSignalStatus = 4,
    kImgSignalEncoder = 5,
    kImgSignalSoftware = 6,
    kImgSignalNone = (int32_t)0xFFFFFFFFu,
};

/* The identifiers of the acquisition status signals (kImgSignalStatus). */
enum VexaStatusSignal
{
    kImgAcquisitionDone = 8,
    kImgFrameStart = 9,
    kImgFrameDone = 10,
    kImgBufferComplete = 11,
    kImgAcquisitionInProgress = 15,
};

/* The old single-number form of signals and lines (imgSessionWaitSignal, imgSessionTriggerDrive and their kin):
 * 0 to 3 external lines, 4 to 7 QLNK lines 0 to 3, 12 to 14 QLNK lines 4 to 6, 8 to 11, 15 and 16 status signals. */
enum VexaOldSignal
{
    kImgOldFirstExternal = 0,
    kImgOldFirstQlnk = 4,
    kImgOldFirstUpperQlnk = 12,
    kImgOldLastUpperQlnk = 14,
    kImgOldNone = (int32_t)0xFFFFFFFFu,
};

/* What a wait waits for. The changes end at the next edge; the levels end at once when they already hold. */
typedef uint32_t IMG_SIGNAL_STATE;
enum VexaSignalState
{
    kImgSignalRising = 0,
    kImgSignalFalling = 1,
    kImgSignalHigh = 2,
    kImgSignalLow = 3,
};

/* The unit of pulse timing and trigger delays. */
typedef uint32_t IMG_TIMEBASE;
enum VexaTimebase
{
    kImgTimebase50MHz = 2,
    kImgTimebase100kHz = 3,
    kImgTimebaseEncoder = 4,
    kImgTimebaseMilliseconds = 5,
};

/* The polarity argument of the trigger and pulse exports. */
enum VexaPolarity
{
    kImgPolarityAsIs = 0,
    kImgPolarityInverted = 1,
};

/* The states of an acquisition unit, one bit each, in the order of its ladder (qvvexauChangeExecutionState,
 * qvvexauGetExecutionState). */
enum VexaExecutionState
{
    kImgStateConstructed = 0x1,
    kImgStatePreinitialized = 0x10,
    kImgStateInitialized = 0x100,
    kImgStateValidated = 0x1000,
    kImgStateBoardConfigured = 0x8000,
    kImgStateAcquisitionConfigured = 0x20000,
    kImgStateRunning = 0x100000,
    kImgStatePaused = 0x1000000,
    kImgStateStopped = 0x10000000,
};

/* Buffer numbers that name a buffer by its place rather than its number. Numbers are kept to 28 bits. */
enum VexaBufferNumber
{
    kImgBufferNumberMask = 0x0FFFFFFF,
    kImgBufferNext = (int32_t)0xFFFFFFFCu,
    kImgBufferOldest = (int32_t)0xFFFFFFFDu,
    kImgBufferLast = (int32_t)0xFFFFFFFEu,
    kImgBufferNone = (int32_t)0xFFFFFFFFu,
};

/* What a buffer access does when the wanted buffer is no longer held (the by-number copy and examine exports): take
 * the oldest one held, the one at the same ring position in the earliest pass held, fail, or take the newest. */
enum VexaOverwriteMode
{
    kImgOverwriteGetOldest = 0,
    kImgOverwriteGetSamePosition = 1,
    kImgOverwriteFail = 2,
    kImgOverwriteGetNewest = 3,
};

/* The command of a buffer-list element (item kBufItemCommand): what the acquisition does after the element. Any
 * other value, the default one included, means that the element receives no image. */
enum VexaBufferCommand
{
    kImgCommandNext = 1,
    kImgCommandLoop = 2,
    kImgCommandStop = 8,
    kImgCommandNone = 16,
};

/* Where imgCreateBuffer puts a buffer; and the address that stands for a buffer in on-board memory. */
enum VexaBufferLocation
{
    kImgHostMemory = 0,
    kImgOnboardMemory = 1,
};
#define VEXA_ONBOARD_BUFFER_MARKER ((uintptr_t)0xFEE0A301u)

/* The value type of an attribute (VexaAttributeKey, imgGetAttribute, imgSetAttribute). */
enum VexaAttributeType
{
    kImgTypeU32 = 1,
    kImgTypeDouble = 2,
    kImgTypeVector64 = 3,
    kImgTypeRect = 4,
    kImgTypeString = 5,
    kImgTypeVector32 = 6,
    kImgTypeU64 = 7,
};

/* The kind of a camera action (qvvexauCameraActionGetType). */
enum VexaCameraActionType
{
    kImgActionClock = 0,
    kImgActionInterface = 1,
    kImgActionPatternGenerator = 2,
    kImgActionSerial = 3,
};

/* The rectangle kind of imgCopyAcquiredBuffer_WB that takes its edges from the descriptor. */
enum VexaHostRectangleKind
{
    kImgHostRectangle = 4,
};

#endif
