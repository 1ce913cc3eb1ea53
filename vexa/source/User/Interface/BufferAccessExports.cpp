// Getting at the images of a session: copies by list index or by buffer number, examining a buffer where it lies,
// waiting for a buffer number, and the locked flag of a list.
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OverwriteModes.h"
#include "vexa/source/User/Interface/UnitValues.h"

#include "vexa/vexa.h"

using namespace vexa;

namespace {

QVVEXAShared::Rect AreaOf(uint32_t top, uint32_t left, uint32_t height, uint32_t width)
{
    return QVVEXAShared::Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                              static_cast<int32_t>(height));
}

/// While the unit runs, waits for the buffer after the last one (0 before the first).
void WaitForNextBuffer(VEXAAcqUnit& unit, int32_t& status)
{
    if (!IsRunningOrPaused(unit))
        return;
    BufferNumber next = (unit.GetLastBufferNum(status) + 1) & BufferNumberOrder::kMask;
    const uint32_t frameTimeout = unit.GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
    unit.WaitForBuffer(next, frameTimeout, true, status);
}

/// A copy by buffer number: the caller's index word or a local one; the number of the buffer copied is handed out
/// whatever the copy's status.
template <typename Copy>
void CopyByNumber(uint32_t overwriteMode, uint32_t* actualBufferNumber, uint32_t* actualBufferIndex, int32_t& status,
                  Copy&& copy)
{
    BufferNumber number = 0;
    uint32_t localIndex = 0;
    if (!IsOverwriteMode(overwriteMode))
        SetError(status, kErrInvalidArgument);
    else
        copy(number, actualBufferIndex != nullptr ? *actualBufferIndex : localIndex,
             OverwriteMode::Enum{overwriteMode});
    if (actualBufferNumber != nullptr)
        *actualBufferNumber = number;
}

} // namespace

int32_t imgSessionCopyBuffer(uint32_t sessionId, uint32_t bufferIndex, void* dest, uint32_t waitForNext)
{
    if (dest == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        if (waitForNext != 0)
            WaitForNextBuffer(call.unit(), status);
        call.unit().CopyBuffer(bufferIndex, dest, status);
    });
}

int32_t imgSessionCopyArea(uint32_t sessionId, uint32_t bufferIndex, uint32_t top, uint32_t left, uint32_t height,
                           uint32_t width, void* dest, uint32_t rowPixels, uint32_t waitForNext)
{
    if (dest == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        if (waitForNext != 0)
            WaitForNextBuffer(call.unit(), status);
        call.unit().CopyArea(bufferIndex, AreaOf(top, left, height, width), dest, rowPixels, status);
    });
}

int32_t imgSessionCopyBufferByNumber(uint32_t sessionId, uint32_t bufferNumber, void* dest, uint32_t overwriteMode,
                                     uint32_t* actualBufferNumber, uint32_t* actualBufferIndex)
{
    if (dest == nullptr)
        return kErrInvalidArgument;
    const int32_t status = WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        CopyByNumber(overwriteMode, actualBufferNumber, actualBufferIndex, status,
                     [&](BufferNumber& number, uint32_t& index, OverwriteMode::Enum mode) {
                         call.unit().Grab(bufferNumber, dest, number, index, mode, status);
                     });
    });
    if (status == kErrInvalidInterfaceOrSession && bufferNumber == BufferRequest::kNone)
        return kErrBufferOverwritten;
    return status;
}

int32_t qvvexauSessionCopyBufferByNumber(uint32_t sessionId, uint32_t bufferNumber, void* dest,
                                         uint32_t* actualBufferNumber, uint32_t* actualBufferIndex)
{
    return imgSessionCopyBufferByNumber(sessionId, bufferNumber, dest, kImgOverwriteGetOldest, actualBufferNumber,
                                        actualBufferIndex);
}

int32_t imgSessionCopyAreaByNumber(uint32_t sessionId, uint32_t bufferNumber, uint32_t top, uint32_t left,
                                   uint32_t height, uint32_t width, void* dest, uint32_t rowPixels,
                                   uint32_t overwriteMode, uint32_t* actualBufferNumber, uint32_t* actualBufferIndex)
{
    if (dest == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        CopyByNumber(overwriteMode, actualBufferNumber, actualBufferIndex, status,
                     [&](BufferNumber& number, uint32_t& index, OverwriteMode::Enum mode) {
                         const BufferHold pin = BufferManager::Hold(dest);
                         call.unit().CopyBufferArea(bufferNumber, AreaOf(top, left, height, width),
                                                    {dest, rowPixels, pin}, number, index, mode, status);
                     });
    });
}

int32_t imgSessionExamineBuffer2(uint32_t sessionId, uint32_t bufferNumber, uint32_t* bufNum, void** bufAddr)
{
    if (bufNum == nullptr || bufAddr == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        BufferNumber requested = bufferNumber;
        BufferNumber number = 0;
        uint32_t index = 0;
        *bufAddr =
            call.unit().ExamineBuffer(requested, number, index, OverwriteMode::Enum{kImgOverwriteGetNewest}, status);
        *bufNum = number;
    });
}

int32_t imgSessionExamineBuffer(uint32_t sessionId, uint32_t bufferNumber, uint32_t* bufNum, void** bufAddr)
{
    if (bufAddr == nullptr)
        return kErrInvalidArgument;
    return imgSessionExamineBuffer2(sessionId, bufferNumber, bufNum, bufAddr);
}

int32_t imgSessionReleaseBuffer(uint32_t sessionId)
{
    return WithUnit(sessionId, [](ExportCall& call, int32_t& status) { call.unit().ReleaseBuffer(status); });
}

int32_t imgSessionWaitBuffer(uint32_t sessionId, uint32_t bufferNumber, uint32_t timeout)
{
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        if (timeout == UINT32_MAX)
            timeout = unit.GetAttributeValue<uint32_t>(kAttrFrameTimeout, status);
        if (Failed(status))
            return;
        BufferNumber number = bufferNumber & BufferNumberOrder::kMask;
        unit.WaitForBuffer(number, timeout, true, status);
    });
}

int32_t imgMemLock(uint32_t bufferListId)
{
    const BufferListReference list = FindBufferList(bufferListId);
    if (!list)
        return kErrBufferListNotFound;
    list->MarkLocked();
    return 0;
}

int32_t imgMemUnlock(uint32_t bufferListId)
{
    const BufferListReference list = FindBufferList(bufferListId);
    if (!list)
        return kErrBufferListNotFound;
    return 0;
}
