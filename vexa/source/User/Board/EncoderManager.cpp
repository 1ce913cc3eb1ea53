#include "vexa/source/User/Board/EncoderManager.h"

#include "vexa/source/Kernel/StatusRules.h"

// A lock that the platform fails to give is not run through as if held: the operation reports the platform fault.
#define ENCODER_LOCKED_OR_RETURN(status, ...)                                                                          \
    SyncLock guard(m_lock);                                                                                            \
    if (!guard.Held()) {                                                                                               \
        vexa::SetError(status, kErrPlatformResource);                                                                  \
        return __VA_ARGS__;                                                                                            \
    }

EncoderManager::EncoderManager(TriggerBoardHost* board, VEXADeviceHandle device, int32_t& status)
    : m_board(board), m_device(device)
{
    m_lock.Open(status);
}

EncoderManager::~EncoderManager()
{
    for (uint32_t unit = 0; unit < kMaxUnits; ++unit) {
        if (m_scalers[unit] != nullptr) {
            int32_t own = 0;
            DestroyScaler(unit, own);
        }
    }
    DestroyCounter();
}

void EncoderManager::SetCounter(EncoderCounter* counter, int32_t& status)
{
    if (counter == nullptr || vexa::Failed(status)) {
        delete counter;
        return vexa::SetError(status, kErrOutOfMemory);
    }
    SyncLock guard(m_lock);
    if (!guard.Held()) {
        delete counter;
        return vexa::SetError(status, kErrPlatformResource);
    }
    delete m_counter;
    m_counter = counter;
}

void EncoderManager::SetScaler(EncoderScaler* scaler, int32_t& status)
{
    if (scaler == nullptr || vexa::Failed(status) || scaler->m_unitNumber >= kMaxUnits) {
        delete scaler;
        return vexa::SetError(status, kErrOutOfMemory);
    }
    SyncLock guard(m_lock);
    if (!guard.Held()) {
        delete scaler;
        return vexa::SetError(status, kErrPlatformResource);
    }
    delete m_scalers[scaler->m_unitNumber];
    m_scalers[scaler->m_unitNumber] = scaler;
}

void EncoderManager::DestroyScaler(uint32_t unit, int32_t& status)
{
    if (unit >= kMaxUnits)
        return;
    ENCODER_LOCKED_OR_RETURN(status)
    if (m_enabled[unit])
        Unreserve(unit, status);
    delete m_scalers[unit];
    m_scalers[unit] = nullptr;
}

void EncoderManager::DestroyCounter()
{
    delete m_counter;
    m_counter = nullptr;
}

bool EncoderManager::IsEncoderAvailable(uint32_t unit) const
{
    return m_counter != nullptr && ScalerOf(unit) != nullptr && m_board->AreEncoderPhasePinsPresent();
}

bool EncoderManager::AnyEnabled() const
{
    for (bool enabled : m_enabled)
        if (enabled)
            return true;
    return false;
}

void EncoderManager::Reserve(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ENCODER_LOCKED_OR_RETURN(status)
    if (!IsEncoderAvailable(unit))
        return vexa::SetError(status, kErrEncoderUnavailable);
    if (m_enabled[unit])
        return;
    const bool firstUser = !AnyEnabled();
    if (firstUser) {
        m_counter->Configure(status);
        if (vexa::Failed(status))
            return;
    }
    m_scalers[unit]->Configure(status);
    if (vexa::Failed(status)) {
        // The counter stays configured for the units that still use it.
        if (firstUser)
            m_counter->Unconfigure(status);
        return;
    }
    m_enabled[unit] = true;
}

void EncoderManager::Unreserve(uint32_t unit, int32_t& status)
{
    ENCODER_LOCKED_OR_RETURN(status)
    if (!IsEncoderAvailable(unit))
        return vexa::SetError(status, kErrEncoderUnavailable);
    if (!m_enabled[unit])
        return;
    m_enabled[unit] = false;
    m_scalers[unit]->Unconfigure(status);
    if (!AnyEnabled())
        m_counter->Unconfigure(status);
}

bool EncoderManager::GetEnable(uint32_t unit, int32_t& status)
{
    ENCODER_LOCKED_OR_RETURN(status, false)
    if (!IsEncoderAvailable(unit)) {
        vexa::SetError(status, kErrEncoderUnavailable);
        return false;
    }
    return m_enabled[unit];
}

void EncoderManager::ResetPosition(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ENCODER_LOCKED_OR_RETURN(status)
    if (!IsEncoderAvailable(unit))
        return vexa::SetError(status, kErrEncoderUnavailable);
    if (AnyEnabled())
        m_counter->ResetPosition(status);
    if (m_enabled[unit])
        m_scalers[unit]->ResetScaleCycle(status);
}

template <typename T>
void EncoderManager::SetCounterSetting(uint32_t unit, T value, bool (EncoderCounter::*valid)(T) const, int32_t refusal,
                                       T EncoderCounter::*field, void (EncoderCounter::*update)(T, int32_t&),
                                       int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ENCODER_LOCKED_OR_RETURN(status)
    if (!IsEncoderAvailable(unit))
        return vexa::SetError(status, kErrEncoderUnavailable);
    if (!(m_counter->*valid)(value))
        return vexa::SetError(status, refusal);
    if (AnyEnabled() && m_counter->*field != value) {
        (m_counter->*update)(value, status);
        if (vexa::Failed(status))
            return;
    }
    m_counter->*field = value;
}

template <typename T>
T EncoderManager::GetCounterSetting(uint32_t unit, T EncoderCounter::*field, T unavailable, int32_t& status)
{
    ENCODER_LOCKED_OR_RETURN(status, unavailable)
    if (!IsEncoderAvailable(unit)) {
        vexa::SetError(status, kErrEncoderUnavailable);
        return unavailable;
    }
    return m_counter->*field;
}

void EncoderManager::SetPhaseAPolarity(uint32_t unit, Polarity::Enum polarity, int32_t& status)
{
    SetCounterSetting(unit, polarity, &EncoderCounter::IsPhaseAPolarityValid, kErrBadEncoderPolarity,
                      &EncoderCounter::m_phaseAPolarity, &EncoderCounter::UpdatePhaseAPolarity, status);
}

void EncoderManager::SetPhaseBPolarity(uint32_t unit, Polarity::Enum polarity, int32_t& status)
{
    SetCounterSetting(unit, polarity, &EncoderCounter::IsPhaseBPolarityValid, kErrBadEncoderPolarity,
                      &EncoderCounter::m_phaseBPolarity, &EncoderCounter::UpdatePhaseBPolarity, status);
}

void EncoderManager::SetFilter(uint32_t unit, bool filter, int32_t& status)
{
    SetCounterSetting(unit, filter, &EncoderCounter::IsFilterValid, kErrBadEncoderFilter, &EncoderCounter::m_filter,
                      &EncoderCounter::UpdateFilter, status);
}

void EncoderManager::SetCountingMode(uint32_t unit, IMG_ENCODER_COUNTING_MODE mode, int32_t& status)
{
    SetCounterSetting(unit, mode, &EncoderCounter::IsCountingModeValid, kErrResourceUnavailable,
                      &EncoderCounter::m_countingMode, &EncoderCounter::UpdateCountingMode, status);
}

Polarity::Enum EncoderManager::GetPhaseAPolarity(uint32_t unit, int32_t& status)
{
    return GetCounterSetting(unit, &EncoderCounter::m_phaseAPolarity, Polarity::ActiveHigh, status);
}

Polarity::Enum EncoderManager::GetPhaseBPolarity(uint32_t unit, int32_t& status)
{
    return GetCounterSetting(unit, &EncoderCounter::m_phaseBPolarity, Polarity::ActiveHigh, status);
}

bool EncoderManager::GetFilter(uint32_t unit, int32_t& status)
{
    return GetCounterSetting(unit, &EncoderCounter::m_filter, false, status);
}

IMG_ENCODER_COUNTING_MODE EncoderManager::GetCountingMode(uint32_t unit, int32_t& status)
{
    return GetCounterSetting(unit, &EncoderCounter::m_countingMode, IMG_ENCODER_COUNTING_MODE{0}, status);
}

void EncoderManager::SetDivideFactor(uint32_t unit, uint32_t factor, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    ENCODER_LOCKED_OR_RETURN(status)
    if (!IsEncoderAvailable(unit))
        return vexa::SetError(status, kErrEncoderUnavailable);
    EncoderScaler& scaler = *m_scalers[unit];
    if (!scaler.IsDivideFactorValid(factor))
        return vexa::SetError(status, kErrBadEncoderDivideFactor);
    if (m_enabled[unit] && scaler.m_divideFactor != factor) {
        scaler.UpdateDivideFactor(factor, status);
        if (vexa::Failed(status))
            return;
    }
    scaler.m_divideFactor = factor;
}

uint32_t EncoderManager::GetDivideFactor(uint32_t unit, int32_t& status)
{
    constexpr uint32_t kUnavailableFactor = 1;
    ENCODER_LOCKED_OR_RETURN(status, kUnavailableFactor)
    if (!IsEncoderAvailable(unit)) {
        vexa::SetError(status, kErrEncoderUnavailable);
        return kUnavailableFactor;
    }
    return m_scalers[unit]->m_divideFactor;
}

u64 EncoderManager::GetPosition(uint32_t unit, int32_t& status)
{
    ENCODER_LOCKED_OR_RETURN(status, 0)
    if (!IsEncoderAvailable(unit)) {
        vexa::SetError(status, kErrEncoderUnavailable);
        return 0;
    }
    if (!m_counter->IsGetPositionSupported()) {
        vexa::SetError(status, kErrEncoderPositionUnsupported);
        return 0;
    }
    if (!AnyEnabled())
        return 0;
    return m_counter->GetPosition(status);
}
