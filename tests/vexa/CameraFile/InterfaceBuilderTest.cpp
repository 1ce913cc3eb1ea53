/*
 * Checks how a camera description made for one interface type is turned into one for another. A
 * source InterfaceInfo goes to CanBeBuilt, which answers yes or no, and to Build, which returns a
 * new description and reports through status. Both also take the target's key list, which limits
 * the settings carried over. A refused Build shows as a description without settings together with
 * kErrNotSupported.
 */
#include "vexa/source/User/CameraFile/InterfaceBuilder.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

constexpr InterfaceType k8356{0x8356, 0xFFFF};
constexpr InterfaceType k8348{0x8348, 0xFFFF};
constexpr InterfaceType k8360{0x8360, 0xFFFF};
constexpr InterfaceType k8352{0x8352, 0xFFFF};

// Drops the status, so a write that failed shows up only later, as a setting that Held does not
// find.
void Set(InterfaceInfo& info, uint32_t id, uint32_t value)
{
    int32_t status = 0;
    info.SetValue<uint32_t>(id, value, status);
}

std::optional<uint32_t> Held(const InterfaceInfo& info, uint32_t id)
{
    // Asking first keeps an absent setting apart from one that holds 0: a comparison with 0u fails
    // on nullopt.
    if (!info.Holds<uint32_t>(id))
        return std::nullopt;
    int32_t status = 0;
    return info.GetValue<uint32_t>(id, status);
}

// The target's keys: what most descriptions below hold.
const std::vector<AttributeKey> kKeys = {{AttributeType::U32, kAttrLutMode},
                                         {AttributeType::U32, kAttrBitDepth},
                                         {AttributeType::U32, kAttrScanType},
                                         {AttributeType::U32, kAttrFrameTimeout}};

// Positions 5 and 6 are the left and right halves. The first tap has direction 1; without a
// bitDepth the setting is left out altogether, not stored as 0.
InterfaceInfo TwoTaps(uint32_t direction1, std::optional<uint32_t> bitDepth)
{
    InterfaceInfo info(k8348);
    info.SetTapPosition(0, 5);
    info.SetTapPosition(1, 6);
    Set(info, kAttrTapDirection0, 1);
    Set(info, kAttrTapDirection1, direction1);
    Set(info, kAttrFrameTimeout, 100);
    if (bitDepth)
        Set(info, kAttrBitDepth, *bitDepth);
    return info;
}

TEST(InterfaceBuilder, RowsMatchOnBothKinds)
{
    InterfaceInfo info(k8348);
    Set(info, kAttrFrameTimeout, 1);
    // The pair has to match as a whole. An 8356 source and an 8360 target are each accepted in
    // other pairs, but not with each other.
    EXPECT_FALSE(InterfaceBuilder::CanBeBuilt(k8356, k8360, info, kKeys));
    EXPECT_TRUE(InterfaceBuilder::CanBeBuilt(k8348, k8352, info, kKeys));
    EXPECT_TRUE(InterfaceBuilder::CanBeBuilt(k8356, k8348, info, kKeys));

    int32_t status = 0;
    const InterfaceInfo built = InterfaceBuilder::Build(k8348, k8352, info, kKeys, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(built.GetType().type, 0x8352u);
    status = 0;
    EXPECT_EQ(InterfaceBuilder::Build(k8356, k8360, info, kKeys, status).GetNumSettings(), 0u);
    EXPECT_EQ(status, kErrNotSupported);
}

TEST(InterfaceBuilder, From8356)
{
    InterfaceInfo info(k8356);
    EXPECT_TRUE(InterfaceBuilder::CanBeBuilt8348From8356(info, kKeys));
    Set(info, kAttrDataFpgaControl3, 0);
    EXPECT_TRUE(InterfaceBuilder::CanBeBuilt8348From8356(info, kKeys));
    // Absent and 0 both let the conversion through; only the value 1 set here blocks it.
    Set(info, kAttrDataFpgaControl3, 1);
    EXPECT_FALSE(InterfaceBuilder::CanBeBuilt8348From8356(info, kKeys));

    // Each row is the LUT mode of the source and what the two conversions make of it: 4 stays 4
    // for the 8348 and becomes 0 for the 8360, while 2 becomes 0 in both. Both calls start from
    // the same source; the second does not take the result of the first.
    for (auto [lut, second, third] : {std::tuple{4u, 4u, 0u}, {2u, 0u, 0u}}) {
        InterfaceInfo source(k8348);
        Set(source, kAttrLutMode, lut);
        Set(source, kAttrFrameTimeout, 1);
        int32_t status = 0;
        EXPECT_EQ(Held(InterfaceBuilder::BuildIt8348From8356(source, kKeys, status), kAttrLutMode), second);
        EXPECT_EQ(
            Held(InterfaceBuilder::BuildItThirdGenBaseCameraLinkFrom8348(source, 0x8360, kKeys, status), kAttrLutMode),
            third);
        EXPECT_EQ(status, 0);
    }
}

TEST(InterfaceBuilder, ThirdGenerationZonesAndBitstream)
{
    int32_t status = 0;
    const InterfaceInfo source = TwoTaps(3, 10);
    ASSERT_TRUE(InterfaceBuilder::CanBeBuilt(k8348, k8360, source, kKeys));
    const InterfaceInfo built = InterfaceBuilder::Build(k8348, k8360, source, kKeys, status);
    EXPECT_EQ(status, 0);
    // The two halves become one tap at position 1. That there were two is now told by the camera
    // tap and X zone counts.
    EXPECT_EQ(built.GetNumTaps(), 1u);
    EXPECT_EQ(built.GetTapPosition(0), 1u);
    EXPECT_EQ(Held(built, kAttrTapDirection0), 1u);
    EXPECT_EQ(Held(built, kAttrNumCameraTaps), 2u);
    EXPECT_EQ(Held(built, kAttrNumCameraXZones), 2u);
    EXPECT_EQ(Held(built, kAttrXZonePixelExtractor), 1u);
    EXPECT_EQ(Held(built, kAttrBitDepth), 10u);
    // The source has no such setting; the conversion adds it with 0.
    EXPECT_EQ(Held(built, kAttrInterlaced), 0u);
    // Kept apart from status, which goes on into the next Build.
    int32_t own = 0;
    EXPECT_STREQ(built.GetValue<KPString>(kAttrAcquisitionBitstream, own).c_str(), "EP1S20_CL_Zorvel_Base.dat");

    // Without a bit depth: the first entry of the group, zones but no bit depth or bitstream.
    const InterfaceInfo anyDepth = InterfaceBuilder::Build(k8348, k8352, TwoTaps(3, std::nullopt), kKeys, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Held(anyDepth, kAttrNumCameraXZones), 2u);
    EXPECT_FALSE(anyDepth.HasSetting(kAttrBitDepth));
    EXPECT_FALSE(anyDepth.HasSetting(kAttrAcquisitionBitstream));

    // Stacked taps stay stacked.
    InterfaceInfo stacked(k8348);
    stacked.SetTapPosition(0, 1);
    stacked.SetTapPosition(1, 1);
    stacked.SetTapStacked(true);
    Set(stacked, kAttrTapDirection0, 0);
    Set(stacked, kAttrTapDirection1, 0);
    Set(stacked, kAttrBitDepth, 8);
    const InterfaceInfo built8352 = InterfaceBuilder::Build(k8348, k8352, stacked, kKeys, status);
    EXPECT_TRUE(built8352.IsTapStacked());
    // Both taps sit at position 1, so they count as two taps in one Y zone.
    EXPECT_EQ(Held(built8352, kAttrNumCameraTapsPerYZone), 2u);
    EXPECT_STREQ(built8352.GetValue<KPString>(kAttrAcquisitionBitstream, own).c_str(), "CL_Zorvel_Base-Class02.dat");
}

TEST(InterfaceBuilder, ThirdGenerationRefusals)
{
    InterfaceInfo four(k8348);
    for (uint32_t tap = 0; tap < 4; ++tap) {
        // Positions 15 to 18: four taps side by side, twice as many as the layout that converts
        // above.
        four.SetTapPosition(tap, 15 + tap);
        Set(four, TapDemystify::TapDirAttrKey(tap), 1);
    }
    EXPECT_FALSE(InterfaceBuilder::CanBeBuilt(k8348, k8360, four, kKeys));
    EXPECT_FALSE(InterfaceBuilder::CanBeBuilt(k8348, k8360, TwoTaps(1, 14), kKeys));
    int32_t status = 0;
    // Only the status matters here, so the returned tap data is dropped.
    InterfaceBuilder::GetThirdGenTapDataFromSecondGenBaseCameraLink(TwoTaps(1, 14), status);
    EXPECT_EQ(status, kErrNotSupported);
    status = 0;
    EXPECT_EQ(InterfaceBuilder::Build(k8348, k8360, four, kKeys, status).GetNumSettings(), 0u);
    EXPECT_EQ(status, kErrNotSupported);

    InterfaceInfo swapped(k8348);
    // A value of 1 refuses the conversion; the next test shows that 0 does not.
    Set(swapped, kAttrSwapColumns, 1);
    Set(swapped, kAttrFrameTimeout, 1);
    EXPECT_FALSE(InterfaceBuilder::CanBeBuilt(k8348, k8360, swapped, kKeys));

    // A tap without a direction counts as direction 0 and says so.
    InterfaceInfo undirected(k8348);
    undirected.SetTapPosition(0, 1);
    Set(undirected, kAttrBitDepth, 8);
    status = 0;
    const auto t = InterfaceBuilder::GetThirdGenTapDataFromSecondGenBaseCameraLink(undirected, status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    EXPECT_EQ(t.tapDirections[0], 0u);
    // The tap is still counted although the status is an error.
    EXPECT_EQ(t.numCameraTaps, 1u);
}

TEST(InterfaceBuilder, ThirdGenerationWithoutTaps)
{
    InterfaceInfo plain(k8348);
    Set(plain, kAttrScanType, 1);
    Set(plain, kAttrSwapColumns, 0);
    EXPECT_TRUE(InterfaceBuilder::CanBeBuilt(k8348, k8360, plain, kKeys));
    // The same source and types are refused once the key list is empty, so the answer rests on the
    // keys too.
    EXPECT_FALSE(InterfaceBuilder::CanBeBuilt(k8348, k8360, plain, {}));
    int32_t status = 0x3FF60001; // a warning is cleared
    const InterfaceInfo built = InterfaceBuilder::Build(k8348, k8360, plain, kKeys, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(built.GetNumTaps(), 0u);
    // Added by the conversion, for the source holds no such setting.
    EXPECT_EQ(Held(built, kAttrFastRearm), 1u);
    EXPECT_FALSE(built.HasSetting(kAttrNumCameraTaps));
    EXPECT_FALSE(built.HasSetting(kAttrSwapColumns)); // not a key of the target
}

} // namespace
