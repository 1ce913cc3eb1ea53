// The frame of the exports that read and edit a unit's camera model: the unit's camera attribute list, the edit
// state, and the lookup of a list, and of an action in it, by the ids the model hands out.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraActionList.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"

#include <cstdint>

namespace vexa {

/// Whether a call changes the model, and so needs a preinitialized unit.
enum class ModelGate
{
    Read,
    Edit,
};

/// Whether action-list id 0 names the unit's default action list ("DefaultActions") or nothing.
enum class DefaultList
{
    None,
    Allowed,
};

/// An unknown id is asked of the older driver; an edit needs the edit state; the work gets the unit's camera
/// attribute list.
template <typename Work>
int32_t WithCameraModel(uint32_t id, bool accessFlag, ModelGate gate, Work&& work)
{
    return WithUnitOrElse(
        id, [id] { return ProbeOldDriver(id); },
        [&](ExportCall& call, int32_t& status) {
            if (gate == ModelGate::Edit && call.unit().GetExecutionState() != ExecutionState::Preinitialized)
                return SetError(status, kErrCameraModelNotEditable);
            CameraAttributeList* attributes = UnitCameraAttributes(&call.unit());
            if (attributes == nullptr)
                return SetError(status, kErrInvalidArgument);
            work(call, *attributes, status);
        },
        Normalization::Normalized, accessFlag);
}

/// The attribute, value or action list that `listId` names in the unit's model, or null.
inline CameraActionList* FindModelList(ExportCall& call, CameraAttributeList& attributes, uint32_t listId,
                                       DefaultList defaultList)
{
    if (listId == 0 && defaultList == DefaultList::Allowed)
        return dynamic_cast<CameraActionList*>(call.unit().GetDefaultActionList());
    return attributes.FindActionListFromId(listId);
}

/// The object of kind `Kind` that `objectId` names in the unit's model; 0xBFF6009D for none or one of another kind.
template <typename Kind, typename Work>
int32_t WithModelObject(uint32_t id, uint32_t objectId, bool accessFlag, ModelGate gate, Work&& work,
                        DefaultList defaultList = DefaultList::None)
{
    return WithCameraModel(
        id, accessFlag, gate, [&](ExportCall& call, CameraAttributeList& attributes, int32_t& status) {
            Kind* object = dynamic_cast<Kind*>(FindModelList(call, attributes, objectId, defaultList));
            if (object == nullptr)
                return SetError(status, kErrInvalidArgument);
            work(*object, attributes, status);
        });
}

/// The action of class `Kind` that `actionId` names in the list of `listId`; a missing list, a missing action and
/// an action of another class all give 0xBFF6009D. The list's lock is given back before the work runs.
template <typename Kind, typename Work>
int32_t WithAction(uint32_t id, uint32_t listId, uint32_t actionId, ModelGate gate, DefaultList defaultList,
                   Work&& work, bool accessFlag = true)
{
    return WithModelObject<CameraActionList>(
        id, listId, accessFlag, gate,
        [&](CameraActionList& list, CameraAttributeList&, int32_t& status) {
            Kind* action = dynamic_cast<Kind*>(list.FindActionFromId(actionId));
            if (action == nullptr)
                return SetError(status, kErrInvalidArgument);
            work(*action, status);
        },
        defaultList);
}

} // namespace vexa
