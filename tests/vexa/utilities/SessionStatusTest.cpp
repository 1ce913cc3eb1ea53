// Session status and region of interest on the model board, with the geometry attributes these exports reach.
#include "tests/vexa/api/ExportFixture.h"

#include "tests/support/Environment.h"
#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/Policies/GeometryManagers.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using apitest::Stored;
using QVVEXAShared::Rect;
using namespace ExecutionState;

// The manager is built from the rectangle's id and one dimension, so left, top, width and height
// are views of kAttrAcqWindowRect and not four numbers of their own.
Attribute* WindowDimension(uint32_t dimension)
{
    using Manager = AttributeManagers::RedirectRectDimension;
    return AcqUnitAttribute<uint32_t, Manager>::Create(Manager{kAttrAcqWindowRect, dimension}, 0xFFFFFFFF, 0xFFFFFFFF);
}

const Rect kWindow(0, 0, apitest::kWidth, apitest::kHeight);
// The table function that the fixture had installed, saved by SetUp. It must be set before
// WithGeometry first runs, which calls it; a plain function pointer cannot carry it along as a
// capture.
DefaultAttributeTable (*exportTable)() = nullptr;

// Lays the geometry rows over the fixture's table. The rows are built once, on the first call, and
// later calls reuse them, so a different exportTable set afterwards has no effect.
DefaultAttributeTable WithGeometry()
{
    static const std::vector<DefaultAttributeEntry> rows = [] {
        const DefaultAttributeTable theirs = exportTable();
        std::vector<DefaultAttributeEntry> all;
        all.push_back({kAttrAcqInProgress, Stored(uint32_t{0})});
        all.push_back({kAttrAlignedUserLeft, Stored(uint32_t{0})});
        all.push_back({kAttrAlignedUserTop, Stored(uint32_t{0})});
        all.push_back({kAttrAlignedUserWidth, Stored(uint32_t{0})});
        all.push_back({kAttrAlignedUserHeight, Stored(uint32_t{0})});
        // Starts as the full image, the value to which a failed fit must return.
        all.push_back({kAttrAcqWindowRect, Stored(kWindow)});
        all.push_back({kAttrAcqWindowLeft, WindowDimension(AttributeManagers::RectDimension::Left)});
        all.push_back({kAttrAcqWindowTop, WindowDimension(AttributeManagers::RectDimension::Top)});
        all.push_back({kAttrAcqWindowWidth, WindowDimension(AttributeManagers::RectDimension::Width)});
        all.push_back({kAttrAcqWindowHeight, WindowDimension(AttributeManagers::RectDimension::Height)});
        return boardtest::Overlay(theirs, std::move(all));
    }();
    return rows;
}

class SessionStatus : public apitest::ExportTest
{
protected:
    // The order matters: the base set-up comes first, then its table function is saved and
    // replaced, and only then is the session opened, so that its unit is made with the geometry
    // attributes.
    void SetUp() override
    {
        ExportTest::SetUp();
        exportTable = boardParts.defaultAcqUnitTable;
        boardParts.defaultAcqUnitTable = &WithGeometry;
        OpenSession();
        reference = VEXABoard::FindByPublicId(sessionId);
        ASSERT_TRUE(reference);
        unit = reference.GetAcqUnit();
    }
    void TearDown() override
    {
        // The reference is given up before the base class takes the board down, so the test no
        // longer holds the board at that point.
        reference = ScopedBoardReference();
        ExportTest::TearDown();
    }

    // Lives longer than the unit that holds it.
    std::deque<boardtest::TestBufferList> lists;
    // Keeps the board in use while the test works with unit, a plain pointer obtained from it that
    // the test does not own.
    ScopedBoardReference reference;
    VEXAAcqUnit* unit = nullptr;
};

TEST_F(SessionStatus, WithoutABufferListNoBufferIsReported)
{
    uint32_t acquiring = 7;
    uint32_t index = 0;
    EXPECT_EQ(imgSessionStatus(sessionId, &acquiring, &index), 0);
    // With no list there is no last buffer, and 0xFFFFFFFF says so; 0 would be a valid index.
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(acquiring, 0u);
    EXPECT_EQ(imgSessionStatus(sessionId, nullptr, &index), kErrInvalidArgument);
    EXPECT_EQ(imgSessionStatus(0x7FFF0001, &acquiring, &index), kErrInvalidInterfaceOrSession);
}

TEST_F(SessionStatus, TheLastBufferCountsOnlyReceivingElements)
{
    // Four elements, the second of which takes no frames: buffer 7 is the second receiving element's (7 mod 3).
    boardtest::TestBufferList& list = lists.emplace_back(4, apitest::kImage, true);
    // The receiving elements are now 0, 2 and 3.
    list.receiving[1] = false;
    // Eight buffers are numbered 0 to 7, so the last is 7. Since 7 mod 3 is 1, it belongs to the
    // second receiving element, which is element 2 of the list; a plain 7 mod 4 would give 3.
    Acquire(*unit, list, 8);
    uint32_t acquiring = 7;
    uint32_t number = 0;
    uint32_t index = 0;
    EXPECT_EQ(imgSessionStatus_v2(sessionId, &acquiring, &number, &index), 0);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(acquiring, 0u);
}

TEST_F(SessionStatus, RegionsAreSetAndReadDimensionByDimension)
{
    // The arguments run top, left, height, width. Four different values make sure that a swapped
    // pair is noticed: left must be 20 and top 10.
    EXPECT_EQ(imgSessionSetROI(sessionId, 10, 20, 30, 40), 0);
    int32_t status = 0;
    EXPECT_EQ(unit->GetAttributeValue<uint32_t>(kAttrAlignedUserLeft, status), 20u);
    EXPECT_EQ(unit->GetAttributeValue<uint32_t>(kAttrAlignedUserTop, status), 10u);
    EXPECT_EQ(unit->GetAttributeValue<uint32_t>(kAttrAlignedUserWidth, status), 40u);
    EXPECT_EQ(unit->GetAttributeValue<uint32_t>(kAttrAlignedUserHeight, status), 30u);

    EXPECT_EQ(imgSessionConfigureROI(sessionId, 1, 2, 3, 4), 0);
    uint32_t top = 0, left = 0, height = 0, width = 0;
    EXPECT_EQ(imgSessionGetROI(sessionId, &top, &left, &height, &width), 0);
    EXPECT_EQ(top, 1u);
    EXPECT_EQ(left, 2u);
    EXPECT_EQ(height, 3u);
    EXPECT_EQ(width, 4u);
    // Each output may be left out, even all four at once, and the call still succeeds.
    EXPECT_EQ(imgSessionGetROI(sessionId, nullptr, nullptr, nullptr, nullptr), 0);

    EXPECT_EQ(qvvexauSessionConfigureROIInternal(sessionId, 5, 6, 7, 8), 0);
    // The rectangle stores edges as well as sizes: right is left plus width, 6 + 8 = 14, and
    // bottom is top plus height, 5 + 7 = 12.
    const Rect stored = unit->GetAttributeValue<Rect>(kAttrStoredUserRect, status);
    EXPECT_EQ(stored.right, 6 + 8);
    EXPECT_EQ(stored.bottom, 5 + 7);
    // Cleared because they still hold the values from the earlier read; the two null outputs are
    // skipped.
    top = left = 0;
    EXPECT_EQ(qvvexauSessionGetROIInternal(sessionId, &top, &left, nullptr, nullptr), 0);
    EXPECT_EQ(top, 5u);
    EXPECT_EQ(left, 6u);
    EXPECT_EQ(status, 0);
}

TEST_F(SessionStatus, AFailedWindowFitLeavesTheWindowAsItWas)
{
    // A window that starts right of the sensor cannot be fitted, after the window was changed to it.
    uint32_t fitted[4] = {9, 9, 9, 9};
    // Only the sign is checked: errors are negative, and the test does not depend on which one the
    // fit reports.
    EXPECT_LT(
        qvvexauSessionFitAcqWindow(sessionId, 0, 0, 8, 700, 100, 200, &fitted[0], &fitted[1], &fitted[2], &fitted[3]),
        0);
    int32_t status = 0;
    // Read from the unit and not from the call's outputs, because the point is the attribute's
    // value after the failure.
    const Rect window = unit->GetAttributeValue<Rect>(kAttrAcqWindowRect, status);
    EXPECT_EQ(window.left, kWindow.left);
    EXPECT_EQ(window.top, kWindow.top);
    EXPECT_EQ(window.width, kWindow.width);
    EXPECT_EQ(window.height, kWindow.height);
    EXPECT_EQ(status, 0);
}

TEST_F(SessionStatus, UnknownIdsOfTheFittingExportsAreUnknown)
{
    uint32_t value = 0;
    EXPECT_EQ(imgSessionFitROI(0x7FFF0001, 0, 0, 0, 1, 1, &value, &value, &value, &value),
              kErrInvalidInterfaceOrSession);
    // The null outputs do not change the result: an unknown id is reported as such and not as a
    // bad argument.
    EXPECT_EQ(qvvexauSessionFitAcqWindow(0x7FFF0001, 0, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              kErrInvalidInterfaceOrSession);
    EXPECT_EQ(imgSessionGetBufferSize(sessionId, nullptr), kErrInvalidArgument);
}

} // namespace
