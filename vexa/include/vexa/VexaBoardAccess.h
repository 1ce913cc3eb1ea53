/* The driver's exports for registers, serial links, execution state, status and region of interest, board and
 * driver queries, error texts, image utilities, lighting limits, camera files and interface files. Valid C and C++.
 *
 * Functions that take a session or interface id accept either; those that take a serial number name a board
 * without opening it. File names without a slash or backslash lie in the interface-file folder. Texts are
 * NUL-terminated, narrow unless the name ends in W. */
#ifndef VEXA_BOARD_ACCESS_H
#define VEXA_BOARD_ACCESS_H

#include "vexa/VexaTypes.h"

VEXA_BEGIN_DECLS

/* Registers and chips of a board named by its serial number. Widths are in bytes. */
VEXA_API int32_t imgRead(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, void* value);
VEXA_API int32_t imgWrite(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, const void* value);
VEXA_API int32_t qvvexauReadBlock(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width, uint32_t count,
                                  void* buffer);
VEXA_API int32_t qvvexauWriteBlock(uint32_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                                   uint32_t count, const void* buffer);
VEXA_API int32_t qvvexauIsChipPresent(uint32_t serialNumber, uint32_t chip, uint32_t* present);
/* The two 16-bit values are cut from their words. */
VEXA_API int32_t qvvexauReadPCIBridge(uint32_t serialNumber, uint32_t value16a, uint32_t value16b, uint32_t value32a,
                                      uint32_t value32b, uint32_t* value);
/* A null array gives the number of boards in *count; otherwise up to *count serial numbers. */
VEXA_API int32_t qvvexauGetSerialNumber(uint32_t* serialNumbers, uint32_t* count);
VEXA_API int32_t qvvexauGetConfigurationInfo(uint32_t serialNumber, ConfigurationInfo* info);

/* Serial links: a session's camera link, and connections opened by board serial number and port. */
VEXA_API int32_t imgSessionSerialWrite(uint32_t sessionId, const void* bytes, uint32_t* size, uint32_t timeout);
/* Reads until *size bytes, the session's termination characters or the timeout. */
VEXA_API int32_t imgSessionSerialRead(uint32_t sessionId, void* buffer, uint32_t* size, uint32_t timeout);
VEXA_API int32_t imgSessionSerialReadBytes(uint32_t sessionId, void* buffer, uint32_t* size, uint32_t timeout);
VEXA_API int32_t imgSessionSerialFlush(uint32_t sessionId);
VEXA_API int32_t qvvexauSerialConnectionOpen(uint32_t serialNumber, uint32_t port, uint32_t setting1, uint32_t setting2,
                                             uint32_t setting3, uint32_t setting4, uint8_t setting5, uint8_t setting6,
                                             uint32_t* handle);
VEXA_API int32_t qvvexauSerialConnectionClose(uint32_t handle);
VEXA_API int32_t qvvexauSerialConnectionGetNumBytesReceived(uint32_t handle, uint32_t* count);
VEXA_API int32_t qvvexauSerialConnectionFlush(uint32_t handle);
VEXA_API int32_t qvvexauSerialConnectionWrite(uint32_t handle, const void* bytes, uint32_t* size, uint32_t timeout);
VEXA_API int32_t qvvexauSerialConnectionRead(uint32_t handle, void* buffer, uint32_t* size, uint32_t timeout);

/* Execution state (VexaExecutionState), buffer waits and attribute files */
VEXA_API int32_t qvvexauChangeExecutionState(uint32_t id, uint32_t targetState);
VEXA_API int32_t qvvexauGetExecutionState(uint32_t id, uint32_t* state);
VEXA_API int32_t qvvexauWaitForBufferAcquired(uint32_t id, uint32_t timeout, uint32_t bufferNumber);
VEXA_API int32_t qvvexauWaitForBufferTransferred(uint32_t id, uint32_t bufferNumber);
/* Writes the board's and the unit's attributes to a file, or reads them back. */
VEXA_API int32_t qvvexauWriteAttributes(uint32_t id, const char* path);
VEXA_API int32_t qvvexauReadAttributes(uint32_t id, const char* path);
/* A null array gives the number of attributes in *count; otherwise up to *count keys, board attributes first. */
VEXA_API int32_t qvvexauGetAttributeKeys(uint32_t id, VexaAttributeKey* keys, uint32_t* count);

/* Session status and region of interest */
VEXA_API int32_t imgSessionStatus_v2(uint32_t sessionId, uint32_t* acquiring, uint32_t* lastBufferNumber,
                                     uint32_t* lastBufferIndex);
VEXA_API int32_t imgSessionStatus(uint32_t sessionId, uint32_t* acquiring, uint32_t* lastBufferIndex);
VEXA_API int32_t imgSessionSetROI_WB(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height, uint32_t width);
/* The same as imgSessionSetROI_WB. */
VEXA_API int32_t imgSessionSetROI(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height, uint32_t width);
VEXA_API int32_t imgSessionConfigureROI(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height,
                                        uint32_t width);
VEXA_API int32_t imgSessionGetROI(uint32_t sessionId, uint32_t* top, uint32_t* left, uint32_t* height, uint32_t* width);
/* The size in bytes of one image buffer of the session's present geometry. */
VEXA_API int32_t imgSessionGetBufferSize(uint32_t sessionId, uint32_t* size);
VEXA_API int32_t imgSessionFitROI(uint32_t sessionId, uint32_t fitMode, uint32_t top, uint32_t left, uint32_t height,
                                  uint32_t width, uint32_t* fittedTop, uint32_t* fittedLeft, uint32_t* fittedHeight,
                                  uint32_t* fittedWidth);
VEXA_API int32_t qvvexauSessionGetROIInternal(uint32_t sessionId, uint32_t* top, uint32_t* left, uint32_t* height,
                                              uint32_t* width);
VEXA_API int32_t qvvexauSessionConfigureROIInternal(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height,
                                                    uint32_t width);
VEXA_API int32_t qvvexauSessionFitAcqWindow(uint32_t sessionId, uint32_t fitMode, uint32_t fitFlag, uint32_t top,
                                            uint32_t left, uint32_t height, uint32_t width, uint32_t* fittedTop,
                                            uint32_t* fittedLeft, uint32_t* fittedHeight, uint32_t* fittedWidth);

/* Boards by serial number */
VEXA_API int32_t imgGetNumBoards(uint32_t* count);
VEXA_API int32_t imgGetSerialNumber(uint32_t boardIndex, uint32_t* serialNumber);
VEXA_API int32_t imgGetBoardPCIID(uint32_t serialNumber, uint32_t* pciId);
VEXA_API int32_t imgGetBoardRevision(uint32_t serialNumber, uint32_t* revision);
/* Not offered for these boards. */
VEXA_API int32_t imgGetBoardData(uint32_t serialNumber, void* data);
VEXA_API int32_t imgGetBoardID(uint32_t serialNumber, uint32_t* boardId);
/* The board's name; the buffer holds 52 bytes. */
VEXA_API int32_t qvvexauGetBoardName(uint32_t serialNumber, char* name);
VEXA_API int32_t qvvexauGetNumAcqUnits(uint32_t serialNumber, uint32_t* count);
VEXA_API int32_t qvvexauGetBoardSpecificInfo(uint32_t serialNumber, uint32_t* info);
VEXA_API int32_t qvvexauGetBoardReleaseState(uint32_t serialNumber, uint32_t* state);
VEXA_API int32_t qvvexauSetKorrinMemorySize(uint32_t serialNumber, uint32_t memoryLimit, uint32_t* ramSize);
VEXA_API int32_t imgForceOnboardMemoryDetect(uint32_t serialNumber, uint32_t* ramSize);
VEXA_API int32_t qvvexauGetCachedMasterInterrupts(uint32_t serialNumber, uint8_t* value);
VEXA_API int32_t qvvexauDo8316SerializerMicroDiagnostics(uint32_t serialNumber);

/* Boards by id, and the driver */
VEXA_API int32_t imgIsNewStyleInterface(uint32_t interfaceId, uint32_t* isNewStyle);
VEXA_API int32_t qvvexauIsFPGAClassNumberSupported(uint32_t interfaceId, uint32_t classNumber, uint32_t* supported);
/* Lets the board's buffers lie anywhere in physical memory. Returns 0. */
VEXA_API int32_t qvvexauDisable32bitPhysMemLimitEnforcement(uint32_t interfaceId);
VEXA_API int32_t qvvexauDebugDumpAccessManager(uint32_t id);
/* Not offered for sessions of this driver. */
VEXA_API int32_t imgSessionPGStart(uint32_t sessionId, VexaPGStartArguments arguments);
VEXA_API int32_t imgSessionPGStop(uint32_t sessionId, uint32_t argument);
/* The driver's version word: major version in bits 24 to 31, minor in 20 to 23, fix level in 16 to 19. */
VEXA_API int32_t qvvexauGetDriverVersion(uint32_t* version);
VEXA_API int32_t qvvexauReinitKernel(void);
VEXA_API int32_t qvvexauProgramThirdGenFPGA(void);
/* The boards whose start failed: their count and, with both arrays, their serial numbers and second words. */
VEXA_API int32_t qvvexauGetFailedDeviceInfo(uint32_t* count, uint32_t* serialNumbers, uint32_t* secondWords);
VEXA_API int32_t qvvexauGetSupportedInterfaceTypes(uint32_t* types, uint32_t* count);
VEXA_API int32_t qvvexauDumpQTM(uint32_t id);

/* Paths and active interface files; path buffers hold 256 characters. */
VEXA_API int32_t qvvexauGetInterfaceFilePathW(VexaWideChar* path);
VEXA_API int32_t qvvexauGetInterfaceFilePathA(char* path);
VEXA_API int32_t qvvexauGetDiagnosticsPathW(VexaWideChar* path);
VEXA_API int32_t qvvexauGetDiagnosticsPathA(char* path);
VEXA_API int32_t qvvexauSetActiveInterfaceFile(uint32_t serialNumber, const char* fileName);
VEXA_API int32_t qvvexauGetActiveInterfaceFile(uint32_t serialNumber, char* fileName);

/* Copies the attributes, camera attributes and camera actions of one unit to another. */
VEXA_API int32_t qvvexauCopyBoardConfig(uint32_t sourceId, uint32_t destinationId);

/* Error texts; text buffers hold 256 characters. */
VEXA_API int32_t imgShowError(int32_t status, char* text);
VEXA_API int32_t qvvexauGetErrorTextW(int32_t status, VexaWideChar* text);
VEXA_API int32_t imgShowErrorEx(uint32_t id, int32_t status, char* text);
/* The report of the last failed camera serial exchange; a null text gives the room it needs in *size. */
VEXA_API int32_t qvvexauShowSerialError(uint32_t sessionId, char* text, uint32_t* size);

/* Image utilities. The forwarding ones call the image-services module; their words may carry addresses. */
/* A 32-bit colour image to 8-bit indexes into a palette of its 256 most frequent colours. Returns 0. */
VEXA_API int32_t imgQuantize_WB(const uint32_t* image, uint32_t width, uint32_t height, uint32_t rowPixels,
                                uint32_t* palette, uint8_t* indices);
VEXA_API int32_t imgBayerColorDecode(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                                     uintptr_t a7, uintptr_t a8, uintptr_t a9, uint8_t a10, uintptr_t a11,
                                     uintptr_t a12);
VEXA_API int32_t imgCalculateBayerColorLUT(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, double a5, double a6,
                                           double a7);
/* Saves a buffer of the session's geometry to a file; a driver buffer too small for that image gives kErrBufferTooSmall
 * and nothing is read or written. */
VEXA_API int32_t imgSessionSaveBufferEx(uint32_t sessionId, const void* buffer, const char* fileName);
VEXA_API int32_t imgPlotDC2(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                            uintptr_t a7, uintptr_t a8, uintptr_t a9);
VEXA_API int32_t imgPlot2(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                          uintptr_t a7, uintptr_t a8, uintptr_t a9);
VEXA_API int32_t imgPlotDC(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                           uintptr_t a7, uintptr_t a8);
VEXA_API int32_t imgPlot(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                         uintptr_t a7, uintptr_t a8);

/* Auto exposure and lighting limits */
VEXA_API int32_t qvvexauAutoExposureNonSamsung(uint32_t sessionId, double* blackLevel, double* whiteLevel);
VEXA_API int32_t qvvexauLoadLightingLimits(uint32_t id, const VexaLightingRecord* record);

/* Camera files */
VEXA_API int32_t qvvexauLoadCameraConfig(uint32_t id, const char* fileName);
VEXA_API int32_t qvvexauStoreCameraConfig(uint32_t id, const char* fileName);
VEXA_API int32_t imgLoadCameraConfigFromString(uint32_t id, const char* text);
/* The camera configuration as a text that the caller frees with imgDisposeBuffer. */
VEXA_API int32_t imgStoreCameraConfigToString(uint32_t id, char** text);
VEXA_API int32_t qvvexauIsInterfaceSupportedEx(uint32_t id, const char* fileName, uint32_t headerOnly,
                                               uint32_t* supported);
VEXA_API int32_t qvvexauIsInterfaceSupported(uint32_t id, const char* fileName, uint32_t* supported);
VEXA_API int32_t qvvexauAddInterface(uint32_t id, const char* fileName);
VEXA_API int32_t qvvexauRemoveInterface(uint32_t id, const char* fileName);
VEXA_API int32_t qvvexauGetCameraFileErrorText(uint32_t id, const char* fileName, uint32_t* errorCode, char* text);
/* The two buffers hold 256 bytes. */
VEXA_API int32_t qvvexauGetCameraHeaderInfo(uint32_t id, const char* fileName, uint32_t upgrade, uint32_t* supported,
                                            char* manufacturer, char* model);
VEXA_API int32_t qvvexauGetManufacturerAndModel(uint32_t id, const char* fileName, char* manufacturer,
                                                uint32_t* manufacturerSize, char* model, uint32_t* modelSize);
VEXA_API int32_t qvvexauSetManufacturerAndModel(uint32_t id, const char* fileName, const char* manufacturer,
                                                const char* model);
/* Writes the unit's configuration as an interface file, or loads one into it. */
VEXA_API int32_t qvvexauStoreConfiguration(uint32_t id, const char* fileName);
VEXA_API int32_t qvvexauLoadConfiguration(uint32_t id, const char* fileName);
VEXA_API int32_t imgInterfaceReset(uint32_t interfaceId);
/* Parses a camera file; the first error's text goes to the buffer. Takes no id. */
VEXA_API int32_t qvvexauParse(const char* path, char* errorText, uint32_t size);

/* Interface files */
VEXA_API int32_t qvvexauStoreInterfaceConfig(uint32_t id, const char* fileName);
VEXA_API int32_t qvvexauLoadInterfaceConfig(uint32_t id, const char* fileName);
VEXA_API int32_t qvvexauGetSerialNumberFromInterfaceFile(const char* fileName, uint32_t* serialNumber);
VEXA_API int32_t qvvexauSetSerialNumberInInterfaceFile(const char* fileName, uint32_t serialNumber);
VEXA_API int32_t qvvexauGetInterfaceTypeExFromInterfaceFile(const char* fileName, uint32_t* interfaceType);
VEXA_API int32_t qvvexauGetCameraFileFromInterfaceFile(const char* fileName, uint32_t port, char* buffer,
                                                       const uint32_t* bufferSize);
VEXA_API int32_t qvvexauDeployInterfaceFiles(void);
/* The name of the index-th interface file; the buffer holds 254 bytes. */
VEXA_API int32_t imgInterfaceQueryNames(uint32_t index, char* name);

VEXA_END_DECLS

#endif
