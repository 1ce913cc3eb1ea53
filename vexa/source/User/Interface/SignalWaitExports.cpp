// Waiting for a signal of a session: a trigger line of the board or an acquisition status signal of the unit, on
// the caller's thread or, with a callback, on the thread pool.
#include "vexa/source/User/Interface/AsyncSignalRequest.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/SignalNumbers.h"

#include "vexa/source/User/TriggerDrive/SignalTypes.h"

#include "vexa/vexa.h"

using namespace vexa;

namespace {

void WaitForStatusSignal(VEXAAcqUnit& unit, uint32_t identifier, uint32_t timeout, int32_t& status)
{
    switch (identifier) {
    case kImgAcquisitionDone: return unit.WaitForExecutionState(ExecutionStateWaitMode::IsIn, timeout, status);
    case kImgFrameStart: return unit.WaitForFrameStart(kImgSignalRising, timeout, status);
    case kImgFrameDone:
        unit.WaitForRunning(ExecutionStateWaitMode::IsIn, timeout, status);
        if (!Failed(status))
            unit.WaitForBufferAcquired(BufferRequest::kNext, timeout, true, status);
        return;
    case kImgBufferComplete:
        unit.WaitForRunning(ExecutionStateWaitMode::IsIn, timeout, status);
        if (!Failed(status)) {
            BufferNumber next = BufferRequest::kNext;
            unit.WaitForBuffer(next, timeout, true, status);
        }
        return;
    case kImgAcquisitionInProgress: return unit.WaitForRunning(ExecutionStateWaitMode::IsIn, timeout, status);
    default: return SetError(status, kErrBadSignalType);
    }
}

/// The older driver would be asked for its wait under the old signal number; a signal it cannot name is refused.
int32_t UnknownSessionForSignal(uint32_t type, uint32_t identifier)
{
    uint32_t oldSignal = 0;
    if (!SignalNumbers::SignalToOldSignal(type, identifier, oldSignal))
        return kErrBadSignalType;
    return kErrInvalidInterfaceOrSession;
}

} // namespace

int32_t imgSessionWaitSignal2(uint32_t sessionId, IMG_SIGNAL_TYPE signalType, uint32_t signalIdentifier,
                              IMG_SIGNAL_STATE signalState, uint32_t timeout)
{
    return WithUnitOrElse(
        sessionId, [&] { return UnknownSessionForSignal(signalType, signalIdentifier); },
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            // The status signals wait for their own state; the caller's applies to lines only.
            if (signalType == kImgSignalStatus)
                return WaitForStatusSignal(unit, signalIdentifier, timeout, status);
            const TriggerPinType::Enum pin = SignalTypeToPinType(signalType, status);
            if (Failed(status))
                return;
            unit.WaitForTriggerState(pin, signalIdentifier, signalState, timeout, status);
        });
}

int32_t imgSessionWaitSignal(uint32_t sessionId, uint32_t signal, IMG_SIGNAL_STATE signalState, uint32_t timeout)
{
    return WithUnit(sessionId, [&](ExportCall&, int32_t& status) {
        uint32_t type = 0;
        uint32_t identifier = 0;
        if (!SignalNumbers::OldSignalToSignal(signal, type, identifier))
            return SetError(status, kErrBadSignalType);
        status = imgSessionWaitSignal2(sessionId, type, identifier, signalState, timeout);
    });
}

int32_t imgSessionWaitSignalAsync2(uint32_t sessionId, IMG_SIGNAL_TYPE signalType, uint32_t signalIdentifier,
                                   IMG_SIGNAL_STATE signalState, VexaSignalCallback2 callback, void* userData)
{
    if (callback == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall&, int32_t& status) {
        if (signalType == kImgSignalEncoder)
            return SetError(status, kErrBadSignalType);
        // Type and identifier are not checked here: a bad one reaches the callback as the wait's status.
        QueueAsyncSignalRequest(sessionId, signalType, signalIdentifier, signalState, reinterpret_cast<void*>(callback),
                                false, userData, status);
    });
}

int32_t imgSessionWaitSignalAsync(uint32_t sessionId, uint32_t signal, IMG_SIGNAL_STATE signalState,
                                  VexaSignalCallback callback, void* userData)
{
    if (callback == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall&, int32_t& status) {
        uint32_t type = 0;
        uint32_t identifier = 0;
        if (!SignalNumbers::OldSignalToSignal(signal, type, identifier))
            return SetError(status, kErrBadSignalType);
        QueueAsyncSignalRequest(sessionId, type, identifier, signalState, reinterpret_cast<void*>(callback), true,
                                userData, status);
    });
}
