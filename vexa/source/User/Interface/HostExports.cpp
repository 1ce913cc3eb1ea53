// The Wirebench host's variants of the exports: every interface the host opens is tracked with its buffer list and
// host images so that a stopped host program is cleaned up; texts go out as host string handles; pulses and scaling
// changes are undone with their unit or acquisition; attribute-id lists are filtered for the camera-head target.
#include "vexa/source/User/Attributes/DefaultAcqUnitAttributeTable.h"
#include "vexa/source/User/Attributes/DefaultBoardAttributeTable.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/TriggerDrive/Pulse.h"

#include "vexa/vexa.h"

#include "hosts/wirebench/RealTimeHost.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

using namespace vexa;

namespace {

/// The class name of the camera-head target, whose units expose a filtered set of attributes. A target's name must
/// equal it whole: a shorter name that only begins it is another target.
constexpr char kZavennaWBRTTargetClassName[] = "QV.RT.Sightbox";

/// Whether the camera-head attribute filter applies; a process-wide switch read and written without a lock.
uint8_t propNodeFilterEnabled = 1;

/// The interface id under which the host's use of a session or interface is tracked; 0 when there is none.
uint32_t InterfaceOf(uint32_t id)
{
    // A failed lookup is folded into 0. The callers below pass that 0 on without testing it, so
    // the status the host sees comes from the call that receives it.
    uint32_t interfaceId = 0;
    if (Failed(imgInterfaceFromSession(id, &interfaceId)))
        return 0;
    return interfaceId;
}

/// The words saved by imgPopScalingAndROIOnFinished_WB, in the order PopScalingAndROI reads them.
constexpr size_t kSavedScalingWords = 7;

} // namespace

extern "C" {

int32_t imgInterfaceOpen_WB(const char* interfaceName, uint32_t* interfaceId)
{
    const int32_t opened = imgInterfaceOpen(interfaceName, interfaceId);
    if (Failed(opened))
        return opened;
    return WithoutId([&](int32_t& status) {
        // Starts from the open's own result, so that a code that is not a failure but not 0 either
        // is still carried in the status.
        status = opened;
        int32_t tracking = 0;
        WirebenchHelper::Get().TrackInterface(*interfaceId, tracking);
        // An interface that could not be tracked would be left open when the host program stops,
        // so it is closed again and the tracking error is reported instead.
        if (Failed(tracking)) {
            imgClose(*interfaceId, 0);
            return SetError(status, tracking);
        }
        qvvexauDisable32bitPhysMemLimitEnforcement(*interfaceId);
    });
}

int32_t imgClose_WB(uint32_t id, uint32_t freeResources)
{
    // Resolved once, before anything is torn down, because the id is still needed after the close
    // to end the tracking. A session id therefore closes the interface behind it. The order is
    // buffer list, interface, tracking record, and the record goes even if the close fails; the
    // status returned is the close's.
    const uint32_t interfaceId = InterfaceOf(id);
    // No list associated gives 0xBFF60089 here, which the close does not care about.
    imgDisposeBufList_WB(interfaceId);
    const int32_t status = imgClose(interfaceId, freeResources);
    WirebenchHelper::Get().UntrackInterface(interfaceId);
    return status;
}

int32_t imgCreateBufList_WB(uint32_t id, uint32_t numElements, uint32_t* bufferListId)
{
    if (bufferListId == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& status) {
        status = imgCreateBufList(numElements, bufferListId);
        if (Failed(status))
            return;
        // The helper records the list under the interface, which is how the other buffer-list
        // calls find it again. If that fails nothing else would refer to the new list, so it is
        // disposed here.
        WirebenchHelper::Get().AssociateBufList(InterfaceOf(id), *bufferListId, status);
        if (Failed(status))
            imgDisposeBufList(*bufferListId, 1);
    });
}

int32_t imgDisposeBufList_WB(uint32_t id)
{
    return WithoutId([&](int32_t& status) {
        // Detached first, so that the helper no longer holds the id of a list that is being
        // disposed.
        status = imgDisposeBufList(WirebenchHelper::Get().DetachBufList(InterfaceOf(id)), 1);
    });
}

int32_t imgGetBufList_WB(uint32_t id, uint32_t* bufferListId)
{
    if (bufferListId == nullptr)
        return kErrInvalidArgument;
    // The lookup reports no error of its own: a list id of 0 means that the interface has none,
    // which is how imgExtractBuffer_WB reads it.
    return WithoutId(
        [&](int32_t&) { *bufferListId = WirebenchHelper::Get().GetBufList(InterfaceOf(id)); });
}

int32_t imgAssociateBufListWithInterface_WB(uint32_t id, uint32_t bufferListId)
{
    // Unlike in imgCreateBufList_WB, a list that cannot be associated is not disposed: the caller
    // brought it and keeps it.
    return WithoutId(
        [&](int32_t& status) { WirebenchHelper::Get().AssociateBufList(InterfaceOf(id), bufferListId, status); });
}

int32_t imgSetBufferElement_WB(uint32_t id, uint32_t element, WB_GRImage* hostImage, uint32_t attributeOverride,
                               uint32_t valueA)
{
    // Passes no pixel address and an empty hold, whereas imgConfigureBuffer_WB reshapes and pins
    // the host image first and hands both on.
    return RunGuarded(
        [&] { return WirebenchHelper::Get().ConfigureBuffer(id, element, hostImage, attributeOverride, valueA, 0, {}); });
}

int32_t imgGetImageFromBufList_WB(uint32_t bufferListId, uint32_t element, WB_GRImage* imageHandle)
{
    // Takes the list id itself, not a session or interface. With an empty reference imageHandle is
    // left untouched and the status tells why.
    return WithoutId([&](int32_t& status) {
        const WirebenchHelper::ImageReference image =
            WirebenchHelper::Get().GetImageForBuffer(bufferListId, element, status);
        if (image)
            image->Export(imageHandle, status);
    });
}

int32_t imgEnsureEqualBorders_WB(uint32_t id)
{
    return WithoutId([&](int32_t& status) { WirebenchHelper::Get().EnsureEqualBorders(InterfaceOf(id), status); });
}

int32_t imgSessionReleaseBuffer_WB(uint32_t sessionId)
{
    return RunGuarded([&]() -> int32_t {
        auto& helper = WirebenchHelper::Get();
        const uint32_t interfaceId = InterfaceOf(sessionId);
        int32_t status = 0;
        // With no buffer extracted there is nothing to give back: the driver is not called and the
        // result is 0, unless the flag itself could not be read.
        if (!helper.IsBufferExtracted(interfaceId, status))
            return status;
        status = imgSessionReleaseBuffer(sessionId);
        // The flag is cleared whatever the release returned, and its status is kept apart so that
        // it cannot replace the release's.
        int32_t flagStatus = 0;
        helper.SetBufferExtracted(interfaceId, false, flagStatus);
        return status;
    });
}

int32_t imgSessionCopyAreaWbHelper(uint32_t sessionId, uint32_t bufferIndex, uint32_t top, uint32_t left,
                                   uint32_t height, uint32_t width, void** dest, uint32_t rowPixels,
                                   uint32_t waitForNext)
{
    if (dest == nullptr)
        return kErrInvalidArgument;
    // The host passes the address of its pixel pointer, so one level is taken off here; only the
    // outer pointer is checked.
    return imgSessionCopyArea(sessionId, bufferIndex, top, left, height, width, *dest, rowPixels, waitForNext);
}

int32_t imgStoreCameraConfigToString_WB(uint32_t sessionId, VexaHostHandle* handle)
{
    if (handle == nullptr)
        return kErrInvalidArgument;
    return WithoutId([&](int32_t& status) {
        char* text = nullptr;
        status = imgStoreCameraConfigToString(sessionId, &text);
        if (Failed(status))
            return;
        // The host's old string is given up only once the new text exists, so a failed store
        // leaves the handle as it was.
        if (*handle != nullptr)
            DSDisposeHandle(static_cast<UHandle>(*handle));
        const size_t length = std::strlen(text);
        // A host string is a 4-byte length followed by the characters without a terminating zero:
        // "abc" takes 7 bytes, with 3 in the length word.
        UHandle made = DSNewHandle(length + sizeof(int32_t));
        *handle = made;
        if (made == nullptr || *made == nullptr) {
            // A text the host cannot receive is no success.
            SetError(status, kErrOutOfMemory);
        } else {
            const auto lengthWord = static_cast<int32_t>(length);
            std::memcpy(*made, &lengthWord, sizeof lengthWord);
            std::memcpy(static_cast<char*>(*made) + sizeof lengthWord, text, length);
        }
        // Reached on both branches above, since the driver's text has to be freed whether or not
        // it could be copied.
        imgDisposeBuffer(text);
    });
}

int32_t imgPulseStart_WB(uint32_t sessionId, IMG_TIMEBASE timebase, uint32_t delay, uint32_t width,
                         IMG_SIGNAL_TYPE triggerType, uint32_t triggerNumber, uint32_t triggerPolarity,
                         IMG_SIGNAL_TYPE outputType, uint32_t outputNumber, uint32_t outputPolarity, uint32_t pulseMode,
                         uint32_t* pulseId)
{
    if (pulseId == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        uint32_t pulse = 0;
        const int32_t created = imgPulseCreate2(timebase, delay, width, triggerType, triggerNumber, triggerPolarity,
                                                outputType, outputNumber, outputPolarity, pulseMode, &pulse);
        if (Failed(created))
            return created;
        // Marked before the start, so that a pulse already running is tied to its unit and goes
        // away with it. Find hands out a reference, which is released here.
        if (Pulse* found = PulseList::Find(pulse)) {
            found->SetDisposeWithUnit(true);
            found->Release();
        }
        // A pulse that does not start is disposed, because the host never learns its id: pulseId
        // is written only on success.
        const int32_t started = imgPulseStart(pulse, sessionId);
        if (Failed(started))
            imgPulseDispose(pulse);
        else
            *pulseId = pulse;
        return started;
    });
}

int32_t imgPopScalingAndROIOnFinished_WB(uint32_t sessionId, uint32_t channel, uint32_t horizontalScaling,
                                         uint32_t verticalScaling, uint32_t height, uint32_t left, uint32_t top,
                                         uint32_t width)
{
    return RunGuarded([&]() -> int32_t {
        // On the heap because the signal callback reads the words after this call has returned.
        // The initialisers must keep the order of the parameters that PopScalingAndROI expects.
        std::unique_ptr<uint32_t[]> saved(new (std::nothrow) uint32_t[kSavedScalingWords]{
            channel, horizontalScaling, verticalScaling, height, left, top, width});
        if (!saved)
            return kErrOutOfMemory;
        // If the wait cannot be queued no completion will take the record, and the unique_ptr
        // frees it on return.
        const int32_t status =
            imgSessionWaitSignalAsync(sessionId, kImgAcquisitionDone, kImgSignalRising, PopScalingAndROI, saved.get());
        // Once queued, the record belongs to the completion.
        if (!Failed(status))
            saved.release();
        return status;
    });
}

int32_t qvvexauConfigureFilter_WB(uint32_t set, uint32_t* value)
{
    // A non-zero set writes the switch, reduced to 0 or 1, so 5 is stored as 1. Otherwise the
    // switch is read, and a null value is then accepted and ignored.
    if (set != 0) {
        if (value == nullptr)
            return kErrInvalidArgument;
        propNodeFilterEnabled = *value != 0 ? 1 : 0;
    } else if (value != nullptr) {
        *value = propNodeFilterEnabled;
    }
    return 0;
}

int32_t qvvexauGetFilteredIDs_WB(uint32_t* enabled, VexaHostHandle* ids, void* target)
{
    if (enabled == nullptr || ids == nullptr)
        return kErrInvalidArgument;
    *enabled = 0;
    // With the filter off the host's ids handle is neither freed nor changed.
    if (propNodeFilterEnabled == 0)
        return 0;
    // The guarded result is dropped and the export returns 0, so a failure shows only in enabled
    // staying 0. That is why enabled is set last, after the list is complete.
    RunGuarded([&]() -> int32_t {
        if (*ids != nullptr) {
            DSDisposeHandle(static_cast<UHandle>(*ids));
            *ids = nullptr;
        }
        int32_t status = 0;
        std::set<uint32_t> keys;
        UHandle name = nullptr;
        // A target of another class leaves the set empty, and the host then gets a list with a
        // count of 0.
        if (TargetClassName(target, &name) == kWBNoError &&
            wirebench::HandleText(name) == std::string(kZavennaWBRTTargetClassName))
            GetFilteredKeysZavenna(DefaultAcqUnitAttributeTable(), keys, status);
        // Disposed before the status is tested, so that the early returns below do not leak the
        // name.
        if (name != nullptr)
            DSDisposeHandle(name);
        if (Failed(status))
            return status;
        // One word for the count, then the ids in ascending order, as the set yields them: two ids
        // take 12 bytes, the first word holding 2.
        UHandle made = DSNewHandle(sizeof(uint32_t) * (1 + keys.size()));
        if (made == nullptr)
            return kErrOutOfMemory;
        auto* words = static_cast<uint32_t*>(*made);
        words[0] = static_cast<uint32_t>(keys.size());
        std::copy(keys.begin(), keys.end(), words + 1);
        *ids = made;
        *enabled = 1;
        return 0;
    });
    return 0;
}

} // extern "C"
