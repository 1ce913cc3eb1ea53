// What a board attribute needs of the board it belongs to. The board passes itself as this interface when it builds
// its map: `map.Build(static_cast<BoardAttributeOwner*>(this), ...)`, since Duplicate receives the owner untyped.
#pragma once

#include "vexa/shared/KPString.h"
#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include "vexa/VexaTypes.h"

#include <cstdint>

class AttributeMap;

class BoardAttributeOwner
{
public:
    /// The record that the kernel gave when the board was opened.
    virtual const ConfigurationInfo& GetConfigurationInfo() const = 0;
    /// The no-device handle when the board has no hardware.
    virtual VEXADeviceHandle GetDeviceHandle() const = 0;
    /// The board's iDevice in the device tree, for its boot ROM; null names the first board.
    virtual const void* GetBusDevice() const = 0;
    /// The board's own attributes, which some board attributes read.
    virtual AttributeMap& GetAttributeMap() = 0;
    virtual uint32_t GetNumIOPins(TriggerPinType::Enum pinType) const = 0;
    /// 0xBFF600A9 when the board has no line of that type.
    virtual uint32_t GetTriggerState(TriggerPinType::Enum pinType, int32_t& status) = 0;
    virtual KPString GetAssociatedInterfaceFilename() const = 0;

protected:
    ~BoardAttributeOwner() = default;
};
