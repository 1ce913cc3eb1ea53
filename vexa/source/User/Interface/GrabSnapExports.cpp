// The high-level acquisitions: a grab ring of driver buffers, one snapped image, a looping ring and a sequence of
// caller buffers. Each builds a buffer list through the buffer exports and hands it to the session.
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/UnitValues.h"

#include "vexa/source/User/Buffer/BufferManager.h"

#include "vexa/vexa.h"

#include <iterator>
#include <optional>
#include <vector>

using namespace vexa;

namespace {

/// A grab ring has two buffers when the grab memory holds more than one image, else three.
constexpr uint32_t kSmallGrabRing = 2;
constexpr uint32_t kLargeGrabRing = 3;

/// The step of an export called inside another: it runs only while the status is 0 and its result becomes it.
template <typename Call>
void Step(int32_t& status, Call&& call)
{
    if (status == 0)
        status = call();
}

void* Offset(void* buffer, uint64_t bytes)
{
    return static_cast<uint8_t*>(buffer) + bytes;
}

void StepDownToInitialized(VEXAAcqUnit& unit, int32_t& status)
{
    if (unit.GetExecutionState() > ExecutionState::Initialized)
        unit.ChangeExecutionState(ExecutionState::Initialized, status);
}

/// What a grab or snap gave the caller, handed back: the unit's session buffer stays the driver's, and is replaced
/// when the image has outgrown it, as for a null variable.
bool IsSessionBuffer(VEXAAcqUnit& unit, SessionBufferMode::Enum mode, const void* buffer)
{
    return buffer != nullptr && unit.GetSessionBuffer(mode).address == buffer;
}

/// The unit's grab buffer, large enough for `height` lines of `width` pixels placed as the unit places them.
void* GrabBuffer(VEXAAcqUnit& unit, const ImagePlacement& placement, uint32_t width, uint32_t height, int32_t& status)
{
    const uint32_t size = CheckedBufferSize(placement.BufferBytes(width, height), status);
    if (Failed(status))
        return nullptr;
    // The caller's variable keeps it whatever the grab answers.
    void* buffer = AllocateSessionBuffer(size, SessionBufferMode::Grab, unit, status);
    if (buffer != nullptr)
        BufferManager::HandedOut(buffer);
    return buffer;
}

int32_t BufferListSetup(uint32_t sessionId, uint32_t numberBuffers, void** bufferArray, const uint32_t* elementValues,
                        bool startNow, bool async, bool loop)
{
    if (bufferArray == nullptr || elementValues == nullptr)
        return kErrInvalidArgument;
    bool someNull = false;
    for (uint32_t i = 0; i < numberBuffers; ++i)
        someNull = someNull || bufferArray[i] == nullptr;

    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        if (IsRunningOrPaused(unit))
            return SetError(status, kErrAcquisitionInProgress);
        if (someNull)
            StepDownToInitialized(unit, status);

        uint32_t size = 0;
        uint32_t list = 0;
        Step(status, [&] { return imgSessionGetBufferSize(sessionId, &size); });
        Step(status, [&] { return imgCreateBufList(numberBuffers, &list); });
        if (status != 0)
            return;
        const ImagePlacement placement = ImagePlacement::Read(unit, status);

        // The entries this call fills with driver buffers, and whether the list already owns each; the entries it
        // takes over from the unit's lists.
        std::vector<uint32_t> allocated;
        std::vector<bool> owned;
        std::vector<uint32_t> takenOverEntries;
        for (uint32_t i = 0; i < numberBuffers && status == 0; ++i) {
            // The caller hands back what an earlier setup wrote into the array: a driver buffer of the session's
            // list stays the driver's. The new list takes it over, or, when it is too small now, it goes with the old
            // list and the entry gets a new one. Any other driver buffer too small for the image is refused when the
            // session configures the list.
            bool takenOver = false;
            if (bufferArray[i] != nullptr && unit.ListReleasesBuffer(bufferArray[i])) {
                if (const std::optional<uint32_t> room = BufferManager::RoomFrom(bufferArray[i])) {
                    takenOver = *room >= size;
                    if (!takenOver)
                        bufferArray[i] = nullptr;
                }
            }
            const bool driverBuffer = bufferArray[i] == nullptr;
            if (driverBuffer) {
                Step(status, [&] { return imgCreateBuffer(sessionId, kImgHostMemory, size, &bufferArray[i]); });
                if (bufferArray[i] == nullptr)
                    break;
                allocated.push_back(i);
                owned.push_back(false);
                // Not the caller's until the setup succeeds and leaves the address in the array.
                BufferManager::NotYetHandedOut(bufferArray[i]);
            } else if (takenOver) {
                takenOverEntries.push_back(i);
            }
            const bool last = i + 1 == numberBuffers;
            const uint32_t command = !last ? kImgCommandNext : loop ? kImgCommandLoop : kImgCommandStop;
            void* image = Offset(bufferArray[i], placement.ByteOffset());
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemAddress, image); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemListBufferSize, size); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemCommand, command); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemValueA, elementValues[i]); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemFreeAddress, bufferArray[i]); });
            const uint32_t release = driverBuffer || takenOver ? 1 : 0;
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemReleaseFlag, release); });
            if (driverBuffer && status == 0)
                owned.back() = true;
        }
        if (status != 0) {
            imgDisposeBufList(list, 0);
        } else {
            // The new list frees what it takes over; the old one, which goes when the session takes the new one,
            // leaves it.
            for (const uint32_t i : takenOverEntries)
                unit.HandOverBuffer(bufferArray[i]);
            status = qvvexauSessionConfigure(sessionId, list, 1);
        }
        if (status != 0) {
            // The list frees the buffers it owns, at once or when the session lets it go; the caller must not
            // keep their addresses for a retry. They never became the caller's: they go with the unit however it
            // closes, if the session keeps the list.
            for (size_t k = 0; k < allocated.size(); ++k) {
                if (!owned[k])
                    imgDisposeBuffer(bufferArray[allocated[k]]);
                bufferArray[allocated[k]] = nullptr;
            }
            return;
        }
        for (const uint32_t i : allocated)
            BufferManager::HandedOut(bufferArray[i]);
        if (startNow)
            status = imgSessionAcquire(sessionId, async ? 1 : 0, nullptr);
    });
}

} // namespace

int32_t imgGrabSetup(uint32_t sessionId, uint32_t startNow)
{
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        uint32_t size = 0;
        const int32_t sizeStatus = imgSessionGetBufferSize(sessionId, &size);
        if (size == 0)
            return SetError(status, Failed(sizeStatus) ? sizeStatus : kErrZeroImageSize);
        if (IsRunningOrPaused(unit))
            return SetError(status, kErrAcquisitionInProgress);
        StepDownToInitialized(unit, status);

        const uint32_t grabBytes = ReadWhileClear(unit, kAttrGrabBufferBytes, status);
        const uint32_t count = grabBytes / size > 1 ? kSmallGrabRing : kLargeGrabRing;
        WriteWhileClear(unit, kAttrAcquireToSystemMemory, 1, status);
        WriteWhileClear(unit, kAttrWaitOnAcquiredCount, count == kSmallGrabRing ? 1 : 0, status);

        uint32_t list = 0;
        Step(status, [&] { return imgCreateBufList(count, &list); });
        for (uint32_t i = 0; i < count && !Failed(status); ++i) {
            void* buffer = nullptr;
            Step(status, [&] { return imgCreateBuffer(sessionId, kImgHostMemory, size, &buffer); });
            const uint32_t command = i + 1 < count ? kImgCommandNext : kImgCommandLoop;
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemAddress, buffer); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemListBufferSize, size); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemCommand, command); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemFreeAddress, buffer); });
            Step(status, [&] { return imgSetBufferElement2(list, i, kBufItemReleaseFlag, 1u); });
            // Once the element holds the buffer, disposing of the list with its buffers frees it.
            uintptr_t held = 0;
            if (buffer != nullptr && status != 0 &&
                (imgGetBufferElement(list, i, kBufItemAddress, &held) != 0 || held == 0))
                imgDisposeBuffer(buffer);
        }
        Step(status, [&] { return qvvexauSessionConfigure(sessionId, list, 1); });
        if (startNow != 0)
            Step(status, [&] { return imgSessionAcquire(sessionId, 1, nullptr); });
        if (Failed(status) && list != 0)
            imgDisposeBufList(list, 1);
    });
}

int32_t imgGrab(uint32_t sessionId, void** bufAddr, uint32_t waitForNext)
{
    if (bufAddr == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        if (*bufAddr == nullptr || IsSessionBuffer(unit, SessionBufferMode::Grab, *bufAddr)) {
            const ImagePlacement placement = ImagePlacement::Read(unit, status);
            const uint32_t height = ReadWhileClear(unit, kAttrRoiHeight, status);
            const uint32_t width = ReadWhileClear(unit, kAttrRoiWidth, status);
            *bufAddr = GrabBuffer(unit, placement, width, height, status);
        }
        if (Failed(status))
            return;
        BufferNumber number = 0;
        uint32_t index = 0;
        unit.Grab(waitForNext != 0 ? BufferRequest::kNext : BufferRequest::kLast, *bufAddr, number, index,
                  OverwriteMode::Enum{kImgOverwriteFail}, status);
    });
}

int32_t imgGrabArea(uint32_t sessionId, void** bufAddr, uint32_t waitForNext, uint32_t top, uint32_t left,
                    uint32_t height, uint32_t width, uint32_t rowPixels)
{
    if (bufAddr == nullptr)
        return kErrInvalidArgument;
    return WithUnit(sessionId, [&](ExportCall& call, int32_t& status) {
        VEXAAcqUnit& unit = call.unit();
        const QVVEXAShared::Rect area(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                      static_cast<int32_t>(width), static_cast<int32_t>(height));
        if (rowPixels == 0)
            rowPixels = unit.GetAttributeValue<uint32_t>(kAttrRowPixels, status);
        if (*bufAddr == nullptr || IsSessionBuffer(unit, SessionBufferMode::Grab, *bufAddr)) {
            ImagePlacement placement = ImagePlacement::Read(unit, status);
            placement.rowPixels = rowPixels;
            *bufAddr = GrabBuffer(unit, placement, width, height, status);
        }
        if (Failed(status))
            return;
        BufferNumber number = 0;
        uint32_t index = 0;
        // A driver buffer that another thread disposes of meanwhile stays until the copy into it is over.
        const BufferHold pin = BufferManager::Hold(*bufAddr);
        unit.CopyBufferArea(waitForNext != 0 ? BufferRequest::kNext : BufferRequest::kLast, area,
                            {*bufAddr, rowPixels, pin}, number, index, OverwriteMode::Enum{kImgOverwriteFail}, status);
    });
}

int32_t imgSnap(uint32_t sessionId, void** bufAddr)
{
    if (bufAddr == nullptr)
        return kErrInvalidArgument;
    return WithUnit(
        sessionId,
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            const bool driverBuffer = *bufAddr == nullptr || IsSessionBuffer(unit, SessionBufferMode::Snap, *bufAddr);
            if (IsRunningOrPaused(unit))
                return SetError(status, kErrAcquisitionInProgress);
            if (driverBuffer)
                StepDownToInitialized(unit, status);

            const ImagePlacement placement = ImagePlacement::Read(unit, status);
            const uint32_t height = ReadWhileClear(unit, kAttrRoiHeight, status);
            const uint32_t listBytes = status == 0 ? unit.GetBufferSize(status) : 0;
            if (driverBuffer && status == 0) {
                // The board keeps the unit's pitch; a row-pixel override only widens the buffer it needs.
                uint64_t rowPixels = placement.rowPixels;
                if (ReadWhileClear(unit, kAttrRowPixelsOverride, status) != placement.rowPixels)
                    rowPixels += placement.offsetPixels;
                uint64_t bytes = (uint64_t{height} + placement.offsetLines) * rowPixels * placement.bytesPerPixel;
                if (bytes < listBytes)
                    bytes = listBytes;
                const uint32_t size = CheckedBufferSize(bytes, status);
                if (status == 0)
                    *bufAddr = AllocateSessionBuffer(size, SessionBufferMode::Snap, unit, status);
            }

            uint32_t list = 0;
            Step(status, [&] { return imgCreateBufList(1, &list); });
            void* image = status == 0 ? Offset(*bufAddr, placement.ByteOffset()) : nullptr;
            Step(status, [&] { return imgSetBufferElement2(list, 0, kBufItemAddress, image); });
            Step(status, [&] { return imgSetBufferElement2(list, 0, kBufItemListBufferSize, listBytes); });
            Step(status, [&] { return imgSetBufferElement2(list, 0, kBufItemCommand, uint32_t{kImgCommandStop}); });
            Step(status, [&] { return imgSessionConfigure(sessionId, list); });
            Step(status, [&] { return imgSessionAcquire(sessionId, 0, nullptr); });
            if (status == 0) {
                uint32_t last = 0;
                const int32_t readStatus = imgGetAttribute(sessionId, kAttrLastBufferNum, &last);
                status = Failed(readStatus) ? readStatus : last != 0 ? kErrBufferNotAvailable : readStatus;
            }
            if (list != 0)
                MergeStatus(status, imgDisposeBufList(list, 0));
            // A buffer that a failed snap never handed out stays the unit's alone, and goes with it.
            if (Failed(status) && driverBuffer)
                *bufAddr = nullptr;
            else if (driverBuffer)
                BufferManager::HandedOut(*bufAddr);
        },
        Normalization::AsIs);
}

int32_t imgSnapArea(uint32_t sessionId, void** bufAddr, uint32_t top, uint32_t left, uint32_t height, uint32_t width,
                    uint32_t rowPixels)
{
    if (bufAddr == nullptr)
        return kErrInvalidArgument;
    constexpr uint32_t kSaved[] = {kAttrRoiLeft, kAttrRoiTop, kAttrRoiWidth, kAttrRoiHeight, kAttrRowPixelsOverride};
    uint32_t saved[std::size(kSaved)] = {};
    bool snapped = false;
    int32_t snapStatus = 0;
    const int32_t status = WithUnit(
        sessionId,
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            for (size_t i = 0; i < std::size(kSaved); ++i)
                saved[i] = ReadWhileClear(unit, kSaved[i], status);
            if (status != 0)
                return;
            // A configured unit would take the region writes without applying them and snap the old region.
            if (IsRunningOrPaused(unit))
                return SetError(status, kErrAcquisitionInProgress);
            StepDownToInitialized(unit, status);
            WriteWhileClear(unit, kAttrRoiLeft, left, status);
            WriteWhileClear(unit, kAttrRoiTop, top, status);
            WriteWhileClear(unit, kAttrRoiWidth, width, status);
            WriteWhileClear(unit, kAttrRoiHeight, height, status);
            if (rowPixels != 0)
                WriteWhileClear(unit, kAttrRowPixels, rowPixels, status);
            Step(status, [&] { return imgSnap(sessionId, bufAddr); });
            snapped = true;
            snapStatus = status;
            // The snap returns before its stop has run: the restores queue behind the stop for the board.
            call.DropBoardEarly();
            for (size_t i = 0; i < std::size(kSaved); ++i)
                imgSetAttribute2(sessionId, kSaved[i], saved[i]);
        },
        Normalization::AsIs);
    return snapped ? snapStatus : status;
}

int32_t imgRingSetup(uint32_t sessionId, uint32_t numberBuffers, void** bufferArray, uint32_t elementValue,
                     uint32_t startNow)
{
    return RunGuarded([&] {
        const std::vector<uint32_t> elementValues(numberBuffers, elementValue);
        const uint32_t* values = numberBuffers == 0 ? &elementValue : elementValues.data();
        return BufferListSetup(sessionId, numberBuffers, bufferArray, values, startNow != 0, true, true);
    });
}

int32_t imgSequenceSetup(uint32_t sessionId, uint32_t numberBuffers, void** bufferArray, const uint32_t* elementValues,
                         uint32_t startNow, uint32_t async)
{
    int32_t status =
        BufferListSetup(sessionId, numberBuffers, bufferArray, elementValues, startNow != 0, async != 0, false);
    if (async == 0 && startNow != 0 && status == 0) {
        uint32_t last = 0;
        const int32_t readStatus = imgGetAttribute(sessionId, kAttrLastBufferNum, &last);
        status = Failed(readStatus) ? readStatus : last == numberBuffers - 1 ? readStatus : kErrBufferNotAvailable;
    }
    return NormalizeStatus(status);
}
