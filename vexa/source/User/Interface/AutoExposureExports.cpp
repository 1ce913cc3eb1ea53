// Black and white reference levels suggested from one image with the reference range fully open, and the lighting
// limits of a board with lighting hardware.
#include "vexa/source/User/Attributes/Policies/ZavennaAttributeOwner.h"
#include "vexa/source/User/Attributes/Policies/ZavennaLightingLimits.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/Histogram.h"

#include "vexa/vexa.h"

#include <cmath>
#include <memory>
#include <new>

using namespace vexa;

namespace {

constexpr uint32_t kNoRowPixels = 0xFFFFFFFF;
constexpr uint32_t kMaxBitsPerComponent = 16;
constexpr uint32_t kLayoutColour = 3;
constexpr uint32_t kLayoutFirstComponent = 7;
constexpr uint32_t kLightingHardware = 0x1;

ExposureLayout LayoutOf(uint32_t mode)
{
    if (mode == kLayoutColour)
        return ExposureLayout::Colour;
    if (mode == kLayoutFirstComponent)
        return ExposureLayout::FirstComponent;
    return ExposureLayout::Monochrome;
}

/// One step of the measurement: made only while the status is exactly 0, whose result it then becomes.
template <typename Call>
void Step(int32_t& status, Call&& call)
{
    if (status == 0)
        status = call();
}

} // namespace

extern "C" {

int32_t qvvexauAutoExposureNonSamsung(uint32_t sessionId, double* blackLevel, double* whiteLevel)
{
    if (blackLevel == nullptr || whiteLevel == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&]() -> int32_t {
        int32_t status = qvvexauChangeExecutionState(sessionId, kImgStateInitialized);
        double keptBlack = 0.0, keptWhite = 0.0;
        uint32_t keptRowPixels = 0;
        bool kept = false;
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrBlackLevel, &keptBlack); });
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrWhiteLevel, &keptWhite); });
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrRowPixels, &keptRowPixels); });
        if (status == kErrAttributeNotSupported)
            return kErrNotSupported;
        kept = status == 0;
        const auto restore = [&] {
            if (!kept)
                return;
            imgSetAttribute2(sessionId, kAttrBlackLevel, keptBlack);
            imgSetAttribute2(sessionId, kAttrWhiteLevel, keptWhite);
            imgSetAttribute2(sessionId, kAttrRowPixels, keptRowPixels);
        };

        double fullRange = 0.0;
        uint32_t bufferSize = 0;
        void* image = nullptr;
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrFullReferenceRange, &fullRange); });
        Step(status, [&] { return imgSetAttribute2(sessionId, kAttrBlackLevel, 0.0); });
        Step(status, [&] { return imgSetAttribute2(sessionId, kAttrWhiteLevel, fullRange); });
        Step(status, [&] { return imgSetAttribute2(sessionId, kAttrRowPixels, kNoRowPixels); });
        Step(status, [&] { return imgSessionGetBufferSize(sessionId, &bufferSize); });
        Step(status, [&] { return imgSnap(sessionId, &image); });
        if (Failed(status)) {
            uint32_t scratch = 0;
            imgSessionAbort(sessionId, &scratch);
            // The measuring values must not stay in the unit.
            restore();
            return status;
        }

        uint32_t components = 0, padding = 0, bits = 0, mode = 0;
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrNumComponents, &components); });
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrNumPhantomComponents, &padding); });
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrBitsPerComponent, &bits); });
        Step(status, [&] { return imgGetAttribute(sessionId, kAttrUnitReserved04EF, &mode); });
        std::unique_ptr<uint32_t[]> histogram;
        uint32_t levels = 0;
        if (!Failed(status)) {
            if (bits > kMaxBitsPerComponent) {
                SetError(status, kErrBadBitsPerComponent);
            } else {
                levels = static_cast<uint32_t>(std::pow(2.0, bits));
                histogram.reset(new (std::nothrow) uint32_t[ExposureCounters(bits)]());
                if (!histogram)
                    SetError(status, kErrOutOfMemory);
            }
        }
        uint32_t counted = 0;
        if (!Failed(status) && image == nullptr)
            SetError(status, kErrInvalidArgument);
        if (!Failed(status))
            MergeStatus(status, CountExposureSamples(image, bufferSize, components, padding, bits, LayoutOf(mode),
                                                     histogram.get(), counted));
        if (!Failed(status)) {
            double black = 0.0, white = 0.0;
            ExposurePositions(histogram.get(), levels, counted, black, white);
            *blackLevel = black / levels * fullRange;
            *whiteLevel = white / levels * fullRange;
        }
        histogram.reset();
        restore();
        return status;
    });
}

int32_t qvvexauLoadLightingLimits(uint32_t id, const VexaLightingRecord* record)
{
    if (record == nullptr)
        return kErrInvalidArgument;
    return WithUnitOrElse(
        id, [] { return int32_t{kErrNotSupported}; },
        [&](ExportCall& call, int32_t& status) {
            int32_t capabilityStatus = 0;
            const uint32_t capabilities = BoardValue(call.unit(), kAttrLightingCapabilities, capabilityStatus);
            auto* lighting = dynamic_cast<ZavennaAttributeOwner*>(&call.unit());
            if (Failed(capabilityStatus) || (capabilities & kLightingHardware) == 0 || lighting == nullptr)
                return SetError(status, kErrNotSupported);
            lighting->GetLightingLimits().Load(*record, call.unit(), status);
        });
}

} // extern "C"
