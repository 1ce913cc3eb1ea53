// The proxy of a driver session on another controller: the device proxy with the acquisition commands.
#pragma once

#include "vexacfgs/source/Remote/RemoteDeviceConfigSession.h"

class RemoteVEXAConfigSession : public RemoteDeviceConfigSession
{
public:
    RemoteVEXAConfigSession(const char* clientName, const char* address, const char* interfaceName, int& status);

    uint32_t GetType() const override { return 0; }

    ConfigStatus RingSetup(uint32_t count, uint32_t skipCount, uint32_t startNow) override;
    ConfigStatus SequenceSetup(uint32_t count, const uint32_t* skipCounts, uint32_t startNow, uint32_t async) override;
    ConfigStatus SessionStartAcquisition() override;
    ConfigStatus SessionStopAcquisition() override;
    ConfigStatus PulseCreate2(uint32_t timebase, uint32_t delay, uint32_t width, SignalType triggerType,
                              uint32_t triggerNumber, uint32_t triggerPolarity, SignalType outputType,
                              uint32_t outputNumber, uint32_t outputPolarity, uint32_t mode,
                              uint32_t* pulseId) override;
    ConfigStatus PulseDispose(uint32_t pulseId) override;
    ConfigStatus PulseRate(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks,
                           uint32_t* timebase) override;
    ConfigStatus PulseStart(uint32_t pulseId) override;
    ConfigStatus PulseStop(uint32_t pulseId) override;
    ConfigStatus SessionTriggerDrive2(SignalType type, uint32_t number, uint32_t polarity, uint32_t signal) override;
    ConfigStatus SessionTriggerRead2(SignalType type, uint32_t number, uint32_t polarity, uint32_t* value) override;
    ConfigStatus SessionTriggerRoute2(SignalType sourceType, uint32_t sourceNumber, SignalType destinationType,
                                      uint32_t destinationNumber) override;
    ConfigStatus SessionTriggerClear() override;
    ConfigStatus SessionTriggerConfigure2(SignalType type, uint32_t number, uint32_t polarity, uint32_t skip,
                                          uint32_t action) override;
    ConfigStatus SessionLineTrigSource2(SignalType type, uint32_t number, uint32_t polarity, uint32_t mode) override;
    ConfigStatus EncoderResetPosition() override;
    ConfigStatus SessionTriggerConfigure3(SignalType type, uint32_t number, uint32_t polarity, uint32_t skip,
                                          uint32_t action, double timeout, TimeBase timebase) override;
    ConfigStatus SessionTriggerGet(uint32_t action, uint32_t* a, SignalType* type, uint32_t* number, uint32_t* polarity,
                                   uint32_t* skip, double* timeout, TimeBase* timebase) override;
    ConfigStatus EnumerateLightHeads(LightHeadDataList& list) override;
    ConfigStatus DeployLightHeadData(const LightHeadData& entry, bool loadLimits) override;
    ConfigStatus LoadLightingLimits(const LightHeadData& entry) override;
};
