/*
 * Fills an attribute map in the constructor and then answers interface descriptions from it.
 * Trigger calls, window fits and key requests are recorded in public members that a test reads
 * afterwards, while the trigger result and the fitted rectangle can be set beforehand to steer the
 * answers.
 */
#include "tests/vexa/CameraFile/DescriptionUnit.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

namespace test {

namespace {

template <typename T>
std::unique_ptr<Attribute> Stored(T value = T{}, int32_t unreadable = 0)
{
    auto attribute = std::make_unique<StoredAttribute<T>>(value, unreadable);
    attribute->unreadable = unreadable;
    return attribute;
}

} // namespace

DescriptionUnit::DescriptionUnit()
{
    std::vector<DefaultAttributeEntry> rows;
    // The row takes the raw pointer before the move. Moving the unique_ptr leaves the object where
    // it is, so the pointer stays valid while m_prototypes owns it.
    const auto add = [&](uint32_t id, std::unique_ptr<Attribute> prototype) {
        rows.push_back({id, prototype.get()});
        m_prototypes.push_back(std::move(prototype));
    };
    for (uint32_t tap = 0; tap < kTapTableSize; ++tap) {
        add(TapDemystify::TapValidRectAttrKey(tap), Stored<Rect>());
        add(tapFirstDatalaneAttr[tap], Stored<uint32_t>(kNoDatalane));
        add(TapDemystify::TapDirAttrKey(tap), Stored<uint32_t>());
    }
    add(kAttrTapDemystifyType, Stored<uint32_t>());
    add(kAttrCameraMaxImageRect, Stored<Rect>(Rect(0, 0, 1024, 512)));
    add(kAttrAcqWindowRect, Stored<Rect>(Rect(0, 0, 1024, 512)));
    add(kAttrBitDepth, Stored<uint32_t>(8));
    add(kAttrInterlacedCurrent, Stored<uint32_t>(1));
    add(kAttrFrameTimeout, Stored<uint32_t>(1000));
    // Exposure is in the map and among the reported keys, yet carries a not-readable error.
    add(kAttrExposure, Stored<double>(0.0, kErrAttributeNotReadable));
    // The catch-alls refuse every access.
    add(kAttrInvalidU32, Stored<uint32_t>(0, kErrAttributeNotSupported));
    add(kAttrInvalidRect, Stored<Rect>(Rect(), kErrAttributeNotSupported));
    add(kAttrInvalidDouble, Stored<double>(0.0, kErrAttributeNotSupported));
    int32_t status = 0;
    // The rows are needed only for this call; the prototypes live as long as the unit.
    map.Build(nullptr, rows.data(), rows.data() + rows.size(), &DefaultAttributeEntry::zavenna, status);
}

// Appends to the list without clearing it.
void DescriptionUnit::GetAttributeKeys(std::vector<AttributeKey>& keys, int32_t& status)
{
    ++keyRequests;
    keys.push_back({AttributeType::U32, kAttrFrameTimeout});
    keys.push_back({AttributeType::U32, kAttrBitDepth});
    keys.push_back({AttributeType::Double, kAttrExposure});
    (void)status;
}

// An earlier error wins, then a preset triggerResult; only a trigger that meets neither is
// recorded.
void DescriptionUnit::ConfigureTriggerTimed(const InterfaceTriggerRecord& trigger, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (triggerResult != 0)
        return vexa::SetError(status, triggerResult);
    triggers.push_back(trigger);
}

// A rectangle counts only if both sides are nonzero, so 1024 by 0 does not.
uint32_t DescriptionUnit::CountTapValidRects()
{
    uint32_t count = 0;
    for (uint32_t tap = 0; tap < kTapTableSize; ++tap) {
        const Rect rect = Get<Rect>(TapDemystify::TapValidRectAttrKey(tap));
        if (rect.width != 0 && rect.height != 0)
            ++count;
    }
    return count;
}

// Ignores the size arguments and leaves the status alone.
QVVEXAShared::Rect DescriptionUnit::FitAcqWindowForUnit(const QVVEXAShared::Rect& window, uint32_t, uint32_t, int32_t&)
{
    fits.push_back(window);
    return fitted;
}

} // namespace test
