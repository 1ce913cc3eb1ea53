// What the encoder attributes need of their board's encoder arbiter. The board's encoder manager implements it; every
// call names the acquisition unit by its number and reports the arbiter's own codes (0xBFF60138 where the board or
// unit has no encoder), answering its fallback values then.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"

#include <cstdint>

/// The counter's polarity setting for one encoder phase.
namespace EncoderPhasePolarity {
enum Enum : uint32_t
{
    Inverted = 0,
    /// The counter's setting before anyone changes it.
    Normal = 1,
};
} // namespace EncoderPhasePolarity

class EncoderManagerInterface
{
public:
    /// Enables the encoder for the unit; the shared counter runs while any unit has it enabled.
    virtual void Reserve(uint32_t unit, int32_t& status) = 0;
    virtual void Unreserve(uint32_t unit, int32_t& status) = 0;
    virtual bool GetEnable(uint32_t unit, int32_t& status) = 0;
    virtual void SetPhaseAPolarity(uint32_t unit, EncoderPhasePolarity::Enum polarity, int32_t& status) = 0;
    virtual void SetPhaseBPolarity(uint32_t unit, EncoderPhasePolarity::Enum polarity, int32_t& status) = 0;
    virtual EncoderPhasePolarity::Enum GetPhaseAPolarity(uint32_t unit, int32_t& status) = 0;
    virtual EncoderPhasePolarity::Enum GetPhaseBPolarity(uint32_t unit, int32_t& status) = 0;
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
