/*
 * Computes the acquisition window and the user rectangle on each read from stored values, the
 * scaling and the ROI compatibility mode. The per-dimension views hold no rectangle: they read a
 * whole one through its attribute, replace one number and write the whole back. Fitting is left to
 * the unit, and fitted results of a read are returned without being stored. Status runs through
 * each chain of reads, so one test before the write covers all of them.
 */
#include "vexa/source/User/Attributes/Policies/GeometryManagers.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/VexaAttributes.h"

namespace AttributeManagers {

namespace {

/// A stored user rectangle of all -1 means none was set.
bool IsUnset(const Rect& rect)
{
    // All four must be -1: a rectangle with only left at -1 counts as set.
    return rect.left == -1 && rect.width == -1 && rect.top == -1 && rect.height == -1;
}

uint32_t Dimension(const Rect& rect, uint32_t dimension)
{
    // Signed dimensions keep their bit pattern, so a left of -1 reads as 0xFFFFFFFF; an unknown
    // dimension reads as 0.
    switch (dimension) {
    case RectDimension::Left: return static_cast<uint32_t>(rect.left);
    case RectDimension::Top: return static_cast<uint32_t>(rect.top);
    case RectDimension::Width: return static_cast<uint32_t>(rect.width);
    case RectDimension::Height: return static_cast<uint32_t>(rect.height);
    default: return 0;
    }
}

/// The rectangle with one dimension replaced; the derived edges follow.
Rect WithDimension(const Rect& rect, uint32_t dimension, int32_t value)
{
    switch (dimension) {
    case RectDimension::Left: return Rect(value, rect.top, rect.width, rect.height);
    case RectDimension::Top: return Rect(rect.left, value, rect.width, rect.height);
    case RectDimension::Width: return Rect(rect.left, rect.top, value, rect.height);
    case RectDimension::Height: return Rect(rect.left, rect.top, rect.width, value);
    default: return rect;
    }
}

/// The acquisition window and the scale factors that a fit within it needs.
struct FitFrame
{
    Rect window;
    uint32_t horizontal;
    uint32_t vertical;

    FitFrame(AcqUnitAttributeOwner* unit, int32_t& status)
        : window(ReadAttribute<Rect>(unit, kAttrAcqWindowRect, status)),
          horizontal(ReadAttribute<uint32_t>(unit, kAttrHorizontalScaling, status)),
          vertical(ReadAttribute<uint32_t>(unit, kAttrVerticalScaling, status))
    {}
};

} // namespace

Rect AcqWindowRect::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    // The maximum image is taken once, at the first read without an earlier write. Later changes
    // to it do not move the window.
    if (!initialised) {
        initialised = true;
        value = ReadAttribute<Rect>(unit, kAttrMaxImageRect, status);
    }
    if (ReadAttribute<uint32_t>(unit, kAttrRoiCompatibilityMode, status) == 0)
        return value;
    return unit->GetFittedAcqWindow(value, status);
}

Rect UserRect::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    const Rect stored = ReadAttribute<Rect>(unit, kAttrStoredUserRect, status);
    if (IsUnset(stored)) {
        const FitFrame frame(unit, status);
        // The rectangle is relative to the window, so the window's own origin is dropped: a 640 x
        // 480 window at left 16, top 8 asks for a fit of 0, 0, 640, 480.
        const Rect whole(0, 0, frame.window.width, frame.window.height);
        return unit->FitRect(whole, frame.window, frame.horizontal, frame.vertical, true, false, status);
    }
    if (ReadAttribute<uint32_t>(unit, kAttrRoiCompatibilityMode, status) == 0)
        return stored;
    // The fit is repeated on each read, so it follows later changes to the window or scaling while
    // the stored rectangle keeps what the caller asked for.
    const FitFrame frame(unit, status);
    return unit->FitAcqWindow(stored, frame.window, frame.horizontal, frame.vertical, status);
}

void UserRect::WriteLater(AcqUnitAttributeOwner* unit, const Rect& next, int32_t& status)
{
    WriteAttribute<Rect>(unit, kAttrStoredUserRect, next, status);
}

uint32_t RedirectRectDimension::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return Dimension(ReadAttribute<Rect>(unit, rectId, status), dimension);
}

void RedirectRectDimension::WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
{
    const Rect rect = ReadAttribute<Rect>(unit, rectId, status);
    // The three untouched dimensions come from this read; without the test a failed read would be
    // written back as the new rectangle.
    if (vexa::Failed(status))
        return;
    WriteAttribute<Rect>(unit, rectId, WithDimension(rect, dimension, static_cast<int32_t>(value)), status);
}

uint32_t AlignedUserRectDimension::Read(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return Dimension(ReadAttribute<Rect>(unit, kAttrUserRect, status), dimension);
}

void AlignedUserRectDimension::WriteLater(AcqUnitAttributeOwner* unit, const uint32_t& value, int32_t& status)
{
    // This reads the effective rectangle, not the stored one. With none set and a whole-window fit
    // of 640 x 480, writing a width of 320 requests 0, 0, 320, 480.
    const Rect user = ReadAttribute<Rect>(unit, kAttrUserRect, status);
    // Values from 0x80000000 up turn negative here, so a left of 0xFFFFFFFF becomes -1 and is then
    // raised to 0. A width or height is not clamped and goes to the fit as it is.
    auto signedValue = static_cast<int32_t>(value);
    // The origin cannot lie left of or above the window.
    if ((dimension == RectDimension::Left || dimension == RectDimension::Top) && signedValue < 0)
        signedValue = 0;
    const Rect requested = WithDimension(user, dimension, signedValue);
    const FitFrame frame(unit, status);
    const Rect fitted = unit->FitAcqWindow(requested, frame.window, frame.horizontal, frame.vertical, status);
    // Covers the rectangle read, the frame's three reads and the fit, as nothing has been stored
    // yet.
    if (vexa::Failed(status))
        return;
    WriteAttribute<Rect>(unit, kAttrUserRect, fitted, status);
}

uint32_t ROICompatibilityMode::Read(AcqUnitAttributeOwner*, int32_t& status) const
{
    // Leaves before the registry is touched, so checked stays false and a later read can still
    // look it up.
    if (vexa::Failed(status))
        return 0;
    if (!checked) {
        char16_t text[RegParam::kTextLength] = {};
        int32_t own = 0;
        // The lookup has its own status: a failure only means the registry does not turn the mode
        // on, and the caller sees no error. The text must be exactly "1"; "10" and "01" do not
        // count. The answer is kept for the life of this object.
        Kernel::ReadRegistryStringW(RegParam::DefaultRoiCompatibilityMode, text, RegParam::kTextLength, own);
        registry = !vexa::Failed(own) && text[0] == u'1' && text[1] == u'\0';
        checked = true;
    }
    // Either source is enough, so a user write of 0 cannot turn off a mode that the registry
    // turned on.
    return registry || user ? 1 : 0;
}

LineMapUnmappable LineMapUnmappable::Identity()
{
    LineMapUnmappable identity;
    for (uint32_t line = 0; line < identity.map.size(); ++line)
        identity.map[line] = line;
    return identity;
}

void LineMapUnmappable::Check(AcqUnitAttributeOwner*, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    for (uint32_t line = 0; line < map.size(); ++line) {
        // Plain assignment cannot hide an earlier error, since a failed status has already
        // returned. One entry out of place, such as map[3] = 5, is enough to refuse the map.
        if (map[line] != line)
            status = kErrLineMapNotIdentity;
    }
}

} // namespace AttributeManagers
