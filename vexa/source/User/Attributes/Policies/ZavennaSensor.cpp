#include "vexa/source/User/Attributes/Policies/ZavennaSensor.h"

#include "vexa/source/User/Attributes/Policies/ZavennaCameraHead.h"

#include "vexa/VexaAttributes.h"

#include "platform/util/SaturatingCast.h"

namespace AttributeManagers {

namespace {

constexpr uint32_t kSmallestPixelDepth = 8;
constexpr double kTimeoutMarginMs = 1000.0;

/// Lines that binning (index 0 or 1) and partial scan (0 to 2) keep: a right shift of the sensor height.
constexpr uint32_t kBinningShift[] = {0, 1};
constexpr uint32_t kPartialScanShift[] = {0, 1, 2};

} // namespace

uint32_t ZavennaFrameTimeout::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const uint32_t triggers = unit->GetAcquisitionTriggerCount();
    const bool paced = triggers > 1 || (triggers == 1 && !unit->HasTriggerAction(TriggerAction::EndOfAcquisition));
    if (paced)
        return timeout;
    const double slowest = ReadAttribute<double>(unit, kAttrMinFrameRate, status);
    return util::SaturatingCast<uint32_t>(kMillisecondsPerSecond / slowest + kTimeoutMarginMs);
}

uint32_t ZavennaBitsPerPixel::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (!present) {
        value = ReadBoardAttribute<uint32_t>(unit, kAttrDataWidth, status);
        present = true;
    }
    return value;
}

void ZavennaBitsPerPixel::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    int32_t reads = status;
    const uint32_t depth = Read(unit, reads);
    if (depth < kSmallestPixelDepth) {
        status = kErrBadPixelDepth;
        return;
    }
    const uint32_t width = ReadBoardAttribute<uint32_t>(unit, kAttrDataWidth, reads);
    status = width < depth ? kErrBadPixelDepth : reads;
}

Rect ZavennaSyncRect::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    return camera == nullptr ? Rect() : camera->GetSyncRect();
}

void ZavennaMaxImageRect::Bind(AcqUnitAttributeOwner* unit)
{
    const ZavennaAttributeOwner* camera = unit == nullptr ? nullptr : unit->GetZavenna();
    rect = camera == nullptr ? Rect() : camera->GetMaxImageRect();
}

void ZavennaMaxImageRect::Check(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    const ZavennaAttributeOwner* camera = CameraOf(unit, status);
    if (camera == nullptr)
        return;
    const Rect sensor = camera->GetMaxImageRect();
    const uint32_t binning = ReadAttribute<uint32_t>(unit, kAttrBinning, status);
    const uint32_t partialScan = ReadAttribute<uint32_t>(unit, kAttrPartialScan, status);
    if (binning >= std::size(kBinningShift) || partialScan >= std::size(kPartialScanShift)) {
        status = kErrBadSensorRegion;
        return;
    }
    const uint32_t height =
        static_cast<uint32_t>(sensor.height) >> kBinningShift[binning] >> kPartialScanShift[partialScan];
    const bool fits = rect.left == 0 && rect.top == 0 &&
                      static_cast<uint32_t>(rect.width) <= static_cast<uint32_t>(sensor.width) &&
                      static_cast<uint32_t>(rect.height) <= height;
    if (!fits)
        status = kErrBadSensorRegion;
}

} // namespace AttributeManagers
