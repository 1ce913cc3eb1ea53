// A session's acquisition status, its region of interest, and fitting a region or an
// acquisition window to what the camera and tap geometry allow without changing the unit.
#include "vexa/source/User/Interface/CurrentList.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/OldDriverCalls.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/vexa.h"

#include <array>
#include <type_traits>
#include <utility>

using namespace vexa;
using QVVEXAShared::Rect;

namespace {

constexpr uint32_t kNoBuffer = 0xFFFFFFFF;

/// The four dimension attributes of one rectangle, in the order left, top, width, height.
using Dimensions = std::array<uint32_t, 4>;
constexpr Dimensions kAlignedUserRect = {kAttrAlignedUserLeft, kAttrAlignedUserTop, kAttrAlignedUserWidth,
                                         kAttrAlignedUserHeight};
constexpr Dimensions kUserRect = {kAttrRoiLeft, kAttrRoiTop, kAttrRoiWidth, kAttrRoiHeight};
constexpr Dimensions kAcqWindow = {kAttrAcqWindowLeft, kAttrAcqWindowTop, kAttrAcqWindowWidth, kAttrAcqWindowHeight};

/// The id itself when the unit's map has it, else the catch-all invalid attribute of the value's kind, so that a
/// missing attribute fails with 0xBFF60056 like an invalid one.
template <typename T>
uint32_t DirectId(const VEXAAcqUnit& unit, uint32_t id)
{
    if (unit.GetAttribute(id) != nullptr)
        return id;
    return std::is_same_v<T, Rect> ? uint32_t{kAttrInvalidRect} : uint32_t{kAttrInvalidU32};
}

/// Reads and writes on the unit's map that share the export's status: after the first error nothing happens.
template <typename T>
T ReadDirect(const VEXAAcqUnit& unit, uint32_t id, int32_t& status)
{
    if (Failed(status))
        return T{};
    return unit.GetAttributeValue<T>(DirectId<T>(unit, id), status);
}

template <typename T>
void WriteDirect(VEXAAcqUnit& unit, uint32_t id, const T& value, int32_t& status)
{
    if (Failed(status))
        return;
    unit.SetAttributeValue<T>(DirectId<T>(unit, id), value, status);
}

void Store(uint32_t* out, int32_t value)
{
    if (out != nullptr)
        *out = static_cast<uint32_t>(value);
}

/// Sets the four dimensions through the attribute export while each call returns exactly 0; the last call's status.
int32_t SetDimensions(uint32_t sessionId, const Dimensions& ids, uint32_t top, uint32_t left, uint32_t height,
                      uint32_t width)
{
    const std::array<uint32_t, 4> values = {left, top, width, height};
    int32_t result = 0;
    for (size_t i = 0; i < ids.size() && result == 0; ++i)
        result = imgSetAttribute2(sessionId, ids[i], values[i]);
    return result;
}

int32_t SetRoi(uint32_t sessionId, const Dimensions& ids, uint32_t top, uint32_t left, uint32_t height, uint32_t width)
{
    return WithUnitOrElse(
        sessionId,
        [&] { return OldDriverStatus(CallOldDriver("imgSessionSetROI", sessionId, top, left, height, width)); },
        [&](ExportCall& call, int32_t& status) {
            call.DropBoardEarly();
            status = SetDimensions(sessionId, ids, top, left, height, width);
        },
        Normalization::AsIs);
}

} // namespace

extern "C" {

int32_t imgSessionStatus_v2(uint32_t sessionId, uint32_t* acquiring, uint32_t* lastBufferNumber,
                            uint32_t* lastBufferIndex)
{
    if (acquiring == nullptr || lastBufferNumber == nullptr || lastBufferIndex == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        sessionId,
        [&] { return OldDriverStatus(CallOldDriver("imgSessionStatus", sessionId, acquiring, lastBufferIndex)); },
        [&](ExportCall& call, int32_t& status) {
            const CurrentList list(call.unit());
            const uint32_t number = call.unit().GetLastBufferNum(status);
            if (Failed(status) || list.get() == nullptr || number == kNoBuffer) {
                *lastBufferNumber = kNoBuffer;
                *lastBufferIndex = kNoBuffer;
                status = 0;
            } else {
                *lastBufferNumber = number;
                // Only receiving elements take frames, so the ring position counts those alone.
                const uint32_t receiving = list.get()->CountBuffersToAcquire();
                const uint32_t position = receiving == 0 ? number : number % receiving;
                *lastBufferIndex = list.get()->BufferNumberToIndex(position, status);
            }
            if (!Failed(status))
                status = imgGetAttribute(sessionId, kAttrAcqInProgress, acquiring);
        },
        Normalization::AsIs);
}

int32_t imgSessionStatus(uint32_t sessionId, uint32_t* acquiring, uint32_t* lastBufferIndex)
{
    uint32_t lastBufferNumber = 0;
    return imgSessionStatus_v2(sessionId, acquiring, &lastBufferNumber, lastBufferIndex);
}

int32_t imgSessionSetROI_WB(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height, uint32_t width)
{
    return SetRoi(sessionId, kAlignedUserRect, top, left, height, width);
}

int32_t imgSessionSetROI(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height, uint32_t width)
{
    return imgSessionSetROI_WB(sessionId, top, left, height, width);
}

int32_t imgSessionConfigureROI(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height, uint32_t width)
{
    return SetRoi(sessionId, kUserRect, top, left, height, width);
}

int32_t imgSessionGetROI(uint32_t sessionId, uint32_t* top, uint32_t* left, uint32_t* height, uint32_t* width)
{
    return WithUnitOrElse(
        sessionId,
        [&] { return OldDriverStatus(CallOldDriver("imgSessionGetROI", sessionId, top, left, height, width)); },
        [&](ExportCall& call, int32_t& status) {
            call.DropBoardEarly();
            const std::array<std::pair<uint32_t, uint32_t*>, 4> reads = {
                {{kAttrRoiLeft, left}, {kAttrRoiTop, top}, {kAttrRoiWidth, width}, {kAttrRoiHeight, height}}};
            for (const auto& [id, out] : reads)
                if (out != nullptr && status == 0)
                    status = imgGetAttribute(sessionId, id, out);
        },
        Normalization::AsIs, false);
}

int32_t imgSessionFitROI(uint32_t sessionId, uint32_t fitMode, uint32_t top, uint32_t left, uint32_t height,
                         uint32_t width, uint32_t* fittedTop, uint32_t* fittedLeft, uint32_t* fittedHeight,
                         uint32_t* fittedWidth)
{
    return WithUnitOrElse(
        sessionId, [&] { return ProbeOldDriver(sessionId); },
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            const Rect requested(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                                 static_cast<int32_t>(height));
            const Rect window = ReadDirect<Rect>(unit, kAttrAcqWindowRect, status);
            const uint32_t hScale = ReadDirect<uint32_t>(unit, kAttrHorizontalScaling, status);
            const uint32_t vScale = ReadDirect<uint32_t>(unit, kAttrVerticalScaling, status);
            Rect fitted;
            if (!Failed(status))
                // Only mode 1 shrinks, as in the window fit; every other mode grows.
                fitted = unit.FitRect(requested, window, hScale, vScale, fitMode == 1, false, status);
            if (Failed(status))
                fitted = Rect();
            Store(fittedLeft, fitted.left);
            Store(fittedTop, fitted.top);
            Store(fittedHeight, fitted.height);
            Store(fittedWidth, fitted.width);
        },
        Normalization::Normalized, false);
}

int32_t qvvexauSessionGetROIInternal(uint32_t sessionId, uint32_t* top, uint32_t* left, uint32_t* height,
                                     uint32_t* width)
{
    return WithUnitOrElse(
        sessionId,
        [&] { return OldDriverStatus(CallOldDriver("imgSessionGetROI", sessionId, top, left, height, width)); },
        [&](ExportCall& call, int32_t& status) {
            const Rect roi = ReadDirect<Rect>(call.unit(), kAttrStoredUserRect, status);
            Store(left, roi.left);
            Store(top, roi.top);
            Store(width, roi.width);
            Store(height, roi.height);
        },
        Normalization::Normalized, false);
}

int32_t qvvexauSessionConfigureROIInternal(uint32_t sessionId, uint32_t top, uint32_t left, uint32_t height,
                                           uint32_t width)
{
    return WithUnitOrElse(
        sessionId,
        [&] { return OldDriverStatus(CallOldDriver("imgSessionSetROI", sessionId, top, left, height, width)); },
        [&](ExportCall& call, int32_t& status) {
            const Rect roi(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                           static_cast<int32_t>(height));
            WriteDirect(call.unit(), kAttrStoredUserRect, roi, status);
        });
}

int32_t qvvexauSessionFitAcqWindow(uint32_t sessionId, uint32_t fitMode, uint32_t fitFlag, uint32_t top, uint32_t left,
                                   uint32_t height, uint32_t width, uint32_t* fittedTop, uint32_t* fittedLeft,
                                   uint32_t* fittedHeight, uint32_t* fittedWidth)
{
    return WithUnitOrElse(
        sessionId, [&] { return ProbeOldDriver(sessionId); },
        [&](ExportCall& call, int32_t& status) {
            VEXAAcqUnit& unit = call.unit();
            const Rect kept = ReadDirect<Rect>(unit, kAttrAcqWindowRect, status);
            // Nothing was written when the window could not be read, so there is nothing to restore.
            if (Failed(status))
                return;
            const std::array<uint32_t, 4> requested = {left, top, width, height};
            for (size_t i = 0; i < kAcqWindow.size(); ++i)
                WriteDirect(unit, kAcqWindow[i], requested[i], status);
            const Rect window = ReadDirect<Rect>(unit, kAttrAcqWindowRect, status);
            TapDemystify* geometry = unit.GetTapDemystify();
            if (!Failed(status) && geometry == nullptr)
                SetError(status, kErrBadTapDemystifyType);
            Rect fitted;
            if (!Failed(status))
                fitted = geometry->FitAcqWindowForUnit(window, fitMode, fitFlag != 0, status);
            WriteDirect(unit, kAttrAcqWindowRect, fitted, status);
            const std::array<uint32_t*, 4> outputs = {fittedLeft, fittedTop, fittedWidth, fittedHeight};
            for (size_t i = 0; i < outputs.size(); ++i)
                if (outputs[i] != nullptr)
                    *outputs[i] = ReadDirect<uint32_t>(unit, kAcqWindow[i], status);
            // The call is a query: the window goes back to what it was, whatever failed on the way, and the first
            // error stays the answer.
            int32_t restore = 0;
            WriteDirect(unit, kAttrAcqWindowRect, kept, restore);
            MergeStatus(status, restore);
        },
        Normalization::Normalized, false);
}

} // extern "C"
