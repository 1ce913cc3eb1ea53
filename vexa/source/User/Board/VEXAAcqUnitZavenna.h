// The smart camera's acquisition unit: a third-generation unit whose region is in sensor coordinates.
#pragma once

#include "vexa/source/User/Board/VEXAAcqUnitThirdGen.h"

class VEXABoardZavenna;

class VEXAAcqUnitZavenna : public VEXAAcqUnitThirdGen
{
public:
    /// The gate of the unit's acquisition state machine.
    static constexpr GateSource kGateSource{0, 2};

    VEXAAcqUnitZavenna(VEXABoardZavenna* board, VEXADeviceHandle handle, uint32_t number, int32_t& status);

    GateSource GetASMGateSource(int32_t&) const override { return kGateSource; }
    bool SupportsSimultaneousBufferAndBufListTrigger() const override { return true; }
    ROI* CreateROI(int32_t& status) override;
    AcquisitionTrigger* CreatePrototypeAcquisitionTrigger() override;

    /// A 16-bit word of the board's EEPROM, big-endian there; 0xFFFF where it is blank.
    virtual uint16_t ReadEEPROMWord(uint32_t offset) const;
};
