// The acquisition steps of third-generation hardware, on its FPGA, its trigger map and its units.
#pragma once

#include "vexa/source/Kernel/Chips/Registers.h"
#include "vexa/source/Kernel/Chips/ThirdGenFPGAChip.h"
#include "vexa/source/Kernel/Chips/ThirdGenTriggerMapChip.h"
#include "vexa/source/Kernel/Devices/VEXADeviceBase.h"

#include <iterator>

class InterruptUnitThirdGen;

class VEXADeviceThirdGen : public VEXADeviceBase, public ThirdGenFPGAOwner
{
public:
    using VEXADeviceBase::VEXADeviceBase;

    uint32_t GetTrigState(TriggerPinType::Enum pinType, int32_t& status) const override;
    void GetConfigurationInfo(ConfigurationInfo& info, int32_t& status) override;
    uint32_t IsVideoPresent(uint32_t unit, int32_t& status) override;
    void ConfigureBoard(uint32_t unit, ImageSpec& spec, AcquisitionData& acquisition, ConfigurationData& configuration,
                        int32_t& status) override;
    void ConfigureAcquisition(uint32_t unit, int32_t& status) override;
    void Run(uint32_t unit, bool checkVideo, int32_t& status) override;
    void Stop(uint32_t unit, int32_t& status) override;
    void UnconfigureBoard(uint32_t unit, int32_t& status) override;
    void ResetAcquisition(uint32_t unit, int32_t& status) override;
    BufferNumber InitiateStop(uint32_t unit, int32_t& status) override;
    void UndriveAllTriggers(int32_t& status) override;

    void ConfigureROI(uint32_t unit, uint32_t verticalDelay, uint32_t verticalDuration, uint32_t horizontalDelay,
                      uint32_t horizontalDuration, uint32_t leadingSkip, uint32_t trailingSkip,
                      int32_t& status) override;
    void StartPulse(uint32_t unit, uint32_t counter, uint32_t delay, uint32_t width, uint32_t gateMode,
                    ThirdGenTriggerSourceType::Enum gateSourceType, uint32_t gateSource, bool gatePolarity,
                    TriggerPinType::Enum outputType, uint32_t output, bool outputPolarity, bool firstMode,
                    bool secondMode, int32_t& status) override;
    void StopPulse(uint32_t unit, uint32_t counter, TriggerPinType::Enum outputType, uint32_t output,
                   int32_t& status) override;
    void EncoderControl(ThirdGenEncoderControlInfo& info, int32_t& status) override;

    // What the FPGA asks of its device.
    const DeviceTraits& Traits() const override { return GetTraits(); }
    ThirdGenTriggerMapChip* TriggerMap() override { return GetChip<ThirdGenTriggerMapChip>(); }
    void SetThirdGenTriggerMode(uint32_t unit, const AcquisitionData& acquisition, int32_t& status) override;
    BufferNumber GetLastAcquiredBufferNumFromHardware(uint32_t unit, int32_t& status) override;

    virtual uint32_t GetThirdGenFPGAWindowOffset() const = 0;
    virtual uint32_t GetThirdGenFPGAWindowSize() const = 0;

protected:
    virtual bool RequiresReset(uint32_t unit, int32_t& status);
    virtual void IssueReset(uint32_t unit, int32_t& status);
    virtual DeviceTraits CreateTraits(int32_t& status) = 0;

    ThirdGenFPGAChip* Fpga() { return GetChip<ThirdGenFPGAChip>(); }
    InterruptUnitThirdGen* ThirdGenInterrupts();
    /// The FPGA's registers; null on a device without the chip.
    ChipReaderWriter* FpgaAccess();

private:
    /// The FPGA's registers and the trigger map for pulses of user counter `counter`; null, with the status set,
    /// on a device without them or for a counter it does not have.
    ChipReaderWriter* PulseChips(uint32_t counter, ThirdGenTriggerMapChip*& map, int32_t& status);

    /// The owner tokens that a pulse counter holds on the trigger map.
    struct PulseRoutes
    {
        uint32_t gateOwner = 0;
        uint32_t outputOwner = 0;
        TriggerPinType::Enum outputType = TriggerPinType::ExternalTrigger;
        uint32_t output = 0;
        uint32_t unit = 0;
    };
    PulseRoutes m_pulses[Registers::ThirdGenFPGA::kUserCounterCount];
};
