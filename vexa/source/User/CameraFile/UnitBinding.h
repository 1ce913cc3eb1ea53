// A unit as the setting binders of camera files see it: its own attributes and its board's.
#pragma once

#include "vexa/source/User/Attributes/AttributeBinderUnit.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include "vexa/VexaStatusRules.h"

#include <cstdint>

class UnitBinding final : public AttributeBinderUnit
{
public:
    explicit UnitBinding(VEXAAcqUnit& unit) : m_unit(unit) {}
    AttributeMap& GetUnitAttributeMap() override { return m_unit.GetAttributeMap(); }
    BoardAttributeOwner* GetBoardAttributeOwner() override { return m_unit.GetBoard(); }

private:
    VEXAAcqUnit& m_unit;
};

/// A 32-bit attribute of the unit's board; 0xBFF60056 when the board has none of that id.
inline uint32_t BoardValue(const VEXAAcqUnit& unit, uint32_t id, int32_t& status)
{
    VEXABoard* board = unit.GetBoard();
    TypedAttribute<uint32_t>* attribute = board ? board->GetAttributeMap().LookupTyped<uint32_t>(id) : nullptr;
    if (attribute == nullptr) {
        vexa::SetError(status, kErrAttributeNotSupported);
        return 0;
    }
    return attribute->Get(status);
}
