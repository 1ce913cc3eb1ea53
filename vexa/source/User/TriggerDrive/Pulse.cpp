#include "vexa/source/User/TriggerDrive/Pulse.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"
#include "vexa/source/User/Interface/SignalNumbers.h"

#include "vexa/shared/ModuleWide.h"
#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/shared/KPAtomic.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

// The module's pulse ids: each new pulse steps the counter and takes its new value.
uint32_t idCtr = kPulseIdStart;

/// The route source of a third-generation pulse's trigger.
struct PulseTrigger
{
    ThirdGenTriggerSourceType::Enum type = ThirdGenTriggerSourceType::Timing;
    uint32_t number = 0;
    bool invert = false;
};

// Codes 8 and 15, and 9 and 10, are one signal with opposite sense.
constexpr InternalSignalCode statusTriggers[] = {
    {PulseStatusTrigger::kAcquisitionDone, InternalSignal::kAcquiring, true},
    {PulseStatusTrigger::kFrameStart, InternalSignal::kFrameActive, false},
    {PulseStatusTrigger::kFrameDone, InternalSignal::kFrameActive, true},
    {PulseStatusTrigger::kAcquisitionInProgress, InternalSignal::kAcquiring, false},
    {PulseStatusTrigger::kLevel, InternalSignal::kLevel, false},
    {PulseStatusTrigger::kTransferPending, InternalSignal::kTransferPending, false},
    {PulseStatusTrigger::kDelayedTrigger, InternalSignal::kDelayedTrigger, false},
};

const InternalSignalCode* FindStatusTrigger(uint32_t code)
{
    return FindInternalSignalCode(statusTriggers, code);
}

/// False for a trigger that no source feeds.
bool ConvertTrigger(const PulseConfig& config, PulseTrigger& trigger)
{
    const bool invert = config.triggerPolarity == Polarity::ActiveLow;
    switch (config.triggerType) {
    case SignalType::ExternalTrigger:
        trigger = {ThirdGenTriggerSourceType::ExternalTrigger, config.triggerNumber, invert};
        return true;
    case SignalType::Qlnk: trigger = {ThirdGenTriggerSourceType::Qlnk, config.triggerNumber, invert}; return true;
    case SignalType::IsoInput:
        trigger = {ThirdGenTriggerSourceType::IsoInput, config.triggerNumber, invert};
        return true;
    case SignalType::Status:
        if (const InternalSignalCode* row = FindStatusTrigger(config.triggerNumber)) {
            trigger = {ThirdGenTriggerSourceType::Timing, row->signal, row->Inverts(config.triggerPolarity)};
            return true;
        }
        return false;
    default: return false;
    }
}

bool IsRunnableTimebase(uint32_t timebase)
{
    return timebase == Timebase::Clock50MHz || timebase == Timebase::EncoderCounts;
}

} // namespace

void ConvertPulseTiming(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks, uint32_t* timebase,
                        int32_t* status)
{
    if (status == nullptr)
        return;
    if (delayTicks == nullptr || widthTicks == nullptr || timebase == nullptr) {
        *status = kErrInvalidArgument;
        return;
    }
    // NaN compares false with everything, so it is refused by name.
    if (std::isnan(delay) || delay < 0.0) {
        *status = kErrBadPulseDelay;
        return;
    }
    if (std::isnan(width) || width < 0.0) {
        *status = kErrBadPulseWidth;
        return;
    }
    double d = std::fma(delay, kPulseTicksPerSecond50MHz, 0.5);
    double w = std::fma(width, kPulseTicksPerSecond50MHz, 0.5);
    if (d <= kPulseTickLimit && w <= kPulseTickLimit) {
        *timebase = Timebase::Clock50MHz;
    } else {
        *timebase = Timebase::Clock100kHz;
        d = std::fma(delay, kPulseTicksPerSecond100kHz, 0.5);
        w = std::fma(width, kPulseTicksPerSecond100kHz, 0.5);
        if (d > kPulseTickLimit || w > kPulseTickLimit) {
            *status = kErrPulseTimingTooLong;
            return;
        }
    }
    *delayTicks = static_cast<uint32_t>(d);
    *widthTicks = static_cast<uint32_t>(w);
}

ThirdGenPulseImp::ThirdGenPulseImp(TriggerUnitHost* unit, VEXADeviceHandle device, const PulseConfig& config,
                                   uint32_t pulseNumber, int32_t& status)
    : PulseImp(unit, device), m_pulseNumber(pulseNumber), m_config(config)
{
    if (!IsRunnableTimebase(config.timebase)) {
        vexa::SetError(status, kErrBadTimebase);
        return;
    }
    const uint32_t unitNumber = unit->GetUnitNumber();
    if (config.timebase == Timebase::EncoderCounts) {
        EncoderManager* encoder = unit->GetTriggerBoard().GetEncoderManager();
        if (encoder == nullptr)
            vexa::SetError(status, kErrEncoderUnavailable);
        else
            encoder->Reserve(unitNumber, status);
    }
    if (!vexa::Failed(status)) {
        PulseTrigger trigger;
        if (!ConvertTrigger(config, trigger))
            vexa::SetError(status, kErrBadTriggerSignalType);
        m_triggerSourceType = trigger.type;
        m_triggerSourceNumber = trigger.number;
        m_triggerInvert = trigger.invert;
    }
    m_modeIs1 = config.mode == 1;
    m_modeIs3 = config.mode == 3;
    TriggerPinType::Enum outputType = TriggerPinType::ExternalTrigger;
    if (!vexa::Failed(status))
        outputType = SignalTypeToPinType(config.outputType, status);
    Kernel::ThirdGenControlPulse(m_device, true, unitNumber, m_pulseNumber, config.delay, config.width, config.timebase,
                                 m_triggerSourceType, m_triggerSourceNumber, m_triggerInvert, outputType,
                                 config.outputNumber, config.outputPolarity == Polarity::ActiveLow, m_modeIs1,
                                 m_modeIs3, status);
}

ThirdGenPulseImp::~ThirdGenPulseImp()
{
    int32_t own = 0;
    const TriggerPinType::Enum outputType = SignalTypeToPinType(m_config.outputType, own);
    own = 0;
    Kernel::ThirdGenControlPulse(m_device, false, m_acqUnit->GetUnitNumber(), m_pulseNumber, m_config.delay,
                                 m_config.width, m_config.timebase, m_triggerSourceType, m_triggerSourceNumber,
                                 m_triggerInvert, outputType, m_config.outputNumber,
                                 m_config.outputPolarity == Polarity::ActiveLow, m_modeIs1, m_modeIs3, own);
    m_acqUnit->GetTriggerBoard().ReleasePulse(m_pulseNumber);
}

Pulse::Pulse(const PulseConfig& config) : m_config(config), m_publicId(kpAtomicAdd(&idCtr, kPulseIdStep))
{
    int32_t own = 0;
    m_lock.Open(own);
}

Pulse::~Pulse()
{
    int32_t own = 0;
    Stop(own);
    if (m_legacyHandle != 0)
        CallOldDriver("imgPulseDispose", m_legacyHandle, uint32_t{0});
    m_lock.Close();
}

uint32_t Pulse::CreateThroughOldDriver()
{
    SyncLock guard(m_lock);
    if (m_legacyHandle != 0)
        return m_legacyHandle;
    // The older driver names lines by one number; a line it has no number for makes no pulse there.
    uint32_t triggerLine = 0;
    uint32_t outputLine = 0;
    if (!SignalNumbers::SignalToOldSignal(m_config.triggerType, m_config.triggerNumber, triggerLine) ||
        !SignalNumbers::SignalToOldSignal(m_config.outputType, m_config.outputNumber, outputLine))
        return m_legacyHandle;
    CallOldDriver("imgPulseCreate", m_config.timebase, m_config.delay, m_config.width, triggerLine,
                  m_config.triggerPolarity != Polarity::ActiveHigh, outputLine,
                  m_config.outputPolarity != Polarity::ActiveHigh, m_config.mode, &m_legacyHandle);
    return m_legacyHandle;
}

void Pulse::CheckConfiguration(int32_t& status) const
{
    if (m_config.timebase < kFirstPulseTimebase || m_config.timebase > kLastPulseTimebase)
        vexa::SetError(status, kErrBadTimebase);
    const bool lineTrigger = m_config.triggerType <= SignalType::IsoInput;
    const bool statusTrigger =
        m_config.triggerType == SignalType::Status && FindStatusTrigger(m_config.triggerNumber) != nullptr;
    if (!lineTrigger && !statusTrigger)
        vexa::SetError(status, kErrBadTriggerSignalType);
    if (m_config.outputType != SignalType::ExternalTrigger && m_config.outputType != SignalType::Qlnk &&
        m_config.outputType != SignalType::IsoOutput)
        vexa::SetError(status, kErrBadOutputSignalType);
    if (m_config.mode < kFirstPulseMode || m_config.mode > kLastPulseMode)
        vexa::SetError(status, kErrBadPulseMode);
    if (m_config.width == 0)
        vexa::SetError(status, kErrBadPulseWidth);
}

uint32_t Pulse::Create(const PulseConfig& config, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    auto* pulse = new (std::nothrow) Pulse(config);
    if (pulse == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    pulse->CheckConfiguration(status);
    if (vexa::Failed(status)) {
        delete pulse;
        return 0;
    }
    if (!PulseList::Instance().Add(pulse)) {
        delete pulse;
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    return pulse->m_publicId;
}

void Pulse::AddRef()
{
    kpAtomicAdd(&m_refCount, 1);
}

uint32_t Pulse::Release()
{
    const uint32_t count = kpAtomicAdd(&m_refCount, -1);
    if (count == 0)
        delete this;
    return count;
}

void Pulse::Start(TriggerUnitHost* unit, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    TriggerBoardHost& board = unit->GetTriggerBoard();
    if (m_config.triggerType != SignalType::Status) {
        const TriggerPinType::Enum pin = SignalTypeToPinType(m_config.triggerType, status);
        if (vexa::Failed(status))
            return;
        if (!board.IsPinValid(pin, m_config.triggerNumber))
            return vexa::SetError(status, kErrBadTriggerLine);
    }
    const TriggerPinType::Enum output = SignalTypeToPinType(m_config.outputType, status);
    if (vexa::Failed(status))
        return;
    if (!board.IsPinValid(output, m_config.outputNumber))
        return vexa::SetError(status, kErrBadTriggerLine);

    SyncLock guard(m_lock);
    if (std::any_of(m_imps.begin(), m_imps.end(), [&](const PulseImp* imp) { return imp->GetAcqUnit() == unit; }))
        return;
    PulseImp* imp = board.CreatePulseImp(m_config, unit->GetUnitNumber(), status);
    if (imp == nullptr)
        return;
    try {
        m_imps.push_back(imp);
    } catch (const std::bad_alloc&) {
        delete imp;
        vexa::SetError(status, kErrOutOfMemory);
    }
}

bool Pulse::StopOnUnit(TriggerUnitHost* unit, int32_t&)
{
    SyncLock guard(m_lock);
    if (m_legacyHandle != 0)
        CallOldDriver("imgPulseStop", m_legacyHandle, uint32_t{0});
    const auto found =
        std::find_if(m_imps.begin(), m_imps.end(), [&](const PulseImp* imp) { return imp->GetAcqUnit() == unit; });
    if (found == m_imps.end())
        return false;
    PulseImp* imp = *found;
    m_imps.erase(found);
    // Stops the generator and frees it.
    delete imp;
    return m_imps.empty();
}

bool Pulse::Stop(int32_t& status)
{
    SyncLock guard(m_lock);
    bool emptied = false;
    while (!m_imps.empty()) {
        int32_t own = 0;
        emptied = StopOnUnit(m_imps.front()->GetAcqUnit(), own) || emptied;
        vexa::MergeStatus(status, own);
    }
    return emptied;
}

void Pulse::NotifyAcqUnitIsRunning(TriggerUnitHost* unit, int32_t& status)
{
    for (PulseImp* imp : m_imps)
        if (imp->GetAcqUnit() == unit)
            return imp->NotifyAcqUnitIsRunning(status);
}

void Pulse::NotifyAcqUnitIsStopped(TriggerUnitHost* unit, int32_t& status)
{
    for (PulseImp* imp : m_imps)
        if (imp->GetAcqUnit() == unit)
            return imp->NotifyAcqUnitIsStopped(status);
}

uint32_t Pulse::RunningUnitCount() const
{
    SyncLock guard(m_lock);
    return static_cast<uint32_t>(m_imps.size());
}

namespace {

constinit ModuleWide<PulseList> pulseList{"pulse list"};

} // namespace

PulseList& PulseList::Instance()
{
    return pulseList.Get();
}

void PulseList::Build()
{
    pulseList.Build();
}

void PulseList::Destroy()
{
    pulseList.Destroy();
}

PulseList::PulseList()
{
    int32_t own = 0;
    m_lock.Open(own);
}

PulseList::~PulseList()
{
    RemoveAll();
}

Pulse* PulseList::Find(uint32_t publicId)
{
    return Instance().FindPulse(publicId);
}

Pulse* PulseList::FindPulse(uint32_t publicId)
{
    SyncLock guard(m_lock);
    for (Pulse* pulse : m_pulses) {
        if (pulse->GetPublicId() == publicId) {
            pulse->AddRef();
            return pulse;
        }
    }
    return nullptr;
}

bool PulseList::Add(Pulse* pulse)
{
    SyncLock guard(m_lock);
    try {
        m_pulses.push_back(pulse);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pulse->AddRef();
    return true;
}

void PulseList::Remove(Pulse* pulse)
{
    SyncLock guard(m_lock);
    const auto found = std::find(m_pulses.begin(), m_pulses.end(), pulse);
    if (found == m_pulses.end())
        return;
    m_pulses.erase(found);
    pulse->Release();
}

void PulseList::Notify(void (Pulse::*notification)(TriggerUnitHost*, int32_t&), TriggerUnitHost* unit, int32_t& status)
{
    SyncLock guard(m_lock);
    int32_t own = 0;
    for (Pulse* pulse : m_pulses)
        (pulse->*notification)(unit, own);
    vexa::MergeStatus(status, own);
}

void PulseList::NotifyAcqUnitIsRunning(TriggerUnitHost* unit, int32_t& status)
{
    Notify(&Pulse::NotifyAcqUnitIsRunning, unit, status);
}

void PulseList::NotifyAcqUnitIsStopped(TriggerUnitHost* unit, int32_t& status)
{
    Notify(&Pulse::NotifyAcqUnitIsStopped, unit, status);
}

void PulseList::DisposePulsesOfAcqUnit(TriggerUnitHost* unit, int32_t& status)
{
    SyncLock guard(m_lock);
    int32_t own = 0;
    for (size_t i = 0; i < m_pulses.size();) {
        Pulse* pulse = m_pulses[i];
        if (pulse->StopOnUnit(unit, own) && pulse->GetDisposeWithUnit())
            Remove(pulse);
        else
            ++i;
    }
    vexa::MergeStatus(status, own);
}

void PulseList::RemoveAll()
{
    SyncLock guard(m_lock);
    while (!m_pulses.empty())
        Remove(m_pulses.back());
}

uint32_t PulseList::Count() const
{
    SyncLock guard(m_lock);
    return static_cast<uint32_t>(m_pulses.size());
}
