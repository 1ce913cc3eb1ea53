// The third-generation acquisition FPGA: the acquisition path of its units, its trigger lines with their edge
// counting, and the pattern generator of each unit.
#pragma once

#include "vexa/source/Kernel/Chips/ChipReaderWriter.h"
#include "vexa/source/Kernel/Chips/DeviceTraits.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ThirdGenTriggerMapChip;

/// What the FPGA asks of the device it belongs to.
class ThirdGenFPGAOwner
{
public:
    virtual const DeviceTraits& Traits() const = 0;
    virtual ThirdGenTriggerMapChip* TriggerMap() = 0;
    virtual void SetThirdGenTriggerMode(uint32_t unit, const AcquisitionData& acquisition, int32_t& status) = 0;
    /// The last acquired buffer number as the unit's transfer unit reads it from the hardware.
    virtual BufferNumber GetLastAcquiredBufferNumFromHardware(uint32_t unit, int32_t& status) = 0;

protected:
    ~ThirdGenFPGAOwner() = default;
};

class ThirdGenFPGAChip final : public ThirdGenFPGA, public ChipStorage
{
public:
    static constexpr ChipCode chipCode = ChipCode::ThirdGenFPGA;
    static constexpr uint32_t kUnits = 2;
    /// Edges of one line between two services beyond which its interrupt is switched off.
    static constexpr uint32_t kEdgeStormLimit = 999;

    using PreparationHook = std::function<void(int32_t&)>;

    ThirdGenFPGAChip(ThirdGenFPGAOwner& owner, iBus& bus, uint32_t windowStart, uint32_t windowSize,
                     const PreparationHook& prepare, int32_t& status);
    ~ThirdGenFPGAChip() override;

    ChipCode GetChipCode() const override { return chipCode; }
    RegisterReaderWriter& GetReaderWriter() override { return Access(); }

    bool IsAlive();
    void ConfigureBoard(uint32_t unit, const ImageSpec& spec, const AcquisitionData& acquisition,
                        const ConfigurationData& configuration, int32_t& status);
    void ConfigureTrigRearmAndAcqGate(uint32_t unit, const ConfigurationData& configuration, int32_t& status);
    void ConfigureROI(uint32_t unit, uint32_t verticalDelay, uint32_t verticalDuration, uint32_t horizontalDelay,
                      uint32_t horizontalDuration, uint32_t leadingSkip, uint32_t trailingSkip, int32_t& status);
    void Run(uint32_t unit, int32_t& status);
    BufferNumber InitiateStop(uint32_t unit, int32_t& status);
    void UnconfigureBoard(uint32_t unit, int32_t& status);
    void SaveBoardHealth(uint32_t unit, int32_t& status);
    /// At interrupt time, with a status of its own.
    void SaveBoardHealth(uint32_t unit) override;
    bool IsVideoPresent(uint32_t unit, int32_t& status);
    ThirdGenCapabilities GetCapabilities(uint32_t unit, int32_t& status) override;
    uint32_t GetMinDriverVersion(int32_t& status);
    uint32_t GetHealthBits(uint32_t unit) const override;

    // Trigger lines.
    void EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status);
    void DisableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status);
    void EnableExtTrigInterrupt(uint32_t line, int32_t& status) override;
    void DisableExtTrigInterrupt(uint32_t line, int32_t& status) override;
    void EnableQLNKInterrupt(uint32_t line, int32_t& status) override;
    void DisableQLNKInterrupt(uint32_t line, int32_t& status) override;
    void EnableIsoInInterrupt(uint32_t line, int32_t& status) override;
    void DisableIsoInInterrupt(uint32_t line, int32_t& status) override;
    void EnableIsoOutInterrupt(uint32_t line, int32_t& status) override;
    void DisableIsoOutInterrupt(uint32_t line, int32_t& status) override;
    /// At interrupt time: counts the edges that the status registers report. Reads each status register once,
    /// since reading clears it.
    void LatchTrigChanged() override;
    /// At task time: hands the counted edges of every family that changed to the collector.
    void ServiceTrigChanged(UserModeInterrupt& collector) override;
    /// The levels of a trigger-line family, line n at bit n; 0 for a pin type without lines. Reads with a status of
    /// its own.
    uint32_t ReadLineStates(TriggerPinType::Enum pinType);
    void SetTriggerLineFilter(TriggerPinType::Enum pinType, bool enable, int32_t& status) override;
    bool IsIOBoardPresent(int32_t& status) override;
    void SetExtTrigSignalling(uint32_t line, bool value, int32_t& status) override;

    // Pattern generation.
    void SetStaticPGState(uint32_t unit, uint32_t state, int32_t& status) override;
    void ConfigurePatternGeneration(uint32_t unit, const ThirdGenPGData& data, int32_t& status) override;
    void StopPatternGeneration(uint32_t unit, int32_t& status) override;
    void ConfigureCameraControlLineSource(uint32_t unit, bool enable, ThirdGenPGData& data, int32_t& status) override;

private:
    struct TrigChangedSource;

    void AddTrigChangedSource(TriggerPinType::Enum pinType, uint32_t lineCount, int32_t& status);
    ThirdGenTriggerMapChip& Map();

    ThirdGenFPGAOwner& m_owner;
    std::vector<std::unique_ptr<TrigChangedSource>> m_trigChangedSources;
    uint32_t m_frameTimeout[kUnits] = {};
    std::atomic<uint32_t> m_healthBits[kUnits] = {};
};
