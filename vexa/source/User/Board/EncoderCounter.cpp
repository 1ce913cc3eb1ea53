#include "vexa/source/User/Board/EncoderCounter.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/EncoderManager.h"

#include "vexa/source/Kernel/KernelCall.h"

namespace {

/// Changes one cached setting of a counter or scaler by configuring it anew.
template <typename Part, typename T>
void Reconfigure(Part& part, T Part::*field, T value, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    const T old = part.*field;
    part.Unconfigure(status);
    part.*field = value;
    part.Configure(status);
    if (!vexa::Failed(status))
        return;
    // The hardware keeps its previous setting; the caller keeps the error.
    part.*field = old;
    int32_t own = 0;
    part.Configure(own);
}

} // namespace

void EncoderCounter::UpdatePhaseAPolarity(Polarity::Enum polarity, int32_t& status)
{
    Reconfigure(*this, &EncoderCounter::m_phaseAPolarity, polarity, status);
}

void EncoderCounter::UpdatePhaseBPolarity(Polarity::Enum polarity, int32_t& status)
{
    Reconfigure(*this, &EncoderCounter::m_phaseBPolarity, polarity, status);
}

void EncoderCounter::UpdateFilter(bool filter, int32_t& status)
{
    Reconfigure(*this, &EncoderCounter::m_filter, filter, status);
}

void EncoderCounter::UpdateCountingMode(IMG_ENCODER_COUNTING_MODE mode, int32_t& status)
{
    Reconfigure(*this, &EncoderCounter::m_countingMode, mode, status);
}

void EncoderScaler::UpdateDivideFactor(uint32_t factor, int32_t& status)
{
    Reconfigure(*this, &EncoderScaler::m_divideFactor, factor, status);
}

namespace {

/// Sends one command; the fields a command does not use stay unset.
ThirdGenEncoderControlInfo Send(const EncoderManager& manager, ThirdGenEncoderControlInfo info, int32_t& status)
{
    Kernel::ThirdGenEncoderControl(manager.GetDevice(), info, status);
    return info;
}

ThirdGenEncoderControlInfo Command(EncoderCommand::Enum command)
{
    ThirdGenEncoderControlInfo info;
    info.command = command;
    return info;
}

} // namespace

u64 EncoderCounterThirdGen::GetPosition(int32_t& status)
{
    return Send(*m_manager, Command(EncoderCommand::GetPosition), status).position;
}

void EncoderCounterThirdGen::Configure(int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::ConfigureCounter);
    info.phaseAPolarity = m_phaseAPolarity;
    info.phaseBPolarity = m_phaseBPolarity;
    info.filterEnabled = m_filter;
    info.countingMode = m_countingMode;
    Send(*m_manager, info, status);
}

void EncoderCounterThirdGen::ResetPosition(int32_t& status)
{
    Send(*m_manager, Command(EncoderCommand::ResetPosition), status);
}

void EncoderCounterThirdGen::UpdatePhaseAPolarity(Polarity::Enum polarity, int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::PhaseAPolarity);
    info.phaseAPolarity = polarity;
    Send(*m_manager, info, status);
}

void EncoderCounterThirdGen::UpdatePhaseBPolarity(Polarity::Enum polarity, int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::PhaseBPolarity);
    info.phaseBPolarity = polarity;
    Send(*m_manager, info, status);
}

void EncoderCounterThirdGen::UpdateFilter(bool filter, int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::Filter);
    info.filterEnabled = filter;
    Send(*m_manager, info, status);
}

void EncoderCounterThirdGen::UpdateCountingMode(IMG_ENCODER_COUNTING_MODE mode, int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::CountingMode);
    info.countingMode = mode;
    Send(*m_manager, info, status);
}

void EncoderScalerThirdGen::Configure(int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::ConfigureScaler);
    info.scalerAcqUnit = m_unitNumber;
    info.divideFactor = m_divideFactor;
    Send(*m_manager, info, status);
}

void EncoderScalerThirdGen::ResetScaleCycle(int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::ResetScaleCycle);
    info.scalerAcqUnit = m_unitNumber;
    Send(*m_manager, info, status);
}

void EncoderScalerThirdGen::UpdateDivideFactor(uint32_t factor, int32_t& status)
{
    ThirdGenEncoderControlInfo info = Command(EncoderCommand::DivideFactor);
    info.scalerAcqUnit = m_unitNumber;
    info.divideFactor = factor;
    Send(*m_manager, info, status);
}
