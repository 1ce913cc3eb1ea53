#include "vexacfgs/source/Remote/RemoteVEXAConfigSession.h"

#include "vexacfgs/source/Remote/RemoteCall.h"

using remote_detail::GetAll;
using remote_detail::PutAll;

namespace {

const auto kNothing = [](ByteStream_struct&) { return kCfgOk; };

} // namespace

RemoteVEXAConfigSession::RemoteVEXAConfigSession(const char* clientName, const char* address, const char* interfaceName,
                                                 int& status)
    : RemoteDeviceConfigSession(SESSION_TYPE_VEXA, clientName, address, interfaceName, status)
{}

ConfigStatus RemoteVEXAConfigSession::RingSetup(uint32_t count, uint32_t skipCount, uint32_t startNow)
{
    return Call(
        kCommandRingSetup, [&](ByteStream_struct& in) { return PutAll(in, count, skipCount, startNow); }, kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SequenceSetup(uint32_t count, const uint32_t* skipCounts, uint32_t startNow,
                                                    uint32_t async)
{
    return Call(
        kCommandSequenceSetup,
        [&](ByteStream_struct& in) {
            // The skip counts are raw words, most significant byte first, as the controller keeps them.
            ConfigStatus status = PutAll(in, count);
            uint8_t* place = nullptr;
            if (status == kCfgOk)
                status = ByteStreamAppend(in, uint64_t{4} * count, place);
            for (uint32_t i = 0; status == kCfgOk && i < count; ++i)
                util::Store(place + 4 * i, skipCounts[i], util::ByteOrder::big);
            return status == kCfgOk ? PutAll(in, startNow, async) : status;
        },
        kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SessionStartAcquisition()
{
    return Call(kCommandSessionStartAcquisition);
}

ConfigStatus RemoteVEXAConfigSession::SessionStopAcquisition()
{
    return Call(kCommandSessionStopAcquisition);
}

ConfigStatus RemoteVEXAConfigSession::PulseCreate2(uint32_t timebase, uint32_t delay, uint32_t width,
                                                   SignalType triggerType, uint32_t triggerNumber,
                                                   uint32_t triggerPolarity, SignalType outputType,
                                                   uint32_t outputNumber, uint32_t outputPolarity, uint32_t mode,
                                                   uint32_t* pulseId)
{
    return Call(
        kCommandPulseCreate2,
        [&](ByteStream_struct& in) {
            return PutAll(in, timebase, delay, width, triggerType, triggerNumber, triggerPolarity, outputType,
                          outputNumber, outputPolarity, mode, *pulseId);
        },
        [&](ByteStream_struct& out) { return GetAll(out, *pulseId); });
}

ConfigStatus RemoteVEXAConfigSession::PulseDispose(uint32_t pulseId)
{
    return Call(
        kCommandPulseDispose, [&](ByteStream_struct& in) { return PutAll(in, pulseId); }, kNothing);
}

ConfigStatus RemoteVEXAConfigSession::PulseRate(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks,
                                                uint32_t* timebase)
{
    return Call(
        kCommandPulseRate,
        [&](ByteStream_struct& in) { return PutAll(in, delay, width, *delayTicks, *widthTicks, *timebase); },
        [&](ByteStream_struct& out) { return GetAll(out, *delayTicks, *widthTicks, *timebase); });
}

ConfigStatus RemoteVEXAConfigSession::PulseStart(uint32_t pulseId)
{
    return Call(
        kCommandPulseStart, [&](ByteStream_struct& in) { return PutAll(in, pulseId); }, kNothing);
}

ConfigStatus RemoteVEXAConfigSession::PulseStop(uint32_t pulseId)
{
    return Call(
        kCommandPulseStop, [&](ByteStream_struct& in) { return PutAll(in, pulseId); }, kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerDrive2(SignalType type, uint32_t number, uint32_t polarity,
                                                           uint32_t signal)
{
    return Call(
        kCommandSessionTriggerDrive2, [&](ByteStream_struct& in) { return PutAll(in, type, number, polarity, signal); },
        kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerRead2(SignalType type, uint32_t number, uint32_t polarity,
                                                          uint32_t* value)
{
    return Call(
        kCommandSessionTriggerRead2, [&](ByteStream_struct& in) { return PutAll(in, type, number, polarity, *value); },
        [&](ByteStream_struct& out) { return GetAll(out, *value); });
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerRoute2(SignalType sourceType, uint32_t sourceNumber,
                                                           SignalType destinationType, uint32_t destinationNumber)
{
    return Call(
        kCommandSessionTriggerRoute2,
        [&](ByteStream_struct& in) { return PutAll(in, sourceType, sourceNumber, destinationType, destinationNumber); },
        kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerClear()
{
    return Call(kCommandSessionTriggerClear);
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerConfigure2(SignalType type, uint32_t number, uint32_t polarity,
                                                               uint32_t skip, uint32_t action)
{
    return Call(
        kCommandSessionTriggerConfigure2,
        [&](ByteStream_struct& in) { return PutAll(in, type, number, polarity, skip, action); }, kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SessionLineTrigSource2(SignalType type, uint32_t number, uint32_t polarity,
                                                             uint32_t mode)
{
    return Call(
        kCommandSessionLineTrigSource2, [&](ByteStream_struct& in) { return PutAll(in, type, number, polarity, mode); },
        kNothing);
}

ConfigStatus RemoteVEXAConfigSession::EncoderResetPosition()
{
    return Call(kCommandEncoderResetPosition);
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerConfigure3(SignalType type, uint32_t number, uint32_t polarity,
                                                               uint32_t skip, uint32_t action, double timeout,
                                                               TimeBase timebase)
{
    return Call(
        kCommandSessionTriggerConfigure3,
        [&](ByteStream_struct& in) { return PutAll(in, type, number, polarity, skip, action, timeout, timebase); },
        kNothing);
}

ConfigStatus RemoteVEXAConfigSession::SessionTriggerGet(uint32_t action, uint32_t* a, SignalType* type,
                                                        uint32_t* number, uint32_t* polarity, uint32_t* skip,
                                                        double* timeout, TimeBase* timebase)
{
    return Call(
        kCommandSessionTriggerGet, [&](ByteStream_struct& in) { return PutAll(in, action); },
        [&](ByteStream_struct& out) { return GetAll(out, *a, *type, *number, *polarity, *skip, *timeout, *timebase); });
}

ConfigStatus RemoteVEXAConfigSession::EnumerateLightHeads(LightHeadDataList& list)
{
    return Call(kCommandEnumerateLightHeads, kNothing, [&](ByteStream_struct& out) { return list.Load(out); });
}

ConfigStatus RemoteVEXAConfigSession::DeployLightHeadData(const LightHeadData& entry, bool loadLimits)
{
    return Call(
        kCommandDeployLightHeadData,
        [&](ByteStream_struct& in) {
            const ConfigStatus status = entry.Save(in);
            return status == kCfgOk ? PutAll(in, loadLimits) : status;
        },
        kNothing);
}

ConfigStatus RemoteVEXAConfigSession::LoadLightingLimits(const LightHeadData& entry)
{
    return Call(
        kCommandLoadLightingLimits, [&](ByteStream_struct& in) { return entry.Save(in); }, kNothing);
}
