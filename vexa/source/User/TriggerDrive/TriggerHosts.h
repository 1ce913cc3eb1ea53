// What the trigger, trigger-drive, pulse and encoder objects need of the board and the acquisition unit they serve.
// The board and unit classes implement these faces; the names and signatures match theirs, so one override serves
// every face that asks for the same operation.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

class AttributeMap;
class EncoderManager;
class PulseImp;
struct PulseConfig;

class TriggerBoardHost
{
public:
    /// The board's own attributes (the capability word, whether lines may be relinquished without clearing).
    virtual AttributeMap& GetAttributeMap() = 0;
    /// Lines of a pin type: external trigger, QLNK, isolated input and output; 0 for every other pin type.
    virtual uint32_t GetNumIOPins(TriggerPinType::Enum pinType) const = 0;
    /// The no-device handle when the board has no hardware.
    virtual VEXADeviceHandle GetDeviceHandle() const = 0;
    /// Null until the board has finished its construction.
    virtual EncoderManager* GetEncoderManager() = 0;
    virtual bool AreEncoderPhasePinsPresent() const = 0;
    /// An implementation of the pulse on a free pulse generator of the board for the unit of that number, or null
    /// with the reason in the status (0xBFF600B3 when every generator is taken).
    virtual PulseImp* CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status) = 0;
    /// Marks the pulse generator free again; its implementation calls this when it goes away.
    virtual void ReleasePulse(uint32_t pulseNumber) = 0;

    /// A line exists when its number is below the board's count of lines of its pin type.
    bool IsPinValid(TriggerPinType::Enum pinType, uint32_t number) const { return number < GetNumIOPins(pinType); }

protected:
    ~TriggerBoardHost() = default;
};

class TriggerUnitHost
{
public:
    /// The unit's attributes: scan type, pattern-generator gate and the trigger records' parameters.
    virtual AttributeMap& GetAttributeMap() = 0;
    /// 0, 1, ... on its board.
    virtual uint32_t GetUnitNumber() const = 0;
    virtual TriggerBoardHost& GetTriggerBoard() = 0;

protected:
    ~TriggerUnitHost() = default;
};
