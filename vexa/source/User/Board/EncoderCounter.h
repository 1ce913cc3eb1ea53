// The board's quadrature-encoder position counter, shared by its acquisition units, and the per-unit scaler that
// divides encoder counts into pulses for one unit. Their fields are the cached settings, which the encoder manager
// reads and writes under its lock.
#pragma once

#include "vexa/source/User/TriggerDrive/SignalTypes.h"

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

class EncoderManager;

/// How the counter counts quadrature steps.
using IMG_ENCODER_COUNTING_MODE = uint32_t;

class EncoderCounter
{
public:
    explicit EncoderCounter(EncoderManager* manager) : m_manager(manager) {}
    virtual ~EncoderCounter() = default;
    EncoderCounter(const EncoderCounter&) = delete;
    EncoderCounter& operator=(const EncoderCounter&) = delete;

    virtual u64 GetPosition(int32_t& status) = 0;
    virtual bool IsPhaseAPolarityValid(Polarity::Enum) const { return true; }
    virtual bool IsPhaseBPolarityValid(Polarity::Enum) const { return true; }
    virtual bool IsFilterValid(bool) const { return true; }
    virtual bool IsCountingModeValid(IMG_ENCODER_COUNTING_MODE) const { return true; }
    virtual bool IsGetPositionSupported() const { return true; }
    /// Sends every cached setting at once.
    virtual void Configure(int32_t& status) = 0;
    virtual void Unconfigure(int32_t& status) = 0;
    virtual void ResetPosition(int32_t& status) = 0;
    /// For hardware that cannot change one setting alone: unconfigure, store, configure, and on failure put the old
    /// value back on the object and the hardware, keeping the error.
    virtual void UpdatePhaseAPolarity(Polarity::Enum polarity, int32_t& status);
    virtual void UpdatePhaseBPolarity(Polarity::Enum polarity, int32_t& status);
    virtual void UpdateFilter(bool filter, int32_t& status);
    virtual void UpdateCountingMode(IMG_ENCODER_COUNTING_MODE mode, int32_t& status);

    EncoderManager* m_manager;
    Polarity::Enum m_phaseAPolarity = Polarity::ActiveHigh;
    Polarity::Enum m_phaseBPolarity = Polarity::ActiveHigh;
    bool m_filter = true;
    IMG_ENCODER_COUNTING_MODE m_countingMode = 0;
};

class EncoderScaler
{
public:
    EncoderScaler(EncoderManager* manager, uint32_t unit) : m_manager(manager), m_unitNumber(unit) {}
    virtual ~EncoderScaler() = default;
    EncoderScaler(const EncoderScaler&) = delete;
    EncoderScaler& operator=(const EncoderScaler&) = delete;

    /// Every factor but 0.
    virtual bool IsDivideFactorValid(uint32_t factor) const { return factor != 0; }
    virtual void Configure(int32_t& status) = 0;
    virtual void Unconfigure(int32_t& status) = 0;
    virtual void ResetScaleCycle(int32_t& status) = 0;
    /// Unconfigure, store, configure; on failure the old factor goes back on the object and the hardware.
    virtual void UpdateDivideFactor(uint32_t factor, int32_t& status);

    EncoderManager* m_manager;
    uint32_t m_unitNumber;
    uint32_t m_divideFactor = 1;
};

/// The commands of the third-generation encoder kernel operation.
namespace EncoderCommand {
enum Enum : uint32_t
{
    ConfigureCounter = 0,
    ConfigureScaler = 1,
    PhaseAPolarity = 2,
    PhaseBPolarity = 3,
    Filter = 4,
    DivideFactor = 5,
    CountingMode = 6,
    ResetPosition = 7,
    ResetScaleCycle = 8,
    GetPosition = 9,
};
} // namespace EncoderCommand

/// The counter of third-generation boards: every operation is one kernel command on the manager's device.
class EncoderCounterThirdGen : public EncoderCounter
{
public:
    explicit EncoderCounterThirdGen(EncoderManager* manager) : EncoderCounter(manager) {}

    u64 GetPosition(int32_t& status) override;
    void Configure(int32_t& status) override;
    void Unconfigure(int32_t&) override {}
    void ResetPosition(int32_t& status) override;
    void UpdatePhaseAPolarity(Polarity::Enum polarity, int32_t& status) override;
    void UpdatePhaseBPolarity(Polarity::Enum polarity, int32_t& status) override;
    void UpdateFilter(bool filter, int32_t& status) override;
    void UpdateCountingMode(IMG_ENCODER_COUNTING_MODE mode, int32_t& status) override;
};

class EncoderScalerThirdGen : public EncoderScaler
{
public:
    EncoderScalerThirdGen(EncoderManager* manager, uint32_t unit) : EncoderScaler(manager, unit) {}

    void Configure(int32_t& status) override;
    void Unconfigure(int32_t&) override {}
    void ResetScaleCycle(int32_t& status) override;
    void UpdateDivideFactor(uint32_t factor, int32_t& status) override;
};
