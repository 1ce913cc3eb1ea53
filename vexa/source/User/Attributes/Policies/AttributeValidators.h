// The checks of the plain acquisition-unit attributes: each accepts a value or writes its error code.
#pragma once

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

// A validator provides `void Check(const T& value, AcqUnitAttributeOwner* unit, int32_t& status) const`. Only
// EqualToListElement looks past an error already held.
namespace AttributeValidators {

template <typename T>
struct True
{
    void Check(const T&, AcqUnitAttributeOwner*, int32_t&) const {}
};

template <typename T>
struct EqualTo
{
    T expected;
    int32_t error;

    void Check(const T& value, AcqUnitAttributeOwner*, int32_t& status) const
    {
        if (!vexa::Failed(status) && !Same(value))
            status = error;
    }

private:
    bool Same(const T& value) const
    {
        if constexpr (std::is_same_v<T, Rect>)
            return value.left == expected.left && value.width == expected.width && value.top == expected.top &&
                   value.height == expected.height;
        else
            return value == expected;
    }
};

template <typename T>
struct EqualToListElement
{
    static constexpr uint32_t kCapacity = 25;

    std::array<T, kCapacity> allowed{};
    int32_t error = 0;
    uint32_t count = 0;

    static EqualToListElement Of(std::initializer_list<T> values, int32_t error)
    {
        EqualToListElement list;
        list.error = error;
        for (const T& value : values)
            if (list.count < kCapacity)
                list.allowed[list.count++] = value;
        return list;
    }

    /// A value outside the list writes its code over any earlier error.
    void Check(const T& value, AcqUnitAttributeOwner*, int32_t& status) const
    {
        const auto end = allowed.begin() + std::min(count, kCapacity);
        if (std::find(allowed.begin(), end, value) == end)
            status = error;
    }
};

template <typename T>
struct InRange
{
    T minimum;
    T maximum;
    int32_t error;

    void Check(const T& value, AcqUnitAttributeOwner*, int32_t& status) const
    {
        if (!vexa::Failed(status) && (value < minimum || value > maximum))
            status = error;
    }
};

/// The maximum is the current value of another attribute of the same unit.
template <typename T>
struct InRangeConstAttr
{
    T minimum;
    uint32_t boundId;
    int32_t error;

    void Check(const T& value, AcqUnitAttributeOwner* unit, int32_t& status) const
    {
        if (vexa::Failed(status))
            return;
        T bound{};
        if (auto* attribute = unit->GetAttributeMap().LookupTyped<T>(boundId))
            bound = attribute->Get(status);
        else
            status = kErrAttributeNotSupported;
        if (!vexa::Failed(status) && (value < minimum || value > bound))
            status = error;
    }
};

template <typename T>
struct MinimumBound
{
    T minimum;
    int32_t error;

    void Check(const T& value, AcqUnitAttributeOwner*, int32_t& status) const
    {
        if (!vexa::Failed(status) && value < minimum)
            status = error;
    }
};

/// Test images are 1 to 6 where the unit has them; 0 (none) only where the unit can acquire without one.
struct ThirdGenTestImageType
{
    static constexpr uint32_t kHasTestImages = 0;
    static constexpr uint32_t kAcquiresWithoutTestImage = 1;
    static constexpr uint32_t kLastTestImage = 6;

    void Check(const uint32_t& value, AcqUnitAttributeOwner* unit, int32_t& status) const
    {
        if (vexa::Failed(status))
            return;
        const ThirdGenCapabilities* capabilities = unit->GetThirdGenCapabilities();
        const ThirdGenCapabilities none{};
        if (capabilities == nullptr)
            capabilities = &none;
        if (value == 0) {
            if (capabilities->value[kAcquiresWithoutTestImage] == 0)
                status = kErrTestImageRequired;
            return;
        }
        if (value > kLastTestImage || capabilities->value[kHasTestImages] == 0)
            status = kErrBadTestImageType;
    }
};

/// Where the unit fixes capability `index`, the value has to match it.
struct ThirdGenCheckCapabilities
{
    uint32_t index;
    int32_t error;

    void Check(const uint32_t& value, AcqUnitAttributeOwner* unit, int32_t& status) const
    {
        if (vexa::Failed(status) || index >= static_cast<uint32_t>(ThirdGenCapabilities::kCount))
            return;
        const ThirdGenCapabilities* capabilities = unit->GetThirdGenCapabilities();
        if (capabilities != nullptr && capabilities->constrained[index] && value != capabilities->value[index])
            status = error;
    }
};

} // namespace AttributeValidators
