/* The driver's exports for applications: interfaces and sessions, acquisition, buffers and buffer lists, triggers,
 * pulses, signal waits and attributes. Valid C and C++.
 *
 * Every export returns the driver status (VexaStatus.h). Ids are public ids: an interface id names one acquisition
 * unit of a board, a session id the same unit (both are accepted wherever either is). An id that is not known gives
 * kErrInvalidInterfaceOrSession; a required pointer that is null gives kErrInvalidArgument before the id is looked at.
 * Outputs are written only through the pointers given. */
#ifndef VEXA_ACQUISITION_H
#define VEXA_ACQUISITION_H

#include "vexa/VexaEnums.h"
#include "vexa/VexaTypes.h"

VEXA_BEGIN_DECLS

/* Interfaces and sessions */

/* Opens an acquisition unit of a board and gives its interface id (0 on failure). The name is "serial:<hex serial>",
 * "boardIndex:<hex index>", "interfaceType:<hex type>" or the name of an interface file with or without ".vif"; each
 * may end in "::<unit number>". The default interface is "img0.vif". The status is returned as the open gave it. */
VEXA_API int32_t imgInterfaceOpen(const char* interfaceName, uint32_t* interfaceId);
/* Gives a new session id for the unit of an interface (or session) id. */
VEXA_API int32_t imgSessionOpen(uint32_t interfaceId, uint32_t* sessionId);
/* The same as imgSessionOpen. */
VEXA_API int32_t imgSessionFromInterface(uint32_t interfaceId, uint32_t* sessionId);
/* Gives the interface id of a session's unit. */
VEXA_API int32_t imgInterfaceFromSession(uint32_t sessionId, uint32_t* interfaceId);
/* Closes a session id (only its count; the unit goes on) or an interface id (the unit is taken down). With
 * freeResources non-zero the buffers that the driver allocated for the unit are freed with it. With 0 they stay
 * allocated, those that its ring, sequence and grab setups made too, though the setups' lists go with the unit: each
 * is the caller's to give back with imgDisposeBuffer, and the module's unload frees what is left. A grab's or snap's
 * buffer that no call handed out goes with the unit either way. */
VEXA_API int32_t imgClose(uint32_t id, uint32_t freeResources);
/* Closes every board. Returns 0. */
VEXA_API int32_t qvvexauCloseAll(void);
/* The number of open boards. */
VEXA_API int32_t qvvexauGetNumOpenedInterfaces(uint32_t* count);

/* Grab, snap, ring and sequence. A driver buffer (of imgCreateBuffer or a null entry) too small for the image is
 * refused with kErrBufferTooSmall and nothing is written into it; a buffer of the caller's own must hold the image. */

/* Builds a small ring of driver buffers for continuous grabbing and, with startNow, starts it. */
VEXA_API int32_t imgGrabSetup(uint32_t sessionId, uint32_t startNow);
/* Copies the newest image of a running grab into *bufAddr; a null *bufAddr receives a driver buffer that the session
 * keeps: the unit's one grab buffer, the same for every session of the unit and every such call while it holds the
 * image, so a copy still queued into it writes it too. With waitForNext the copy waits for the next image. */
VEXA_API int32_t imgGrab(uint32_t sessionId, void** bufAddr, uint32_t waitForNext);
/* As imgGrab for one rectangle, rowPixels pixels per destination row (0: the session's row pixels). */
VEXA_API int32_t imgGrabArea(uint32_t sessionId, void** bufAddr, uint32_t waitForNext, uint32_t top, uint32_t left,
                             uint32_t height, uint32_t width, uint32_t rowPixels);
/* Acquires one image into *bufAddr; a null *bufAddr receives a driver buffer that the session keeps, the unit's one
 * snap buffer, kept as imgGrab keeps its grab buffer. The status is returned as the acquisition gave it. */
VEXA_API int32_t imgSnap(uint32_t sessionId, void** bufAddr);
/* As imgSnap for one rectangle of the image; the session's region is restored afterwards. */
VEXA_API int32_t imgSnapArea(uint32_t sessionId, void** bufAddr, uint32_t top, uint32_t left, uint32_t height,
                             uint32_t width, uint32_t rowPixels);
/* Configures a looping list of numberBuffers buffers; null entries receive driver buffers. With startNow the
 * acquisition starts at once. */
VEXA_API int32_t imgRingSetup(uint32_t sessionId, uint32_t numberBuffers, void** bufferArray, uint32_t elementValue,
                              uint32_t startNow);
/* Configures a list filled once; null entries receive driver buffers. With startNow and async 0 the call returns
 * when the last buffer is filled. A start that fails once the list is configured (a time-out, or an acquisition that
 * did not reach the last buffer) leaves the list with the session and the driver buffers in the array the caller's,
 * as after a setup that succeeded. */
VEXA_API int32_t imgSequenceSetup(uint32_t sessionId, uint32_t numberBuffers, void** bufferArray,
                                  const uint32_t* elementValues, uint32_t startNow, uint32_t async);

/* Acquisition control */

/* Gives the session a buffer list and configures the acquisition; with owned the session disposes of the list when
 * it is given another. The session keeps the list until then or its close: a change that takes it back down (a
 * region, a trigger, a write to the list) has its next start validate and configure the list afresh. */
VEXA_API int32_t qvvexauSessionConfigure(uint32_t sessionId, uint32_t bufferListId, uint32_t owned);
/* qvvexauSessionConfigure with owned 0. */
VEXA_API int32_t imgSessionConfigure(uint32_t sessionId, uint32_t bufferListId);
/* Starts the acquisition. Synchronous (async 0): returns when it has stopped. Asynchronous with a callback: the
 * callback runs for each buffer of a looping list, else once at the end. */
VEXA_API int32_t imgSessionAcquire(uint32_t sessionId, uint32_t async, VexaSignalCallback callback);
/* imgSessionAcquire, asynchronous and without callback. */
VEXA_API int32_t imgSessionStartAcquisition(uint32_t sessionId);
/* Stops a running or paused acquisition; does nothing otherwise. */
VEXA_API int32_t imgSessionStopAcquisition(uint32_t sessionId);
/* The same as imgSessionStopAcquisition. */
VEXA_API int32_t imgSessionEndAcquisition(uint32_t sessionId);
/* Stops the acquisition, gives the index of the last acquired buffer (0xFFFFFFFF when unknown), unconfigures it and
 * clears its triggers. */
VEXA_API int32_t imgSessionAbort(uint32_t sessionId, uint32_t* bufNum);
/* Switches the session to straight transfers: a copy then has the board transfer the whole image into the copy's own
 * destination. No copy uses value. An unknown id gives kErrResourceUnavailable. */
VEXA_API int32_t imgPreparePhysicalTransfer(uint32_t sessionId, uint32_t value);

/* Buffer access. Buffer numbers count the buffers of an acquisition (VexaBufferNumber names the special ones);
 * indexes are positions in the session's buffer list. */

/* Copies the newest image of one list element; with waitForNext, while running, waits for the next buffer first. */
VEXA_API int32_t imgSessionCopyBuffer(uint32_t sessionId, uint32_t bufferIndex, void* dest, uint32_t waitForNext);
/* As imgSessionCopyBuffer for one rectangle, rowPixels pixels per destination row. */
VEXA_API int32_t imgSessionCopyArea(uint32_t sessionId, uint32_t bufferIndex, uint32_t top, uint32_t left,
                                    uint32_t height, uint32_t width, void* dest, uint32_t rowPixels,
                                    uint32_t waitForNext);
/* Copies the image of one buffer number; gives the number and index of the buffer copied (either pointer may be
 * null). An unknown id with buffer number kImgBufferNone gives kErrBufferOverwritten. */
VEXA_API int32_t imgSessionCopyBufferByNumber(uint32_t sessionId, uint32_t bufferNumber, void* dest,
                                              uint32_t overwriteMode, uint32_t* actualBufferNumber,
                                              uint32_t* actualBufferIndex);
/* imgSessionCopyBufferByNumber with overwrite mode kImgOverwriteGetOldest. */
VEXA_API int32_t qvvexauSessionCopyBufferByNumber(uint32_t sessionId, uint32_t bufferNumber, void* dest,
                                                  uint32_t* actualBufferNumber, uint32_t* actualBufferIndex);
/* As imgSessionCopyBufferByNumber for one rectangle. */
VEXA_API int32_t imgSessionCopyAreaByNumber(uint32_t sessionId, uint32_t bufferNumber, uint32_t top, uint32_t left,
                                            uint32_t height, uint32_t width, void* dest, uint32_t rowPixels,
                                            uint32_t overwriteMode, uint32_t* actualBufferNumber,
                                            uint32_t* actualBufferIndex);
/* Locks one buffer where it lies and gives its number and address, until imgSessionReleaseBuffer. */
VEXA_API int32_t imgSessionExamineBuffer2(uint32_t sessionId, uint32_t bufferNumber, uint32_t* bufNum, void** bufAddr);
/* The same as imgSessionExamineBuffer2. */
VEXA_API int32_t imgSessionExamineBuffer(uint32_t sessionId, uint32_t bufferNumber, uint32_t* bufNum, void** bufAddr);
/* Gives back the buffer that the last examination locked. */
VEXA_API int32_t imgSessionReleaseBuffer(uint32_t sessionId);
/* Waits until a buffer number has arrived; a timeout of 0xFFFFFFFF waits the session's frame timeout. */
VEXA_API int32_t imgSessionWaitBuffer(uint32_t sessionId, uint32_t bufferNumber, uint32_t timeout);
/* Marks a buffer list locked. */
VEXA_API int32_t imgMemLock(uint32_t bufferListId);
/* Leaves a buffer list as it is. */
VEXA_API int32_t imgMemUnlock(uint32_t bufferListId);

/* Buffers and buffer lists */

/* Allocates an image buffer: where kImgOnboardMemory gives VEXA_ONBOARD_BUFFER_MARKER, otherwise host memory.
 * bufferSize 0 asks for the session's buffer size; session id 0 allocates without a session. */
VEXA_API int32_t imgCreateBuffer(uint32_t sessionId, uint32_t where, uint32_t bufferSize, void** bufAddr);
/* Frees a buffer of imgCreateBuffer; null succeeds. */
VEXA_API int32_t imgDisposeBuffer(void* bufAddr);
/* Creates a buffer list of numElements elements. */
VEXA_API int32_t imgCreateBufList(uint32_t numElements, uint32_t* bufferListId);
/* Disposes of a list; with freeResources its elements' buffers are freed when the list goes. */
VEXA_API int32_t imgDisposeBufList(uint32_t bufferListId, uint32_t freeResources);
/* Reads one item (VexaBufferItem) of an element or of the list. The addresses of kBufItemAddress and
 * kBufItemFreeAddress are pointer-wide, so every item is read into a pointer-wide word. */
VEXA_API int32_t imgGetBufferElement(uint32_t bufferListId, uint32_t element, uint32_t itemType, uintptr_t* value);
/* Writes one item. The value is the next argument: a pointer (void*) for kBufItemAddress and kBufItemFreeAddress, a
 * uint32_t for the others. A change takes the list's session back to the initialized state, so that its next start
 * runs on the list as changed; it is refused while that session runs or is being started. */
VEXA_API int32_t imgSetBufferElement2(uint32_t bufferListId, uint32_t element, uint32_t itemType, ...);
/* The same as imgSetBufferElement2. */
VEXA_API int32_t imgSetBufferElement(uint32_t bufferListId, uint32_t element, uint32_t itemType, ...);
/* Fills the image area of one list element's buffer with the low byte of pixelValue. */
VEXA_API int32_t imgSessionClearBuffer(uint32_t sessionId, uint32_t bufferIndex, uint32_t pixelValue);
/* Brings the session's unit up to the validated state. */
VEXA_API int32_t qvvexauValidate(uint32_t sessionId);
/* Transfers a buffer held in on-board memory to the host; gives its number and a second result word. */
VEXA_API int32_t qvvexauSessionGetOnboardBuffer(uint32_t sessionId, uint32_t bufferNumber, uint32_t* actualBufferNumber,
                                                uint32_t* bufferInfo);

/* Simple waits, each for one acquisition event, with the session's frame timeout (none for acquisition done). */
VEXA_API int32_t imgSessionWaitAqdone(uint32_t sessionId);
VEXA_API int32_t imgSessionWait(uint32_t sessionId);
VEXA_API int32_t imgSessionWaitVblank(uint32_t sessionId);
VEXA_API int32_t imgWaitBuffComplete(uint32_t sessionId);
VEXA_API int32_t imgWaitFrameDone(uint32_t sessionId);
VEXA_API int32_t imgWaitFrameStart(uint32_t sessionId);

/* Signal waits. A signal is a trigger line (type and line number) or an acquisition status signal (kImgSignalStatus
 * and a VexaStatusSignal). A timeout of 0xFFFFFFFF waits without limit. */

VEXA_API int32_t imgSessionWaitSignal2(uint32_t sessionId, IMG_SIGNAL_TYPE signalType, uint32_t signalIdentifier,
                                       IMG_SIGNAL_STATE signalState, uint32_t timeout);
/* The old form: one signal number (VexaOldSignal). */
VEXA_API int32_t imgSessionWaitSignal(uint32_t sessionId, uint32_t signal, IMG_SIGNAL_STATE signalState,
                                      uint32_t timeout);
/* Queues the wait on the driver's worker thread and returns; the callback receives the wait's status and re-arms the
 * wait while it returns non-zero. */
VEXA_API int32_t imgSessionWaitSignalAsync2(uint32_t sessionId, IMG_SIGNAL_TYPE signalType, uint32_t signalIdentifier,
                                            IMG_SIGNAL_STATE signalState, VexaSignalCallback2 callback, void* userData);
VEXA_API int32_t imgSessionWaitSignalAsync(uint32_t sessionId, uint32_t signal, IMG_SIGNAL_STATE signalState,
                                           VexaSignalCallback callback, void* userData);

/* Attributes, lost frames and lookup tables */

/* Reads an attribute (VexaAttributes.h) of the board or, failing that, of the unit, in its own type: a uint32_t, a
 * double, a VexaRect, a uint64_t, 64 or 32 uint32_t, or a text of at most 511 characters and its NUL. */
VEXA_API int32_t imgGetAttribute(uint32_t id, uint32_t attribute, void* value);
/* Writes an attribute: value is the value of a uint32_t attribute, else the address of the value (a text for a
 * string attribute). */
VEXA_API int32_t imgSetAttribute(uint32_t id, uint32_t attribute, uintptr_t value);
/* Writes an attribute; the next argument is read by the attribute's type: a uint32_t, a double, a VexaRect, a
 * uint64_t, or the address of a text or of a vector. */
VEXA_API int32_t imgSetAttribute2(uint32_t id, uint32_t attribute, ...);
/* Copies the numbers of up to min(count, 128) lost frames to the start of the list. */
VEXA_API int32_t imgSessionGetLostFramesList(uint32_t sessionId, uint32_t* list, uint32_t count);
/* User lookup tables; no unit of this driver has one (kErrResourceUnavailable). */
VEXA_API int32_t imgSessionSetUserLUT8bit(uint32_t sessionId, uint32_t channel, const uint8_t* table);
VEXA_API int32_t imgSessionSetUserLUT16bit(uint32_t sessionId, uint32_t channel, const uint16_t* table);

/* Triggers. Lines are named by a signal type and a number (or by one old line number, VexaOldSignal); polarity is a
 * VexaPolarity. */

/* Removes the trigger drives and acquisition triggers of the session. */
VEXA_API int32_t imgSessionTriggerClear(uint32_t sessionId);
/* Drives a line with one of the drive's signal codes; signal 0 stops driving it. */
VEXA_API int32_t imgSessionTriggerDrive2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                                         uint32_t signal);
VEXA_API int32_t imgSessionTriggerDrive(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t signal);
/* Routes one line to another; a source of kImgSignalNone removes the destination's drive. */
VEXA_API int32_t imgSessionTriggerRoute2(uint32_t sessionId, IMG_SIGNAL_TYPE sourceType, uint32_t sourceNumber,
                                         IMG_SIGNAL_TYPE destinationType, uint32_t destinationNumber);
VEXA_API int32_t imgSessionTriggerRoute(uint32_t sessionId, uint32_t sourceLine, uint32_t destinationLine);
/* Reads the level of a line (1 active), inverted for polarity kImgPolarityInverted. */
VEXA_API int32_t imgSessionTriggerRead2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                                        uint32_t* value);
VEXA_API int32_t imgSessionTriggerRead(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t* value);
/* Configures the acquisition trigger of one action on a line, with a delay in units of timebase. */
VEXA_API int32_t imgSessionTriggerConfigure3(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number,
                                             uint32_t polarity, uint32_t timeout, uint32_t action, double delay,
                                             IMG_TIMEBASE timebase);
/* imgSessionTriggerConfigure3 with no delay. */
VEXA_API int32_t imgSessionTriggerConfigure2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number,
                                             uint32_t polarity, uint32_t timeout, uint32_t action);
VEXA_API int32_t imgSessionTriggerConfigure(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t timeout,
                                            uint32_t action);
/* Reads back the trigger of one action; any pointer may be null. */
VEXA_API int32_t imgSessionTriggerGet(uint32_t sessionId, uint32_t action, uint32_t* found, IMG_SIGNAL_TYPE* type,
                                      uint32_t* number, uint32_t* polarity, uint32_t* timeout, double* delay,
                                      IMG_TIMEBASE* timebase);
/* Chooses the line-trigger source of a line-scan session. */
VEXA_API int32_t imgSessionLineTrigSource2(uint32_t sessionId, IMG_SIGNAL_TYPE type, uint32_t number, uint32_t polarity,
                                           uint32_t lastArgument);
VEXA_API int32_t imgSessionLineTrigSource(uint32_t sessionId, uint32_t line, uint32_t polarity, uint32_t lastArgument);

/* Pulses and the encoder. A pulse is made without a session and is known by its pulse id. */

/* Makes a pulse: delay and width in ticks of timebase, started by a trigger, sent to an output line. */
VEXA_API int32_t imgPulseCreate2(IMG_TIMEBASE timebase, uint32_t delay, uint32_t width, IMG_SIGNAL_TYPE triggerType,
                                 uint32_t triggerNumber, uint32_t triggerPolarity, IMG_SIGNAL_TYPE outputType,
                                 uint32_t outputNumber, uint32_t outputPolarity, uint32_t pulseMode, uint32_t* pulseId);
VEXA_API int32_t imgPulseCreate(IMG_TIMEBASE timebase, uint32_t delay, uint32_t width, uint32_t triggerLine,
                                uint32_t triggerPolarity, uint32_t outputLine, uint32_t outputPolarity,
                                uint32_t pulseMode, uint32_t* pulseId);
/* Ties a pulse to a session's unit and starts it. */
VEXA_API int32_t imgPulseStart(uint32_t pulseId, uint32_t sessionId);
VEXA_API int32_t imgPulseStop(uint32_t pulseId);
VEXA_API int32_t imgPulseDispose(uint32_t pulseId);
/* Converts seconds into ticks and chooses the timebase. */
VEXA_API int32_t imgPulseRate(double delaySeconds, double widthSeconds, uint32_t* delayTicks, uint32_t* widthTicks,
                              IMG_TIMEBASE* timebase);
/* Whether an old line number names a QLNK line. */
VEXA_API int32_t imgIsQLNKLine(uint32_t line, uint32_t* isQlnk);
/* Resets the position of the session's encoder. */
VEXA_API int32_t imgEncoderResetPosition(uint32_t sessionId);

VEXA_END_DECLS

#endif
