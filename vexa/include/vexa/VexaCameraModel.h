/* The driver's exports that edit a unit's camera model: camera attributes and their values, and the camera actions
 * (clock, interface settings, pattern generator, serial commands). Valid C and C++.
 *
 * The first argument is a session or interface id. Attributes, values, action lists and actions are named by the
 * 32-bit ids the model hands out; action-list id 0 is the unit's default action list where a function says so.
 * Functions that change the model refuse with kErrCameraModelNotEditable unless the unit is preinitialized. Outputs
 * not marked "may be null" are written without a test. */
#ifndef VEXA_CAMERA_MODEL_H
#define VEXA_CAMERA_MODEL_H

#include "vexa/VexaTypes.h"

VEXA_BEGIN_DECLS

/* Camera attributes by name: the display value of a numeric attribute, or the value name of a list-valued one. */
VEXA_API int32_t imgGetCameraAttributeNumeric(uint32_t id, const char* attributeName, double* value);
VEXA_API int32_t imgSetCameraAttributeNumeric(uint32_t id, const char* attributeName, double value);
VEXA_API int32_t imgGetCameraAttributeString(uint32_t id, const char* attributeName, char* buffer, uint32_t size);
VEXA_API int32_t imgSetCameraAttributeString(uint32_t id, const char* attributeName, const char* valueName);

/* Structure of the attribute tree */
VEXA_API int32_t qvvexauCameraAttributeNumericCreate(uint32_t id, const char* attributeName, uint32_t* newId);
VEXA_API int32_t qvvexauCameraAttributeStringCreate(uint32_t id, const char* attributeName, uint32_t* newId);
VEXA_API int32_t qvvexauCameraAttributeCopy(uint32_t id, uint32_t attributeId, uint32_t* newId);
VEXA_API int32_t qvvexauCameraAttributeDelete(uint32_t id, uint32_t attributeId);
/* Hangs a root attribute under one value of a parent. */
VEXA_API int32_t qvvexauConnectCameraAttributes(uint32_t id, uint32_t parentId, uint32_t childId, uint32_t valueId);
VEXA_API int32_t qvvexauCameraAttributeSetName(uint32_t id, uint32_t objectId, const char* name);
VEXA_API int32_t qvvexauCameraAttributeStringValueSetName(uint32_t id, uint32_t attributeId, uint32_t valueId,
                                                          const char* newName);
VEXA_API int32_t qvvexauCameraAttributeStringCreateValue(uint32_t id, uint32_t attributeId, const char* valueName,
                                                         uint32_t* newId);
/* A detached copy of a value, to be added with qvvexauCameraAttributeStringValueAdd. */
VEXA_API int32_t qvvexauCameraAttributeStringCopyValue(uint32_t id, uint32_t valueId, uint32_t* copyHandle);
/* Adds a list of the model, or a detached copy, whose handle is then replaced by the new value's id. */
VEXA_API int32_t qvvexauCameraAttributeStringValueAdd(uint32_t id, uint32_t attributeId, uint32_t* valueReference);
VEXA_API int32_t qvvexauCameraAttributeStringDeleteValue(uint32_t id, uint32_t attributeId, uint32_t valueId);

/* Numeric attributes: raw values are 32-bit words, compared as signed numbers. */
VEXA_API int32_t qvvexauCameraAttributeNumericSetCurrent(uint32_t id, uint32_t attributeId, uint32_t value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetDefault(uint32_t id, uint32_t attributeId, uint32_t value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetMin(uint32_t id, uint32_t attributeId, uint32_t value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetMax(uint32_t id, uint32_t attributeId, uint32_t value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetIncrement(uint32_t id, uint32_t attributeId, uint32_t value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetPrecision(uint32_t id, uint32_t attributeId, uint32_t value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetMultiplier(uint32_t id, uint32_t attributeId, double value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetOffset(uint32_t id, uint32_t attributeId, double value);
VEXA_API int32_t qvvexauCameraAttributeNumericSetOffsetFirst(uint32_t id, uint32_t attributeId, uint8_t offsetFirst);
VEXA_API int32_t qvvexauCameraAttributeNumericSetUnits(uint32_t id, uint32_t attributeId, const char* units);
VEXA_API int32_t qvvexauCameraAttributeNumericGetCurrent(uint32_t id, uint32_t attributeId, uint32_t* value);
VEXA_API int32_t qvvexauCameraAttributeNumericGetDefault(uint32_t id, uint32_t attributeId, uint32_t* value);
VEXA_API int32_t qvvexauCameraAttributeNumericGetMin(uint32_t id, uint32_t attributeId, uint32_t* value);
VEXA_API int32_t qvvexauCameraAttributeNumericGetMax(uint32_t id, uint32_t attributeId, uint32_t* value);
/* The raw increment and the increment as displayed; either pointer may be null. */
VEXA_API int32_t qvvexauCameraAttributeNumericGetIncrementEx(uint32_t id, uint32_t attributeId, uint32_t* raw,
                                                             double* display);
VEXA_API int32_t qvvexauCameraAttributeNumericGetIncrement(uint32_t id, uint32_t attributeId, uint32_t* raw);
VEXA_API int32_t qvvexauCameraAttributeNumericGetPrecision(uint32_t id, uint32_t attributeId, uint32_t* value);
VEXA_API int32_t qvvexauCameraAttributeNumericGetMultiplier(uint32_t id, uint32_t attributeId, double* value);
VEXA_API int32_t qvvexauCameraAttributeNumericGetOffset(uint32_t id, uint32_t attributeId, double* value);
VEXA_API int32_t qvvexauCameraAttributeNumericGetOffsetFirst(uint32_t id, uint32_t attributeId, uint8_t* offsetFirst);
/* The length of the units text without its NUL; the buffer of GetUnits holds that length plus one. */
VEXA_API int32_t qvvexauCameraAttributeNumericGetUnitsSize(uint32_t id, uint32_t attributeId, uint32_t* length);
VEXA_API int32_t qvvexauCameraAttributeNumericGetUnits(uint32_t id, uint32_t attributeId, char* buffer);
VEXA_API int32_t qvvexauCameraAttributeNumericGetFormattedValue(uint32_t id, uint32_t attributeId, int32_t raw,
                                                                double* display);
VEXA_API int32_t qvvexauCameraAttributeNumericGetUnformattedValue(uint32_t id, uint32_t attributeId, double display,
                                                                  int32_t* raw);
VEXA_API int32_t qvvexauCameraAttributeNumericGetUnformattedValueIsValid(uint32_t id, uint32_t attributeId, int32_t raw,
                                                                         uint8_t* valid);

/* List-valued attributes and walking the tree. Arrays are sized with the matching count function first. */
VEXA_API int32_t qvvexauCameraAttributeStringSetCurrent(uint32_t id, uint32_t attributeId, const char* valueName);
VEXA_API int32_t qvvexauCameraAttributeStringSetDefault(uint32_t id, uint32_t attributeId, const char* valueName);
/* The length without the NUL; the name and its NUL when the buffer (may be null) is given. */
VEXA_API int32_t qvvexauCameraAttributeStringGetCurrent(uint32_t id, uint32_t attributeId, uint32_t* length,
                                                        char* buffer);
VEXA_API int32_t qvvexauCameraAttributeStringGetDefault(uint32_t id, uint32_t attributeId, uint32_t* length,
                                                        char* buffer);
/* The kind of a list, and its name (a null buffer gives the room the name needs). */
VEXA_API int32_t qvvexauCameraAttributeGetInfo(uint32_t id, uint32_t listId, uint32_t* nameSize, char* nameBuffer,
                                               uint32_t* kind);
VEXA_API int32_t qvvexauCameraAttributeGetActionIds(uint32_t id, uint32_t listId, uint32_t* count, uint32_t* ids);
VEXA_API int32_t qvvexauCameraAttributeGetNumRoots(uint32_t id, uint32_t* count);
VEXA_API int32_t qvvexauCameraAttributeGetRootIds(uint32_t id, uint32_t* ids);
VEXA_API int32_t qvvexauCameraAttributeGetNumValues(uint32_t id, uint32_t attributeId, uint32_t* count);
VEXA_API int32_t qvvexauCameraAttributeGetValueIds(uint32_t id, uint32_t attributeId, uint32_t* ids);
VEXA_API int32_t qvvexauCameraAttributeGetNumChildren(uint32_t id, uint32_t attributeId, const char* valueName,
                                                      uint32_t* count);
VEXA_API int32_t qvvexauCameraAttributeGetChildrenIds(uint32_t id, uint32_t attributeId, const char* valueName,
                                                      uint32_t* ids);

/* Clock and interface actions */
VEXA_API int32_t qvvexauCameraActionClockCreate(uint32_t id, uint32_t listId, uint32_t* newActionId);
VEXA_API int32_t qvvexauCameraActionClockUseBoundAttribute(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t use);
VEXA_API int32_t qvvexauCameraActionClockUseFormattedValue(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t use);
VEXA_API int32_t qvvexauCameraActionClockSetFreq(uint32_t id, uint32_t listId, uint32_t actionId, double frequency);
VEXA_API int32_t qvvexauCameraActionInterfaceCreate(uint32_t id, uint32_t listId, uint32_t* newActionId);
VEXA_API int32_t qvvexauCameraActionInterfaceAddSetting(uint32_t id, uint32_t listId, uint32_t actionId,
                                                        uint32_t attribute, uint32_t value);
VEXA_API int32_t qvvexauCameraActionInterfaceAddSettingRect(uint32_t id, uint32_t listId, uint32_t actionId,
                                                            uint32_t attribute, int32_t top, int32_t left,
                                                            int32_t height, int32_t width);
VEXA_API int32_t qvvexauCameraActionInterfaceAddSettingString(uint32_t id, uint32_t listId, uint32_t actionId,
                                                              uint32_t attribute, const char* value);
VEXA_API int32_t qvvexauCameraActionInterfaceAddOldStyleTapPosition(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                    uint32_t tap, uint32_t position);
VEXA_API int32_t qvvexauCameraActionInterfaceAddOldStyleTapIsStacked(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                     uint32_t stacked);
VEXA_API int32_t qvvexauCameraActionInterfaceDeleteSetting(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t attribute);
VEXA_API int32_t qvvexauCameraActionInterfaceGetNumKeys(uint32_t id, uint32_t listId, uint32_t actionId,
                                                        uint32_t* count);
VEXA_API int32_t qvvexauCameraActionInterfaceGetKey(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t index,
                                                    uint32_t* attribute);
/* Copies the value of one setting in its own type. */
VEXA_API int32_t qvvexauCameraActionInterfaceGetSetting(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t index,
                                                        void* value);
VEXA_API int32_t qvvexauCameraActionInterfaceSetInterfaceType(uint32_t id, uint32_t listId, uint32_t actionId,
                                                              uint32_t type);
VEXA_API int32_t qvvexauCameraActionInterfaceGetInterfaceType(uint32_t id, uint32_t listId, uint32_t actionId,
                                                              uint32_t* type);

/* Serial actions, with the command and the response as escape-coded text, and the management of actions */
VEXA_API int32_t qvvexauCameraActionSerialCreate(uint32_t id, uint32_t listId, uint32_t* newActionId);
VEXA_API int32_t qvvexauCameraActionSerialSetCommand(uint32_t id, uint32_t listId, uint32_t actionId, const char* text,
                                                     uint32_t length);
VEXA_API int32_t qvvexauCameraActionSerialSetResponse(uint32_t id, uint32_t listId, uint32_t actionId, const char* text,
                                                      uint32_t length);
VEXA_API int32_t qvvexauCameraActionSerialSetDelay(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t delay);
VEXA_API int32_t qvvexauCameraActionSerialGetDelay(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* delay);
VEXA_API int32_t qvvexauCameraActionSerialClearDelay(uint32_t id, uint32_t listId, uint32_t actionId);
VEXA_API int32_t qvvexauCameraActionSerialGetCommand(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* length,
                                                     char* buffer);
VEXA_API int32_t qvvexauCameraActionSerialGetResponse(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* length,
                                                      char* buffer);
/* Bytes to escape-coded text and back; *length holds the room on entry and the length written on return. */
VEXA_API int32_t qvvexauCameraActionSerialCreateEscapeCodes(const void* bytes, uint32_t count, char* buffer,
                                                            uint32_t* length);
VEXA_API int32_t qvvexauCameraActionSerialConvertEscapeCodes(const char* text, uint32_t count, void* buffer,
                                                             uint32_t* length);
/* The VexaCameraActionType of an action. */
VEXA_API int32_t qvvexauCameraActionGetType(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* type);
VEXA_API int32_t qvvexauCameraActionDelete(uint32_t id, uint32_t listId, uint32_t actionId);
VEXA_API int32_t qvvexauCameraActionMove(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t newIndex);
VEXA_API int32_t qvvexauCameraActionGetIndex(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* index);

/* Pattern-generator actions: waveforms of up to eight control lines, each built from expression lists. */
VEXA_API int32_t qvvexauCameraActionPGCreate(uint32_t id, uint32_t listId, uint32_t* newActionId);
VEXA_API int32_t qvvexauCameraActionPGSetMode(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t mode);
VEXA_API int32_t qvvexauCameraActionPGSetSource(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t source);
VEXA_API int32_t qvvexauCameraActionPGGetSource(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* source);
VEXA_API int32_t qvvexauCameraActionPGSetMinWaveformTicks(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint32_t ticks);
VEXA_API int32_t qvvexauCameraActionPGGetMinWaveformTicks(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint32_t* ticks);
VEXA_API int32_t qvvexauCameraActionPGClearMinWaveformTicks(uint32_t id, uint32_t listId, uint32_t actionId);
VEXA_API int32_t qvvexauCameraActionPGSetCaptureFollowsPG(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          int32_t follows);
VEXA_API int32_t qvvexauCameraActionPGGetCaptureFollowsPG(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint8_t* follows);
VEXA_API int32_t qvvexauCameraActionPGSetGate(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t gate);
VEXA_API int32_t qvvexauCameraActionPGSetGatePolarity(uint32_t id, uint32_t listId, uint32_t actionId,
                                                      uint32_t polarity);
VEXA_API int32_t qvvexauCameraActionPGGetCtrlLinesInAction(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t* count, uint32_t* lines);
VEXA_API int32_t qvvexauCameraActionPGGetInitialState(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                      uint32_t* state);
VEXA_API int32_t qvvexauCameraActionPGSetInitialState(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                      uint32_t state);
VEXA_API int32_t qvvexauCameraActionPGCreateExpression(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                       uint32_t* newExpressionListId);
VEXA_API int32_t qvvexauCameraActionPGDeleteExpressions(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line);
VEXA_API int32_t qvvexauCameraActionPGAddExpressionString(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint32_t line, uint32_t expressionListId, uint32_t operation,
                                                          const char* attributeName);
VEXA_API int32_t qvvexauCameraActionPGAddExpressionNumeric(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t line, uint32_t expressionListId, uint32_t operation,
                                                           uint32_t constant);
/* The number of control lines (8). Takes no id. */
VEXA_API int32_t qvvexauCameraActionPGGetMaxNumLines(uint32_t* count);
VEXA_API int32_t qvvexauCameraActionPGGetExpressionIds(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                       uint32_t* count, uint32_t* ids);
VEXA_API int32_t qvvexauCameraActionPGExpressionGetValue(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                         uint32_t expressionListId, uint32_t* value);
VEXA_API int32_t qvvexauCameraActionPGExpressionGetNumOperations(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                 uint32_t line, uint32_t expressionListId,
                                                                 uint32_t* count);
VEXA_API int32_t qvvexauCameraActionPGExpressionGetType(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                        uint32_t expressionListId, uint32_t index, uint32_t* type);
VEXA_API int32_t qvvexauCameraActionPGExpressionGetStringOperation(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                   uint32_t line, uint32_t expressionListId,
                                                                   uint32_t index, uint32_t* operation,
                                                                   uint32_t* nameLength, char* name);
VEXA_API int32_t qvvexauCameraActionPGExpressionGetNumericOperation(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                    uint32_t line, uint32_t expressionListId,
                                                                    uint32_t index, uint32_t* operation,
                                                                    uint32_t* operand);

VEXA_END_DECLS

#endif
