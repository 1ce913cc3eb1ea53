#include "vexa/source/User/CameraFile/AcqUnitBinding.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"
#include "vexa/source/User/TriggerDrive/AcquisitionTriggerList.h"

AttributeMap& AcqUnitBinding::GetUnitAttributeMap()
{
    return m_unit.GetAttributeMap();
}

BoardAttributeOwner* AcqUnitBinding::GetBoardAttributeOwner()
{
    return m_unit.GetBoard();
}

void AcqUnitBinding::GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status)
{
    if (VEXABoard* board = m_unit.GetBoard())
        board->GetAttributeMap().CopyInto(keys, status);
    m_unit.InitializeAttributeMap(keys, status);
}

void AcqUnitBinding::ConfigureTriggerTimed(const InterfaceTriggerRecord& t, int32_t& status)
{
    m_unit.ConfigureTriggerTimed(t.type, t.number, t.action, t.polarity, t.delay, t.delayUnits, status);
}

std::vector<InterfaceTriggerRecord> AcqUnitBinding::GetAcquisitionTriggers()
{
    std::vector<InterfaceTriggerRecord> triggers;
    const AcquisitionTriggerList* list = m_unit.GetTriggerList();
    if (list == nullptr)
        return triggers;
    list->ForEachTrigger([&](const AcquisitionTrigger& trigger) {
        triggers.push_back({trigger.GetType(), trigger.GetNumber(), trigger.GetAction(), trigger.GetPolarity(),
                            trigger.GetDelay(), trigger.GetDelayUnits()});
    });
    return triggers;
}

uint32_t AcqUnitBinding::CountTapValidRects()
{
    return TapDemystify::CountTapValidRects(&m_unit);
}

QVVEXAShared::Rect AcqUnitBinding::FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t shrink,
                                                       uint32_t sizeFirst, int32_t& status)
{
    TapDemystify* geometry = m_unit.GetTapDemystify();
    // Without a geometry of its own the unit takes any window.
    if (geometry == nullptr)
        return window;
    return geometry->FitAcqWindowForUnit(window, shrink, sizeFirst, status);
}
