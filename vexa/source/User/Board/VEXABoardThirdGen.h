// What the third-generation boards share: trigger-changed interrupts, the prototype trigger drive, the pulse-generator
// slots and the encoder counter.
#pragma once

#include "vexa/source/User/Board/VEXABoard.h"

class VEXABoardThirdGen : public VEXABoard
{
public:
    static constexpr uint32_t kMaxPulseSlots = 6;
    /// Bit of board attribute kAttrBoardCapabilities: the board has a quadrature encoder.
    static constexpr uint32_t kCapabilityEncoder = 0x2;

    void EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override;
    void ReleaseTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override;
    PulseImp* CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status) override;
    TriggerDrive* CreatePrototypeTriggerDrive() override;
    EncoderCounter* CreateEncoderCounter(int32_t& status) override;
    /// Frees the slot; called when the pulse implementation that held it goes.
    void ReleasePulse(uint32_t slot) override;

    uint32_t GetNumPulseSlots() const { return m_pulseSlots; }

protected:
    VEXABoardThirdGen(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen, int32_t& status);

private:
    uint32_t m_pulseSlots = 0;
    bool m_slotUsed[kMaxPulseSlots] = {};
};
