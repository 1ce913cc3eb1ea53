/*
 * Checks the driver's default attribute table and what a unit makes of it. The table's rows are
 * counted and identified first; then a fake unit is built from it, which copies the rows that have
 * a prototype, and the copies are read for initial values, tried in several execution states, and
 * written to a stream that a second unit loads. The last tests look at duplication itself: what a
 * copy keeps from its prototype and what a held error does. Expected values partly come from the
 * fake unit and its board map, not from the table, so a change to those defaults shows up here.
 */
#include "FakeUnit.h"

#include "../attributes/TextFile.h"

#include "vexa/source/User/Attributes/DefaultAcqUnitAttributeTable.h"
#include "vexa/source/User/Attributes/Policies/PixelFormatManagers.h"
#include "vexa/source/User/Attributes/Policies/ZavennaSensor.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace ExecutionState;

TEST(DefaultAcqUnitTable, HoldsItsRowsInOrderEachIdOnce)
{
    const DefaultAttributeTable table = DefaultAcqUnitAttributeTable();
    // A wrong size ends the test here, which keeps the fixed indexes below, up to 448, inside the
    // table.
    ASSERT_EQ(table.size(), 449u);
    std::set<uint32_t> ids;
    size_t withPrototype = 0;
    for (const DefaultAttributeEntry& row : table) {
        // insert reports false in second when the id is already in the set, so a duplicate row
        // fails and prints its id in hexadecimal.
        EXPECT_TRUE(ids.insert(row.id).second) << std::hex << row.id;
        withPrototype += row.zavenna != nullptr ? 1 : 0;
    }
    EXPECT_EQ(withPrototype, 206u);
    EXPECT_EQ(table[0].id, 0x3FF60004u);
    EXPECT_EQ(table[7].id, 0x3FF604C1u);
    EXPECT_EQ(table[7].zavenna, nullptr);
    EXPECT_EQ(table[448].id, 0x3FF6057Fu);
    // Both calls give the same storage, so all users share one set of prototypes and must not
    // change them.
    EXPECT_EQ(DefaultAcqUnitAttributeTable().data(), table.data()) << "built once";
}

TEST(DefaultAcqUnitTable, PrototypesBelongToNoUnit)
{
    // Only a unit's copy may be read or written.
    int32_t status = 0;
    // A row holds its prototype as the untyped base, so the cast is needed to reach Get. It gives
    // null if the row's value type is not uint32_t.
    auto* prototype = dynamic_cast<TypedAttribute<uint32_t>*>(DefaultAcqUnitAttributeTable()[0].zavenna);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->Get(status), 0u);
    EXPECT_EQ(status, kErrAttributeNotSupported);
}

TEST(DefaultAcqUnitTable, AUnitGetsTheRowsWithAPrototypeAndFallsBackForTheOthers)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    EXPECT_EQ(unit.map.Count(), 206u);
    EXPECT_EQ(unit.map.Find(kAttrFirstFieldOdd), nullptr) << "0x3FF60075 stays absent";
    EXPECT_EQ(unit.map.Find(0x3FF601AA), nullptr);
    int32_t status = 0;
    // Find reports an absent id as null, but the typed lookup behind unit.Get still returns an
    // attribute that can be called: it answers 0 with kErrAttributeNotSupported.
    EXPECT_EQ(unit.Get<uint32_t>(kAttrFirstFieldOdd, status), 0u);
    EXPECT_EQ(status, kErrAttributeNotSupported);
    EXPECT_EQ(unit.tapKinds, std::vector<uint32_t>{0}) << "the copy installs tap kind 0";
}

struct Initial
{
    uint32_t id;
    uint32_t value;
};

TEST(DefaultAcqUnitTable, WordsStartAtTheirTableValues)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    const Initial rows[] = {
        {kAttrUnitReserved0071, 0x7FFFFFFF},
        {kAttrStcOutputFunction, 17},
        {kAttrCameraType, 6},
        {kAttrRowPixelsOverride, 0xFFFFFFFF},
        {kAttrAcquireField, 2},
        {kAttrMaxOnboardFrames, 10},
        {kAttrUnitReserved04EF, 4},
        {kAttrMaxBufferListElements, 65535},
        {kAttrBrightnessMax, 31},
        {kAttrTransferWindowAlignment, 8},
        {kAttrTestImageLineBlanking, 100},
        {kAttrTapFirstDatalane7, 0xFFFFFFFF},
        {kAttrImageFlagInverted, 1}, // the inverse of 0x3FF60539, which starts at 0
        {kAttrFrameTimeout, 84333},  // no trigger paces the frames
        {kAttrBitsPerPixel, 8},      // the board's data width
        {kAttrNumTaps, 1},
        {kAttrCurrentAcqUnitNum, 3},
        {kAttrInterfaceId, 0x2A},
    };
    for (const Initial& row : rows) {
        // A fresh status for each row keeps one failing row from spoiling the checks of the rows
        // after it.
        int32_t status = 0;
        EXPECT_EQ(unit.Get<uint32_t>(row.id, status), row.value) << std::hex << row.id;
        EXPECT_EQ(status, 0) << std::hex << row.id;
    }
}

TEST(DefaultAcqUnitTable, TextsAndRectanglesStartAtTheirTableValues)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    EXPECT_STREQ(unit.Get<KPString>(kAttrCameraFileChannel0, status).c_str(), "img0.vcf");
    EXPECT_STREQ(unit.Get<KPString>(kAttrCameraManufacturer, status).c_str(), "Corvane");
    EXPECT_STREQ(unit.Get<KPString>(kAttrCameraModel, status).c_str(), "QV 95xx Series");
    // The named copy keeps the text alive while both checks below use its pointer.
    const KPString empty = unit.Get<KPString>(kAttrCameraFileDate, status);
    ASSERT_NE(empty.c_str(), nullptr) << "an empty text, not none";
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(unit.Get<Rect>(kAttrStoredUserRect, status), Rect(-1, -1, -1, -1));
    // The last two arguments of Rect are width and height, so bottom is top plus height: -1 + -1 =
    // -2.
    EXPECT_EQ(unit.Get<Rect>(kAttrStoredUserRect, status).bottom, -2);
    EXPECT_EQ(unit.Get<Rect>(kAttrMaxImageRect, status), Rect(0, 0, 640, 480)) << "the unit's sensor";
    EXPECT_EQ(unit.Get<Rect>(kAttrTapValidRect0, status), Rect(0, 0, 640, 480));
    EXPECT_EQ(unit.Get<Rect>(kAttrTapValidRect1, status), Rect());
    EXPECT_EQ(unit.Get<Rect>(kAttrSyncRect, status), Rect(0, 0, 648, 494));
    EXPECT_DOUBLE_EQ(unit.Get<double>(kAttrMinFrameRate, status), 0.012);
    EXPECT_EQ(status, 0);
}

TEST(DefaultAcqUnitTable, AccessWordsDecideWhenARowAnswers)
{
    test::FakeUnit unit(DefaultAcqUnitAttributeTable());
    int32_t status = 0;
    // Write-only: the software trigger.
    unit.Get<uint32_t>(kAttrSendSoftwareTrigger, status);
    EXPECT_EQ(status, kErrAttributeNotReadable);

    // Buffer numbers only while an acquisition has them.
    for (uint32_t id : {kAttrFrameCount, kAttrLastBufferIndex, kAttrLastBufferNum, kAttrLastAcquiredBufferNum,
                        kAttrLastAcquiredBufferIndex, kAttrLastTransferredBufferNum, kAttrLastTransferredBufferIndex}) {
        status = 0;
        unit.state = Initialized;
        unit.Get<uint32_t>(id, status);
        EXPECT_EQ(status, kErrAttributeNotReadable) << std::hex << id;
        status = 0;
        // The fake's progressError is 0, so its buffer numbers can be had in any state. The change
        // from refused to readable therefore comes from the row's access word alone.
        unit.state = Paused;
        unit.Get<uint32_t>(id, status);
        EXPECT_EQ(status, 0) << std::hex << id;
    }

    // Read-only and before-initialization rows.
    unit.state = Initialized;
    status = 0;
    unit.Set<uint32_t>(kAttrBytesPerPixel, 2, status);
    EXPECT_EQ(status, kErrAttributeNotWritable);
    status = 0;
    unit.Set<uint32_t>(kAttrBitsPerComponent, 8, status);
    EXPECT_EQ(status, kErrAttributeNotWritable);
    status = 0;
    // The same write of the same value was refused a moment ago in Initialized; only the state has
    // changed.
    unit.state = Preinitialized;
    unit.Set<uint32_t>(kAttrBitsPerComponent, 8, status);
    EXPECT_EQ(status, 0);
}

TEST(DefaultAcqUnitTable, TheAttributeFileOfAUnitLoadsIntoAnother)
{
    // Before initialization, where the camera file's own rows may be written too.
    test::FakeUnit first(DefaultAcqUnitAttributeTable());
    first.state = Preinitialized;
    int32_t status = 0;
    first.Set<uint32_t>(kAttrGain, 100, status);
    first.Set<double>(kAttrExposure, 20.0, status);
    first.Set<KPString>(kAttrCameraFileDate, KPString("2026-12-28"), status);
    first.Set<Rect>(kAttrAcqWindowRect, Rect(8, 4, 320, 240), status);
    ASSERT_EQ(status, 0);
    test::File file(std::tmpfile());
    first.map.WriteToStream(file.get(), status);
    const std::string text = test::TextOf(file.get());
    EXPECT_EQ(text.substr(0, 4), "206\n");
    // Words are written as signed decimal numbers, id first, so 0xFFFFFFFF appears as -1. The id
    // 0x3FF60466 is 1073087590 in decimal.
    EXPECT_NE(text.find("\n1073087590 -1\n"), std::string::npos) << "0x3FF60466 holds 0xFFFFFFFF";

    test::FakeUnit second(DefaultAcqUnitAttributeTable());
    second.state = Preinitialized;
    // The stream has been written and read as text, so it must go back to its start before the
    // second unit can find the leading count.
    std::rewind(file.get());
    second.map.ReadFromStream(file.get(), status);
    EXPECT_EQ(status, 0) << "read-only and invalid entries load without an error";
    EXPECT_EQ(second.Get<uint32_t>(kAttrGain, status), 100u);
    // Saving and loading does not shift the exposure by a step: 20.00428 / 0.0312 = 641.16 still
    // gives 641 steps.
    EXPECT_DOUBLE_EQ(second.Get<double>(kAttrExposure, status), 20.00428);
    EXPECT_STREQ(second.Get<KPString>(kAttrCameraFileDate, status).c_str(), "2026-12-28");
    EXPECT_EQ(second.Get<Rect>(kAttrAcqWindowRect, status), Rect(8, 4, 320, 240));
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

using BitsPerComponentAttribute =
    AcqUnitAttribute<uint32_t, AttributeManagers::BitsPerComponent<AttributeValidators::EqualToListElement<uint32_t>>>;
using ThresholdAttribute = AcqUnitAttribute<uint32_t, AttributeManagers::BinThresholdHigh>;
using PixelDepthAttribute = AcqUnitAttribute<uint32_t, AttributeManagers::ZavennaBitsPerPixel>;

// The prototypes are given values that a fresh copy does not have (12, a threshold of 77 set by
// the user, a present depth of 12), so anything carried over by the copy would show.
TEST(Duplicate, ACopyStartsAfreshWhateverItsPrototypeHolds)
{
    using namespace AttributeManagers;
    const auto table = test::DefaultTableWith({
        {kAttrBitsPerComponent,
         test::Make<uint32_t>(BitsPerComponent<AttributeValidators::EqualToListElement<uint32_t>>{{}, 12},
                              AttributeAccess::kAlways, AttributeAccess::kAlways)},
        {kAttrBinaryThresholdHigh,
         test::Make<uint32_t>(BinThresholdHigh{77, true}, AttributeAccess::kAlways, AttributeAccess::kAlways)},
        {kAttrBitsPerPixel,
         test::Make<uint32_t>(ZavennaBitsPerPixel{12, true}, AttributeAccess::kAlways, AttributeAccess::kAlways)},
    });
    test::FakeUnit unit(table);
    // GetManager belongs to the concrete attribute type, so the cast must name exactly the manager
    // that the prototype was made with; any other gives null and stops the test at the assertion
    // below.
    const auto* components = dynamic_cast<BitsPerComponentAttribute*>(unit.map.Find(kAttrBitsPerComponent));
    const auto* threshold = dynamic_cast<ThresholdAttribute*>(unit.map.Find(kAttrBinaryThresholdHigh));
    const auto* depth = dynamic_cast<PixelDepthAttribute*>(unit.map.Find(kAttrBitsPerPixel));
    ASSERT_TRUE(components != nullptr && threshold != nullptr && depth != nullptr);
    EXPECT_EQ(components->GetManager().value, 0xFFFFFFFFu);
    EXPECT_FALSE(threshold->GetManager().userSet);
    EXPECT_EQ(threshold->GetManager().value, 0u);
    EXPECT_FALSE(depth->GetManager().present);
    // FakeUnit has two base classes, so the cast picks the one whose address the attribute holds.
    EXPECT_EQ(components->GetAcqUnit(), static_cast<AcqUnitAttributeOwner*>(&unit));
}

TEST(Duplicate, NothingIsCopiedWithAnErrorHeld)
{
    int32_t status = kErrTimeout;
    // The error is already held when the call is made: no copy comes back, and the status keeps
    // the caller's error instead of a new one.
    EXPECT_EQ(DefaultAcqUnitAttributeTable()[0].zavenna->Duplicate(nullptr, status), nullptr);
    EXPECT_EQ(status, kErrTimeout);
}

} // namespace
