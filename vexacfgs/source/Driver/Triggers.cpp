// Triggers, trigger lines, pulse generators and the encoder: one driver call each, with their command handlers.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

namespace {

/// Reads the fields in order, stopping at the first that the input does not hold.
template <typename... Fields>
ConfigStatus ReadFields(ByteStream_struct& in, Fields&... fields)
{
    ConfigStatus status = kCfgOk;
    ((status = status == kCfgOk ? ByteStreamRead(fields, in) : status), ...);
    return status;
}

template <typename... Fields>
ConfigStatus WriteFields(ByteStream_struct& out, const Fields&... fields)
{
    ConfigStatus status = kCfgOk;
    ((status = status == kCfgOk ? ByteStreamWrite<Fields>(out, fields) : status), ...);
    return status;
}

/// The time base the driver assumes with a trigger.
constexpr TimeBase kDefaultTimeBase = 5;
constexpr SignalType kNoSignalType = 0xFFFFFFFF;

} // namespace

ConfigStatus LocalVEXAConfigSession::ConfigureTrigger(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Guarded([&] { return VEXA_CALL(imgSessionTriggerConfigure, sessionId.load(), a, b, c, d); });
}

ConfigStatus LocalVEXAConfigSession::PulseCreate2(uint32_t timebase, uint32_t delay, uint32_t width,
                                                  SignalType triggerType, uint32_t triggerNumber,
                                                  uint32_t triggerPolarity, SignalType outputType,
                                                  uint32_t outputNumber, uint32_t outputPolarity, uint32_t mode,
                                                  uint32_t* pulseId)
{
    return Guarded([&] {
        return VEXA_CALL(imgPulseCreate2, timebase, delay, width, triggerType, triggerNumber, triggerPolarity,
                         outputType, outputNumber, outputPolarity, mode, pulseId);
    });
}

ConfigStatus LocalVEXAConfigSession::PulseDispose(uint32_t pulseId)
{
    return Guarded([&] { return VEXA_CALL(imgPulseDispose, pulseId); });
}

ConfigStatus LocalVEXAConfigSession::PulseRate(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks,
                                               uint32_t* timebase)
{
    return Guarded([&] { return VEXA_CALL(imgPulseRate, delay, width, delayTicks, widthTicks, timebase); });
}

ConfigStatus LocalVEXAConfigSession::PulseStart(uint32_t pulseId)
{
    return Guarded([&] { return VEXA_CALL(imgPulseStart, pulseId, sessionId.load()); });
}

ConfigStatus LocalVEXAConfigSession::PulseStop(uint32_t pulseId)
{
    return Guarded([&] { return VEXA_CALL(imgPulseStop, pulseId); });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerDrive2(SignalType type, uint32_t number, uint32_t polarity,
                                                          uint32_t signal)
{
    return Guarded(
        [&] { return VEXA_CALL(imgSessionTriggerDrive2, sessionId.load(), type, number, polarity, signal); });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerRead2(SignalType type, uint32_t number, uint32_t polarity,
                                                         uint32_t* value)
{
    return Guarded([&] { return VEXA_CALL(imgSessionTriggerRead2, sessionId.load(), type, number, polarity, value); });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerRoute2(SignalType sourceType, uint32_t sourceNumber,
                                                          SignalType destinationType, uint32_t destinationNumber)
{
    return Guarded([&] {
        return VEXA_CALL(imgSessionTriggerRoute2, sessionId.load(), sourceType, sourceNumber, destinationType,
                         destinationNumber);
    });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerClear()
{
    return Guarded([&] { return VEXA_CALL(imgSessionTriggerClear, sessionId.load()); });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerConfigure2(SignalType type, uint32_t number, uint32_t polarity,
                                                              uint32_t skip, uint32_t action)
{
    return Guarded(
        [&] { return VEXA_CALL(imgSessionTriggerConfigure2, sessionId.load(), type, number, polarity, skip, action); });
}

ConfigStatus LocalVEXAConfigSession::SessionLineTrigSource2(SignalType type, uint32_t number, uint32_t polarity,
                                                            uint32_t mode)
{
    return Guarded(
        [&] { return VEXA_CALL(imgSessionLineTrigSource2, sessionId.load(), type, number, polarity, mode); });
}

ConfigStatus LocalVEXAConfigSession::EncoderResetPosition()
{
    return Guarded([&] { return VEXA_CALL(imgEncoderResetPosition, sessionId.load()); });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerConfigure3(SignalType type, uint32_t number, uint32_t polarity,
                                                              uint32_t skip, uint32_t action, double timeout,
                                                              TimeBase timebase)
{
    return Guarded([&] {
        return VEXA_CALL(imgSessionTriggerConfigure3, sessionId.load(), type, number, polarity, skip, action, timeout,
                         timebase);
    });
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerGet(uint32_t action, uint32_t* a, SignalType* type, uint32_t* number,
                                                       uint32_t* polarity, uint32_t* skip, double* timeout,
                                                       TimeBase* timebase)
{
    return Guarded([&] {
        return VEXA_CALL(imgSessionTriggerGet, sessionId.load(), action, a, type, number, polarity, skip, timeout,
                         timebase);
    });
}

ConfigStatus LocalVEXAConfigSession::PulseCreate2Marshalled(ByteStream_struct& in, ByteStream_struct& out)
{
    uint32_t f[11] = {};
    ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]);
    if (status == kCfgOk)
        status = PulseCreate2(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], &f[10]);
    return status == kCfgOk ? WriteFields(out, f[10]) : status;
}

ConfigStatus LocalVEXAConfigSession::PulseDisposeMarshalled(ByteStream_struct& in)
{
    uint32_t pulseId = 0;
    const ConfigStatus status = ReadFields(in, pulseId);
    return status == kCfgOk ? PulseDispose(pulseId) : status;
}

ConfigStatus LocalVEXAConfigSession::PulseRateMarshalled(ByteStream_struct& in, ByteStream_struct& out)
{
    double delay = 0;
    double width = 0;
    uint32_t ticks[3] = {};
    ConfigStatus status = ReadFields(in, delay, width, ticks[0], ticks[1], ticks[2]);
    if (status == kCfgOk)
        status = PulseRate(delay, width, &ticks[0], &ticks[1], &ticks[2]);
    return status == kCfgOk ? WriteFields(out, ticks[0], ticks[1], ticks[2]) : status;
}

ConfigStatus LocalVEXAConfigSession::PulseStartMarshalled(ByteStream_struct& in)
{
    uint32_t pulseId = 0;
    const ConfigStatus status = ReadFields(in, pulseId);
    return status == kCfgOk ? PulseStart(pulseId) : status;
}

ConfigStatus LocalVEXAConfigSession::PulseStopMarshalled(ByteStream_struct& in)
{
    uint32_t pulseId = 0;
    const ConfigStatus status = ReadFields(in, pulseId);
    return status == kCfgOk ? PulseStop(pulseId) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerDrive2Marshalled(ByteStream_struct& in)
{
    uint32_t f[4] = {};
    const ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3]);
    return status == kCfgOk ? SessionTriggerDrive2(f[0], f[1], f[2], f[3]) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerRead2Marshalled(ByteStream_struct& in, ByteStream_struct& out)
{
    uint32_t f[4] = {};
    ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3]);
    if (status == kCfgOk)
        status = SessionTriggerRead2(f[0], f[1], f[2], &f[3]);
    return status == kCfgOk ? WriteFields(out, f[3]) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerRoute2Marshalled(ByteStream_struct& in)
{
    uint32_t f[4] = {};
    const ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3]);
    return status == kCfgOk ? SessionTriggerRoute2(f[0], f[1], f[2], f[3]) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerClearMarshalled()
{
    return SessionTriggerClear();
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerConfigure2Marshalled(ByteStream_struct& in)
{
    uint32_t f[5] = {};
    const ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3], f[4]);
    return status == kCfgOk ? SessionTriggerConfigure2(f[0], f[1], f[2], f[3], f[4]) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionLineTrigSource2Marshalled(ByteStream_struct& in)
{
    uint32_t f[4] = {};
    const ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3]);
    return status == kCfgOk ? SessionLineTrigSource2(f[0], f[1], f[2], f[3]) : status;
}

ConfigStatus LocalVEXAConfigSession::EncoderResetPositionMarshalled()
{
    return EncoderResetPosition();
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerConfigure3Marshalled(ByteStream_struct& in)
{
    uint32_t f[6] = {};
    double timeout = 0;
    const ConfigStatus status = ReadFields(in, f[0], f[1], f[2], f[3], f[4], timeout, f[5]);
    return status == kCfgOk ? SessionTriggerConfigure3(f[0], f[1], f[2], f[3], f[4], timeout, f[5]) : status;
}

ConfigStatus LocalVEXAConfigSession::SessionTriggerGetMarshalled(ByteStream_struct& in, ByteStream_struct& out)
{
    uint32_t action = 0;
    uint32_t a = 0;
    SignalType type = kNoSignalType;
    uint32_t number = 0;
    uint32_t polarity = 0;
    uint32_t skip = 0;
    double timeout = 0.0;
    TimeBase timebase = kDefaultTimeBase;
    ConfigStatus status = ReadFields(in, action);
    if (status == kCfgOk)
        status = SessionTriggerGet(action, &a, &type, &number, &polarity, &skip, &timeout, &timebase);
    return status == kCfgOk ? WriteFields(out, a, type, number, polarity, skip, timeout, timebase) : status;
}
