#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

namespace {

/// A description holds one trigger per action: the first of each action in the unit's list, by action.
std::vector<InterfaceTriggerRecord> AcquisitionTriggersOf(VEXAAcqUnit& unit)
{
    std::vector<InterfaceTriggerRecord> records;
    UnitTriggerList* list = unit.GetTriggerList();
    if (list == nullptr)
        return records;
    for (uint32_t action : {TriggerAction::StartOfAcquisition, TriggerAction::BufferList, TriggerAction::Buffer,
                            TriggerAction::EndOfAcquisition}) {
        InterfaceTriggerRecord record;
        record.action = action;
        if (list->GetTrigger(action, record.type, record.number, record.polarity, record.delay, record.delayUnits))
            records.push_back(record);
    }
    return records;
}

/// An acquisition unit of the driver as interface descriptions see it.
class AcqUnitInterfaceTarget final : public InterfaceInfoUnit
{
public:
    explicit AcqUnitInterfaceTarget(VEXAAcqUnit& unit) : m_unit(unit) {}

    AttributeMap& GetUnitAttributeMap() override { return m_unit.GetAttributeMap(); }
    BoardAttributeOwner* GetBoardAttributeOwner() override { return m_unit.GetBoard(); }
    void GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status) override
    {
        if (VEXABoard* board = m_unit.GetBoard())
            board->GetAttributeMap().GetKeyList(keys, status);
        m_unit.GetAttributeMap().GetKeyList(keys, status);
    }
    void ConfigureTriggerTimed(const InterfaceTriggerRecord& trigger, int32_t& status) override
    {
        m_unit.ConfigureTriggerTimed(trigger.type, trigger.number, trigger.action, trigger.polarity, trigger.delay,
                                     trigger.delayUnits, status);
    }
    std::vector<InterfaceTriggerRecord> GetAcquisitionTriggers() override { return AcquisitionTriggersOf(m_unit); }
    uint32_t CountTapValidRects() override { return m_unit.CountTapValidRects(); }
    QVVEXAShared::Rect FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t shrink, uint32_t sizeFirst,
                                           int32_t& status) override
    {
        // A unit without a tap geometry of its own is a one-tap camera, whose fits change nothing.
        if (auto* geometry = dynamic_cast<TapDemystify*>(m_unit.GetTapDemystify()))
            return geometry->FitAcqWindowForUnit(window, shrink, sizeFirst, status);
        return window;
    }

private:
    VEXAAcqUnit& m_unit;
};

} // namespace

void ApplyInterfaceInfo(const InterfaceInfo& info, AcqUnitAttributeOwner* unit, int32_t& status)
{
    if (auto* target = dynamic_cast<InterfaceInfoUnit*>(unit))
        return info.ApplyToAcqUnit(*target, status);
    VEXAAcqUnit* acqUnit = AsAcqUnit(unit);
    if (acqUnit == nullptr)
        return vexa::SetError(status, kErrNotSupported);
    AcqUnitInterfaceTarget target(*acqUnit);
    info.ApplyToAcqUnit(target, status);
}

VEXAAcqUnit* AsAcqUnit(AcqUnitAttributeOwner* unit)
{
    return dynamic_cast<VEXAAcqUnit*>(unit);
}

CameraAttributeList* UnitCameraAttributes(AcqUnitAttributeOwner* unit)
{
    VEXAAcqUnit* acqUnit = AsAcqUnit(unit);
    return acqUnit != nullptr ? dynamic_cast<CameraAttributeList*>(acqUnit->GetCameraAttributeList()) : nullptr;
}

AttributeMap* UnitAttributes(AcqUnitAttributeOwner* unit)
{
    return unit != nullptr ? &unit->GetAttributeMap() : nullptr;
}

AttributeMap* BoardAttributes(AcqUnitAttributeOwner* unit)
{
    return unit != nullptr ? &unit->GetBoardAttributeMap() : nullptr;
}

void ReadInterfaceInfo(InterfaceInfo& info, VEXAAcqUnit& unit, int32_t& status)
{
    AcqUnitInterfaceTarget target(unit);
    try {
        info.ReadAllFromAcqUnit(target, status);
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}
