#include "vexa/source/User/Attributes/Policies/ZavennaScanModes.h"

#include "platform/util/SaturatingCast.h"

#include <cmath>

namespace AttributeManagers {

namespace {

/// Both maximum image rectangles follow the sensor area.
constexpr uint32_t kSecondMaxImageRect = kAttrTapValidRect0;

/// A stored user rectangle of all -1 means none.
const Rect kNoUserRect(-1, -1, -1, -1);

bool IsNoUserRect(const Rect& rect)
{
    return rect.left == -1 && rect.width == -1 && rect.top == -1 && rect.height == -1;
}

using ModeAttribute = AcqUnitAttribute<uint32_t, ModeSetting>;

/// The mode that the next change scales from: the stored one, or the last in range when the stored one is not.
uint32_t ScaleBase(const TypedAttribute<uint32_t>& mode, uint32_t stored)
{
    const auto* setting = dynamic_cast<const ModeAttribute*>(&mode);
    if (setting == nullptr)
        return stored;
    const ModeSetting& manager = setting->GetManager();
    const bool inRange = stored >= manager.validator.minimum && stored <= manager.validator.maximum;
    return inRange ? stored : manager.lastInRange;
}

struct KeptRects
{
    static constexpr uint32_t kIds[4] = {kAttrMaxImageRect, kSecondMaxImageRect, kAttrAcqWindowRect,
                                         kAttrStoredUserRect};
    TypedAttribute<Rect>* attributes[4] = {};
    Rect values[4];

    bool Find(AcqUnitAttributeOwner* unit, int32_t& status)
    {
        for (int k = 0; k < 4; ++k) {
            attributes[k] = FindTyped<Rect>(unit, kIds[k], status);
            if (attributes[k] == nullptr)
                return false;
            values[k] = attributes[k]->Get(status);
        }
        return !vexa::Failed(status);
    }

    void Restore()
    {
        for (int k = 0; k < 4; ++k) {
            int32_t own = 0;
            attributes[k]->Set(values[k], own);
        }
    }
};

} // namespace

void ScaleImageHeight(AcqUnitAttributeOwner* unit, float factor, int32_t& status)
{
    if (vexa::Failed(status) || factor == 1.0f)
        return;
    const uint32_t remembered = unit->GetExecutionState();
    // The maximum image rectangles accept writes only before initialization.
    unit->ChangeExecutionState(ExecutionState::Preinitialized, status);
    KeptRects kept;
    const bool found = kept.Find(unit, status);
    if (found) {
        Rect scaled = kept.values[0];
        scaled.height = static_cast<int32_t>(
            util::SaturatingCast<uint32_t>(static_cast<float>(static_cast<float>(scaled.height) * factor)));
        scaled.bottom = scaled.top + scaled.height;
        for (int k = 0; k < 3; ++k)
            kept.attributes[k]->Set(scaled, status);
        const Rect user = kept.attributes[3]->Get(status);
        if (!IsNoUserRect(user))
            kept.attributes[3]->Set(kNoUserRect, status);
        if (vexa::Failed(status))
            kept.Restore();
    }

    int32_t own = 0;
    unit->ChangeExecutionState(remembered, own);
    vexa::MergeStatus(status, own);
    if (found && vexa::Failed(own)) {
        // The unit could not climb back: the caller gets the error, and the rectangles, like the mode, return.
        int32_t down = 0;
        unit->ChangeExecutionState(ExecutionState::Preinitialized, down);
        kept.Restore();
        int32_t up = 0;
        unit->ChangeExecutionState(remembered, up);
    }
}

template <uint32_t ModeId>
uint32_t ZavennaScanMode<ModeId>::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const auto* mode = unit->GetAttributeMap().LookupTyped<uint32_t>(ModeId);
    if (mode == nullptr) {
        vexa::SetError(status, kErrAttributeNotSupported);
        return 0;
    }
    return mode->Get(status);
}

template <uint32_t ModeId>
void ZavennaScanMode<ModeId>::Check(AcqUnitAttributeOwner* unit, int32_t& status)
{
    auto& map = unit->GetAttributeMap();
    auto* scan = map.LookupTyped<uint32_t>(kAttrScanMode);
    auto* binning = map.LookupTyped<uint32_t>(kAttrBinningMode);
    if (scan == nullptr || binning == nullptr)
        return vexa::SetError(status, kErrAttributeNotSupported);
    const uint32_t scanMode = scan->Get(status);
    const uint32_t binningMode = binning->Get(status);
    if (scanMode != 0 && binningMode != 0)
        vexa::SetError(status, kErrScanModeAndBinning);
}

template <uint32_t ModeId>
void ZavennaScanMode<ModeId>::Write(AcqUnitAttributeOwner* unit, uint32_t value, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    TypedAttribute<uint32_t>* mode = FindTyped<uint32_t>(unit, ModeId, status);
    if (mode == nullptr)
        return;
    const uint32_t old = mode->Get(status);
    if (vexa::Failed(status))
        return;
    const uint32_t base = ScaleBase(*mode, old);
    mode->Set(value, status);
    int32_t own = status;
    mode->Validate(own);
    if (!vexa::Failed(own)) {
        const auto difference = static_cast<float>(static_cast<int32_t>(base - value));
        ScaleImageHeight(unit, static_cast<float>(std::pow(2.0, difference)), status);
    }
    if (vexa::Failed(status)) {
        int32_t restore = 0;
        mode->Set(old, restore);
    }
}

template struct ZavennaScanMode<kAttrScanMode>;
template struct ZavennaScanMode<kAttrBinningMode>;

} // namespace AttributeManagers
