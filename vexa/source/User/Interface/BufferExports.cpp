// Image buffers and buffer lists for applications: allocating and freeing buffers, building a list and reading and
// writing its elements, clearing a buffer, validating a session, on-board buffers and the simple waits.
#include "vexa/source/User/Buffer/BufferList.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/UnitValues.h"

#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/vexa.h"

#include <cstdarg>
#include <cstring>
#include <optional>

using namespace vexa;

namespace {

/// The element field an item addresses; none for the items of the whole list and for unknown items.
std::optional<BufferData::Key> ElementKeyOf(uint32_t item)
{
    switch (item) {
    case kBufItemAddress: return BufferData::Key::Address;
    case kBufItemCommand: return BufferData::Key::Command;
    case kBufItemValueA: return BufferData::Key::Key2;
    case kBufItemValueB: return BufferData::Key::Key3;
    case kBufItemKey4: return BufferData::Key::Key4;
    case kBufItemFreeAddress: return BufferData::Key::ReleaseAddress;
    case kBufItemReleaseFlag: return BufferData::Key::Release;
    default: return std::nullopt;
    }
}

bool IsAddressItem(uint32_t item)
{
    return item == kBufItemAddress || item == kBufItemFreeAddress;
}

int32_t SetBufferElement(uint32_t bufferListId, uint32_t element, uint32_t itemType, va_list& arguments)
{
    const BufferListReference list = FindBufferList(bufferListId);
    if (!list)
        return kErrBufferListNotFound;
    if (itemType == kBufItemElementCount)
        return 0;
    if (itemType == kBufItemActualImageHeight)
        return kErrAttributeNotWritable;
    const std::optional<BufferData::Key> key = ElementKeyOf(itemType);
    if (!key && itemType != kBufItemListBufferSize)
        return kErrUnknownBufferItem;
    // Addresses come as pointers, every other value as a 32-bit word.
    const uintptr_t value = IsAddressItem(itemType) ? reinterpret_cast<uintptr_t>(va_arg(arguments, void*))
                                                    : uintptr_t{va_arg(arguments, uint32_t)};
    int32_t status = 0;
    if (key)
        list->SetElementValue(element, *key, value, status);
    else
        list->SetBufferSize(static_cast<uint32_t>(value), status);
    return NormalizeStatus(status);
}

/// The simple waits: the old signal number with the session's frame timeout, or no limit.
int32_t WaitWithFrameTimeout(uint32_t sessionId, uint32_t signal, uint32_t state)
{
    uint32_t timeout = 0;
    const int32_t status = imgGetAttribute(sessionId, kAttrFrameTimeout, &timeout);
    if (Failed(status))
        return status;
    return imgSessionWaitSignal(sessionId, signal, state, timeout);
}

} // namespace

int32_t imgCreateBuffer(uint32_t sessionId, uint32_t where, uint32_t bufferSize, void** bufAddr)
{
    if (bufAddr == nullptr)
        return kErrInvalidArgument;
    const bool onboard = where == kImgOnboardMemory;
    if (sessionId == 0) {
        return WithoutId([&](int32_t& status) {
            if (bufferSize == 0)
                SetError(status, kErrBufferTooSmall);
            *bufAddr = BufferManager::AllocateBuffer(bufferSize, onboard, nullptr, status);
        });
    }
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        const uint32_t needed = unit.GetBufferSize(status);
        if (bufferSize == 0)
            bufferSize = needed;
        if (bufferSize < needed)
            SetError(status, kErrBufferTooSmall);
        *bufAddr = BufferManager::AllocateBuffer(bufferSize, onboard, &unit, status);
    });
}

int32_t imgDisposeBuffer(void* bufAddr)
{
    if (bufAddr == nullptr || BufferManager::FreeBuffer(bufAddr))
        return 0;
    return kErrUnknownBufferAddress;
}

int32_t imgCreateBufList(uint32_t numElements, uint32_t* bufferListId)
{
    if (bufferListId == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& status) { *bufferListId = BufferList::Create(numElements, status); });
}

int32_t imgDisposeBufList(uint32_t bufferListId, uint32_t freeResources)
{
    const BufferListReference list = FindBufferList(bufferListId);
    if (!list)
        return kErrBufferListNotFound;
    list->Dispose(freeResources != 0 ? ElementBuffers::FreeWithList : ElementBuffers::Keep);
    return 0;
}

int32_t imgGetBufferElement(uint32_t bufferListId, uint32_t element, uint32_t itemType, uintptr_t* value)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    const BufferListReference list = FindBufferList(bufferListId);
    if (!list)
        return kErrBufferListNotFound;
    return WithoutId([&](int32_t& status) {
        switch (itemType) {
        case kBufItemListBufferSize: *value = list->GetBufferSize(); return;
        case kBufItemElementCount: *value = list->GetElementCount(); return;
        case kBufItemActualImageHeight: *value = list->GetElementValue(element, status); return;
        default: break;
        }
        const std::optional<BufferData::Key> key = ElementKeyOf(itemType);
        if (!key)
            return SetError(status, kErrUnknownBufferItem);
        if (element >= list->GetElementCount()) {
            *value = 0;
            return SetError(status, kErrNoBufferAtPosition);
        }
        *value = list->GetElementWord(element, *key, status);
    });
}

int32_t imgSetBufferElement2(uint32_t bufferListId, uint32_t element, uint32_t itemType, ...)
{
    va_list arguments;
    va_start(arguments, itemType);
    const int32_t status = RunGuarded([&] { return SetBufferElement(bufferListId, element, itemType, arguments); });
    va_end(arguments);
    return status;
}

int32_t imgSetBufferElement(uint32_t bufferListId, uint32_t element, uint32_t itemType, ...)
{
    va_list arguments;
    va_start(arguments, itemType);
    const int32_t status = RunGuarded([&] { return SetBufferElement(bufferListId, element, itemType, arguments); });
    va_end(arguments);
    return status;
}

int32_t imgSessionClearBuffer(uint32_t sessionId, uint32_t bufferIndex, uint32_t pixelValue)
{
    uint32_t toSystemMemory = 0;
    int32_t status = imgGetAttribute(sessionId, kAttrAcquireToSystemMemory, &toSystemMemory);
    if (Failed(status))
        return status;
    if (toSystemMemory == 0)
        return kErrNotSystemMemory;
    uint32_t list = 0;
    uintptr_t address = 0;
    if (Failed(status = imgGetAttribute(sessionId, kAttrCurrentBufList, &list)) ||
        Failed(status = imgGetBufferElement(list, bufferIndex, kBufItemAddress, &address)))
        return status;
    // A new element has no buffer yet.
    if (address == 0)
        return kErrInvalidArgument;
    uint32_t rowPixels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
    if (Failed(status = imgGetAttribute(sessionId, kAttrRowPixels, &rowPixels)) ||
        Failed(status = imgGetAttribute(sessionId, kAttrRoiWidth, &width)) ||
        Failed(status = imgGetAttribute(sessionId, kAttrRoiHeight, &height)) ||
        Failed(status = imgGetAttribute(sessionId, kAttrBytesPerPixel, &bytesPerPixel)))
        return status;
    auto* row = reinterpret_cast<uint8_t*>(address);
    const size_t rowBytes = size_t{width} * bytesPerPixel;
    const size_t pitch = size_t{rowPixels} * bytesPerPixel;
    // A buffer that the image does not fit is left alone: a driver buffer by its own size, any other by the size
    // that its list gives its buffers (a host's image is made for the region it was configured with); without one,
    // the caller sizes its own.
    uintptr_t listSize = 0;
    if (Failed(status = imgGetBufferElement(list, bufferIndex, kBufItemListBufferSize, &listSize)))
        return status;
    const std::optional<uint32_t> room = BufferManager::RoomFrom(row);
    const uint64_t needed = height == 0 || rowBytes == 0 ? 0 : uint64_t{height - 1} * pitch + rowBytes;
    if ((room && *room < needed) || (!room && listSize != 0 && listSize < needed))
        return kErrBufferTooSmall;
    for (uint32_t line = 0; line < height; ++line, row += pitch)
        std::memset(row, static_cast<uint8_t>(pixelValue), rowBytes);
    return 0;
}

int32_t qvvexauValidate(uint32_t sessionId)
{
    return WithUnit(sessionId, [](ExportCall& call, int32_t& status) {
        if (call.unit().GetExecutionState() < ExecutionState::Validated)
            call.unit().ChangeExecutionState(ExecutionState::Validated, status);
    });
}

int32_t qvvexauSessionGetOnboardBuffer(uint32_t sessionId, uint32_t bufferNumber, uint32_t* actualBufferNumber,
                                       uint32_t* bufferInfo)
{
    if (actualBufferNumber == nullptr || bufferInfo == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        BufferNumber requested = bufferNumber & BufferNumberOrder::kMask;
        BufferNumber number = 0;
        call.unit().GetOnboardBuffer(requested, number, *bufferInfo, OverwriteMode::Enum{kImgOverwriteGetOldest},
                                     status);
        *actualBufferNumber = number;
    });
}

int32_t imgSessionWaitAqdone(uint32_t sessionId)
{
    return imgSessionWaitSignal(sessionId, kImgAcquisitionDone, kImgSignalRising, UINT32_MAX);
}

int32_t imgSessionWait(uint32_t sessionId)
{
    return imgSessionWaitAqdone(sessionId);
}

int32_t imgWaitFrameStart(uint32_t sessionId)
{
    return WaitWithFrameTimeout(sessionId, kImgFrameStart, kImgSignalHigh);
}

int32_t imgSessionWaitVblank(uint32_t sessionId)
{
    return WaitWithFrameTimeout(sessionId, kImgFrameDone, kImgSignalHigh);
}

int32_t imgWaitFrameDone(uint32_t sessionId)
{
    return WaitWithFrameTimeout(sessionId, kImgFrameDone, kImgSignalHigh);
}

int32_t imgWaitBuffComplete(uint32_t sessionId)
{
    return WaitWithFrameTimeout(sessionId, kImgBufferComplete, kImgSignalHigh);
}

int32_t imgSessionGetBufferSize(uint32_t sessionId, uint32_t* size)
{
    if (size == nullptr)
        return kErrInvalidArgument;
    return WithUnit(
        sessionId, [&](ExportCall& call, int32_t& status) { *size = call.unit().GetBufferSize(status); },
        Normalization::Normalized, false);
}
