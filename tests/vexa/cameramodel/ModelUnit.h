// A unit for the camera model: the attributes its actions write, stored so that a test reads them back, and a text
// of what a printer writes.
#pragma once

#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/CameraFile/InterfaceInfoUnit.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace cammodel {

/// The table of a unit with pattern-generator and serial attributes, over the catch-alls of every type.
DefaultAttributeTable ModelUnitTable();
/// A board with an internal clock.
DefaultAttributeTable ModelBoardTable();

/// Interface descriptions reach it too; it has no triggers and one tap.
class ModelUnit final : public AcqUnitAttributeOwner, public InterfaceInfoUnit
{
public:
    ModelUnit();
    AttributeMap& GetUnitAttributeMap() override { return map; }
    BoardAttributeOwner* GetBoardAttributeOwner() override { return nullptr; }
    void GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status) override { map.CopyInto(keys, status); }
    void ConfigureTriggerTimed(const InterfaceTriggerRecord&, int32_t&) override {}
    std::vector<InterfaceTriggerRecord> GetAcquisitionTriggers() override { return {}; }
    uint32_t CountTapValidRects() override { return 1; }
    QVVEXAShared::Rect FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t, uint32_t, int32_t&) override
    {
        return window;
    }
    uint32_t GetExecutionState() const override { return state; }
    void ChangeExecutionState(uint32_t next, int32_t&) override
    {
        steps.push_back(next);
        state = next;
    }
    AttributeMap& GetAttributeMap() override { return map; }
    AttributeMap& GetBoardAttributeMap() override { return boardMap; }
    uint32_t GetUnitNumber() const override { return 0; }
    uint32_t GetInterfaceId() const override { return 1; }

    uint32_t Word(uint32_t id);
    double Number(uint32_t id);

    uint32_t state = ExecutionState::Initialized;
    std::vector<uint32_t> steps;
    AttributeMap map;
    AttributeMap boardMap;
};

/// What `print` writes to a file.
std::string Printed(const std::function<void(FILE*)>& print);

} // namespace cammodel
