// The exports that build and edit the actions of a unit's camera model: clock and interface actions, serial actions
// with their escape-coded command and response, and the type, order and removal of actions of any kind. They change
// the model only; it reaches the unit at the next initialisation and a file at the next save.
#include "vexa/source/User/CameraAttributes/CameraActionClock.h"
#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"
#include "vexa/source/User/CameraAttributes/SerialCommand.h"
#include "vexa/source/User/Interface/CameraModelFrame.h"

#include "vexa/shared/KPString.h"
#include "vexa/shared/Rect.h"

#include "vexa/vexa.h"

#include <cstring>
#include <string>
#include <string_view>

using vexa::DefaultList;
using vexa::ExportCall;
using vexa::Failed;
using vexa::ModelGate;
using vexa::SetError;
using vexa::WithAction;
using vexa::WithModelObject;

namespace {

/// The index reported for an action that the list does not hold.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

/// A new action of `kind` at the end of the list of `listId`; its id, 0 when it could not be made, goes to `newId`.
int32_t CreateAction(uint32_t id, uint32_t listId, uint32_t kind, DefaultList defaultList, uint32_t* newId)
{
    if (newId == nullptr)
        return kErrInvalidArgument;
    return WithModelObject<CameraActionList>(
        id, listId, true, ModelGate::Edit,
        [&](CameraActionList& list, CameraAttributeList&, int32_t& status) {
            *newId = list.CreateAction(kind, status);
        },
        defaultList);
}

/// The clock and interface actions have no default list.
template <typename Kind, typename Work>
int32_t WithNamedListAction(uint32_t id, uint32_t listId, uint32_t actionId, ModelGate gate, Work&& work)
{
    return WithAction<Kind>(id, listId, actionId, gate, DefaultList::None, std::forward<Work>(work));
}

/// The setting at `index` of an interface action; an index past its settings gives 0xBFF6009D and writes nothing.
template <typename Work>
int32_t WithSetting(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t index, Work&& work)
{
    return WithNamedListAction<CameraActionInterface>(id, listId, actionId, ModelGate::Read,
                                                      [&](CameraActionInterface& action, int32_t& status) {
                                                          if (index >= action.GetNumKeys())
                                                              return SetError(status, kErrInvalidArgument);
                                                          work(action);
                                                      });
}

/// The serial and management exports take list id 0 for the unit's default list.
template <typename Kind, typename Work>
int32_t WithListAction(uint32_t id, uint32_t listId, uint32_t actionId, ModelGate gate, Work&& work,
                       bool accessFlag = true)
{
    return WithAction<Kind>(id, listId, actionId, gate, DefaultList::Allowed, std::forward<Work>(work), accessFlag);
}

template <typename Work>
int32_t WithListOrDefault(uint32_t id, uint32_t listId, bool accessFlag, ModelGate gate, Work&& work)
{
    return WithModelObject<CameraActionList>(
        id, listId, accessFlag, gate,
        [&](CameraActionList& list, CameraAttributeList&, int32_t& status) { work(list, status); },
        DefaultList::Allowed);
}

/// Sets the command or the response of a serial action from its escape-coded text.
int32_t SetSerialText(uint32_t id, uint32_t listId, uint32_t actionId, const char* text, uint32_t length,
                      void (CameraActionSerial::*set)(const char*, uint32_t, int32_t&))
{
    if (text == nullptr)
        return kErrInvalidArgument;
    return WithListAction<CameraActionSerial>(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionSerial& serial, int32_t& status) { (serial.*set)(text, length, status); });
}

/// The command or the response as it was set, escapes and all: its length without terminator, and with a buffer the
/// text and its NUL. Reading needs no edit state.
int32_t GetSerialText(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* length, char* buffer,
                      const char* (CameraActionSerial::*text)() const,
                      uint32_t (CameraActionSerial::*textLength)() const)
{
    if (length == nullptr)
        return kErrInvalidArgument;
    return WithListAction<CameraActionSerial>(
        id, listId, actionId, ModelGate::Read,
        [&](CameraActionSerial& serial, int32_t&) {
            *length = (serial.*textLength)();
            if (buffer == nullptr)
                return;
            std::memcpy(buffer, (serial.*text)(), *length);
            buffer[*length] = '\0';
        },
        false);
}

/// The converters' common end: the result into the destination, a NUL after it when the length on entry is not 0,
/// and the result's byte count.
template <typename Convert>
int32_t ConvertInto(std::string_view source, void* destination, uint32_t* length, Convert convert)
{
    return vexa::WithoutId([&](int32_t& status) {
        std::string result;
        try {
            result = convert(source);
        } catch (const std::bad_alloc&) {
            SetError(status, kErrOutOfMemory);
        }
        auto* bytes = static_cast<char*>(destination);
        std::memcpy(bytes, result.data(), result.size());
        if (*length != 0)
            bytes[result.size()] = '\0';
        *length = static_cast<uint32_t>(result.size());
    });
}

uint32_t ActionType(const CameraAction& action)
{
    if (dynamic_cast<const CameraActionClock*>(&action) != nullptr)
        return CameraActionKind::Clock;
    if (dynamic_cast<const CameraActionInterface*>(&action) != nullptr)
        return CameraActionKind::Interface;
    if (dynamic_cast<const CameraActionPG*>(&action) != nullptr)
        return CameraActionKind::PG;
    return CameraActionKind::Serial;
}

} // namespace

extern "C" {

// Clock actions.

VEXA_API int32_t qvvexauCameraActionClockCreate(uint32_t id, uint32_t listId, uint32_t* newActionId)
{
    return CreateAction(id, listId, CameraActionKind::Clock, DefaultList::None, newActionId);
}

VEXA_API int32_t qvvexauCameraActionClockUseBoundAttribute(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t use)
{
    return WithNamedListAction<CameraActionClock>(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionClock& clock, int32_t& status) { clock.UseBoundAttribute(use != 0, status); });
}

VEXA_API int32_t qvvexauCameraActionClockUseFormattedValue(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t use)
{
    return WithNamedListAction<CameraActionClock>(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionClock& clock, int32_t&) { clock.UseFormattedValue(use != 0); });
}

VEXA_API int32_t qvvexauCameraActionClockSetFreq(uint32_t id, uint32_t listId, uint32_t actionId, double frequency)
{
    return WithNamedListAction<CameraActionClock>(
        id, listId, actionId, ModelGate::Edit, [&](CameraActionClock& clock, int32_t&) { clock.SetFreq(frequency); });
}

// Interface actions.

VEXA_API int32_t qvvexauCameraActionInterfaceCreate(uint32_t id, uint32_t listId, uint32_t* newActionId)
{
    return CreateAction(id, listId, CameraActionKind::Interface, DefaultList::None, newActionId);
}

VEXA_API int32_t qvvexauCameraActionInterfaceAddSetting(uint32_t id, uint32_t listId, uint32_t actionId,
                                                        uint32_t attribute, uint32_t value)
{
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionInterface& action, int32_t& status) { action.AddSetting(attribute, value, status); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceAddSettingRect(uint32_t id, uint32_t listId, uint32_t actionId,
                                                            uint32_t attribute, int32_t top, int32_t left,
                                                            int32_t height, int32_t width)
{
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Edit, [&](CameraActionInterface& action, int32_t& status) {
            action.AddSettingRect(attribute, Rect(left, top, width, height), status);
        });
}

VEXA_API int32_t qvvexauCameraActionInterfaceAddSettingString(uint32_t id, uint32_t listId, uint32_t actionId,
                                                              uint32_t attribute, const char* value)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    return WithNamedListAction<CameraActionInterface>(id, listId, actionId, ModelGate::Edit,
                                                      [&](CameraActionInterface& action, int32_t& status) {
                                                          const KPString text(value);
                                                          if (text.failed())
                                                              return SetError(status, kErrOutOfMemory);
                                                          action.AddSettingString(attribute, text, status);
                                                      });
}

VEXA_API int32_t qvvexauCameraActionInterfaceAddOldStyleTapPosition(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                    uint32_t tap, uint32_t position)
{
    return WithNamedListAction<CameraActionInterface>(id, listId, actionId, ModelGate::Edit,
                                                      [&](CameraActionInterface& action, int32_t& status) {
                                                          if (tap >= kTapTableSize)
                                                              return SetError(status, kErrInvalidArgument);
                                                          action.AddOldStyleTapPosition(tap, position);
                                                      });
}

VEXA_API int32_t qvvexauCameraActionInterfaceAddOldStyleTapIsStacked(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                     uint32_t stacked)
{
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionInterface& action, int32_t&) { action.AddOldStyleTapIsStacked(stacked != 0); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceDeleteSetting(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t attribute)
{
    // No edit state needed: a key that the action does not hold changes nothing.
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Read,
        [&](CameraActionInterface& action, int32_t&) { action.DeleteSetting(attribute); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceGetNumKeys(uint32_t id, uint32_t listId, uint32_t actionId,
                                                        uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Read,
        [&](CameraActionInterface& action, int32_t&) { *count = action.GetNumKeys(); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceGetKey(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t index,
                                                    uint32_t* attribute)
{
    if (attribute == nullptr)
        return kErrInvalidArgument;
    return WithSetting(id, listId, actionId, index,
                       [&](CameraActionInterface& action) { *attribute = action.GetKey(index); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceGetSetting(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t index,
                                                        void* value)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    return WithSetting(id, listId, actionId, index,
                       [&](CameraActionInterface& action) { action.GetSetting(index, value); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceSetInterfaceType(uint32_t id, uint32_t listId, uint32_t actionId,
                                                              uint32_t type)
{
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Read,
        [&](CameraActionInterface& action, int32_t&) { action.SetInterfaceType(CameraFileBoard::Exactly(type)); });
}

VEXA_API int32_t qvvexauCameraActionInterfaceGetInterfaceType(uint32_t id, uint32_t listId, uint32_t actionId,
                                                              uint32_t* type)
{
    if (type == nullptr)
        return kErrInvalidArgument;
    return WithNamedListAction<CameraActionInterface>(
        id, listId, actionId, ModelGate::Read,
        [&](CameraActionInterface& action, int32_t&) { *type = action.GetInterfaceType().type; });
}

// Serial actions.

VEXA_API int32_t qvvexauCameraActionSerialCreate(uint32_t id, uint32_t listId, uint32_t* newActionId)
{
    return CreateAction(id, listId, CameraActionKind::Serial, DefaultList::Allowed, newActionId);
}

VEXA_API int32_t qvvexauCameraActionSerialSetCommand(uint32_t id, uint32_t listId, uint32_t actionId, const char* text,
                                                     uint32_t length)
{
    return SetSerialText(id, listId, actionId, text, length, &CameraActionSerial::SetCommand);
}

VEXA_API int32_t qvvexauCameraActionSerialSetResponse(uint32_t id, uint32_t listId, uint32_t actionId, const char* text,
                                                      uint32_t length)
{
    return SetSerialText(id, listId, actionId, text, length, &CameraActionSerial::SetResponse);
}

VEXA_API int32_t qvvexauCameraActionSerialSetDelay(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t delay)
{
    return WithListAction<CameraActionSerial>(id, listId, actionId, ModelGate::Edit,
                                              [&](CameraActionSerial& serial, int32_t&) { serial.SetDelay(delay); });
}

VEXA_API int32_t qvvexauCameraActionSerialGetDelay(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* delay)
{
    if (delay == nullptr)
        return kErrInvalidArgument;
    // Though it only reads, it needs the edit state, as callers have always seen it.
    return WithListAction<CameraActionSerial>(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionSerial& serial, int32_t&) { *delay = serial.GetDelay(); });
}

VEXA_API int32_t qvvexauCameraActionSerialClearDelay(uint32_t id, uint32_t listId, uint32_t actionId)
{
    return WithListAction<CameraActionSerial>(id, listId, actionId, ModelGate::Edit,
                                              [&](CameraActionSerial& serial, int32_t&) { serial.ClearDelay(); });
}

VEXA_API int32_t qvvexauCameraActionSerialGetCommand(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* length,
                                                     char* buffer)
{
    return GetSerialText(id, listId, actionId, length, buffer, &CameraActionSerial::GetCommand,
                         &CameraActionSerial::GetCommandLength);
}

VEXA_API int32_t qvvexauCameraActionSerialGetResponse(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* length,
                                                      char* buffer)
{
    return GetSerialText(id, listId, actionId, length, buffer, &CameraActionSerial::GetResponse,
                         &CameraActionSerial::GetResponseLength);
}

// The escape-coded text of serial commands and responses, without a unit.

VEXA_API int32_t qvvexauCameraActionSerialCreateEscapeCodes(const void* bytes, uint32_t count, char* buffer,
                                                            uint32_t* length)
{
    if (bytes == nullptr || buffer == nullptr || length == nullptr)
        return kErrInvalidArgument;
    // The encoding is the one of the serial error report.
    return ConvertInto(std::string_view(static_cast<const char*>(bytes), count), buffer, length,
                       SerialCommand::Readable);
}

VEXA_API int32_t qvvexauCameraActionSerialConvertEscapeCodes(const char* text, uint32_t count, void* buffer,
                                                             uint32_t* length)
{
    if (text == nullptr || buffer == nullptr || length == nullptr)
        return kErrInvalidArgument;
    return ConvertInto(std::string_view(text, count), buffer, length, SerialCommand::DecodeEscapes);
}

// Actions of any kind.

VEXA_API int32_t qvvexauCameraActionGetType(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* type)
{
    if (type == nullptr)
        return kErrInvalidArgument;
    return WithListAction<CameraAction>(
        id, listId, actionId, ModelGate::Read, [&](CameraAction& action, int32_t&) { *type = ActionType(action); },
        false);
}

VEXA_API int32_t qvvexauCameraActionDelete(uint32_t id, uint32_t listId, uint32_t actionId)
{
    return WithListOrDefault(id, listId, true, ModelGate::Edit,
                             [&](CameraActionList& list, int32_t& status) { list.DeleteAction(actionId, status); });
}

VEXA_API int32_t qvvexauCameraActionMove(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t newIndex)
{
    return WithListOrDefault(id, listId, true, ModelGate::Edit, [&](CameraActionList& list, int32_t& status) {
        list.MoveAction(actionId, newIndex, status);
    });
}

VEXA_API int32_t qvvexauCameraActionGetIndex(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* index)
{
    if (index == nullptr)
        return kErrInvalidArgument;
    return WithListOrDefault(id, listId, true, ModelGate::Read, [&](CameraActionList& list, int32_t& status) {
        const int32_t position = list.GetActionIndex(actionId, status);
        *index = position < 0 ? kNoIndex : static_cast<uint32_t>(position);
    });
}

} // extern "C"
