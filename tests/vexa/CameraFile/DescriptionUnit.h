// An acquisition unit as interface descriptions see it: a map of stored attributes with the catch-alls that refuse
// every access, recorded trigger calls and a window fit that answers a fixed rectangle.
#pragma once

#include "tests/vexa/attributes/TestAttributes.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include <deque>
#include <memory>
#include <vector>

namespace test {

class DescriptionUnit final : public InterfaceInfoUnit
{
public:
    DescriptionUnit();

    AttributeMap& GetUnitAttributeMap() override { return map; }
    BoardAttributeOwner* GetBoardAttributeOwner() override { return nullptr; }
    void GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status) override;
    void ConfigureTriggerTimed(const InterfaceTriggerRecord& trigger, int32_t& status) override;
    std::vector<InterfaceTriggerRecord> GetAcquisitionTriggers() override { return triggers; }
    uint32_t CountTapValidRects() override;
    QVVEXAShared::Rect FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t shrink, uint32_t sizeFirst,
                                           int32_t& status) override;

    template <typename T>
    T Get(uint32_t id)
    {
        int32_t status = 0;
        return dynamic_cast<TypedAttribute<T>&>(*map.Find(id)).Get(status);
    }
    template <typename T>
    void Set(uint32_t id, const T& value)
    {
        int32_t status = 0;
        dynamic_cast<TypedAttribute<T>&>(*map.Find(id)).Set(value, status);
    }

    AttributeMap map;
    std::vector<InterfaceTriggerRecord> triggers;
    int keyRequests = 0;
    std::vector<QVVEXAShared::Rect> fits;
    QVVEXAShared::Rect fitted{1, 2, 3, 4};
    int32_t triggerResult = 0;

private:
    std::deque<std::unique_ptr<Attribute>> m_prototypes;
};

} // namespace test
