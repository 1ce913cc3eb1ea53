#include "vexa/source/Kernel/Units/Interrupt/UserModeInterrupt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kSomeError = -1;

class Collector : public ::testing::Test
{
protected:
    Collector() : collector(nullptr, status) {}
    ~Collector() override
    {
        if (signal != nullptr)
            syncClose(signal);
    }

    /// Installs a fresh event as the signal and returns it.
    iSync* InstallSignal()
    {
        signal = syncOpen(SyncParamEvent(kSyncKindAutoResetEvent, kSyncAttrTokenSettable), &status);
        collector.Enable(signal->getKernelToken(&status), status);
        return signal;
    }
    bool Posted()
    {
        int32_t wait = 0;
        return signal->acquire(0, &wait) == 1;
    }

    int32_t status = 0;
    UserModeInterrupt collector;
    iSync* signal = nullptr;
};

TEST_F(Collector, LineReportsAddEdgesKeepTheLastStateAndStormsStayUntilCleared)
{
    const uint32_t first[] = {1, 0, 2};
    const uint32_t second[] = {3, 0, 0};
    const uint8_t storms[] = {0, 1, 0};
    const uint8_t calm[] = {0, 0, 0};
    collector.QLNKChanged(0x5, first, storms, 3, status);
    collector.QLNKChanged(0x2, second, calm, 3, status);
    UserModeInterruptInfo info = collector.Collect(false, status);
    EXPECT_EQ(info.qlnkChanged, 1);
    EXPECT_EQ(info.qlnkState, 0x2u);
    EXPECT_EQ(std::vector<uint32_t>(info.qlnkEdges, info.qlnkEdges + 3), (std::vector<uint32_t>{4, 0, 2}));
    EXPECT_EQ(std::vector<uint8_t>(info.qlnkStorm, info.qlnkStorm + 3), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(info.extTrigChanged, 0);

    info = collector.Collect(true, status);
    EXPECT_EQ(info.qlnkEdges[0], 4u) << "a collection without clear keeps counting";
    info = collector.Collect(false, status);
    EXPECT_EQ(info.qlnkChanged, 0);
    EXPECT_EQ(info.qlnkEdges[0], 0u);
    EXPECT_EQ(info.qlnkStorm[1], 0);
    EXPECT_EQ(status, 0);
}

TEST_F(Collector, EachFamilyAndUnitKeepsItsOwnNews)
{
    const uint32_t edges[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    collector.ExtTrigChanged(0x1FF, edges, nullptr, 12, status);
    collector.IsoInChanged(0x1, edges, nullptr, 3, status);
    collector.IsoOutChanged(0x4, edges, nullptr, 3, status);
    const BufferNumber seven = 7, eight = 8;
    collector.AICChanged(1, &seven, status);
    collector.TICChanged(1, &eight, status);
    collector.FrameStart(0, status);
    collector.AcquisitionError(0, 5, status);
    collector.AcquisitionEngineStopped(0, false, status);
    collector.PrimaryEngineStopped(0, true, status);

    const UserModeInterruptInfo info = collector.Collect(false, status);
    EXPECT_EQ(info.extTrigState, 0x1FFu);
    EXPECT_EQ(info.extTrigEdges[8], 1u) << "a count above the line count stops at the last line";
    EXPECT_EQ(info.isoInState, 0x1u);
    EXPECT_EQ(info.isoOutState, 0x4u);
    EXPECT_EQ(info.qlnkChanged, 0);
    EXPECT_EQ(info.acqUnit[1].aicChanged, 1);
    EXPECT_EQ(info.acqUnit[1].lastAcquiredBufferNumber, 7u);
    EXPECT_EQ(info.acqUnit[1].lastTransferredBufferNumber, 8u);
    EXPECT_EQ(info.acqUnit[0].lastTransferredBufferNumber, kNoBufferNumber);
    EXPECT_EQ(info.acqUnit[0].frameStart, 1);
    EXPECT_EQ(info.acqUnit[0].acquisitionError[5], 1);
    EXPECT_EQ(info.acqUnit[0].acquisitionEngineStopped, 1);
    EXPECT_EQ(info.acqUnit[0].primaryEngineStopNotice, 1);
    EXPECT_EQ(info.acqUnit[0].primaryEngineStopped, 1);

    const UserModeInterruptInfo again = collector.Collect(true, status);
    EXPECT_EQ(again.acqUnit[1].lastTransferredBufferNumber, 8u);
    EXPECT_EQ(collector.Collect(false, status).acqUnit[1].lastTransferredBufferNumber, kNoBufferNumber);
}

TEST_F(Collector, NoticesPostTheInstalledSignalOnly)
{
    collector.FrameStart(0, status);
    InstallSignal();
    EXPECT_EQ(collector.Collect(false, status).acqUnit[0].frameStart, 0) << "an enable empties the record";
    EXPECT_FALSE(Posted());

    collector.FrameStart(0, status);
    EXPECT_TRUE(Posted());
    int32_t failed = kSomeError;
    collector.FrameStart(1, failed);
    EXPECT_FALSE(Posted()) << "a notice with an error in its status does nothing";
    EXPECT_EQ(collector.Collect(false, status).acqUnit[1].frameStart, 0);

    collector.Disable(status);
    collector.Disable(status);
    collector.FrameStart(0, status);
    EXPECT_FALSE(Posted());
    EXPECT_EQ(collector.Collect(false, status).acqUnit[0].frameStart, 1) << "news still gathers without a signal";
    EXPECT_EQ(status, 0);
}

TEST_F(Collector, ATokenThatNamesNothingKeepsTheSignalAndTheRecord)
{
    InstallSignal();
    collector.FrameStart(0, status);
    ASSERT_TRUE(Posted());
    int32_t enable = 0;
    collector.Enable(iSync::tKernelToken{{0x1234, 0x5678}}, enable);
    EXPECT_EQ(enable, kKslStatusInvalidHandle);
    EXPECT_EQ(collector.Collect(false, status).acqUnit[0].frameStart, 1);
    collector.FrameStart(0, status);
    EXPECT_TRUE(Posted());

    int32_t failed = kSomeError;
    const UserModeInterruptInfo empty = collector.Collect(false, failed);
    EXPECT_EQ(empty.acqUnit[0].frameStart, 0) << "a failed status gets the empty record";
    EXPECT_EQ(empty.acqUnit[0].lastAcquiredBufferNumber, kNoBufferNumber);
}

} // namespace
