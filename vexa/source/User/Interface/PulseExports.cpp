// The pulse and encoder exports: pulses made without a session and known by their pulse id, started and stopped
// on sessions' units, the conversion of pulse timing from seconds, and the session's encoder position.
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"
#include "vexa/source/User/Interface/SignalNumbers.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"

#include "vexa/source/User/Board/EncoderManager.h"

#include "vexa/VexaAcquisition.h"

using vexa::ExportCall;

namespace {

/// The pulse of the id with a reference for the call, dropped at its end.
class PulseReference
{
public:
    explicit PulseReference(uint32_t pulseId) : m_pulse(PulseList::Find(pulseId)) {}
    ~PulseReference()
    {
        if (m_pulse != nullptr)
            m_pulse->Release();
    }
    PulseReference(const PulseReference&) = delete;
    PulseReference& operator=(const PulseReference&) = delete;

    Pulse* operator->() const { return m_pulse; }
    explicit operator bool() const { return m_pulse != nullptr; }
    Pulse* get() const { return m_pulse; }

private:
    Pulse* m_pulse;
};

/// The old line of a pulse's output: external and QLNK lines, and none.
bool OldOutputLine(uint32_t oldLine, uint32_t& type, uint32_t& number)
{
    if (oldLine == static_cast<uint32_t>(kImgOldNone)) {
        type = SignalType::None;
        number = 0;
        return true;
    }
    return SignalNumbers::OldSignalToSignal(oldLine, type, number) && type != SignalType::Status;
}

/// Stops the pulse everywhere, and with `dispose` removes it from the registry whatever the stop reported; the pulse
/// then goes with the call's reference. A stop alone answers its status unnormalised.
int32_t StopPulse(uint32_t pulseId, bool dispose)
{
    return vexa::RunGuarded([&]() -> int32_t {
        PulseReference pulse(pulseId);
        if (!pulse)
            return kErrPulseNotFound;
        int32_t status = 0;
        pulse->Stop(status);
        if (!dispose)
            return status;
        PulseList::Instance().Remove(pulse.get());
        return vexa::NormalizeStatus(status);
    });
}

} // namespace

VEXA_API int32_t imgPulseCreate2(IMG_TIMEBASE timebase, uint32_t delay, uint32_t width, IMG_SIGNAL_TYPE triggerType,
                                 uint32_t triggerNumber, uint32_t triggerPolarity, IMG_SIGNAL_TYPE outputType,
                                 uint32_t outputNumber, uint32_t outputPolarity, uint32_t pulseMode, uint32_t* pulseId)
{
    if (triggerPolarity > kImgPolarityInverted)
        return kErrBadTriggerPolarity;
    if (outputPolarity > kImgPolarityInverted)
        return kErrBadOutputPolarity;
    if (pulseId == nullptr)
        return kErrInvalidArgument;
    return vexa::WithoutId([&](int32_t& status) {
        PulseConfig config;
        config.timebase = timebase;
        config.delay = delay;
        config.width = width;
        config.triggerType = triggerType;
        config.triggerNumber = triggerNumber;
        config.triggerPolarity = ApiToInternalPolarity(triggerPolarity);
        config.outputType = outputType;
        config.outputNumber = outputNumber;
        config.outputPolarity = ApiToInternalPolarity(outputPolarity);
        config.mode = pulseMode;
        *pulseId = Pulse::Create(config, status);
    });
}

VEXA_API int32_t imgPulseCreate(IMG_TIMEBASE timebase, uint32_t delay, uint32_t width, uint32_t triggerLine,
                                uint32_t triggerPolarity, uint32_t outputLine, uint32_t outputPolarity,
                                uint32_t pulseMode, uint32_t* pulseId)
{
    return vexa::WithoutId([&](int32_t& status) {
        uint32_t triggerType = 0, triggerNumber = 0, outputType = 0, outputNumber = 0;
        if (!SignalNumbers::OldSignalToSignal(triggerLine, triggerType, triggerNumber))
            vexa::SetError(status, kErrBadSignalType);
        if (!OldOutputLine(outputLine, outputType, outputNumber))
            vexa::SetError(status, kErrBadTriggerLine);
        if (vexa::Failed(status))
            return;
        status = imgPulseCreate2(timebase, delay, width, triggerType, triggerNumber, triggerPolarity, outputType,
                                 outputNumber, outputPolarity, pulseMode, pulseId);
    });
}

VEXA_API int32_t imgPulseStart(uint32_t pulseId, uint32_t sessionId)
{
    return vexa::RunGuarded([&]() -> int32_t {
        PulseReference pulse(pulseId);
        if (!pulse)
            return kErrPulseNotFound;
        auto unknown = [&]() -> int32_t {
            // Answered unnormalised, as the older driver gives it.
            const uint32_t handle = pulse->CreateThroughOldDriver();
            return OldDriverStatus(CallOldDriver("imgPulseStart", handle, sessionId));
        };
        return vexa::WithUnitOrElse(sessionId, unknown,
                                    [&](ExportCall& call, int32_t& status) { pulse->Start(&call.unit(), status); });
    });
}

VEXA_API int32_t imgPulseStop(uint32_t pulseId)
{
    return StopPulse(pulseId, false);
}

VEXA_API int32_t imgPulseDispose(uint32_t pulseId)
{
    return StopPulse(pulseId, true);
}

VEXA_API int32_t imgPulseRate(double delaySeconds, double widthSeconds, uint32_t* delayTicks, uint32_t* widthTicks,
                              IMG_TIMEBASE* timebase)
{
    return vexa::WithoutId([&](int32_t& status) {
        ConvertPulseTiming(delaySeconds, widthSeconds, delayTicks, widthTicks, timebase, &status);
    });
}

VEXA_API int32_t imgIsQLNKLine(uint32_t line, uint32_t* isQlnk)
{
    if (isQlnk == nullptr)
        return kErrInvalidArgument;
    uint32_t type = 0, number = 0;
    *isQlnk = 0;
    if (line == static_cast<uint32_t>(kImgOldNone) || !OldOutputLine(line, type, number))
        return kErrBadTriggerLine;
    *isQlnk = type == SignalType::Qlnk ? 1 : 0;
    return 0;
}

VEXA_API int32_t imgEncoderResetPosition(uint32_t sessionId)
{
    return vexa::WithUnitOrElse(
        sessionId, [=] { return ProbeOldDriver(sessionId); },
        [](ExportCall& call, int32_t& status) {
            EncoderManager* encoder = call.board().GetEncoderManager();
            if (encoder == nullptr)
                return vexa::SetError(status, kErrEncoderUnavailable);
            encoder->Reserve(call.unitNumber(), status);
            encoder->ResetPosition(call.unitNumber(), status);
        });
}
