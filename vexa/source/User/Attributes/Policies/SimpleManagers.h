// The managers of the plain acquisition-unit attributes: a stored value with its validator, the catch-alls, the
// redirects to another attribute of the unit, and the unit's number and interface.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/Policies/AttributeValidators.h"

namespace AttributeManagers {

template <typename T, typename Validator>
struct Simple
{
    T value;
    Validator validator;

    T Read(AcqUnitAttributeOwner*, int32_t&) const { return value; }

    void WriteNow(AcqUnitAttributeOwner* unit, const T& next, int32_t& status)
    {
        if (vexa::Failed(status))
            return;
        validator.Check(next, unit, status);
        if (!vexa::Failed(status))
            value = next;
    }

    /// Stored unchecked: file loaders set interdependent values in any order, and validation reports the error.
    void WriteLater(AcqUnitAttributeOwner*, const T& next, int32_t&) { value = next; }

    void Check(AcqUnitAttributeOwner* unit, int32_t& status) { validator.Check(value, unit, status); }
};

/// The catch-all of each value type, which every id without an attribute reaches.
template <typename T>
struct InvalidAttribute
{
    T Read(AcqUnitAttributeOwner*, int32_t& status) const
    {
        vexa::SetError(status, kErrAttributeNotSupported);
        return ZeroValue<T>();
    }
    void WriteNow(AcqUnitAttributeOwner*, const T&, int32_t& status)
    {
        vexa::SetError(status, kErrAttributeNotSupported);
    }
    void WriteLater(AcqUnitAttributeOwner*, const T&, int32_t& status)
    {
        vexa::SetError(status, kErrAttributeNotSupported);
    }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The attribute `id` of the unit when it holds a T; a missing one or one of another type is the catch-all's
/// answer, 0xBFF60056.
template <typename T>
TypedAttribute<T>* FindTyped(AcqUnitAttributeOwner* unit, uint32_t id, int32_t& status)
{
    auto* target = dynamic_cast<TypedAttribute<T>*>(unit->GetAttributeMap().Find(id));
    if (target == nullptr)
        vexa::SetError(status, kErrAttributeNotSupported);
    return target;
}

/// The value of attribute `id` of the unit as a T, through its own gate; a missing one reads as the catch-all.
template <typename T>
T ReadAttribute(AcqUnitAttributeOwner* unit, uint32_t id, int32_t& status)
{
    if (auto* attribute = unit->GetAttributeMap().LookupTyped<T>(id))
        return attribute->Get(status);
    vexa::SetError(status, kErrAttributeNotSupported);
    return ZeroValue<T>();
}

/// Writes attribute `id` of the unit as a T, through its own gate; a missing one refuses as the catch-all.
template <typename T>
void WriteAttribute(AcqUnitAttributeOwner* unit, uint32_t id, const T& value, int32_t& status)
{
    if (auto* attribute = unit->GetAttributeMap().LookupTyped<T>(id))
        return attribute->Set(value, status);
    vexa::SetError(status, kErrAttributeNotSupported);
}

/// The value of attribute `id` of the unit's board as a T.
template <typename T>
T ReadBoardAttribute(AcqUnitAttributeOwner* unit, uint32_t id, int32_t& status)
{
    if (auto* attribute = unit->GetBoardAttributeMap().LookupTyped<T>(id))
        return attribute->Get(status);
    vexa::SetError(status, kErrAttributeNotSupported);
    return ZeroValue<T>();
}

/// Validates attribute `id` of the unit, which has to hold a T.
template <typename T>
void ValidateAttribute(AcqUnitAttributeOwner* unit, uint32_t id, int32_t& status)
{
    if (auto* attribute = dynamic_cast<TypedAttribute<T>*>(unit->GetAttributeMap().Find(id)))
        return attribute->Validate(status);
    vexa::SetError(status, kErrAttributeNotSupported);
}

/// Reads and writes another attribute of the unit; with `invert` a word attribute reads and writes the logical
/// inverse.
template <typename T>
struct Redirect
{
    uint32_t targetId;
    bool invert = false;

    T Read(AcqUnitAttributeOwner* unit, int32_t& status) const
    {
        TypedAttribute<T>* target = FindTyped<T>(unit, targetId, status);
        if (target == nullptr)
            return ZeroValue<T>();
        const T value = target->Get(status);
        if constexpr (std::is_same_v<T, uint32_t>)
            return invert ? (value == 0 ? 1u : 0u) : value;
        else
            return value;
    }
    void WriteNow(AcqUnitAttributeOwner* unit, const T& value, int32_t& status)
    {
        TypedAttribute<T>* target = FindTyped<T>(unit, targetId, status);
        if (target == nullptr)
            return;
        if constexpr (std::is_same_v<T, uint32_t>)
            target->Set(invert ? (value == 0 ? 1u : 0u) : value, status);
        else
            target->Set(value, status);
    }
    void WriteLater(AcqUnitAttributeOwner* unit, const T& value, int32_t& status) { WriteNow(unit, value, status); }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// The low word of a 64-bit attribute.
struct RedirectU32ToU64
{
    uint32_t targetId;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const
    {
        TypedAttribute<u64>* target = FindTyped<u64>(unit, targetId, status);
        return target == nullptr ? 0 : static_cast<uint32_t>(target->Get(status));
    }
    void WriteNow(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
    {
        if (TypedAttribute<u64>* target = FindTyped<u64>(unit, targetId, status))
            target->Set(u64{value}, status);
    }
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
    {
        WriteNow(unit, value, status);
    }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// A read-only value; writes that pass the gate change nothing, and there is nothing to check.
template <typename T>
struct ReadOnly
{
    void WriteNow(AcqUnitAttributeOwner*, const T&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const T&, int32_t&) {}
    void Check(AcqUnitAttributeOwner*, int32_t&) {}
};

/// A read-only word computed from the unit.
template <uint32_t (*Compute)(const AcqUnitAttributeOwner&)>
struct UnitWord : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t&) const { return Compute(*unit); }
};

/// A read-only word that the unit answers, with its own errors.
template <uint32_t (AcqUnitAttributeOwner::*Query)(int32_t&)>
struct UnitQuery : ReadOnly<uint32_t>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const { return (unit->*Query)(status); }
};

inline uint32_t UnitNumberOf(const AcqUnitAttributeOwner& unit)
{
    return unit.GetUnitNumber();
}
inline uint32_t InterfaceIdOf(const AcqUnitAttributeOwner& unit)
{
    return unit.GetInterfaceId();
}

using CurrentAcqUnitNum = UnitWord<&UnitNumberOf>;
using InterfaceID = UnitWord<&InterfaceIdOf>;

} // namespace AttributeManagers
