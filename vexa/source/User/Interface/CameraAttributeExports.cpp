// The camera-attribute exports: a unit's camera attributes read and set by name, and the camera model walked and
// edited by its ids. Edits by id need a preinitialized unit and never initialise it again; sets by name do.
#include "vexa/shared/ModuleWide.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/Interface/CameraModelFrame.h"
#include "vexa/source/User/Interface/DetachedCopies.h"

#include "vexa/vexa.h"

#include "platform/os/NumericLocale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using vexa::ExportCall;
using vexa::WithCameraModel;
using vexa::WithModelObject;
using Gate = vexa::ModelGate;
using vexa::Failed;
using vexa::SetError;

namespace {

/// The text that a number set as a value name is written into.
constexpr size_t kNumberTextSize = 128;

/// Kind codes of qvvexauCameraAttributeGetInfo.
enum CameraListKind : uint32_t
{
    kKindNumeric = 0,
    kKindListValued = 1,
    kKindActionList = 2,
};

/// Copies of values made by qvvexauCameraAttributeStringCopyValue and not yet added to an attribute, by the copy's
/// own id. An id of the model names a list of the model, so the two never meet.
class DetachedCopies
{
public:
    static DetachedCopies& Instance();
    uint32_t Keep(std::unique_ptr<CameraActionList> copy)
    {
        const std::lock_guard lock(m_lock);
        const uint32_t handle = copy->GetId();
        m_copies.emplace(handle, std::move(copy));
        return handle;
    }
    std::unique_ptr<CameraActionList> Take(uint32_t handle)
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_copies.find(handle);
        if (found == m_copies.end())
            return nullptr;
        std::unique_ptr<CameraActionList> copy = std::move(found->second);
        m_copies.erase(found);
        return copy;
    }

private:
    std::mutex m_lock;
    std::map<uint32_t, std::unique_ptr<CameraActionList>> m_copies;
};

constinit ModuleWide<DetachedCopies> detachedCopies{"list of detached camera-value copies"};

DetachedCopies& DetachedCopies::Instance()
{
    return detachedCopies.Get();
}

/// A numeric attribute's field read or written under the family's frame.
template <typename Work>
int32_t WithNumeric(uint32_t id, uint32_t attributeId, Gate gate, Work&& work)
{
    return WithModelObject<CameraAttributeNumeric>(
        id, attributeId, true, gate,
        [&](CameraAttributeNumeric& numeric, CameraAttributeList&, int32_t& status) { work(numeric, status); });
}

template <typename Work>
int32_t WithListValued(uint32_t id, uint32_t attributeId, bool accessFlag, Gate gate, Work&& work)
{
    return WithModelObject<CameraAttributeString>(id, attributeId, accessFlag, gate, std::forward<Work>(work));
}

/// Writes the length of `name` without its terminator, and the name with it when the buffer is given.
void CopyName(const char* name, uint32_t* length, char* buffer)
{
    const size_t size = std::strlen(name);
    *length = static_cast<uint32_t>(size);
    if (buffer != nullptr)
        std::memcpy(buffer, name, size + 1);
}

void CopyValueName(CameraAttributeString& attribute, bool current, uint32_t* length, char* buffer, int32_t& status)
{
    KPString name;
    if (current)
        attribute.GetCurrent(name, status);
    else
        attribute.GetDefault(name, status);
    if (Failed(status))
        return;
    CopyName(name.c_str() != nullptr ? name.c_str() : "", length, buffer);
}

} // namespace

void BuildDetachedCopies()
{
    detachedCopies.Build();
}

void DestroyDetachedCopies()
{
    detachedCopies.Destroy();
}

extern "C" {

// By name.

VEXA_API int32_t imgGetCameraAttributeNumeric(uint32_t id, const char* attributeName, double* value)
{
    if (attributeName == nullptr || value == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(id, false, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        const double read = attributes.GetAttributeNumeric(attributeName, status);
        *value = Failed(status) ? 0.0 : read;
    });
}

VEXA_API int32_t imgSetCameraAttributeNumeric(uint32_t id, const char* attributeName, double value)
{
    if (attributeName == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(id, true, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.SetAttributeNumeric(attributeName, status, value);
        if (!Failed(status))
            return;
        // A list-valued attribute may have a value named by the number. Its names come from a camera file, so the
        // number is written as the file writes it, with a decimal point, whatever the host's locale.
        char text[kNumberTextSize];
        {
            const os::CNumericLocale numbers;
            if (!numbers.Held())
                return;
            std::snprintf(text, sizeof text, "%.24g", value);
        }
        int32_t second = 0;
        attributes.SetAttributeString(attributeName, text, second);
        if (!Failed(second))
            status = second;
    });
}

VEXA_API int32_t imgGetCameraAttributeString(uint32_t id, const char* attributeName, char* buffer, uint32_t size)
{
    if (attributeName == nullptr || buffer == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(id, false, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.GetAttributeString(attributeName, buffer, size, status);
        if (!Failed(status))
            return;
        // A numeric attribute reads as its display value.
        int32_t second = 0;
        const double number = attributes.GetAttributeNumeric(attributeName, second);
        // At most size - 2 characters, and a buffer of any size is terminated.
        if (!Failed(second) && size == 1)
            buffer[0] = '\0';
        else if (!Failed(second) && size > 1)
            std::snprintf(buffer, size - 1, "%f", number);
        status = second;
    });
}

VEXA_API int32_t imgSetCameraAttributeString(uint32_t id, const char* attributeName, const char* valueName)
{
    if (attributeName == nullptr || valueName == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(id, true, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.SetAttributeString(attributeName, valueName, status);
        if (!Failed(status))
            return;
        // A numeric attribute takes the text as a number; a text without one changes nothing.
        char* end = nullptr;
        const double number = std::strtod(valueName, &end);
        int32_t second = 0;
        if (end != valueName) {
            attributes.SetAttributeNumeric(attributeName, second, number);
        } else {
            // A name that is no numeric attribute keeps its own refusal.
            attributes.GetAttributeNumeric(attributeName, second);
            if (!Failed(second))
                second = kErrCameraAttributeRange;
        }
        status = second;
    });
}

// The model's structure, by id.

VEXA_API int32_t qvvexauCameraAttributeNumericCreate(uint32_t id, const char* attributeName, uint32_t* newId)
{
    if (attributeName == nullptr || newId == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(id, true, Gate::Edit, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        *newId = attributes.CreateNumericAttribute(attributeName, status);
    });
}

VEXA_API int32_t qvvexauCameraAttributeStringCreate(uint32_t id, const char* attributeName, uint32_t* newId)
{
    if (attributeName == nullptr || newId == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(id, true, Gate::Edit, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        *newId = attributes.CreateStringAttribute(attributeName, status);
    });
}

VEXA_API int32_t qvvexauCameraAttributeCopy(uint32_t id, uint32_t attributeId, uint32_t* newId)
{
    return WithCameraModel(id, true, Gate::Edit, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        const uint32_t copy = attributes.CopyAttribute(attributeId, status);
        if (newId != nullptr)
            *newId = Failed(status) ? 0 : copy;
    });
}

VEXA_API int32_t qvvexauCameraAttributeDelete(uint32_t id, uint32_t attributeId)
{
    return WithCameraModel(id, false, Gate::Edit, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.DeleteAttribute(attributeId, status);
    });
}

VEXA_API int32_t qvvexauConnectCameraAttributes(uint32_t id, uint32_t parentId, uint32_t childId, uint32_t valueId)
{
    if (valueId == 0)
        return kErrInvalidArgument;
    return WithCameraModel(id, true, Gate::Edit, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.ConnectAttributes(parentId, childId, valueId, status);
    });
}

VEXA_API int32_t qvvexauCameraAttributeSetName(uint32_t id, uint32_t objectId, const char* name)
{
    if (objectId == 0 || name == nullptr)
        return kErrInvalidArgument;
    return WithModelObject<CameraActionList>(
        id, objectId, true, Gate::Edit,
        [&](CameraActionList& list, CameraAttributeList&, int32_t& status) { list.SetName(name, status); });
}

VEXA_API int32_t qvvexauCameraAttributeStringValueSetName(uint32_t id, uint32_t attributeId, uint32_t valueId,
                                                          const char* name)
{
    if (name == nullptr)
        return kErrInvalidArgument;
    return WithModelObject<CameraActionList>(
        id, valueId, true, Gate::Edit, [&](CameraActionList& value, CameraAttributeList& attributes, int32_t& status) {
            // The connections made under the old name follow the value to its new one; a value whose connections
            // could not follow keeps its name, so that nothing below it is orphaned.
            attributes.SetValueName(attributeId, valueId, name, status);
            if (!Failed(status))
                value.SetName(name, status);
        });
}

VEXA_API int32_t qvvexauCameraAttributeStringCreateValue(uint32_t id, uint32_t attributeId, const char* valueName,
                                                         uint32_t* newId)
{
    if (valueName == nullptr || newId == nullptr)
        return kErrInvalidArgument;
    return WithListValued(id, attributeId, true, Gate::Edit,
                          [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t& status) {
                              *newId = attribute.CreateValue(valueName, status);
                          });
}

VEXA_API int32_t qvvexauCameraAttributeStringCopyValue(uint32_t id, uint32_t valueId, uint32_t* copyHandle)
{
    return WithCameraModel(id, true, Gate::Edit,
                           [&](ExportCall& call, CameraAttributeList& attributes, int32_t& status) {
                               const CameraActionList* value = attributes.FindActionListFromId(valueId);
                               if (value == nullptr)
                                   return SetError(status, kErrInvalidArgument);
                               std::unique_ptr<CameraActionList> copy(value->Clone(&call.unit(), status));
                               if (Failed(status) || copy == nullptr)
                                   return;
                               const uint32_t handle = DetachedCopies::Instance().Keep(std::move(copy));
                               if (copyHandle != nullptr)
                                   *copyHandle = handle;
                           });
}

VEXA_API int32_t qvvexauCameraAttributeStringValueAdd(uint32_t id, uint32_t attributeId, uint32_t* valueReference)
{
    if (valueReference == nullptr)
        return kErrInvalidArgument;
    return WithCameraModel(
        id, true, Gate::Edit, [&](ExportCall& call, CameraAttributeList& attributes, int32_t& status) {
            auto* attribute = dynamic_cast<CameraAttributeString*>(attributes.FindActionListFromId(attributeId));
            if (attribute == nullptr)
                return SetError(status, kErrInvalidArgument);
            // A list of the model is added as a copy: an attribute owns its values, and one list in two attributes
            // would be destroyed twice.
            std::unique_ptr<CameraActionList> value;
            if (const CameraActionList* model = attributes.FindActionListFromId(*valueReference))
                value.reset(model->Clone(&call.unit(), status));
            else
                value = DetachedCopies::Instance().Take(*valueReference);
            if (Failed(status))
                return;
            if (value == nullptr)
                return SetError(status, kErrInvalidArgument);
            const uint32_t added = value->GetId();
            attribute->AddValue(value.get(), status);
            if (Failed(status))
                return;
            value.release();
            *valueReference = added;
        });
}

VEXA_API int32_t qvvexauCameraAttributeStringDeleteValue(uint32_t id, uint32_t attributeId, uint32_t valueId)
{
    return WithListValued(
        id, attributeId, false, Gate::Edit,
        [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t&) { attribute.DeleteValue(valueId); });
}

// Numeric attributes, one field each. Raw values travel as 32-bit words.

#define NUMERIC_SETTER(name, Type, Field)                                                                              \
    VEXA_API int32_t name(uint32_t id, uint32_t attributeId, Type value)                                               \
    {                                                                                                                  \
        return WithNumeric(id, attributeId, Gate::Edit, [&](CameraAttributeNumeric& numeric, int32_t&) {               \
            numeric.Set##Field(static_cast<decltype(numeric.Get##Field())>(value));                                    \
        });                                                                                                            \
    }
#define NUMERIC_GETTER(name, Type, Field)                                                                              \
    VEXA_API int32_t name(uint32_t id, uint32_t attributeId, Type* value)                                              \
    {                                                                                                                  \
        return WithNumeric(id, attributeId, Gate::Read, [&](CameraAttributeNumeric& numeric, int32_t&) {               \
            *value = static_cast<Type>(numeric.Get##Field());                                                          \
        });                                                                                                            \
    }

NUMERIC_SETTER(qvvexauCameraAttributeNumericSetCurrent, uint32_t, Current)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetDefault, uint32_t, Default)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetMin, uint32_t, Min)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetMax, uint32_t, Max)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetIncrement, uint32_t, Increment)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetPrecision, uint32_t, Precision)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetMultiplier, double, Multiplier)
NUMERIC_SETTER(qvvexauCameraAttributeNumericSetOffset, double, Offset)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetCurrent, uint32_t, Current)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetDefault, uint32_t, Default)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetMin, uint32_t, Min)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetMax, uint32_t, Max)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetPrecision, uint32_t, Precision)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetMultiplier, double, Multiplier)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetOffset, double, Offset)
NUMERIC_GETTER(qvvexauCameraAttributeNumericGetOffsetFirst, uint8_t, OffsetFirst)

#undef NUMERIC_SETTER
#undef NUMERIC_GETTER

VEXA_API int32_t qvvexauCameraAttributeNumericSetOffsetFirst(uint32_t id, uint32_t attributeId, uint8_t offsetFirst)
{
    // The one change without the edit state; it leaves the order open.
    return WithNumeric(id, attributeId, Gate::Read,
                       [&](CameraAttributeNumeric& numeric, int32_t&) { numeric.SetOffsetFirst(offsetFirst); });
}

VEXA_API int32_t qvvexauCameraAttributeNumericSetUnits(uint32_t id, uint32_t attributeId, const char* units)
{
    if (units == nullptr)
        return kErrInvalidArgument;
    return WithNumeric(id, attributeId, Gate::Edit,
                       [&](CameraAttributeNumeric& numeric, int32_t& status) { numeric.SetUnits(units, status); });
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetIncrementEx(uint32_t id, uint32_t attributeId, uint32_t* raw,
                                                             double* display)
{
    return WithNumeric(id, attributeId, Gate::Read, [&](CameraAttributeNumeric& numeric, int32_t&) {
        if (raw != nullptr)
            *raw = numeric.GetIncrement();
        // The increment goes through the whole display formula, offset included, as callers have always seen it.
        if (display != nullptr)
            *display = numeric.ToFormattedValue(static_cast<int32_t>(numeric.GetIncrement()));
    });
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetIncrement(uint32_t id, uint32_t attributeId, uint32_t* raw)
{
    return qvvexauCameraAttributeNumericGetIncrementEx(id, attributeId, raw, nullptr);
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetUnitsSize(uint32_t id, uint32_t attributeId, uint32_t* length)
{
    return WithNumeric(id, attributeId, Gate::Read, [&](CameraAttributeNumeric& numeric, int32_t&) {
        *length = static_cast<uint32_t>(std::strlen(numeric.GetUnits()));
    });
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetUnits(uint32_t id, uint32_t attributeId, char* buffer)
{
    return WithNumeric(id, attributeId, Gate::Read, [&](CameraAttributeNumeric& numeric, int32_t&) {
        const char* units = numeric.GetUnits();
        std::memcpy(buffer, units, std::strlen(units) + 1);
    });
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetFormattedValue(uint32_t id, uint32_t attributeId, int32_t raw,
                                                                double* display)
{
    return WithNumeric(id, attributeId, Gate::Read,
                       [&](CameraAttributeNumeric& numeric, int32_t&) { *display = numeric.ToFormattedValue(raw); });
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetUnformattedValue(uint32_t id, uint32_t attributeId, double display,
                                                                  int32_t* raw)
{
    return WithNumeric(id, attributeId, Gate::Read,
                       [&](CameraAttributeNumeric& numeric, int32_t&) { *raw = numeric.FromFormattedValue(display); });
}

VEXA_API int32_t qvvexauCameraAttributeNumericGetUnformattedValueIsValid(uint32_t id, uint32_t attributeId, int32_t raw,
                                                                         uint8_t* valid)
{
    return WithNumeric(id, attributeId, Gate::Read,
                       [&](CameraAttributeNumeric& numeric, int32_t&) { *valid = numeric.IsValidValue(raw) ? 1 : 0; });
}

// List-valued attributes and walking the tree.

VEXA_API int32_t qvvexauCameraAttributeStringSetCurrent(uint32_t id, uint32_t attributeId, const char* valueName)
{
    if (valueName == nullptr)
        return kErrInvalidArgument;
    return WithListValued(id, attributeId, true, Gate::Edit,
                          [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t& status) {
                              attribute.SetCurrent(valueName, status);
                          });
}

VEXA_API int32_t qvvexauCameraAttributeStringSetDefault(uint32_t id, uint32_t attributeId, const char* valueName)
{
    if (valueName == nullptr)
        return kErrInvalidArgument;
    return WithListValued(id, attributeId, true, Gate::Edit,
                          [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t& status) {
                              attribute.SetDefault(valueName, status);
                          });
}

VEXA_API int32_t qvvexauCameraAttributeStringGetCurrent(uint32_t id, uint32_t attributeId, uint32_t* length,
                                                        char* buffer)
{
    return WithListValued(id, attributeId, true, Gate::Read,
                          [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t& status) {
                              CopyValueName(attribute, true, length, buffer, status);
                          });
}

VEXA_API int32_t qvvexauCameraAttributeStringGetDefault(uint32_t id, uint32_t attributeId, uint32_t* length,
                                                        char* buffer)
{
    return WithListValued(id, attributeId, true, Gate::Read,
                          [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t& status) {
                              CopyValueName(attribute, false, length, buffer, status);
                          });
}

VEXA_API int32_t qvvexauCameraAttributeGetInfo(uint32_t id, uint32_t listId, uint32_t* nameSize, char* nameBuffer,
                                               uint32_t* kind)
{
    return WithModelObject<CameraActionList>(
        id, listId, false, Gate::Read,
        [&](CameraActionList& list, CameraAttributeList&, int32_t&) {
            *kind = dynamic_cast<CameraAttributeNumeric*>(&list) != nullptr  ? kKindNumeric
                    : dynamic_cast<CameraAttributeString*>(&list) != nullptr ? kKindListValued
                                                                             : kKindActionList;
            const char* name = list.GetName() != nullptr ? list.GetName() : "";
            if (nameBuffer == nullptr)
                *nameSize = static_cast<uint32_t>(std::strlen(name) + 1);
            else
                std::memcpy(nameBuffer, name, std::strlen(name) + 1);
        },
        vexa::DefaultList::Allowed);
}

VEXA_API int32_t qvvexauCameraAttributeGetActionIds(uint32_t id, uint32_t listId, uint32_t* count, uint32_t* ids)
{
    return WithModelObject<CameraActionList>(
        id, listId, false, Gate::Read,
        [&](CameraActionList& list, CameraAttributeList&, int32_t&) {
            *count = list.GetNumActions();
            if (ids != nullptr)
                list.GetActionIds(ids);
        },
        vexa::DefaultList::Allowed);
}

VEXA_API int32_t qvvexauCameraAttributeGetNumRoots(uint32_t id, uint32_t* count)
{
    return WithCameraModel(id, false, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t&) {
        *count = attributes.GetNumRoots();
    });
}

VEXA_API int32_t qvvexauCameraAttributeGetRootIds(uint32_t id, uint32_t* ids)
{
    return WithCameraModel(id, false, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.GetRootIds(ids, status);
    });
}

VEXA_API int32_t qvvexauCameraAttributeGetNumValues(uint32_t id, uint32_t attributeId, uint32_t* count)
{
    return WithModelObject<CameraAttribute>(id, attributeId, false, Gate::Read,
                                            [&](CameraAttribute& attribute, CameraAttributeList&, int32_t&) {
                                                // A numeric attribute has no values.
                                                *count = attribute.GetNumValues();
                                            });
}

VEXA_API int32_t qvvexauCameraAttributeGetValueIds(uint32_t id, uint32_t attributeId, uint32_t* ids)
{
    return WithListValued(
        id, attributeId, false, Gate::Read,
        [&](CameraAttributeString& attribute, CameraAttributeList&, int32_t&) { attribute.GetValueIds(ids); });
}

VEXA_API int32_t qvvexauCameraAttributeGetNumChildren(uint32_t id, uint32_t attributeId, const char* valueName,
                                                      uint32_t* count)
{
    return WithCameraModel(id, false, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        *count = static_cast<uint32_t>(attributes.GetNumChildren(attributeId, valueName, status));
    });
}

VEXA_API int32_t qvvexauCameraAttributeGetChildrenIds(uint32_t id, uint32_t attributeId, const char* valueName,
                                                      uint32_t* ids)
{
    return WithCameraModel(id, false, Gate::Read, [&](ExportCall&, CameraAttributeList& attributes, int32_t& status) {
        attributes.GetChildrenIds(attributeId, valueName, ids, status);
    });
}

} // extern "C"
