// What the encoder attributes need of their board's encoder arbiter, in the arbiter's own terms, so that the board's
// EncoderManager implements it as it stands. Every call names the acquisition unit by its number and reports the
// arbiter's own codes (0xBFF60138 where the board or unit has no encoder), answering its fallback values then.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/TriggerDrive/SignalTypes.h"

#include <cstdint>

class EncoderManagerInterface
{
public:
    /// Enables the encoder for the unit; the shared counter runs while any unit has it enabled.
    /// Polarity::ActiveHigh is the counter's setting before anyone changes it.
    virtual void Reserve(uint32_t unit, int32_t& status) = 0;
    virtual void Unreserve(uint32_t unit, int32_t& status) = 0;
    virtual bool GetEnable(uint32_t unit, int32_t& status) = 0;
    virtual void SetPhaseAPolarity(uint32_t unit, Polarity::Enum polarity, int32_t& status) = 0;
    virtual void SetPhaseBPolarity(uint32_t unit, Polarity::Enum polarity, int32_t& status) = 0;
    virtual Polarity::Enum GetPhaseAPolarity(uint32_t unit, int32_t& status) = 0;
    virtual Polarity::Enum GetPhaseBPolarity(uint32_t unit, int32_t& status) = 0;
    virtual void SetFilter(uint32_t unit, bool filter, int32_t& status) = 0;
    virtual bool GetFilter(uint32_t unit, int32_t& status) = 0;
    /// 0xBFF60137 for a factor of 0, which leaves the old one.
    virtual void SetDivideFactor(uint32_t unit, uint32_t factor, int32_t& status) = 0;
    virtual uint32_t GetDivideFactor(uint32_t unit, int32_t& status) = 0;
    virtual void SetCountingMode(uint32_t unit, uint32_t mode, int32_t& status) = 0;
    virtual uint32_t GetCountingMode(uint32_t unit, int32_t& status) = 0;
    virtual u64 GetPosition(uint32_t unit, int32_t& status) = 0;

protected:
    ~EncoderManagerInterface() = default;
};
