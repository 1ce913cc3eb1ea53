// A unit as camera files see it: its own attributes and its board's, and the interface id under which exports reach
// it. The old-style camera file works on this view alone, so that a unit of any board type can stand behind it.
#pragma once

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AttributeBinderUnit.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include <cstdint>

class CameraFileUnit : public AttributeBinderUnit
{
public:
    virtual uint32_t GetInterfaceId() const = 0;
    /// The acquisition window that the unit's board can take nearest to `window`, shrinking to fit.
    virtual QVVEXAShared::Rect FitAcqWindow(const QVVEXAShared::Rect& window, int32_t& status) = 0;

    /// An attribute of the unit, the map's catch-all of T standing in for one it lacks.
    template <typename T>
    T Get(uint32_t id, int32_t& status)
    {
        TypedAttribute<T>* attribute = GetUnitAttributeMap().LookupTyped<T>(id);
        if (attribute == nullptr) {
            vexa::SetError(status, kErrAttributeNotSupported);
            return T{};
        }
        return attribute->Get(status);
    }
    template <typename T>
    void Set(uint32_t id, const T& value, int32_t& status)
    {
        TypedAttribute<T>* attribute = GetUnitAttributeMap().LookupTyped<T>(id);
        if (attribute == nullptr)
            return vexa::SetError(status, kErrAttributeNotSupported);
        attribute->Set(value, status);
    }
    /// A 32-bit attribute of the unit's board; 0xBFF60056 when there is none of that id.
    uint32_t GetBoardValue(uint32_t id, int32_t& status)
    {
        BoardAttributeOwner* board = GetBoardAttributeOwner();
        TypedAttribute<uint32_t>* attribute = board ? board->GetAttributeMap().LookupTyped<uint32_t>(id) : nullptr;
        if (attribute == nullptr) {
            vexa::SetError(status, kErrAttributeNotSupported);
            return 0;
        }
        return attribute->Get(status);
    }

protected:
    ~CameraFileUnit() = default;
};

class UnitBinding final : public CameraFileUnit
{
public:
    explicit UnitBinding(VEXAAcqUnit& unit) : m_unit(unit) {}
    AttributeMap& GetUnitAttributeMap() override { return m_unit.GetAttributeMap(); }
    BoardAttributeOwner* GetBoardAttributeOwner() override { return m_unit.GetBoard(); }
    uint32_t GetInterfaceId() const override { return m_unit.GetInterfaceId(); }
    QVVEXAShared::Rect FitAcqWindow(const QVVEXAShared::Rect& window, int32_t& status) override
    {
        return m_unit.GetFittedAcqWindow(window, status);
    }

private:
    VEXAAcqUnit& m_unit;
};

/// A 32-bit attribute of the unit's board; 0xBFF60056 when the board has none of that id.
inline uint32_t BoardValue(VEXAAcqUnit& unit, uint32_t id, int32_t& status)
{
    return UnitBinding(unit).GetBoardValue(id, status);
}
