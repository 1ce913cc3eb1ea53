// A board as its attributes see it: a ConfigurationInfo, no hardware, an interface file name and its attribute map
// built from the default board table.
#pragma once

#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/BoardAttributeOwner.h"
#include "vexa/source/User/Attributes/DefaultBoardAttributeTable.h"

namespace test {

class FakeBoard final : public BoardAttributeOwner
{
public:
    explicit FakeBoard(uint32_t serial = 0x01A2B3C4)
    {
        info.structSize = sizeof(ConfigurationInfo);
        info.boardIdentifier = 0x00001234;
        info.serialNumber = serial;
        info.revision = 7;
        info.maxClockFrequency = 40000000;
        info.busType = 0;
        info.numExternalTriggerLines = 9;
        info.numQlnkLines = 7;
        info.numIsoInputs = 3;
        info.numIsoOutputs = 0;
        info.numAcqUnits = 2;
        info.sensorCode = 0;
    }

    /// Fills the map as a board does when it finishes its construction.
    void Build(int32_t& status)
    {
        map.Build(static_cast<BoardAttributeOwner*>(this), DefaultBoardAttributeTable(),
                  &DefaultAttributeEntry::zavenna, status);
    }

    const ConfigurationInfo& GetConfigurationInfo() const override { return info; }
    VEXADeviceHandle GetDeviceHandle() const override { return handle; }
    const void* GetBusDevice() const override { return nullptr; }
    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetNumIOPins(TriggerPinType::Enum pinType) const override
    {
        switch (pinType) {
        case TriggerPinType::ExternalTrigger: return info.numExternalTriggerLines;
        case TriggerPinType::Qlnk: return info.numQlnkLines;
        case TriggerPinType::IsoInput: return info.numIsoInputs;
        case TriggerPinType::IsoOutput: return info.numIsoOutputs;
        default: return 0;
        }
    }
    uint32_t GetTriggerState(TriggerPinType::Enum pinType, int32_t& status) override
    {
        if (GetNumIOPins(pinType) == 0) {
            vexa::SetError(status, kErrBadTriggerLine);
            return 0;
        }
        return triggerState;
    }
    KPString GetAssociatedInterfaceFilename() const override { return KPString(interfaceFile.c_str()); }

    template <typename T>
    T Get(uint32_t id, int32_t& status)
    {
        return map.LookupTyped<T>(id)->Get(status);
    }
    template <typename T>
    void Set(uint32_t id, const T& value, int32_t& status)
    {
        map.LookupTyped<T>(id)->Set(value, status);
    }

    ConfigurationInfo info{};
    VEXADeviceHandle handle = Globals::SpecialNonExistantDeviceId;
    std::string interfaceFile = "img0.vif";
    uint32_t triggerState = 0x5;
    AttributeMap map;
};

} // namespace test
