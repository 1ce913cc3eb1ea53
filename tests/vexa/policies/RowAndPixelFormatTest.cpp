/*
 * Runs the default acquisition unit attribute table on a fake unit and checks attributes that
 * depend on others, such as row size, window height, image type, component bits and tap lanes.
 * Many writes store the value as given and a bad one is reported when the attribute is validated,
 * so a test often expects Set to succeed and Validate to fail. Tests that write camera, scaling or
 * component attributes put the unit in Preinitialized first.
 */
#include "FakeUnit.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

namespace {

using namespace ExecutionState;

struct Rows : ::testing::Test
{
    uint32_t Get(uint32_t id)
    {
        int32_t status = 0;
        const uint32_t value = unit.Get<uint32_t>(id, status);
        EXPECT_EQ(status, 0) << std::hex << id;
        return value;
    }
    void Set(uint32_t id, uint32_t value, int32_t expected = 0)
    {
        int32_t status = 0;
        unit.Set<uint32_t>(id, value, status);
        EXPECT_EQ(status, expected) << std::hex << id;
    }
    // Validates this one attribute, unlike ValidateAll, so other values that a test leaves bad
    // don't matter. The id must be in the table, as the result of Find is used unchecked.
    int32_t Validate(uint32_t id)
    {
        int32_t status = 0;
        unit.map.Find(id)->Validate(status);
        return status;
    }

    test::FakeUnit unit{DefaultAcqUnitAttributeTable()};
};

TEST_F(Rows, ARowIsTheUserRectanglesWidthInPixelsOfWholeBytes)
{
    EXPECT_EQ(Get(kAttrRowPixels), 640u);
    EXPECT_EQ(Get(kAttrBytesPerPixel), 1u);
    EXPECT_EQ(Get(kAttrRowBytes), 640u);
    // Bits are rounded up to whole bytes: 17 + 7 = 24, divided by 8, gives 3.
    for (auto [bits, bytes] : {std::pair{12u, 2u}, {16u, 2u}, {17u, 3u}, {32u, 4u}}) {
        Set(kAttrBitsPerPixel, bits);
        EXPECT_EQ(Get(kAttrBytesPerPixel), bytes) << bits;
    }

    Set(kAttrBitsPerPixel, 16);
    // A row size in bytes is kept as a pixel count, 1300 / 2 = 650, and that override then
    // replaces the user rectangle's 640 as the row width.
    Set(kAttrRowBytes, 1300);
    EXPECT_EQ(Get(kAttrRowPixelsOverride), 650u);
    Set(kAttrRowBytes, 1301);
    EXPECT_EQ(Get(kAttrRowPixelsOverride), 650u) << "the odd byte is lost";
    EXPECT_EQ(Get(kAttrRowPixels), 650u);
}

TEST_F(Rows, BinningHalvesTheImageThatASnapTakes)
{
    Set(kAttrBinning, 1);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 240u);
    EXPECT_EQ(Get(kAttrRoiHeight), 240u);
    EXPECT_EQ(Get(kAttrRowBytes) * Get(kAttrRoiHeight), 153'600u);
    int32_t status = 0;
    unit.map.ValidateAll(status);
    EXPECT_EQ(status, 0);
}

TEST_F(Rows, ValidationWantsRowsAsWideAsTheUserRectangleOnTheAlignment)
{
    Set(kAttrRowPixels, 600);
    EXPECT_EQ(Validate(kAttrRowPixels), kErrRowPixelsTooSmall);
    // 644 is wide enough for 640 but is no multiple of 8, as 648 = 81 * 8 is.
    Set(kAttrRowPixels, 644);
    EXPECT_EQ(Validate(kAttrRowPixels), kErrRowBytesMisaligned);
    Set(kAttrRowPixels, 648);
    EXPECT_EQ(Validate(kAttrRowPixels), 0);
}

TEST_F(Rows, ARowBytesWriteWithoutWholeBytesPerPixelStoresNothing)
{
    // A file may set the bit depth to 0.
    Set(kAttrBitsPerPixel, 0);
    // With 0 bits a pixel has 0 bytes, by which the row can't be divided into pixels. The override
    // stays at 0xFFFFFFFF, its value while unset.
    Set(kAttrRowBytes, 1300, kErrBadPixelDepth);
    EXPECT_EQ(Get(kAttrRowPixelsOverride), 0xFFFFFFFFu);
}

TEST_F(Rows, InterlacingNeedsTheCameraAndTheRequest)
{
    Set(kAttrInterlacedCurrent, 1);
    EXPECT_EQ(Get(kAttrInterlacedCurrent), 0u) << "the camera is not interlaced";
    Set(kAttrFrameMode, 1);
    EXPECT_EQ(Get(kAttrFrameMode), 0u);
    Set(kAttrFrameFieldMode, 0);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 480u) << "no height change without interlacing";

    unit.state = Preinitialized;
    Set(kAttrInterlaced, 1);
    // No second write is needed: the request stored above takes effect once the camera is
    // interlaced.
    EXPECT_EQ(Get(kAttrInterlacedCurrent), 1u);
    Set(kAttrFrameMode, 1);
    // The height is scaled on a change of mode, here from 1 to 0, so 480 becomes 240. Going back
    // to 1 doubles it again, and writing 1 twice must not give 960.
    Set(kAttrFrameFieldMode, 0);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 240u) << "a field holds half the lines";
    Set(kAttrFrameFieldMode, 1);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 480u);
    Set(kAttrFrameFieldMode, 1);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 480u) << "the same mode again";
    EXPECT_EQ(Get(kAttrFrameFieldMode), 1u);

    Set(kAttrFrameFieldMode, 2);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 480u);
    // Both frame mode ids reach the same value, so a 2 written through one is reported by
    // validating the other.
    EXPECT_EQ(Validate(kAttrFrameMode), kErrBadFrameFieldMode);
}

TEST_F(Rows, AConfiguredUnitChangesTheModeButNotTheHeight)
{
    unit.state = Preinitialized;
    Set(kAttrInterlaced, 1);
    Set(kAttrInterlacedCurrent, 1);
    Set(kAttrFrameMode, 1);
    unit.state = BoardConfigured;
    Set(kAttrFrameFieldMode, 0);
    EXPECT_EQ(Get(kAttrFrameMode), 0u);
    EXPECT_EQ(Get(kAttrAcqWindowHeight), 480u);
}

TEST_F(Rows, TheInterlacedReadLeavesTheCallersStatusAlone)
{
    // The status goes in with an error already set, which the Get helper can't do as it starts
    // from 0.
    int32_t status = kErrAttributeNotSupported;
    unit.Get<uint32_t>(kAttrInterlacedCurrent, status);
    EXPECT_EQ(status, kErrAttributeNotSupported) << "an earlier error of that code stays";
}

TEST_F(Rows, TheScaleWritesBothFactors)
{
    unit.state = Preinitialized;
    Set(kAttrHVScale, 3);
    EXPECT_EQ(Get(kAttrHorizontalScaling), 3u);
    EXPECT_EQ(Get(kAttrVerticalScaling), 3u);
    EXPECT_EQ(Get(kAttrHVScale), 3u);
    EXPECT_EQ(Validate(kAttrHorizontalScaling), kErrBadScaling);
}

TEST_F(Rows, TheImageTypeFollowsTheBytesPerPixel)
{
    for (auto [bits, type] : {std::pair{8u, 0u}, {16u, 1u}, {24u, 4u}, {32u, 4u}, {64u, 6u}}) {
        Set(kAttrBitsPerPixel, bits);
        EXPECT_EQ(Get(kAttrImageType), type) << bits;
    }
    // The pixel is still 64 bits wide, type 6, so the 0 shows that a read with an earlier error
    // doesn't work out the type.
    int32_t status = kErrTimeout;
    EXPECT_EQ(unit.Get<uint32_t>(kAttrImageType, status), 0u);
}

TEST_F(Rows, BitsPerComponentShareThePixel)
{
    unit.state = Preinitialized;
    EXPECT_EQ(Get(kAttrBitsPerComponent), 8u) << "unset: the bits per pixel";
    EXPECT_EQ(Validate(kAttrBitsPerComponent), 0);

    Set(kAttrBitsPerPixel, 24);
    Set(kAttrNumComponents, 3);
    Set(kAttrBitsPerComponent, 8);
    EXPECT_EQ(Get(kAttrBitsPerComponent), 8u);
    EXPECT_EQ(Validate(kAttrBitsPerComponent), 0);
    Set(kAttrBitsPerComponent, 10);
    EXPECT_EQ(Validate(kAttrBitsPerComponent), kErrBadBitsPerComponent) << "30 bits do not fit in 24";
    Set(kAttrBitsPerPixel, 64);
    // 3 * 12 = 36 bits would fit in 64, so this refusal comes from the list of permitted depths.
    Set(kAttrBitsPerComponent, 12);
    EXPECT_EQ(Validate(kAttrBitsPerComponent), kErrBadBitsPerComponent) << "not in the list";
}

TEST_F(Rows, ComponentCountsThatWrapAreNoDivisionByZero)
{
    unit.state = Preinitialized;
    Set(kAttrBitsPerPixel, 32);
    Set(kAttrNumComponents, 0xFFFFFFFF);
    Set(kAttrNumPhantomComponents, 1);
    // 0xFFFFFFFF + 1 wraps to 0 in 32 bits, and the pixel's bits can't be divided among 0
    // components. Validation still tells this 0 from the real one, 0 + 0, which is accepted below.
    EXPECT_EQ(Get(kAttrBitsPerComponent), 0u);
    Set(kAttrBitsPerComponent, 8);
    EXPECT_EQ(Validate(kAttrBitsPerComponent), kErrBadBitsPerComponent);
    Set(kAttrNumComponents, 0);
    Set(kAttrNumPhantomComponents, 0);
    EXPECT_EQ(Validate(kAttrBitsPerComponent), 0) << "no component takes no bits";
}

TEST_F(Rows, TheUpperThresholdDefaultsToTheComponentsRange)
{
    unit.state = Preinitialized;
    Set(kAttrBitsPerPixel, 64);
    Set(kAttrNumComponents, 3);
    Set(kAttrBitsPerComponent, 10);
    EXPECT_EQ(Get(kAttrBinaryThresholdHigh), 1023u);
    Set(kAttrBinaryThresholdHigh, 2000);
    EXPECT_EQ(Validate(kAttrBinaryThresholdHigh), kErrBinaryThresholdHighRange);
    Set(kAttrBinaryThresholdHigh, 1000);
    EXPECT_EQ(Get(kAttrBinaryThresholdHigh), 1000u);
    EXPECT_EQ(Validate(kAttrBinaryThresholdHigh), 0);
    // The lower threshold is measured against the upper one in force, so 1001 fails against 1000
    // although 10 bits could hold it.
    Set(kAttrBinaryThresholdLow, 1001);
    EXPECT_EQ(Validate(kAttrBinaryThresholdLow), kErrBinaryThresholdLowRange);

    // 32 bits and more per component: the whole word, with no shift past its width.
    Set(kAttrBitsPerComponent, 40);
    Set(kAttrBinaryThresholdHigh, 0xFFFFFFFF);
    EXPECT_EQ(Validate(kAttrBinaryThresholdHigh), 0);
}

TEST_F(Rows, ACameraOfOneTapValidates)
{
    EXPECT_EQ(Get(kAttrNumTaps), 1u);
    EXPECT_EQ(Validate(kAttrNumTaps), 0);
    // No attribute is written in between: changing the unit's tap count alone makes validation
    // fail.
    unit.taps = 2;
    EXPECT_EQ(Validate(kAttrNumTaps), kErrBadNumTaps);
}

TEST_F(Rows, TheTapKindReplacesTheTapGeometryAndStaysWhenRefused)
{
    unit.state = Preinitialized;
    Set(kAttrTapDemystifyType, 3);
    Set(kAttrTapDemystifyType, 9, kErrBadTapDemystifyType);
    EXPECT_EQ(Get(kAttrTapDemystifyType), 9u);
    // The refused 9 is stored and reaches the unit just as the 3 did; the leading 0 belongs to
    // neither write.
    EXPECT_EQ(unit.tapKinds, (std::vector<uint32_t>{0, 3, 9}));
}

// The result has one bit per lane: as many consecutive bits as the pixel has bytes, starting at
// the tap's first lane. Four bytes from lane 3 give 0xF << 3 = 0x78; from lane 6 the bits for
// lanes 8 and 9 are dropped, leaving 0xC0.
TEST_F(Rows, ATapsDataLanesFollowItsFirstLaneAndThePixelDepth)
{
    EXPECT_EQ(Get(kAttrTapMonoDatalane0), 0x1u);
    EXPECT_EQ(Get(kAttrTapMonoDatalane1), 0u) << "beyond the camera's taps";
    Set(kAttrBitsPerPixel, 16);
    EXPECT_EQ(Get(kAttrTapMonoDatalane0), 0x3u);

    unit.state = Preinitialized;
    unit.taps = 2;
    Set(kAttrTapFirstDatalane1, 3);
    Set(kAttrBitsPerPixel, 32);
    EXPECT_EQ(Get(kAttrTapMonoDatalane1), 0x78u) << "lanes 3 to 6";
    Set(kAttrTapFirstDatalane1, 6);
    EXPECT_EQ(Get(kAttrTapMonoDatalane1), 0xC0u) << "no lane above 7";

    Set(kAttrBitsPerPixel, 8);
    Set(kAttrTapFirstDatalane1, 2);
    int32_t status = 0;
    // The board type is set in the board's own map, not the unit's. Without this type, lane 2
    // would give 0x4.
    unit.boardMap.LookupTyped<uint32_t>(kAttrBoardType)->Set(0x8340, status);
    EXPECT_EQ(Get(kAttrTapMonoDatalane1), 0x2u) << "this board takes lane 1 for lane 2";
}

} // namespace
