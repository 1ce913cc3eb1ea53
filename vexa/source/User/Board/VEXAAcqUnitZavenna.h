// The smart camera's acquisition unit: a third-generation unit whose region is in sensor coordinates, with the camera
// head and lighting controller that the camera-head attributes work on.
#pragma once

#include "vexa/source/User/Attributes/Policies/ZavennaCameraUnit.h"
#include "vexa/source/User/Board/VEXAAcqUnitThirdGen.h"

class VEXABoardZavenna;

class VEXAAcqUnitZavenna : public VEXAAcqUnitThirdGen, public ZavennaCameraUnit
{
public:
    /// The gate of the unit's acquisition state machine.
    static constexpr GateSource kGateSource{0, 2};

    VEXAAcqUnitZavenna(VEXABoardZavenna* board, VEXADeviceHandle handle, uint32_t number, int32_t& status);

    GateSource GetASMGateSource(int32_t&) const override { return kGateSource; }
    bool SupportsSimultaneousBufferAndBufListTrigger() const override { return true; }
    ROI* CreateROI(int32_t& status) override;
    AcquisitionTrigger* CreatePrototypeAcquisitionTrigger() override;

    /// The default lighting limits are installed whatever the third-generation steps gave.
    void Preinitialize(int32_t& status) override;
    /// The lighting limits in force are checked once the rest of the unit passed.
    void Validate(int32_t& status) override;
    /// The third-generation record and the camera head's words.
    void GetConfigurationData(ConfigurationData& data, int32_t& status) override;

    ZavennaAttributeOwner* GetZavenna() override { return this; }
    bool HasSoftwareTrigger() const override;
    std::optional<double> GetBufferTriggerDelayMs() const override;
};
