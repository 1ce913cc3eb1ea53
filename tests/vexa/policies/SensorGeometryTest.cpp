/*
 * Checks the unit's geometry, frame timeout, pixel depth and line map attributes by writing them
 * through a fake unit's attribute table and reading them back. A stored value need not be valid:
 * several cases write one with status 0 and get the error from a later validation. What a read
 * returns may be worked out from other state, such as the trigger list, the fit step or the
 * compatibility mode, while the stored value stays as written. The unit's execution state decides
 * whether a geometry write lands, is dropped or steps the unit down.
 */
#include "FakeUnit.h"

#include "vexa/source/Kernel/ModuleEntry.h"

#include "vexa/VexaAttributes.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

namespace {

using namespace ExecutionState;

TEST(FrameTimeout, CoversTheSlowestFrameUnlessATriggerPacesTheFrames)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrFrameTimeout, 250, status);
    struct Row
    {
        std::vector<uint32_t> triggers;
        uint32_t timeout;
    };
    // The 250 is written once, before the loop, and the last two rows still read it after the
    // first two read 84333, so the larger value is made on reading and never stored.
    // EndOfAcquisition alone leaves 84333 in place; paired with StartOfAcquisition it gives 250,
    // so the start trigger makes the difference.
    const Row rows[] = {
        {{}, 84333},
        {{TriggerAction::EndOfAcquisition}, 84333},
        {{TriggerAction::Buffer}, 250},
        {{TriggerAction::StartOfAcquisition, TriggerAction::EndOfAcquisition}, 250},
    };
    for (const Row& row : rows) {
        unit.triggerActions = row.triggers;
        EXPECT_EQ(unit.Get<uint32_t>(kAttrFrameTimeout, status), row.timeout) << row.triggers.size();
    }
    EXPECT_EQ(status, 0);
}

TEST(PixelDepth, StartsAtTheBoardsDataWidthAndMayNotExceedIt)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrBitsPerPixel, status), 8u);
    EXPECT_EQ(unit.Get<uint32_t>(kAttrBitDepth, status), 8u);
    // One depth above the board's 8 bits and one below: 7 is refused just as 10 is. Each pass
    // resets the status because ValidateAll has left its error there.
    for (uint32_t depth : {10u, 7u}) {
        status = 0;
        unit.Set<uint32_t>(kAttrBitsPerPixel, depth, status);
        EXPECT_EQ(status, 0) << "stored; validation refuses";
        unit.map.ValidateAll(status);
        EXPECT_EQ(status, kErrBadPixelDepth) << depth;
    }
    status = 0;
    unit.Set<uint32_t>(kAttrBitsPerPixel, 8, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);
}

TEST(MaxImageRect, StaysAtTheOriginWithinWhatBinningAndPartialScanLeave)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    unit.state = Preinitialized;
    auto* rect = unit.map.LookupTyped<Rect>(kAttrMaxImageRect);
    struct Row
    {
        uint32_t binning;
        uint32_t partialScan;
        Rect rect;
        int32_t error;
    };
    // Rect takes left, top, width and height. Binning mode 1 halves the 480 lines to 240, and scan
    // mode 2 leaves a quarter of those, 60, so 241 and 61 fail by one line while the full width of
    // 640 stays allowed. The rows with an offset of 1 use 320 by 240, which would fit by size, so
    // their error comes from the origin.
    const Row rows[] = {
        {0, 0, Rect(0, 0, 640, 480), 0},
        {1, 0, Rect(0, 0, 640, 240), 0},
        {1, 0, Rect(0, 0, 640, 241), kErrBadSensorRegion},
        {1, 2, Rect(0, 0, 640, 60), 0},
        {1, 2, Rect(0, 0, 640, 61), kErrBadSensorRegion},
        {0, 0, Rect(1, 0, 320, 240), kErrBadSensorRegion},
        {0, 0, Rect(0, 1, 320, 240), kErrBadSensorRegion},
        {0, 0, Rect(0, 0, 641, 480), kErrBadSensorRegion},
        {2, 0, Rect(0, 0, 640, 480), kErrBadSensorRegion},
    };
    for (const Row& row : rows) {
        int32_t status = 0;
        // The modes themselves, so that nothing is rescaled.
        unit.Set<uint32_t>(kAttrBinningMode, row.binning, status);
        unit.Set<uint32_t>(kAttrScanMode, row.partialScan, status);
        // Storing an oversized rectangle succeeds; Validate applies the bounds. Calling it on this
        // attribute alone keeps the errors of others out of the result.
        rect->Set(row.rect, status);
        ASSERT_EQ(status, 0);
        rect->Validate(status);
        EXPECT_EQ(status, row.error) << row.binning << " " << row.partialScan << " " << row.rect.height;
    }
}

TEST(MaxImageRect, TheCameraRectanglesAreTheSensorsAndReadOnly)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    EXPECT_EQ(unit.Get<Rect>(kAttrCameraMaxImageRect, status), Rect(0, 0, 640, 480));
    EXPECT_EQ(unit.Get<Rect>(kAttrMaxImageRect, status).bottom, 480);
    unit.Set<Rect>(kAttrSyncRect, Rect(), status);
    EXPECT_EQ(status, kErrAttributeNotWritable);
}

// Both helpers start from status 0 and expect 0 back, so a case that expects an error calls the
// unit directly with its own status. GoogleTest builds a new fixture for each test, so no state or
// rectangle carries over.
struct Geometry : ::testing::Test
{
    template <typename T>
    T Get(uint32_t id)
    {
        int32_t status = 0;
        const T value = unit.Get<T>(id, status);
        EXPECT_EQ(status, 0) << std::hex << id;
        return value;
    }
    void Set(uint32_t id, uint32_t value)
    {
        int32_t status = 0;
        unit.Set<uint32_t>(id, value, status);
        EXPECT_EQ(status, 0) << std::hex << id;
    }

    test::FakeUnit unit{DefaultAcqUnitAttributeTable()};
};

TEST_F(Geometry, TheWindowStartsAsTheMaximumImageAndKeepsWhatIsWritten)
{
    EXPECT_EQ(Get<Rect>(kAttrAcqWindowRect), Rect(0, 0, 640, 480));
    Set(kAttrAcqWindowWidth, 320);
    EXPECT_EQ(Get<Rect>(kAttrAcqWindowRect), Rect(0, 0, 320, 480));
    Set(kAttrAcqWindowLeft, 16);
    EXPECT_EQ(Get<Rect>(kAttrAcqWindowRect), Rect(16, 0, 320, 480)) << "the width stays, the right edge moves";
    EXPECT_EQ(Get<Rect>(kAttrAcqWindowRect).right, 336);
    EXPECT_EQ(Get<uint32_t>(kAttrAcqWindowHeight), 480u);

    // Rescaling the sensor area no longer reaches a written window through the first read.
    int32_t status = 0;
    unit.state = Preinitialized;
    unit.Set<Rect>(kAttrMaxImageRect, Rect(0, 0, 640, 240), status);
    EXPECT_EQ(Get<Rect>(kAttrAcqWindowRect), Rect(16, 0, 320, 480));
}

TEST_F(Geometry, AnUnsetUserRectangleIsTheWholeFittedWindow)
{
    // The fit rounds a width down to a multiple of 16: 630 becomes 39 * 16 = 624. Heights pass
    // through it, as the stored 100 below shows.
    unit.fitStep = 16;
    Set(kAttrAcqWindowWidth, 630);
    EXPECT_EQ(Get<uint32_t>(kAttrRoiWidth), 624u);
    EXPECT_EQ(Get<uint32_t>(kAttrAlignedUserWidth), 624u);
    // Four times -1 marks a user rectangle that was never written; the reads above worked out 624
    // without storing it.
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect), Rect(-1, -1, -1, -1));

    // The first per-dimension write stores the fitted window with that dimension replaced.
    Set(kAttrRoiHeight, 100);
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect), Rect(0, 0, 624, 100));
    Set(kAttrRoiLeft, static_cast<uint32_t>(-5));
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect).left, -5);
    Set(kAttrAlignedUserLeft, static_cast<uint32_t>(-5));
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect).left, 0) << "the aligned view keeps the origin in the window";
    Set(kAttrAlignedUserWidth, 100);
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect), Rect(0, 0, 96, 100)) << "stored fitted";
}

TEST_F(Geometry, TheCompatibilityModeFitsWhatIsRead)
{
    unit.fitStep = 16;
    Set(kAttrAcqWindowWidth, 630);
    Set(kAttrRoiWidth, 100);
    // A written rectangle reads back as written while the mode is off, whereas an unset one reads
    // as the fitted window even then.
    EXPECT_EQ(Get<uint32_t>(kAttrRoiWidth), 100u) << "unfitted while the mode is off";
    EXPECT_EQ(Get<uint32_t>(kAttrAcqWindowWidth), 630u);
    Set(kAttrRoiCompatibilityMode, 5);
    EXPECT_EQ(Get<uint32_t>(kAttrRoiCompatibilityMode), 1u);
    EXPECT_EQ(Get<uint32_t>(kAttrRoiWidth), 96u);
    EXPECT_EQ(Get<uint32_t>(kAttrAcqWindowWidth), 624u);
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect).width, 100) << "reads leave the stored rectangles alone";
    Set(kAttrRoiCompatibilityMode, 0);
    EXPECT_EQ(Get<uint32_t>(kAttrRoiCompatibilityMode), 0u);
}

TEST(RoiCompatibilityMode, TheDriversRegistrySaysOffUntilTheUserTurnsItOn)
{
    ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    {
        // The inner block destroys the unit before the module is unloaded.
        test::FakeUnit unit(DefaultAcqUnitAttributeTable());
        int32_t status = 0;
        EXPECT_EQ(unit.Get<uint32_t>(kAttrRoiCompatibilityMode, status), 0u);
        unit.Set<uint32_t>(kAttrRoiCompatibilityMode, 5, status);
        EXPECT_EQ(unit.Get<uint32_t>(kAttrRoiCompatibilityMode, status), 1u);
        EXPECT_EQ(status, 0);
        // The mode is still on, as the read before showed. The 0 comes from the held error, so a
        // caller has to look at the status before using the value.
        status = kErrTimeout;
        EXPECT_EQ(unit.Get<uint32_t>(kAttrRoiCompatibilityMode, status), 0u) << "nothing with an error held";
    }
    kpMain(kModuleEventUnload);
}

TEST_F(Geometry, AFailedFitWritesNothingAndReportsItsError)
{
    // The first write takes the other dimensions from the window, giving 200 by 480. The failed
    // write must leave exactly that, so nothing may be stored before the fit has succeeded.
    Set(kAttrRoiWidth, 200);
    unit.fitError = kErrRegionOutOfRange;
    int32_t status = 0;
    unit.Set<uint32_t>(kAttrAlignedUserWidth, 300, status);
    EXPECT_EQ(status, kErrRegionOutOfRange);
    unit.fitError = 0;
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect), Rect(0, 0, 200, 480)) << "the user's rectangle stays";
}

TEST_F(Geometry, AConfiguredUnitIgnoresGeometryWritesAndAValidatedOneStepsDown)
{
    // Here the writes are dropped without an error: the helper sees status 0, yet the window keeps
    // its 640 and the user rectangle stays unset.
    unit.state = BoardConfigured;
    Set(kAttrAcqWindowWidth, 320);
    Set(kAttrRoiWidth, 100);
    Set(kAttrRoiCompatibilityMode, 1);
    EXPECT_EQ(Get<uint32_t>(kAttrAcqWindowWidth), 640u);
    EXPECT_EQ(Get<Rect>(kAttrStoredUserRect), Rect(-1, -1, -1, -1));
    EXPECT_EQ(Get<uint32_t>(kAttrRoiCompatibilityMode), 1u) << "the mode takes effect at once";
    EXPECT_TRUE(unit.steps.empty());

    unit.state = Validated;
    Set(kAttrAcqWindowWidth, 320);
    EXPECT_EQ(Get<uint32_t>(kAttrAcqWindowWidth), 320u);
    EXPECT_EQ(unit.state, Initialized);
}

TEST_F(Geometry, OnlyTheIdentityLineMapValidates)
{
    int32_t status = 0;
    AttrVector64 map = unit.Get<AttrVector64>(kAttrLineMap, status);
    EXPECT_EQ(map[63], 63u);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);
    // Entry n has to hold n. A 6 in entry 5 is still within the map and merely repeats a value,
    // which is enough for the error.
    map[5] = 6;
    unit.Set<AttrVector64>(kAttrLineMap, map, status);
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, kErrLineMapNotIdentity);
}

} // namespace
