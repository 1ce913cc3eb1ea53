/*
 * Translates between the 32-bit values of the encoder attributes and the calls of the board's
 * encoder arbiter. A write arrives through the base's WriteNow, which finds the arbiter and the
 * unit number and hands both to Apply, so Apply never meets a null arbiter. Reads fetch the
 * arbiter themselves and must handle null, by which time Encoders has already put the error in
 * status. No setting is cached here; the arbiter holds them all.
 */
#include "vexa/source/User/Attributes/Policies/EncoderManagers.h"

namespace AttributeManagers {

namespace {

/// What a read answers where the board has no arbiter, as the arbiter's own fallbacks.
constexpr uint32_t kFallbackDivideFactor = 1;

} // namespace

uint32_t EncoderEnable::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    EncoderManagerInterface* manager = Encoders(status);
    // The null test comes first, so a board without an arbiter reads as 0 with the error set.
    return manager != nullptr && manager->GetEnable(unit->GetUnitNumber(), status) ? 1 : 0;
}

void EncoderEnable::Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status)
{
    if (value != 0)
        manager.Reserve(unit, status);
    else
        manager.Unreserve(unit, status);
}

uint32_t EncoderPolarity::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    EncoderManagerInterface* manager = Encoders(status);
    if (manager == nullptr)
        return 0;
    const uint32_t number = unit->GetUnitNumber();
    const Polarity::Enum polarity =
        phase == PhaseA ? manager->GetPhaseAPolarity(number, status) : manager->GetPhaseBPolarity(number, status);
    // Mirrors Apply: ActiveHigh reads as 0 and any other polarity as 1, so a written 5 reads back
    // as 1.
    return polarity != Polarity::ActiveHigh ? 1 : 0;
}

void EncoderPolarity::Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status) const
{
    const auto polarity = value == 0 ? Polarity::ActiveHigh : Polarity::ActiveLow;
    if (phase == PhaseA)
        manager.SetPhaseAPolarity(unit, polarity, status);
    else
        manager.SetPhaseBPolarity(unit, polarity, status);
}

uint32_t EncoderFilter::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    EncoderManagerInterface* manager = Encoders(status);
    return manager != nullptr && manager->GetFilter(unit->GetUnitNumber(), status) ? 1 : 0;
}

void EncoderFilter::Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status)
{
    manager.SetFilter(unit, value != 0, status);
}

uint32_t EncoderDivideFactor::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    EncoderManagerInterface* manager = Encoders(status);
    return manager == nullptr ? kFallbackDivideFactor : manager->GetDivideFactor(unit->GetUnitNumber(), status);
}

void EncoderDivideFactor::Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status)
{
    // A factor of 0 is passed on unchecked, because the arbiter itself refuses it and keeps the
    // old one.
    manager.SetDivideFactor(unit, value, status);
}

uint32_t EncoderCountingMode::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    EncoderManagerInterface* manager = Encoders(status);
    return manager == nullptr ? 0 : manager->GetCountingMode(unit->GetUnitNumber(), status);
}

void EncoderCountingMode::Apply(EncoderManagerInterface& manager, uint32_t unit, uint32_t value, int32_t& status)
{
    manager.SetCountingMode(unit, value, status);
}

u64 EncoderPosition::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    EncoderManagerInterface* manager = Encoders(status);
    if (manager == nullptr)
        return 0;
    const uint32_t number = unit->GetUnitNumber();
    // The shared counter runs only while some unit has it enabled, so the reservation must come
    // before the position is read. Nothing here releases it; writing 0 to the enable attribute
    // does.
    manager->Reserve(number, status);
    return manager->GetPosition(number, status);
}

} // namespace AttributeManagers
