// The smart-camera board family, the one board class of the driver's creation table.
#pragma once

#include "vexa/source/User/Board/VEXABoardThirdGen.h"

class VEXABoardZavenna final : public VEXABoardThirdGen
{
public:
    /// The interface type that the creation table lists.
    static constexpr uint32_t kInterfaceType = 0x17F2;
    static const uint32_t supportedFPGAClassNumbers[1];
    static const uint32_t registration;

    /// Accepts interface types 0x17x2 and the 0x95x0 family that the device layer runs.
    static VEXABoard* CreateVGA(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool& accepted,
                                bool firstOpen, int32_t& status);

    DefaultAttributeMember GetDefaultAttributeEntry() const override { return &DefaultAttributeEntry::zavenna; }
    bool AreEncoderPhasePinsPresent() const override { return true; }
    bool SupportsFPGAClassNumber(uint32_t classNumber) const override;
    VEXAAcqUnit* CreateAcqUnit(uint32_t unit, int32_t& status) override;

private:
    VEXABoardZavenna(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen, int32_t& status);
};
