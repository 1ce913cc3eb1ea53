// The managers of the encoder attributes: each forwards to the board's encoder arbiter with the number of the unit
// that owns the attribute. A copy takes the arbiter of its unit's board when the unit builds its map.
#pragma once

#include "vexa/source/User/Attributes/Policies/EncoderManagerInterface.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

namespace AttributeManagers {

/// The arbiter and what every encoder attribute does with it. Where the board has none, writes fail with 0xBFF60138
/// and reads answer the arbiter's fallback.
struct EncoderManagerBase
{
    EncoderManagerInterface* encoders = nullptr;

    void Bind(AcqUnitAttributeOwner* unit) { encoders = unit == nullptr ? nullptr : unit->GetEncoderManager(); }
    void Check(AcqUnitAttributeOwner*, int32_t&) {}

protected:
    EncoderManagerInterface* Encoders(int32_t& status) const
    {
        if (encoders == nullptr)
            vexa::SetError(status, kErrEncoderUnavailable);
        return encoders;
    }
};

/// One routine for both writes: encoder settings take effect at once in every state.
template <typename Derived>
struct EncoderSetting : EncoderManagerBase
{
    void WriteNow(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
    {
        if (EncoderManagerInterface* manager = Encoders(status))
            static_cast<Derived*>(this)->Apply(*manager, unit->GetUnitNumber(), value, status);
    }
    void WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
    {
        WriteNow(unit, value, status);
    }
};

/// Non-zero enables the encoder for this unit, 0 disables it for this unit only.
struct EncoderEnable : EncoderSetting<EncoderEnable>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    static void Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status);
};

/// The attribute is the inverse of the counter's setting: 0 is the counter's normal polarity.
struct EncoderPolarity : EncoderSetting<EncoderPolarity>
{
    enum Phase : uint32_t
    {
        PhaseA = 0,
        PhaseB = 1,
    };
    uint32_t phase = PhaseA;

    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status) const;
};

struct EncoderFilter : EncoderSetting<EncoderFilter>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    static void Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status);
};

struct EncoderDivideFactor : EncoderSetting<EncoderDivideFactor>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    static void Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status);
};

struct EncoderCountingMode : EncoderSetting<EncoderCountingMode>
{
    uint32_t Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    static void Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status);
};

/// Reading the position enables the encoder for the unit first, and it stays enabled.
struct EncoderPosition : EncoderManagerBase
{
    u64 Read(AcqUnitAttributeOwner* unit, int32_t& status) const;
    void WriteNow(AcqUnitAttributeOwner*, const u64&, int32_t&) {}
    void WriteLater(AcqUnitAttributeOwner*, const u64&, int32_t&) {}
};

} // namespace AttributeManagers
