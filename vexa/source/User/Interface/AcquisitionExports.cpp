// Moving a session's acquisition unit along its ladder: configuring it with a buffer list, starting it with an
// optional wait or callback, stopping and aborting it.
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/CurrentList.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/UnitValues.h"

#include "vexa/vexa.h"

using namespace vexa;

namespace {

/// Revokes the pins of the writes queued on the unit of a session or interface id; nothing for an id that names none.
void RevokeQueuedWritesOfUnit(uint32_t id)
{
    uint32_t interfaceId = 0;
    if (!Failed(imgInterfaceFromSession(id, &interfaceId)))
        BufferManager::RevokePinsOfUnit(interfaceId);
}

/// The callback of an asynchronous acquisition: for every buffer of a looping list, else once at the end.
int32_t RegisterAcquisitionCallback(uint32_t sessionId, const VEXAAcqUnit& unit, VexaSignalCallback callback)
{
    if (CurrentList(unit).Loops())
        return imgSessionWaitSignalAsync(sessionId, kImgBufferComplete, kImgSignalRising, callback, nullptr);
    return imgSessionWaitSignalAsync(sessionId, kImgAcquisitionDone, kImgSignalHigh, &ForceRemoveCallback,
                                     reinterpret_cast<void*>(callback));
}

void StopIfRunning(VEXAAcqUnit& unit, int32_t& status)
{
    if (IsRunningOrPaused(unit))
        unit.ChangeExecutionState(ExecutionState::Stopped, status);
}

} // namespace

int32_t qvvexauSessionConfigure(uint32_t sessionId, uint32_t bufferListId, uint32_t owned)
{
    const BufferListReference list = FindBufferList(bufferListId);
    if (!list)
        return kErrBufferListNotFound;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        // The unit takes a reference of its own, which lasts as long as it keeps the list.
        call.unit().Configure(list.get(), owned != 0 ? ListDisposal::ByUnit : ListDisposal::ByCaller, status);
        call.unit().ChangeExecutionState(ExecutionState::AcquisitionConfigured, status);
    });
}

int32_t imgSessionConfigure(uint32_t sessionId, uint32_t bufferListId)
{
    return qvvexauSessionConfigure(sessionId, bufferListId, 0);
}

int32_t imgSessionAcquire(uint32_t sessionId, uint32_t async, VexaSignalCallback callback)
{
    bool started = true;
    const int32_t status = WithUnit(
        sessionId,
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            unit.ChangeExecutionState(ExecutionState::Running, status);
            if (Failed(status)) {
                started = false;
                return;
            }
            if (async != 0 && callback != nullptr) {
                // A callback that will never run must not pass for a started acquisition.
                const int32_t registration = RegisterAcquisitionCallback(sessionId, unit, callback);
                if (Failed(registration)) {
                    int32_t stopStatus = 0;
                    StopIfRunning(unit, stopStatus);
                    status = registration;
                }
            }
            if (async == 0) {
                const uint32_t elements = CurrentList(unit).GetNumElements();
                const uint32_t frameTimeout = unit.GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
                unit.WaitForListAcquired(elements, frameTimeout, status);
                if (IsRunningOrPaused(unit) && !unit.IsBusy()) {
                    int32_t stopStatus = 0;
                    unit.ChangeExecutionState(ExecutionState::Stopped, stopStatus);
                    MergeStatus(status, stopStatus);
                }
            }
        },
        Normalization::AsIs);
    // A start that failed is reported as it came.
    return started ? NormalizeStatus(status) : status;
}

int32_t imgSessionStartAcquisition(uint32_t sessionId)
{
    return WithUnit(
        sessionId, [&](ExportCall&, int32_t& status) { status = imgSessionAcquire(sessionId, 1, nullptr); },
        Normalization::AsIs);
}

int32_t imgSessionStopAcquisition(uint32_t sessionId)
{
    // The caller takes back the memory that queued copies would write. Before the frame: a copy in its write may need
    // the unit, and the revoke waits for that write.
    RevokeQueuedWritesOfUnit(sessionId);
    return WithUnit(sessionId, [](ExportCall& call, int32_t& status) { StopIfRunning(call.unit(), status); });
}

int32_t imgSessionEndAcquisition(uint32_t sessionId)
{
    return imgSessionStopAcquisition(sessionId);
}

int32_t imgSessionAbort(uint32_t sessionId, uint32_t* bufNum)
{
    if (bufNum == nullptr)
        return kErrInvalidArgument;
    RevokeQueuedWritesOfUnit(sessionId);
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        StopIfRunning(unit, status);
        if (Failed(imgGetAttribute(sessionId, kAttrLastAcquiredBufferIndex, bufNum)))
            *bufNum = BufferRequest::kNone;
        if (unit.GetExecutionState() != ExecutionState::Initialized)
            unit.ChangeExecutionState(ExecutionState::Validated, status);
        unit.ClearTriggers(status);
    });
}

int32_t imgPreparePhysicalTransfer(uint32_t sessionId, uint32_t)
{
    // The copies then transfer straight into the destination they are given.
    return WithUnitOrElse(
        sessionId, [] { return int32_t{kErrResourceUnavailable}; },
        [](ExportCall& call, int32_t& status) {
            Attribute* direct = call.unit().GetAttribute(kAttrDirectBuffers);
            if (direct == nullptr)
                return SetError(status, kErrAttributeNotSupported);
            const uint32_t on = 1;
            direct->SetFromVoidPtr(&on, status);
        });
}
