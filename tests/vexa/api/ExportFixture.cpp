#include "tests/vexa/api/ExportFixture.h"

#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"
#include "vexa/source/User/Buffer/BufferListContainer.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"
#include "vexa/source/User/ThreadPool/ThreadPool.h"

#include <vector>

namespace apitest {

namespace {

DefaultAttributeTable (*fixtureTable)() = nullptr;

/// The fixture's rows and ours, built once per process.
DefaultAttributeTable Table()
{
    static const std::vector<DefaultAttributeEntry> rows = [] {
        const DefaultAttributeTable theirs = fixtureTable();
        std::vector<DefaultAttributeEntry> all;
        all.push_back({kTextAttribute, Stored(KPString("Maker"))});
        all.push_back({kDoubleAttribute, Stored(0.0)});
        all.push_back({kAttrCurrentBufList, Stored(uint32_t{0})});
        all.push_back({kAttrRowPixelsOverride, Stored(uint32_t{0})});
        // What camera files read and write of a unit besides its settings.
        all.push_back({kAttrCameraModel, Stored(KPString(""))});
        all.push_back({kAttrCameraFileDate, Stored(KPString(""))});
        all.push_back({kAttrChannel, Stored(uint32_t{0})});
        all.push_back({kAttrCameraFileChannel0, Stored(KPString("cam0.vcf"))});
        // The tap geometry that storing a camera file captures: one tap over the whole image.
        all.push_back({kAttrTapDemystifyType, Stored(uint32_t{TapDemystifyKind::Normal})});
        for (uint32_t tap = 0; tap < kTapTableSize; ++tap) {
            all.push_back({TapDemystify::TapValidRectAttrKey(tap),
                           Stored(tap == 0 ? QVVEXAShared::Rect(0, 0, kWidth, kHeight) : QVVEXAShared::Rect())});
            all.push_back({tapFirstDatalaneAttr[tap], Stored(kNoDatalane)});
            all.push_back({TapDemystify::TapDirAttrKey(tap), Stored(uint32_t{0})});
        }
        return boardtest::Overlay(theirs, std::move(all));
    }();
    return rows;
}

} // namespace

void ExportTest::SetUp()
{
    userSideSteps.startBufferManager = &BufferManager::Initialize;
    userSideSteps.startBufferListContainer = &BufferListContainer::Initialize;
    userSideSteps.stopBufferListContainer = &BufferListContainer::Shutdown;
    userSideSteps.stopBufferManager = &BufferManager::Shutdown;
    ThreadPool::Start();
    BoardTest::SetUp();
    fixtureTable = boardParts.defaultAcqUnitTable;
    boardParts.defaultAcqUnitTable = &Table;
}

void ExportTest::TearDown()
{
    VEXABoard::CloseAll();
    ThreadPool::Stop();
    BoardTest::TearDown();
    userSideSteps = UserSideSteps{.closeAllBoards = userSideSteps.closeAllBoards};
}

void ExportTest::OpenSession()
{
    ASSERT_EQ(imgInterfaceOpen("boardIndex:0", &interfaceId), 0);
    ASSERT_EQ(imgSessionOpen(interfaceId, &sessionId), 0);
}

} // namespace apitest
