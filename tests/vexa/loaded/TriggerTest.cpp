// Triggered frames through the loaded driver, with the board model's clock moved by the test.
#include "tests/vexa/loaded/Host.h"
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include "platform/board/Boards.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace loaded {
namespace {

/// The trigger starts each buffer.
constexpr uint32_t kEachBuffer = 3;
/// Longer than a frame of the sensor at its slowest free-running rate.
constexpr uint64_t kFrameTicks = 2'000'000;
constexpr uint32_t kTimeoutMs = 1000;

class Triggered : public SessionTest
{
protected:
    void SetUp() override
    {
        model.SetClockMode(board::ClockMode::Manual);
        SessionTest::SetUp();
    }
    void TearDown() override
    {
        model.HoldInterrupts(false);
        if (interfaceId != 0) {
            EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
        }
        SessionTest::TearDown();
        model.SetClockMode(board::ClockMode::Paced);
    }
    void StartRing()
    {
        void* ring[4] = {};
        ASSERT_EQ(driver.imgRingSetup(sessionId, 4, ring, 0, 1), 0);
    }
    /// A ring of kRingSize driver buffers, each started by a software trigger.
    void StartTriggeredRing()
    {
        ASSERT_EQ(driver.imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kTimeoutMs,
                                                     kEachBuffer),
                  0);
        ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0);
    }
    /// Each buffer started by a software trigger, and waits that give up after kShortFrameTimeoutMs without one.
    void PaceBySoftwareTrigger()
    {
        ASSERT_EQ(driver.imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kTimeoutMs,
                                                     kEachBuffer),
                  0);
        ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrFrameTimeout, kShortFrameTimeoutMs), 0);
    }
    void Trigger() { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); }
    /// The status of `wait` and the time it took.
    template <typename Wait>
    static std::pair<int32_t, std::chrono::milliseconds> Timed(Wait&& wait)
    {
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = wait();
        return {status,
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
    }
    /// The buffer of that number arrives and holds its frame whole.
    void ExpectFrame(uint32_t number)
    {
        ASSERT_EQ(driver.imgSessionWaitBuffer(sessionId, number, kTimeoutMs), 0) << "buffer " << number;
        EXPECT_EQ(FirstDifference(static_cast<const uint8_t*>(ring[number % kRingSize]), kColumns, 0, 0, kColumns,
                                  kLines, number),
                  "")
            << "buffer " << number;
    }
    /// The frames transferred for `cause` and the time of a few frames after it.
    template <typename Cause>
    uint64_t FramesOf(Cause&& cause)
    {
        const uint64_t before = model.TransfersDone();
        cause();
        for (int frame = 0; frame < 4; ++frame)
            model.Advance(kFrameTicks);
        return model.TransfersDone() - before;
    }

    static constexpr uint32_t kRingSize = 3;
    /// Short enough for a test to wait for a few of them.
    static constexpr uint32_t kShortFrameTimeoutMs = 250;
    void* ring[kRingSize] = {};
    board::BoardModel& model = *board::Boards().front();
};

TEST_F(Triggered, ThreeSoftwareTriggersGiveThreeFrames)
{
    ASSERT_EQ(
        driver.imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kTimeoutMs, kEachBuffer),
        0);
    StartRing();
    EXPECT_EQ(FramesOf([] {}), 0u) << "no frame without a trigger";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FramesOf([&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); }), 1u)
            << "trigger " << i;
}

// The engine finishes a transfer and the driver programs the next one from its interrupt: the frame of a trigger in
// between waits in the board for that transfer instead of going nowhere.
TEST_F(Triggered, ATriggerBeforeTheNextTransferIsProgrammedStillGivesItsFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartTriggeredRing());
    const auto trigger = [&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); };

    EXPECT_EQ(FramesOf(trigger), 1u);
    ASSERT_EQ(driver.imgSessionWaitBuffer(sessionId, 0, kTimeoutMs), 0);

    // Frame 1 is moved, but its interrupt is not served yet, so nothing is programmed for frame 2.
    model.HoldInterrupts(true);
    EXPECT_EQ(FramesOf(trigger), 1u);
    EXPECT_EQ(FramesOf(trigger), 0u) << "nowhere to put the frame yet";
    EXPECT_EQ(FramesOf([&] { model.HoldInterrupts(false); }), 1u) << "the frame goes to the transfer programmed since";

    for (uint32_t number = 1; number < 8; ++number) {
        if (number > 2) {
            EXPECT_EQ(FramesOf(trigger), 1u) << "trigger " << number;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectFrame(number));
    }
    uint32_t lost = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrLostFrames, &lost), 0);
    EXPECT_EQ(lost, 0u);
}

// The board keeps one frame for the transfer not yet programmed; a second frame in that window has nowhere to go and
// is reported lost, never dropped in silence.
TEST_F(Triggered, ASecondTriggerBeforeTheNextTransferIsProgrammedIsReportedLost)
{
    ASSERT_NO_FATAL_FAILURE(StartTriggeredRing());
    const auto trigger = [&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); };

    model.HoldInterrupts(true);
    EXPECT_EQ(FramesOf(trigger), 1u);
    EXPECT_EQ(FramesOf(trigger), 0u) << "held in the board";
    EXPECT_EQ(FramesOf(trigger), 0u) << "lost: the board holds one frame only";
    EXPECT_EQ(FramesOf([&] { model.HoldInterrupts(false); }), 1u) << "the held frame goes to the next transfer";

    uint32_t lost = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrLostFrames, &lost), 0);
    EXPECT_EQ(lost, 1u);
    uint32_t lostList[4] = {};
    EXPECT_EQ(driver.imgSessionGetLostFramesList(sessionId, lostList, 4), 0);
    EXPECT_EQ(lostList[0], 1u) << "the frame after the last one transferred when it was lost";

    // The acquisition goes on: the next trigger gives the next buffer.
    EXPECT_EQ(FramesOf(trigger), 1u);
    for (uint32_t number = 0; number < 3; ++number) {
        ASSERT_NO_FATAL_FAILURE(ExpectFrame(number));
    }
}

// The board counts a lost frame at once and the driver lists it when it serves the interrupt. A reader between the
// two, and a reader after two losses that the board reported with one interrupt, sees as many entries as the count.
TEST_F(Triggered, ALostFrameIsListedAsSoonAsItIsCounted)
{
    ASSERT_NO_FATAL_FAILURE(StartTriggeredRing());
    const auto trigger = [&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); };
    for (uint32_t number = 0; number < kRingSize; ++number) {
        EXPECT_EQ(FramesOf(trigger), 1u);
        ASSERT_NO_FATAL_FAILURE(ExpectFrame(number));
    }
    uint32_t examined = 0;
    void* address = nullptr;
    ASSERT_EQ(driver.imgSessionExamineBuffer2(sessionId, 0, &examined, &address), 0);
    ASSERT_EQ(examined, 0u);

    constexpr uint32_t kUnwritten = 0xA5A5A5A5;
    // Whichever a reader asks first, the list or the count, each catches up with the board on its own.
    const auto expectListed = [&](uint32_t count, bool listFirst) {
        const auto expectCount = [&] {
            uint32_t lost = 0;
            ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLostFrames, &lost), 0);
            ASSERT_EQ(lost, count) << (listFirst ? "the count after the list" : "the count first");
        };
        if (!listFirst) {
            ASSERT_NO_FATAL_FAILURE(expectCount());
        }
        uint32_t list[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
        ASSERT_EQ(driver.imgSessionGetLostFramesList(sessionId, list, 4), 0);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(list[i], i < count ? kRingSize : kUnwritten)
                << "entry " << i << " of " << count << (listFirst ? ", the list first" : ", the list after the count")
                << ": the frame due for the held buffer 0";
        if (listFirst) {
            ASSERT_NO_FATAL_FAILURE(expectCount());
        }
    };
    // The interrupt of each loss waits: the board has counted them, the driver has not served them.
    model.HoldInterrupts(true);
    EXPECT_EQ(FramesOf(trigger), 0u) << "buffer 0 is held";
    ASSERT_NO_FATAL_FAILURE(expectListed(1, true));
    EXPECT_EQ(FramesOf(trigger), 0u) << "buffer 0 is held";
    ASSERT_NO_FATAL_FAILURE(expectListed(2, false));
    EXPECT_EQ(FramesOf(trigger), 0u) << "buffer 0 is held";
    ASSERT_NO_FATAL_FAILURE(expectListed(3, true));
    // Serving the interrupt now lists nothing twice.
    model.HoldInterrupts(false);
    ASSERT_NO_FATAL_FAILURE(expectListed(3, false));
    EXPECT_EQ(driver.imgSessionReleaseBuffer(sessionId), 0);
}

// The board's thread lists each loss as it serves its interrupt while the caller's thread reads the count and the
// list: both go through the ring's lock, so that neither reads an entry or a count half written. The board runs
// free, as fast as its thread can go, and loses every frame once the ring has come round to the examined buffer.
TEST_F(SessionTest, LostFramesAreReadWhileTheBoardListsThem)
{
    board::BoardModel& model = *board::Boards().front();
    void* ring[2] = {};
    ASSERT_EQ(driver.imgRingSetup(sessionId, 2, ring, 0, 1), 0);
    uint32_t examined = 0;
    void* address = nullptr;
    ASSERT_EQ(driver.imgSessionExamineBuffer2(sessionId, 0, &examined, &address), 0);
    model.SetClockMode(board::ClockMode::Unpaced);
    // The next test finds the clock as it was, whatever ends this one.
    const std::unique_ptr<board::BoardModel, void (*)(board::BoardModel*)> paced(
        &model, [](board::BoardModel* clocked) { clocked->SetClockMode(board::ClockMode::Paced); });

    constexpr uint32_t kLosses = 2000;
    constexpr uint32_t kListed = 128;
    uint32_t lost = 0;
    uint32_t reads = 0;
    for (const auto start = std::chrono::steady_clock::now();
         lost < kLosses && std::chrono::steady_clock::now() - start < std::chrono::seconds(30); ++reads) {
        uint32_t now = 0;
        uint32_t list[kListed] = {};
        ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLostFrames, &now), 0);
        ASSERT_EQ(driver.imgSessionGetLostFramesList(sessionId, list, kListed), 0);
        ASSERT_GE(now, lost) << "the count never goes back";
        lost = now;
    }
    // However slow the machine, the list has come round more than once while it was read.
    EXPECT_GT(lost, 2 * kListed) << "in " << reads << " reads";
    EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
}

// The count and the list stay as they were after a stop, and a new start counts from 0 again, though the board's
// counter went back to 0 only as the start configured it and then counted past what it held before.
TEST_F(Triggered, TheLostFramesOfAStoppedAcquisitionStayUntilTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartTriggeredRing());
    const auto trigger = [&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); };
    const auto loseFrames = [&](uint32_t losses) {
        for (uint32_t number = 0; number < kRingSize; ++number)
            EXPECT_EQ(FramesOf(trigger), 1u);
        uint32_t examined = 0;
        void* address = nullptr;
        ASSERT_EQ(driver.imgSessionExamineBuffer2(sessionId, 0, &examined, &address), 0);
        model.HoldInterrupts(true);
        for (uint32_t i = 0; i < losses; ++i)
            EXPECT_EQ(FramesOf(trigger), 0u) << "buffer 0 is held";
    };
    const auto expectLost = [&](uint32_t count, const char* when) {
        uint32_t lost = 0;
        ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLostFrames, &lost), 0) << when;
        EXPECT_EQ(lost, count) << when;
        uint32_t list[4] = {};
        ASSERT_EQ(driver.imgSessionGetLostFramesList(sessionId, list, 4), 0) << when;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(list[i], i < count ? kRingSize : 0u) << when << ", entry " << i;
    };

    ASSERT_NO_FATAL_FAILURE(loseFrames(2));
    ASSERT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
    model.HoldInterrupts(false);
    ASSERT_NO_FATAL_FAILURE(expectLost(2, "after the stop"));

    ASSERT_EQ(driver.imgSessionStartAcquisition(sessionId), 0);
    ASSERT_NO_FATAL_FAILURE(expectLost(0, "at the new start"));
    ASSERT_NO_FATAL_FAILURE(loseFrames(3));
    ASSERT_NO_FATAL_FAILURE(expectLost(3, "three lost since the new start, not yet served"));
    model.HoldInterrupts(false);
    ASSERT_NO_FATAL_FAILURE(expectLost(3, "three lost since the new start"));
    EXPECT_EQ(driver.imgSessionReleaseBuffer(sessionId), 0);
}

// The engine does not write a buffer that the caller examines: once the ring has come round to it, every frame is
// lost and no buffer comes, so a second examine that asks for the buffer due there (the next one, once the others are
// full) waits for it until the first is released, and then gets it. One that asks for a buffer that comes gets it and
// is refused, since one buffer at a time can be examined.
TEST_F(Triggered, AnExaminedBufferStopsTheRingUntilItIsReleased)
{
    // Long enough that a wait ends only when its buffer comes.
    constexpr uint32_t kLongTimeoutMs = 20000;
    ASSERT_EQ(driver.imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kLongTimeoutMs,
                                                 kEachBuffer),
              0);
    ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0);
    const auto trigger = [&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); };
    const auto examine = [&](uint32_t wanted, uint32_t& number, void*& address) {
        return driver.imgSessionExamineBuffer2(sessionId, wanted, &number, &address);
    };

    EXPECT_EQ(FramesOf(trigger), 1u);
    uint32_t number = 0;
    void* address = nullptr;
    ASSERT_EQ(examine(0, number, address), 0);
    ASSERT_EQ(address, ring[0]);
    for (uint32_t more = 1; more < kRingSize; ++more)
        EXPECT_EQ(FramesOf(trigger), 1u) << "buffer " << more << " goes to a buffer nobody holds";
    EXPECT_EQ(examine(kRingSize - 1, number, address), kErrBufferAlreadyExtracted);

    // Buffer kRingSize is due in the examined buffer 0.
    EXPECT_EQ(FramesOf(trigger), 0u);
    uint32_t lost = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrLostFrames, &lost), 0);
    EXPECT_EQ(lost, 1u);
    uint32_t second = 0;
    void* secondAddress = nullptr;
    auto waiting = std::async(std::launch::async, [&] { return examine(kRingSize, second, secondAddress); });
    EXPECT_EQ(FramesOf(trigger), 0u) << "buffer 0 is still examined";
    EXPECT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "nothing came for the second examine";

    EXPECT_EQ(driver.imgSessionReleaseBuffer(sessionId), 0);
    EXPECT_EQ(FramesOf(trigger), 1u) << "the ring goes on once buffer 0 is released";
    ASSERT_EQ(waiting.get(), 0);
    EXPECT_EQ(second, kRingSize);
    ASSERT_EQ(secondAddress, ring[0]);
    EXPECT_EQ(FirstDifference(static_cast<const uint8_t*>(secondAddress), kColumns, 0, 0, kColumns, kLines, kRingSize),
              "");
    EXPECT_EQ(driver.imgSessionReleaseBuffer(sessionId), 0);
}

/// The same with the interface opened for the host, whose extract works only on such an interface.
class TriggeredForTheHost : public Triggered
{
protected:
    void SetUp() override
    {
        model.SetClockMode(board::ClockMode::Manual);
        ASSERT_TRUE(host.Loaded());
        ASSERT_EQ(host.imgInterfaceOpen_WB("boardIndex:0", &interfaceId), 0);
        ASSERT_EQ(host.imgSessionOpen(interfaceId, &sessionId), 0);
    }

    HostDriver host;
};

// A ring that stands still behind an examined buffer brings no more buffers, so a wait for one far ahead can only
// end by its time-out: one time-out without a buffer, not one for every buffer between the last and the wanted one.
TEST_F(TriggeredForTheHost, AWaitOnARingThatStandsStillEndsAfterOneTimeout)
{
    constexpr uint32_t kLast = kRingSize - 1;
    // A time-out for each buffer to come would be 10 s for the one, and 20 ms for the other, its product wrapped in 32
    // bits.
    constexpr uint32_t kFarAhead = 40;
    constexpr uint32_t kWrappingAhead = kLast + 85'899'346;
    static_assert(static_cast<uint32_t>((kWrappingAhead - kLast) * kShortFrameTimeoutMs) == 20);
    ASSERT_NO_FATAL_FAILURE(PaceBySoftwareTrigger());
    ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0);
    const auto trigger = [&] { Trigger(); };
    EXPECT_EQ(FramesOf(trigger), 1u);
    uint32_t number = 0;
    void* address = nullptr;
    ASSERT_EQ(driver.imgSessionExamineBuffer2(sessionId, 0, &number, &address), 0);
    for (uint32_t more = 1; more < kRingSize; ++more)
        EXPECT_EQ(FramesOf(trigger), 1u);
    EXPECT_EQ(FramesOf(trigger), 0u) << "the next buffer is due in the examined one";

    std::vector<uint8_t> copy(kColumns * kLines);
    uint32_t ahead = 0;
    const struct
    {
        const char* name;
        std::function<int32_t()> wait;
    } waits[] = {
        {"wait", [&] { return driver.imgSessionWaitBuffer(sessionId, ahead, kShortFrameTimeoutMs); }},
        {"copy by number",
         [&] {
             return driver.imgSessionCopyBufferByNumber(sessionId, ahead, copy.data(), kImgOverwriteGetNewest, nullptr,
                                                        nullptr);
         }},
        {"examine", [&] { return driver.imgSessionExamineBuffer2(sessionId, ahead, &number, &address); }},
        {"the host's extract",
         [&] {
             WB_GRImage image{};
             uint32_t width = 0, height = 0;
             return host.imgExtractBuffer_WB(sessionId, ahead, kImgOverwriteGetNewest, &image, &number, &width,
                                             &height);
         }},
        {"a queued copy",
         [&] {
             const uint32_t occurrence = wirebench::NewOccurrence();
             int32_t status = host.imgSessionCopyAreaWithOccur(sessionId, ahead, 0, 0, kLines, kColumns, copy.data(),
                                                               kColumns, kImgOverwriteGetNewest, &occurrence);
             if (status == 0 && !wirebench::WaitOnOccurrence(occurrence, 0, 30'000))
                 status = kErrOccurrenceNotFired;
             uint32_t copied = 0, index = 0, notReady = 0;
             if (status == 0)
                 status = host.imgGetOccurData(&occurrence, &copied, &index, nullptr, &notReady);
             wirebench::DisposeOccurrence(occurrence);
             return status;
         }},
    };
    for (const uint32_t distance : {kFarAhead, kWrappingAhead})
        for (const auto& [name, wait] : waits) {
            ahead = distance;
            const auto [status, waited] = Timed(wait);
            EXPECT_EQ(status, kErrTimeout) << name << " for " << distance;
            EXPECT_GE(waited.count(), kShortFrameTimeoutMs) << name << " for " << distance;
            EXPECT_LT(waited.count(), 4 * kShortFrameTimeoutMs)
                << name << " for " << distance << ": a time-out for each of the buffers to come";
        }
    EXPECT_EQ(driver.imgSessionReleaseBuffer(sessionId), 0);
    EXPECT_EQ(FramesOf(trigger), 1u) << "the ring goes on once buffer 0 is released";
}

// A synchronous start waits for the pass over its list one frame timeout at a time: a camera that stands still after
// the first buffer ends it after one more frame timeout, not after one for every buffer of the list.
TEST_F(Triggered, ASynchronousAcquisitionThatStandsStillEndsAfterOneTimeout)
{
    constexpr uint32_t kBuffers = 12;
    ASSERT_NO_FATAL_FAILURE(PaceBySoftwareTrigger());
    void* buffers[kBuffers] = {};
    uint32_t values[kBuffers] = {};
    ASSERT_EQ(driver.imgSequenceSetup(sessionId, kBuffers, buffers, values, 0, 0), 0);

    auto acquisition = std::async(
        std::launch::async, [&] { return Timed([&] { return driver.imgSessionAcquire(sessionId, 0, nullptr); }); });
    uint32_t acquiring = 0;
    for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         acquiring == 0 && std::chrono::steady_clock::now() < limit;)
        ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrAcqInProgress, &acquiring), 0);
    ASSERT_NE(acquiring, 0u) << "the acquisition never started";
    EXPECT_EQ(FramesOf([&] { Trigger(); }), 1u);

    ASSERT_EQ(acquisition.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [status, waited] = acquisition.get();
    EXPECT_EQ(status, kErrTimeout);
    EXPECT_GE(waited.count(), kShortFrameTimeoutMs);
    EXPECT_LT(waited.count(), 4 * kShortFrameTimeoutMs) << "a frame timeout for each buffer of the list";
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrAcqInProgress, &acquiring), 0);
    EXPECT_EQ(acquiring, 0u) << "the acquisition is stopped";
}

TEST_F(Triggered, AFrameHeldWhenTheAcquisitionStopsDoesNotReachTheNextOne)
{
    ASSERT_EQ(
        driver.imgSessionTriggerConfigure2(sessionId, kImgSignalSoftware, 0, kImgPolarityAsIs, kTimeoutMs, kEachBuffer),
        0);
    StartRing();
    const auto trigger = [&] { EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSendSoftwareTrigger, 1), 0); };
    model.HoldInterrupts(true);
    EXPECT_EQ(FramesOf(trigger), 1u);
    EXPECT_EQ(FramesOf(trigger), 0u) << "held in the board";
    ASSERT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
    model.HoldInterrupts(false);
    EXPECT_EQ(FramesOf([&] { StartRing(); }), 0u) << "no frame without a trigger";
    EXPECT_EQ(FramesOf(trigger), 1u);
}

TEST_F(Triggered, AnEdgeOnAnIsolatedInputGivesOneFrame)
{
    ASSERT_EQ(
        driver.imgSessionTriggerConfigure2(sessionId, kImgSignalIsoIn, 0, kImgPolarityAsIs, kTimeoutMs, kEachBuffer),
        0);
    StartRing();
    EXPECT_EQ(FramesOf([] {}), 0u);
    EXPECT_EQ(FramesOf([&] { model.SetIsolatedInput(0, true); }), 1u);
    EXPECT_EQ(FramesOf([] {}), 0u) << "a level is no further edge";
    EXPECT_EQ(FramesOf([&] { model.SetIsolatedInput(0, false); }), 0u) << "nor is a falling edge";
}

} // namespace
} // namespace loaded
