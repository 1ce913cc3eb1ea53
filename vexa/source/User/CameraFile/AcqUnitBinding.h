// An acquisition unit of the driver as interface descriptions and interface files see it: its attributes and its
// board's, its attribute keys, its acquisition triggers and its tap geometry.
#pragma once

#include "vexa/source/User/CameraFile/InterfaceInfoUnit.h"

class VEXAAcqUnit;

class AcqUnitBinding final : public InterfaceInfoUnit
{
public:
    explicit AcqUnitBinding(VEXAAcqUnit& unit) : m_unit(unit) {}

    AttributeMap& GetUnitAttributeMap() override;
    BoardAttributeOwner* GetBoardAttributeOwner() override;
    void GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status) override;
    void ConfigureTriggerTimed(const InterfaceTriggerRecord& trigger, int32_t& status) override;
    /// One trigger per action, so the list is read action by action.
    std::vector<InterfaceTriggerRecord> GetAcquisitionTriggers() override;
    uint32_t CountTapValidRects() override;
    QVVEXAShared::Rect FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t shrink, uint32_t sizeFirst,
                                           int32_t& status) override;

private:
    VEXAAcqUnit& m_unit;
};
