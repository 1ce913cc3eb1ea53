// Adaptors between a binder's value, in a file's terms, and the attribute's value. Plain arithmetic: no rounding, no
// range check, no test for a factor of 0.
#pragma once

#include "vexa/source/User/Attributes/AttributeBinderUnit.h"

#include <cstdint>

namespace AttributeAdaptors {

// An adaptor provides
//     bool ToAttribute(const T& value, AttributeBinderUnit& unit, T& out) const;  // false: write nothing
//     T ToBinder(const T& value) const;

template <typename T>
struct SimpleAdaptor
{
    bool ToAttribute(const T& value, AttributeBinderUnit&, T& out) const
    {
        out = value;
        return true;
    }
    T ToBinder(const T& value) const { return value; }
};

template <typename T>
struct Add;

/// An offset, modulo 2^32.
template <>
struct Add<uint32_t>
{
    uint32_t offset = 0;

    bool ToAttribute(const uint32_t& value, AttributeBinderUnit&, uint32_t& out) const
    {
        out = value + offset;
        return true;
    }
    uint32_t ToBinder(const uint32_t& value) const { return value - offset; }
};

template <typename T>
struct Multiply;

template <>
struct Multiply<double>
{
    double factor = 1.0;

    bool ToAttribute(const double& value, AttributeBinderUnit&, double& out) const
    {
        out = value * factor;
        return true;
    }
    double ToBinder(const double& value) const { return value / factor; }
};

/// A scale factor that is written only for the boards that need it: bus type 0 and a revision above 5, compared
/// unsigned. Reading back always divides.
struct WhiteBlackLevel_8316E_mV
{
    double factor = 1.0;

    static bool Qualifies(const BoardAttributeOwner* board)
    {
        if (board == nullptr)
            return false;
        const ConfigurationInfo& info = board->GetConfigurationInfo();
        return info.busType == 0 && static_cast<uint32_t>(info.revision) > 5;
    }
    bool ToAttribute(const double& value, AttributeBinderUnit& unit, double& out) const
    {
        if (!Qualifies(unit.GetBoardAttributeOwner()))
            return false;
        out = value * factor;
        return true;
    }
    double ToBinder(const double& value) const { return value / factor; }
};

} // namespace AttributeAdaptors
