/* The driver's exports for the Wirebench host: tracked interfaces with their buffer list and host images, host
 * string handles, and the waits and copies that fire a host occurrence instead of blocking. Valid C and C++.
 *
 * Most of them take a session or an interface id and work on the interface under which the host's use is tracked.
 * Occurrence arguments point to the host's 32-bit occurrence value, which is read when the request is made. */
#ifndef VEXA_HOST_H
#define VEXA_HOST_H

#include "vexa/VexaEnums.h"
#include "vexa/VexaTypes.h"

VEXA_BEGIN_DECLS

/* Tracked interfaces and their buffer list */

/* imgInterfaceOpen, and tracks the interface so that a stopped host program is cleaned up. */
VEXA_API int32_t imgInterfaceOpen_WB(const char* interfaceName, uint32_t* interfaceId);
/* Disposes of the interface's list, closes it and stops tracking it. */
VEXA_API int32_t imgClose_WB(uint32_t id, uint32_t freeResources);
/* Creates a list and associates it with the interface, disposing of the list associated before. */
VEXA_API int32_t imgCreateBufList_WB(uint32_t id, uint32_t numElements, uint32_t* bufferListId);
/* Disposes of the interface's list with its buffers and host images. */
VEXA_API int32_t imgDisposeBufList_WB(uint32_t id);
VEXA_API int32_t imgGetBufList_WB(uint32_t id, uint32_t* bufferListId);
VEXA_API int32_t imgAssociateBufListWithInterface_WB(uint32_t id, uint32_t bufferListId);
/* Gives one element a driver buffer tracked with a host image. */
VEXA_API int32_t imgSetBufferElement_WB(uint32_t id, uint32_t element, WB_GRImage* hostImage,
                                        uint32_t attributeOverride, uint32_t valueA);
/* Exports the host image tracked for one element of a list. */
VEXA_API int32_t imgGetImageFromBufList_WB(uint32_t bufferListId, uint32_t element, WB_GRImage* imageHandle);
/* kErrUnequalImageBorders unless all host images of the interface have one border. */
VEXA_API int32_t imgEnsureEqualBorders_WB(uint32_t id);
/* Releases the buffer that imgExtractBuffer_WB or imgSessionExamineBufferWithOccur locked, if any. */
VEXA_API int32_t imgSessionReleaseBuffer_WB(uint32_t sessionId);
/* imgSessionCopyArea with the destination read through a pointer. */
VEXA_API int32_t imgSessionCopyAreaWbHelper(uint32_t sessionId, uint32_t bufferIndex, uint32_t top, uint32_t left,
                                            uint32_t height, uint32_t width, void** dest, uint32_t rowPixels,
                                            uint32_t waitForNext);
/* The camera configuration as a new host string handle; the handle passed in is freed. */
VEXA_API int32_t imgStoreCameraConfigToString_WB(uint32_t sessionId, VexaHostHandle* handle);
/* Creates and starts a pulse that goes with its unit (arguments as imgPulseCreate2). */
VEXA_API int32_t imgPulseStart_WB(uint32_t sessionId, IMG_TIMEBASE timebase, uint32_t delay, uint32_t width,
                                  IMG_SIGNAL_TYPE triggerType, uint32_t triggerNumber, uint32_t triggerPolarity,
                                  IMG_SIGNAL_TYPE outputType, uint32_t outputNumber, uint32_t outputPolarity,
                                  uint32_t pulseMode, uint32_t* pulseId);
/* At the end of the acquisition, sets the channel and scalings to the first three values and the region to the
 * other four. */
VEXA_API int32_t imgPopScalingAndROIOnFinished_WB(uint32_t sessionId, uint32_t channel, uint32_t horizontalScaling,
                                                  uint32_t verticalScaling, uint32_t height, uint32_t left,
                                                  uint32_t top, uint32_t width);
/* With set non-zero switches the camera-head attribute filter by *value; else writes the switch to a non-null
 * value. Returns 0. */
VEXA_API int32_t qvvexauConfigureFilter_WB(uint32_t set, uint32_t* value);
/* The attribute ids a target's unit exposes, as a host handle (count, then ids); *enabled tells whether it is made.
 * Returns 0. */
VEXA_API int32_t qvvexauGetFilteredIDs_WB(uint32_t* enabled, VexaHostHandle* ids, void* target);

/* Host images over driver buffers */

/* Lets the acquisition write into the pixel memory of a host image. */
VEXA_API int32_t imgConfigureBuffer_WB(uint32_t sessionId, uint32_t element, WB_GRImage* hostImage,
                                       uint32_t attributeOverride, uint32_t valueA);
/* Copies the newest buffer into a host image reshaped to the image size. This and imgCopyAcquiredBuffer_WB refuse an
 * image that is a buffer of the interface's list with kErrImageAlreadyBuffer, leaving it as it is, and one that the
 * session's image offsets would run past with kErrBufferTooSmall, writing none of its pixels. */
VEXA_API int32_t imgGrabAcquire_WB(uint32_t sessionId, uint32_t waitForNext, WB_GRImage* hostImage,
                                   uint32_t* copiedNumber);
/* Copies an area, described by a host handle of five words (kind, left, top, right, bottom), of one buffer number
 * into a host image. */
VEXA_API int32_t imgCopyAcquiredBuffer_WB(uint32_t sessionId, uint32_t bufferNumber, uint32_t overwriteMode,
                                          VexaHostHandle rectangle, WB_GRImage* hostImage, uint32_t* copiedNumber,
                                          uint32_t* copiedIndex);
/* Locks one buffer and hands out the host image that wraps it; kImgBufferNone only releases the one before. */
VEXA_API int32_t imgExtractBuffer_WB(uint32_t sessionId, uint32_t bufferNumber, uint32_t overwriteMode,
                                     WB_GRImage* imageHandle, uint32_t* actualBufferNumber, uint32_t* width,
                                     uint32_t* height);

/* Occurrence-based calls: queued on the driver's worker thread; the results are fetched with imgGetOccurData. */

VEXA_API int32_t imgSessionCopyAreaWithOccur2(uint32_t id, uint32_t bufferNumber, uint32_t top, uint32_t left,
                                              uint32_t height, uint32_t width, WB_GRImage* hostImage, void* destination,
                                              uint32_t rowPixels, uint32_t overwriteMode, const uint32_t* occurrence);
VEXA_API int32_t imgSessionCopyAreaWithOccur(uint32_t id, uint32_t bufferNumber, uint32_t top, uint32_t left,
                                             uint32_t height, uint32_t width, void* destination, uint32_t rowPixels,
                                             uint32_t overwriteMode, const uint32_t* occurrence);
VEXA_API int32_t imgSessionWaitBufferWithOccur(uint32_t id, uint32_t bufferNumber, uint32_t timeout,
                                               const uint32_t* occurrence);
VEXA_API int32_t imgSessionExamineBufferWithOccur(uint32_t id, uint32_t bufferNumber, uint32_t overwriteMode,
                                                  const uint32_t* occurrence);
/* With keepResults the results wait for imgGetOccurData; otherwise the occurrence fires on every signal until
 * cancelled, unless deleteAfterFiring. */
VEXA_API int32_t imgSessionWaitSignalWithOccur2(uint32_t sessionId, IMG_SIGNAL_TYPE signalType,
                                                uint32_t signalIdentifier, IMG_SIGNAL_STATE signalState,
                                                uint32_t timeout, uint32_t keepResults, uint32_t deleteAfterFiring,
                                                const uint32_t* occurrence);
VEXA_API int32_t imgSessionWaitSignalWithOccur(uint32_t sessionId, uint32_t signal, IMG_SIGNAL_STATE signalState,
                                               uint32_t timeout, uint32_t keepResults, uint32_t deleteAfterFiring,
                                               const uint32_t* occurrence);
/* The results of the finished request of an occurrence; *notReady is 1 while there is none
 * (kErrOccurrenceNotFired). */
VEXA_API int32_t imgGetOccurData(const uint32_t* occurrence, uint32_t* resultValue1, uint32_t* resultValue2,
                                 WB_GRImage* imageHandle, uint32_t* notReady);
/* Abandons the pending signal waits of the interface that keep no results; with fire their occurrences fire. */
VEXA_API int32_t imgSessionCancelOccurrences(uint32_t id, uint32_t fire);

VEXA_END_DECLS

#endif
