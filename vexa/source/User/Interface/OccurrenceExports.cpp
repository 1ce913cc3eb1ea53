// The host's waits, copies and examinations that return at once and fire a host occurrence when done; the results
// are fetched with imgGetOccurData. The requests run on the driver's thread pool.
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/ThreadPool/OccurrenceRequest.h"

#include "vexa/vexa.h"

#include <new>

using namespace vexa;

namespace {

/// Builds a request with a status of its own and queues it; the export never waits.
template <typename Request, typename... Arguments>
int32_t Queue(Arguments&&... arguments)
{
    // The id is not resolved here: it travels to the request as one of the arguments. What the
    // caller gets back therefore tells whether the request was built and queued, not how the wait
    // or copy ended.
    return WithoutId([&](int32_t& status) {
        // The nothrow form yields a null pointer when memory runs out instead of throwing. The
        // pointer goes on to QueueOccurrenceRequest together with the status that the constructor
        // was given.
        auto* request = new (std::nothrow) Request(std::forward<Arguments>(arguments)..., status);
        QueueOccurrenceRequest(request, status);
    });
}

/// The type and identifier of an older signal number; false for one above the last.
bool OldSignalToType(uint32_t signal, uint32_t& type, uint32_t& identifier)
{
    constexpr uint32_t kFirstQlnk = 4;
    constexpr uint32_t kLastQlnk = 7;
    constexpr uint32_t kLastStatus = 11;
    constexpr uint32_t kFirstUpperQlnk = 12;
    constexpr uint32_t kLastUpperQlnk = 14;
    // Links 4 to 7 become identifiers 0 to 3, and this offset lets the upper group carry on from
    // there: signals 12 to 14 become 4 to 6, for example 13 - 8 = 5.
    constexpr uint32_t kUpperQlnkOffset = 8;
    constexpr uint32_t kLastSignal = 16;
    // The ranges are tested in ascending order, and the later tests rely on it: by the time
    // kLastSignal is compared, just 15 and 16 are left for that branch. Signals 0 to 3, 8 to 11,
    // 15 and 16 keep their number as identifier. Above 16 neither output is written.
    if (signal < kFirstQlnk)
        type = kImgSignalExternal, identifier = signal;
    else if (signal <= kLastQlnk)
        type = kImgSignalQlnk, identifier = signal - kFirstQlnk;
    else if (signal <= kLastStatus)
        type = kImgSignalStatus, identifier = signal;
    else if (signal >= kFirstUpperQlnk && signal <= kLastUpperQlnk)
        type = kImgSignalQlnk, identifier = signal - kUpperQlnkOffset;
    else if (signal <= kLastSignal)
        type = kImgSignalStatus, identifier = signal;
    else
        return false;
    return true;
}

} // namespace

extern "C" {

int32_t imgSessionCopyAreaWithOccur2(uint32_t id, uint32_t bufferNumber, uint32_t top, uint32_t left, uint32_t height,
                                     uint32_t width, WB_GRImage* hostImage, void* destination, uint32_t rowPixels,
                                     uint32_t overwriteMode, const uint32_t* occurrence)
{
    if (occurrence == nullptr)
        return kErrInvalidArgument;
    // The request takes the host image directly after the id, unlike the export's own parameter
    // order. The destination is handed on as a pointer and the copy runs later on the pool, so the
    // caller has to keep that memory alive until the request is done.
    return Queue<CopyBufferRequest>(id, hostImage, bufferNumber, top, left, height, width, destination, rowPixels,
                                    overwriteMode, *occurrence);
}

int32_t imgSessionCopyAreaWithOccur(uint32_t id, uint32_t bufferNumber, uint32_t top, uint32_t left, uint32_t height,
                                    uint32_t width, void* destination, uint32_t rowPixels, uint32_t overwriteMode,
                                    const uint32_t* occurrence)
{
    // This form has no host image and passes null for it. The occurrence is checked by the
    // function it calls.
    return imgSessionCopyAreaWithOccur2(id, bufferNumber, top, left, height, width, nullptr, destination, rowPixels,
                                        overwriteMode, occurrence);
}

int32_t imgSessionWaitBufferWithOccur(uint32_t id, uint32_t bufferNumber, uint32_t timeout, const uint32_t* occurrence)
{
    if (occurrence == nullptr)
        return kErrInvalidArgument;
    return Queue<WaitBufferRequest>(id, bufferNumber, timeout, *occurrence);
}

int32_t imgSessionExamineBufferWithOccur(uint32_t id, uint32_t bufferNumber, uint32_t overwriteMode,
                                         const uint32_t* occurrence)
{
    if (occurrence == nullptr)
        return kErrInvalidArgument;
    return Queue<ExamineBufferRequest>(id, bufferNumber, overwriteMode, *occurrence);
}

int32_t imgSessionWaitSignalWithOccur2(uint32_t sessionId, IMG_SIGNAL_TYPE signalType, uint32_t signalIdentifier,
                                       IMG_SIGNAL_STATE signalState, uint32_t timeout, uint32_t keepResults,
                                       uint32_t deleteAfterFiring, const uint32_t* occurrence)
{
    if (occurrence == nullptr)
        return kErrInvalidArgument;
    // The request is addressed by interface, so the session is translated first. The return value
    // of the lookup is not read; the id starts at 0 so that it has a defined value even if nothing
    // is written to it.
    uint32_t interfaceId = 0;
    imgInterfaceFromSession(sessionId, &interfaceId);
    // Any nonzero keepResults or deleteAfterFiring counts as true.
    return Queue<WaitSignalRequest>(interfaceId, static_cast<uint32_t>(signalType), signalIdentifier,
                                    static_cast<uint32_t>(signalState), timeout, keepResults != 0,
                                    deleteAfterFiring != 0, *occurrence);
}

int32_t imgSessionWaitSignalWithOccur(uint32_t sessionId, uint32_t signal, IMG_SIGNAL_STATE signalState,
                                      uint32_t timeout, uint32_t keepResults, uint32_t deleteAfterFiring,
                                      const uint32_t* occurrence)
{
    uint32_t type = 0;
    uint32_t identifier = 0;
    // The signal is translated before the occurrence is looked at, so signal 17 with a null
    // occurrence gives kErrBadSignalType and not kErrInvalidArgument.
    if (!OldSignalToType(signal, type, identifier))
        return kErrBadSignalType;
    return imgSessionWaitSignalWithOccur2(sessionId, static_cast<IMG_SIGNAL_TYPE>(type), identifier, signalState,
                                          timeout, keepResults, deleteAfterFiring, occurrence);
}

int32_t imgGetOccurData(const uint32_t* occurrence, uint32_t* resultValue1, uint32_t* resultValue2,
                        WB_GRImage* imageHandle, uint32_t* notReady)
{
    // The image handle is left out of the check and handed on as it is.
    if (occurrence == nullptr || resultValue1 == nullptr || resultValue2 == nullptr || notReady == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& status) {
        // The flag is derived from the status just fetched and is 1 for kErrOccurrenceNotFired
        // alone. Another failure also gives 0, so a caller has to read the returned status before
        // it uses the two results.
        WirebenchHelper::Get().GetOccurrenceData(*occurrence, *resultValue1, *resultValue2, imageHandle, status);
        *notReady = status == kErrOccurrenceNotFired ? 1 : 0;
    });
}

int32_t imgSessionCancelOccurrences(uint32_t id, uint32_t fire)
{
    // The work sets no status, so the outcome of the session lookup does not reach the caller.
    return WithoutId([&](int32_t&) {
        uint32_t interfaceId = 0;
        imgInterfaceFromSession(id, &interfaceId);
        // Cancelling goes by interface id, the same key that the signal wait gives its request.
        // Any nonzero `fire` selects OnCancel::Fire.
        WirebenchHelper::Get().CancelOccurrences(interfaceId, fire != 0 ? WirebenchHelper::OnCancel::Fire
                                                                        : WirebenchHelper::OnCancel::Silent);
    });
}

} // extern "C"
