#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "tests/vexa/CameraFile/DescriptionUnit.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using QVVEXAShared::Rect;
using test::DescriptionUnit;

// Checks its own status, so a missing setting fails here with its id in hex and is not taken for a
// stored 0.
uint32_t U32(const InterfaceInfo& info, uint32_t id)
{
    int32_t status = 0;
    const uint32_t value = info.GetValue<uint32_t>(id, status);
    EXPECT_EQ(status, 0) << std::hex << id;
    return value;
}

// Fills the slots from 0 and leaves those after the list as they are; it does not clear a longer
// table.
void Table(InterfaceInfo& info, const std::vector<uint32_t>& positions)
{
    uint32_t tap = 0;
    for (uint32_t position : positions)
        info.SetTapPosition(tap++, position);
}

// Returns every slot, unused ones as 0, so a comparison also catches entries left behind at the
// end.
std::vector<uint32_t> TableOf(const InterfaceInfo& info)
{
    std::vector<uint32_t> table;
    for (uint32_t tap = 0; tap < kTapTableSize; ++tap)
        table.push_back(info.GetTapPosition(tap));
    return table;
}

TEST(InterfaceInfo, CopiesCarryTriggersSettingsAndTaps)
{
    int32_t status = 0;
    InterfaceInfo source(InterfaceType{0x8348, 0xFFFF});
    source.SetValue<uint32_t>(kAttrBitDepth, 10, status);
    source.SetValue<double>(kAttrExposure, 2.5, status);
    source.SetAcquisitionTrigger(0, 1, 1, 1, 5, status, 3.0);
    Table(source, {5, 6});
    source.SetTapStacked(true);

    InterfaceInfo target;
    // The target starts with five settings that the source lacks. Assignment has to drop them: the
    // count below must be 2 and not 7.
    for (uint32_t id : {kAttrFrameTimeout, kAttrLutMode, kAttrScanType, kAttrSwapColumns, kAttrFastRearm})
        target.SetValue<uint32_t>(id, 1, status);
    target = source;
    const InterfaceInfo constructed(source);
    ASSERT_EQ(status, 0);
    // Assignment and copy construction must give the same result, so both go through the same
    // checks.
    for (const InterfaceInfo* copy : {static_cast<const InterfaceInfo*>(&target), &constructed}) {
        ASSERT_EQ(copy->GetNumSettings(), 2u);
        EXPECT_EQ(copy->GetKey(0), uint32_t{kAttrBitDepth});
        EXPECT_EQ(U32(*copy, kAttrBitDepth), 10u);
        EXPECT_NE(copy->FindSetting(kAttrBitDepth), source.FindSetting(kAttrBitDepth)); // a clone
        EXPECT_EQ(copy->GetTriggers(), source.GetTriggers());
        EXPECT_EQ(TableOf(*copy), TableOf(source));
        EXPECT_TRUE(copy->IsTapStacked());
        EXPECT_EQ(copy->GetType(), (InterfaceType{0x8348, 0xFFFF}));
    }
}

TEST(InterfaceInfo, OneTriggerPerLineAndPerAction)
{
    struct Case
    {
        uint32_t type, number, action;
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected; // type, number, action
    };
    // Starting from (external 0, start) and (external 1, each buffer).
    const Case cases[] = {
        {0, 0, 2, {{0, 0, 2}, {0, 1, 3}}},            // same line, other action
        {6, 0, 3, {{0, 0, 1}, {6, 0, 3}}},            // other line, same action
        {1, 4, 2, {{0, 0, 1}, {0, 1, 3}, {1, 4, 2}}}, // both new
        {0, 1, 1, {{0, 1, 1}}},                       // the line of one and the action of the other
    };
    // In the expected lists a replacement stands where the old trigger stood, and a new one goes
    // last. The final case collides with both triggers at once, by line with the second and by
    // action with the first, so two become one.
    for (const Case& c : cases) {
        InterfaceInfo info;
        int32_t status = 0;
        info.SetAcquisitionTrigger(0, 0, 1, 1, 5, status, 0.0);
        info.SetAcquisitionTrigger(0, 1, 1, 3, 5, status, 0.0);
        info.SetAcquisitionTrigger(c.type, c.number, 0, c.action, 4, status, 7.0);
        ASSERT_EQ(status, 0);
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> got;
        for (const InterfaceTriggerRecord& r : info.GetTriggers())
            got.emplace_back(r.type, r.number, r.action);
        EXPECT_EQ(got, c.expected) << c.type << " " << c.number << " " << c.action;
    }

    InterfaceInfo info;
    // With an error already in status the call adds nothing.
    int32_t status = kErrFileFormat;
    info.SetAcquisitionTrigger(0, 0, 1, 1, 5, status, 0.0);
    EXPECT_TRUE(info.GetTriggers().empty());
}

TEST(InterfaceInfo, MergeTakesTheTapTableWithItsStackedFlagAndOnlyMissingSettings)
{
    int32_t status = 0;
    InterfaceInfo mine;
    mine.SetValue<uint32_t>(kAttrBitDepth, 8, status);
    Table(mine, {2, 2});
    InterfaceInfo other;
    other.SetValue<uint32_t>(kAttrBitDepth, 12, status);
    other.SetValue<uint32_t>(kAttrFrameTimeout, 500, status);

    // The bit depth exists on both sides, so 8 stays and 12 is ignored; the timeout is missing
    // here and is taken over.
    mine.Merge(other, status);
    EXPECT_EQ(TableOf(mine), (std::vector<uint32_t>{2, 2, 0, 0, 0, 0, 0, 0})); // an empty table takes nothing
    EXPECT_EQ(U32(mine, kAttrBitDepth), 8u);
    EXPECT_EQ(U32(mine, kAttrFrameTimeout), 500u);

    Table(other, {1, 1});
    other.SetTapStacked(true);
    // Unlike a setting, the table is replaced even though this side already has one: 2, 2 gives
    // way to 1, 1.
    mine.Merge(other, status);
    EXPECT_EQ(TableOf(mine), (std::vector<uint32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(mine.IsTapStacked());
    other.SetTapStacked(false);
    mine.Merge(other, status);
    EXPECT_TRUE(mine.IsTapStacked()); // never cleared
    EXPECT_EQ(status, 0);
}

TEST(InterfaceInfo, CopyForInterfaceTypeKeepsOnlyListedSettings)
{
    int32_t status = 0;
    InterfaceInfo source(InterfaceType{0x8348, 0xFFF0});
    source.SetValue<uint32_t>(kAttrBitDepth, 8, status);
    source.SetValue<uint32_t>(kAttrLutMode, 2, status);
    source.SetValue<uint32_t>(kAttrFrameTimeout, 9, status);
    Table(source, {1});
    source.SetTapStacked(true);

    // The key list governs settings only. With an empty list the taps and the stacked flag still
    // come along, and of the type only the number changes while the mask 0xFFF0 stays.
    InterfaceInfo none = InterfaceInfo::CopyForInterfaceType(source, 0x8360, {}, status);
    EXPECT_EQ(none.GetNumSettings(), 0u);
    EXPECT_EQ(none.GetType(), (InterfaceType{0x8360, 0xFFF0}));
    EXPECT_EQ(none.GetNumTaps(), 1u);
    EXPECT_TRUE(none.IsTapStacked());

    // The keys are listed in the reverse order, yet the result follows the source: bit depth
    // first. The LUT mode is not listed and stays behind.
    InterfaceInfo some = InterfaceInfo::CopyForInterfaceType(
        source, 0x8360, {{AttributeType::U32, kAttrFrameTimeout}, {AttributeType::U32, kAttrBitDepth}}, status);
    ASSERT_EQ(some.GetNumSettings(), 2u);
    EXPECT_EQ(some.GetKey(0), uint32_t{kAttrBitDepth});
    EXPECT_EQ(some.GetKey(1), uint32_t{kAttrFrameTimeout});

    // On a failed status the result is an empty description without even the target's type.
    status = kErrFileFormat;
    EXPECT_EQ(InterfaceInfo::CopyForInterfaceType(source, 0x8360, {}, status).GetType(), InterfaceType{});
}

TEST(InterfaceInfo, DefaultSettingsAreZeroesOfTheListedTypes)
{
    DescriptionUnit unit;
    InterfaceInfo info;
    int32_t status = 0x3FF60001; // a warning: the unit is not asked
    info.AddDefaultSettingsForAcqUnit(unit, status);
    EXPECT_EQ(unit.keyRequests, 0);
    EXPECT_EQ(info.GetNumSettings(), 0u);

    status = 0;
    info.SetValue<uint32_t>(kAttrBitDepth, 12, status);
    // Defaults overwrite: the 12 set just before becomes 0. Each default takes the type the unit
    // lists, so the exposure is a double.
    info.AddDefaultSettingsForAcqUnit(unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info.GetNumSettings(), 3u);
    EXPECT_EQ(U32(info, kAttrBitDepth), 0u);
    EXPECT_TRUE(info.Holds<double>(kAttrExposure));

    // Types 0 and 8 name no value type, so neither call adds a setting.
    info.AddDefaultSetting({0, kAttrLutMode}, status);
    info.AddDefaultSetting({8, kAttrLutMode}, status);
    EXPECT_FALSE(info.HasSetting(kAttrLutMode));
    info.AddDefaultSetting({AttributeType::Rect, kAttrAcqWindowRect}, status);
    EXPECT_TRUE(info.Holds<Rect>(kAttrAcqWindowRect));
}

TEST(InterfaceInfo, ApplyWritesSettingsTapsAndTriggers)
{
    DescriptionUnit unit;
    InterfaceInfo info;
    int32_t status = 0;
    info.SetValue<uint32_t>(kAttrFrameTimeout, 250, status);
    info.SetValue<uint32_t>(kAttrBitDepth, 10, status);
    info.SetAcquisitionTrigger(6, 0, 1, 1, 5, status, 2.5);
    Table(info, {1});
    info.ApplyToAcqUnit(unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrFrameTimeout), 250u);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrBitDepth), 10u);
    // The rectangle is no setting of the description. It comes from decoding the table, where
    // position 1 covers the whole 1024 by 512 image.
    EXPECT_EQ(unit.Get<Rect>(kAttrTapValidRect0), Rect(0, 0, 1024, 512));
    ASSERT_EQ(unit.triggers.size(), 1u);
    // In the record the delay comes before its unit, while SetAcquisitionTrigger takes the unit
    // first and the delay last.
    EXPECT_EQ(unit.triggers[0], (InterfaceTriggerRecord{6, 0, 1, 1, 2.5, 5}));

    // A setting the unit lacks is reported; the settings after it are written all the same.
    DescriptionUnit other;
    InterfaceInfo partial;
    // This setting is stored ahead of the timeout, so the error has already happened when the
    // timeout is written.
    partial.SetValue<uint32_t>(kAttrHorizontalScaling, 1, status);
    partial.SetValue<uint32_t>(kAttrFrameTimeout, 40, status);
    partial.ApplyToAcqUnit(other, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    EXPECT_EQ(other.Get<uint32_t>(kAttrFrameTimeout), 40u);
}

TEST(InterfaceInfo, ReadAllCapturesTheUnitAndKeepsWhatItCannotRead)
{
    DescriptionUnit unit;
    unit.triggers = {{0, 2, 1, 1, 0.0, 5}, {6, 0, 3, 0, 4.0, 4}};
    unit.Set<uint32_t>(kAttrTapDemystifyType, TapDemystifyKind::Normal);
    unit.Set<uint32_t>(kAttrFrameTimeout, 777);
    InterfaceInfo info;
    int32_t status = 0;
    info.SetValue<double>(kAttrExposure, 9.5, status);
    // Must be gone afterwards: the unit's triggers replace the list and are not added to it.
    info.SetAcquisitionTrigger(4, 4, 1, 2, 5, status, 0.0);
    info.ReadAllFromAcqUnit(unit, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info.GetTriggers(), unit.triggers);
    EXPECT_EQ(U32(info, kAttrFrameTimeout), 777u);
    EXPECT_EQ(U32(info, kAttrBitDepth), 8u);
    int32_t own = 0;
    // The unit gives no exposure to read, so the value set before the call remains.
    EXPECT_EQ(info.GetValue<double>(kAttrExposure, own), 9.5);
    // The Normal kind read from the unit is encoded as a single tap at position 1.
    EXPECT_EQ(TableOf(info), (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(InterfaceInfo, ClassifyTaps)
{
    // The kind follows from the position of the first tap, the number of taps and the stacked
    // flag. Position 1 alone gives 0, twice gives 3, and with the flag 5; position 2 gives 3 for
    // two taps and 4 for four.
    struct Case
    {
        uint32_t first, count;
        bool stacked;
        uint32_t kind;
    };
    // Starting from the right half, 6, gives the same kind as a left-right pair. An empty table
    // and position 27, which has no layout, fall back to 0.
    const Case cases[] = {
        {1, 1, false, 0},  {1, 1, true, 5},   {1, 2, false, 3}, {2, 4, false, 4},  {2, 1, false, 0},
        {2, 2, false, 3},  {3, 2, false, 2},  {6, 2, false, 1}, {8, 4, false, 6},  {13, 4, false, 2},
        {16, 4, false, 1}, {26, 8, false, 2}, {0, 0, false, 0}, {27, 1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterfaceInfo::ClassifyTaps(c.first, c.count, c.stacked), c.kind) << c.first << " " << c.count;
}

// One tap table laid out on a unit of the given camera size and bit depth. The expected rectangles
// stand in slot order, and slots beyond them must be empty.
struct DecodeCase
{
    std::vector<uint32_t> table;
    Rect camera;
    uint32_t bitDepth;
    uint32_t kind;
    std::vector<Rect> taps;
    uint32_t lane0, lane1;
};

TEST(InterfaceInfo, DecodeLaysTheTapsOutOnTheUnit)
{
    const uint32_t none = kNoDatalane;
    // Sizes are whole-number quotients: 100 / 3 gives 33 lines, so the bands start at 0, 33 and
    // 66. Of 1001 by 601, half is 500 by 300, which leaves column 1000 and row 600 to no tap.
    const DecodeCase cases[] = {
        // Two left-right taps at bit depth 10: halves, lanes 0 and 2.
        {{5, 6}, Rect(0, 0, 1024, 512), 10, 1, {Rect(0, 0, 512, 512), Rect(512, 0, 512, 512)}, 0, 2},
        // Three top-bottom bands of 33 lines; line 99 belongs to none.
        {{11, 12, 13},
         Rect(0, 0, 64, 100),
         8,
         2,
         {Rect(0, 0, 64, 33), Rect(0, 33, 64, 33), Rect(0, 66, 64, 33)},
         none,
         none},
        // Quadrants round down.
        {{7, 8, 9, 10},
         Rect(0, 0, 1001, 601),
         8,
         6,
         {Rect(0, 0, 500, 300), Rect(500, 0, 500, 300), Rect(0, 300, 500, 300), Rect(500, 300, 500, 300)},
         none,
         none},
        // Split adjacent: two per half.
        {{2, 2, 2, 2},
         Rect(0, 0, 100, 10),
         8,
         4,
         {Rect(0, 0, 50, 10), Rect(0, 0, 50, 10), Rect(50, 0, 50, 10), Rect(50, 0, 50, 10)},
         none,
         none},
    };
    for (const DecodeCase& c : cases) {
        DescriptionUnit unit;
        unit.Set(kAttrCameraMaxImageRect, c.camera);
        unit.Set<uint32_t>(kAttrBitDepth, c.bitDepth);
        for (uint32_t tap = 0; tap < kTapTableSize; ++tap)
            unit.Set(TapDemystify::TapValidRectAttrKey(tap), Rect(9, 9, 9, 9));
        // Every rectangle now holds 9, 9, 9, 9, so a slot that decoding forgets to clear would be
        // seen below.
        InterfaceInfo info;
        Table(info, c.table);
        int32_t status = 0;
        info.DecodeTapConfiguration(unit, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(unit.Get<uint32_t>(kAttrTapDemystifyType), c.kind);
        for (uint32_t tap = 0; tap < kTapTableSize; ++tap)
            EXPECT_EQ(unit.Get<Rect>(TapDemystify::TapValidRectAttrKey(tap)),
                      tap < c.taps.size() ? c.taps[tap] : Rect())
                << "kind " << c.kind << " tap " << tap;
        EXPECT_EQ(unit.Get<uint32_t>(tapFirstDatalaneAttr[0]), c.lane0);
        EXPECT_EQ(unit.Get<uint32_t>(tapFirstDatalaneAttr[1]), c.lane1);
    }
}

TEST(InterfaceInfo, DecodeStackedTapsRoundsLanesUpAndClearsInterlacing)
{
    DescriptionUnit unit;
    unit.Set<uint32_t>(kAttrBitDepth, 12);
    // At bit depth 12 a tap starts on an even lane: 1 is raised to 2, and 2 stays. Both taps end
    // up on the same lane.
    unit.Set<uint32_t>(tapFirstDatalaneAttr[0], 1);
    unit.Set<uint32_t>(tapFirstDatalaneAttr[1], 2);
    InterfaceInfo info;
    Table(info, {1, 1});
    info.SetTapStacked(true);
    int32_t status = 0;
    info.DecodeTapConfiguration(unit, status);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrTapDemystifyType), uint32_t{TapDemystifyKind::Stacked});
    EXPECT_EQ(unit.Get<uint32_t>(kAttrInterlacedCurrent), 0u);
    EXPECT_EQ(unit.Get<uint32_t>(tapFirstDatalaneAttr[0]), 2u);
    EXPECT_EQ(unit.Get<uint32_t>(tapFirstDatalaneAttr[1]), 2u);
}

TEST(InterfaceInfo, DecodeFitsTheWindowOnlyForACameraSizeWithoutAWindow)
{
    int32_t status = 0;
    // The description's own window stays as the settings put it.
    {
        DescriptionUnit unit;
        InterfaceInfo info;
        info.SetValue(kAttrMaxImageRect, Rect(0, 0, 640, 480), status);
        info.SetValue(kAttrAcqWindowRect, Rect(0, 0, 2000, 2000), status);
        // Decoding does not write settings to the unit, so the window is put there by hand, as
        // applying them would have done.
        unit.Set(kAttrAcqWindowRect, Rect(0, 0, 2000, 2000));
        info.DecodeTapConfiguration(unit, status);
        // The window is far larger than the 640 by 480 camera, but the description names it
        // itself, and so no fit is asked for.
        EXPECT_TRUE(unit.fits.empty());
        EXPECT_EQ(unit.Get<Rect>(kAttrAcqWindowRect), Rect(0, 0, 2000, 2000));
    }
    // A window within the camera is left alone; one outside it is fitted.
    for (const Rect& window : {Rect(10, 10, 100, 100), Rect(0, 0, 2000, 100)}) {
        DescriptionUnit unit;
        InterfaceInfo info;
        info.SetValue(kAttrMaxImageRect, Rect(0, 0, 1024, 512), status);
        // The window is on the unit only; the description has just the camera size, which is what
        // makes decoding check it.
        unit.Set(kAttrAcqWindowRect, window);
        info.DecodeTapConfiguration(unit, status);
        // The first window ends at 110 by 110, within 1024 by 512. The second is 2000 wide and
        // must be fitted once, taking the rectangle the unit answers with.
        const bool inside = window.width == 100;
        EXPECT_EQ(unit.fits.size(), inside ? 0u : 1u);
        EXPECT_EQ(unit.Get<Rect>(kAttrAcqWindowRect), inside ? window : unit.fitted);
    }
    // Neither a size nor taps: the unit is not touched.
    DescriptionUnit unit;
    unit.Set(TapDemystify::TapValidRectAttrKey(0), Rect(1, 1, 1, 1));
    InterfaceInfo().DecodeTapConfiguration(unit, status);
    EXPECT_EQ(unit.Get<Rect>(TapDemystify::TapValidRectAttrKey(0)), Rect(1, 1, 1, 1));
    EXPECT_EQ(status, 0);
}

TEST(InterfaceInfo, EncodeRebuildsTheTapTable)
{
    // The way back from the unit: the tap kind, how many rectangles have a size, and the first
    // lanes, against the table and flag to be rebuilt.
    struct Case
    {
        uint32_t kind;
        uint32_t rects;
        std::vector<uint32_t> lanes;
        std::vector<uint32_t> table;
        bool stacked;
    };
    // For four taps in a row the lane picks the position. Bands start at 11, so lanes 3, 2, 1, 0
    // give 14, 13, 12, 11; side by side they start at 15, so 1, 0, 3, 2 give 16, 15, 18, 17. Kinds
    // 4 and 6 fill four slots even with one rectangle, and kind 3 goes from three rectangles to
    // four entries. Kind 7 is unknown and leaves the table empty.
    const Case cases[] = {
        {6, 1, {}, {7, 8, 9, 10, 0, 0, 0, 0}, false},
        {5, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0}, true},
        {5, 2, {}, {1, 1, 0, 0, 0, 0, 0, 0}, true},
        {2, 4, {3, 2, 1, 0}, {14, 13, 12, 11, 0, 0, 0, 0}, false},
        {2, 2, {}, {3, 4, 0, 0, 0, 0, 0, 0}, false},
        {1, 2, {}, {5, 6, 0, 0, 0, 0, 0, 0}, false},
        {1, 4, {1, 0, 3, 2}, {16, 15, 18, 17, 0, 0, 0, 0}, false},
        // Lanes beyond the lists (unset, or 7 from a file) keep each tap in its own place.
        {1, 4, {}, {15, 16, 17, 18, 0, 0, 0, 0}, false},
        {2, 4, {7, 1, 7, 7}, {11, 12, 13, 14, 0, 0, 0, 0}, false},
        {2, 3, {}, {19, 20, 21, 0, 0, 0, 0, 0}, false},
        {3, 2, {}, {2, 2, 0, 0, 0, 0, 0, 0}, false},
        {3, 3, {}, {1, 1, 1, 1, 0, 0, 0, 0}, false},
        {4, 1, {}, {2, 2, 2, 2, 0, 0, 0, 0}, false},
        {0, 1, {}, {1, 0, 0, 0, 0, 0, 0, 0}, false},
        {7, 1, {}, {0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        DescriptionUnit unit;
        unit.Set<uint32_t>(kAttrTapDemystifyType, c.kind);
        for (uint32_t tap = 0; tap < c.rects; ++tap)
            unit.Set(TapDemystify::TapValidRectAttrKey(tap), Rect(0, 0, 8, 8));
        for (uint32_t tap = 0; tap < c.lanes.size(); ++tap)
            unit.Set<uint32_t>(tapFirstDatalaneAttr[tap], c.lanes[tap]);
        InterfaceInfo info;
        // The old content is wrong on purpose, a full table of 9 and the opposite flag, so
        // encoding has to clear unused slots and write the flag both ways.
        Table(info, {9, 9, 9, 9, 9, 9, 9, 9});
        info.SetTapStacked(!c.stacked);
        int32_t status = 0;
        info.EncodeTapConfiguration(unit, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(TableOf(info), c.table) << "kind " << c.kind << " rects " << c.rects;
        EXPECT_EQ(info.IsTapStacked(), c.stacked) << "kind " << c.kind;
    }
}

} // namespace
