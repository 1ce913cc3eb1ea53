// Snaps, rings, waits and triggers through the loaded driver, against the board model's frames.
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include "platform/board/Boards.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace loaded {
namespace {

using Acquisition = SessionTest;

TEST_F(Acquisition, ASnapAreaGivesTheCropAndTheSameCropAgain)
{
    constexpr uint32_t kTop = 100, kLeft = 64, kHeight = 50, kWidth = 80;
    // The second pass would show any region or buffer state that the first snap left behind. Each
    // pass has a fresh block of 80 x 50 = 4000 bytes filled with 0xEE, so old pixels cannot
    // satisfy the comparison.
    for (int call = 0; call < 2; ++call) {
        std::vector<uint8_t> area(kWidth * kHeight, 0xEE);
        void* destination = area.data();
        // The destination is not null, so the image goes into the caller's block and the pointer
        // must come back unchanged. With 0 as the last argument the rows are packed, which is why
        // the comparison uses kWidth as the pitch.
        ASSERT_EQ(driver.imgSnapArea(sessionId, &destination, kTop, kLeft, kHeight, kWidth, 0), 0) << "call " << call;
        EXPECT_EQ(destination, area.data());
        EXPECT_EQ(FirstDifference(area.data(), kWidth, kLeft, kTop, kWidth, kHeight, 0), "") << "call " << call;
    }
    // The session's own region is back.
    uint32_t width = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrRoiWidth, &width), 0);
    EXPECT_EQ(width, kColumns);
}

TEST_F(Acquisition, ASnapAreaReportsTheFaultThatTheUnitsValidationFindsFirst)
{
    // Rows of 60 bytes break both the row-bytes alignment and the quadrant alignment; the unit checks the rows first.
    constexpr uint32_t kTop = 0, kLeft = 16, kHeight = 100, kWidth = 60, kRowPixels = 60;
    // A null pointer asks for a driver buffer. The fixture's own address serves merely as some
    // non-null pointer, since the call is expected to be refused before an image is written.
    for (void* given : {static_cast<void*>(nullptr), static_cast<void*>(this)}) {
        void* image = given;
        EXPECT_EQ(driver.imgSnapArea(sessionId, &image, kTop, kLeft, kHeight, kWidth, kRowPixels),
                  kErrRowBytesMisaligned)
            << (given == nullptr ? "driver buffer" : "caller's buffer");
    }
    uint32_t width = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrRoiWidth, &width), 0);
    EXPECT_EQ(width, kColumns) << "the region is restored";

    // The same region is now set attribute by attribute, so the unit's own validation can be asked
    // directly and must give the code that the snap returned.
    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrRoiLeft, kLeft), 0);
    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrRoiTop, kTop), 0);
    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrRoiWidth, kWidth), 0);
    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrRoiHeight, kHeight), 0);
    ASSERT_EQ(driver.imgSetAttribute2(sessionId, kAttrRowPixels, kRowPixels), 0);
    EXPECT_EQ(driver.qvvexauValidate(sessionId), kErrRowBytesMisaligned);
}

TEST_F(Acquisition, AClimbThatFailsForWantOfBuffersLeavesTheUnitHoldingTheEmptyList)
{
    uint32_t list = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrCurrentBufList, &list), kErrNoBufferList);
    // The climb fails, but its failure does not undo the list it attached, so the read that gave
    // kErrNoBufferList before now succeeds.
    EXPECT_EQ(driver.qvvexauChangeExecutionState(sessionId, kImgStateAcquisitionConfigured), kErrBufferTooSmall);
    // Validated against the empty list, which is the first list a fresh load makes.
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrCurrentBufList, &list), 0);
    EXPECT_EQ(list, 0x803604A6u);
    // Taken down, the unit gives the list back.
    EXPECT_EQ(driver.qvvexauChangeExecutionState(sessionId, kImgStateInitialized), 0);
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrCurrentBufList, &list), kErrNoBufferList);
}

TEST_F(Acquisition, RefusalsOfListsAndIds)
{
    // One list element of `size` bytes at `offset` into an aligned block.
    const auto configure = [&](uint32_t size, uint32_t offset) {
        // Words of 64 bits keep the start aligned. The division can drop up to 7 bytes and the
        // offset adds at most 1, so the 16 bytes of the two extra words keep the element inside
        // the block.
        std::vector<uint64_t> block(kFrameBytes / sizeof(uint64_t) + 2);
        uint32_t list = 0;
        EXPECT_EQ(driver.imgCreateBufList(1, &list), 0);
        EXPECT_EQ(
            driver.imgSetBufferElement2(list, 0, kBufItemAddress, reinterpret_cast<uint8_t*>(block.data()) + offset),
            0);
        EXPECT_EQ(driver.imgSetBufferElement2(list, 0, kBufItemListBufferSize, size), 0);
        EXPECT_EQ(driver.imgSetBufferElement2(list, 0, kBufItemCommand, uint32_t{kImgCommandStop}), 0);
        const int32_t status = driver.imgSessionConfigure(sessionId, list);
        // The list is disposed of while the block still exists, because its element points into
        // it. The status is taken first, so the disposal cannot hide it.
        EXPECT_EQ(driver.imgDisposeBufList(list, 0), 0);
        return status;
    };
    // The limits are exact: a full frame is accepted, one byte less is too small, and a full frame
    // that starts one byte off is misaligned.
    EXPECT_EQ(configure(kFrameBytes, 0), 0);
    EXPECT_EQ(configure(kFrameBytes - 1, 0), kErrBufferTooSmall);
    EXPECT_EQ(configure(kFrameBytes, 1), kErrBufferMisaligned);

    const uint32_t closed = interfaceId;
    ASSERT_EQ(driver.imgClose(closed, 1), 0);
    // The test has closed the interface itself, so the fixture's id is cleared, and the old value
    // is kept in closed for the refused read.
    interfaceId = 0;
    uint32_t width = 0;
    EXPECT_EQ(driver.imgGetAttribute(closed, kAttrRoiWidth, &width), kErrInvalidInterfaceOrSession);
}

TEST_F(Acquisition, ASnapWithBothOffsetsPutsTheImageAtItsByteOffset)
{
    constexpr uint32_t kOffsetPixels = 8, kOffsetLines = 2;
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrImageOffsetX, kOffsetPixels), 0);
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrImageOffsetY, kOffsetLines), 0);
    uint32_t rowPixels = 0;
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrRowPixels, &rowPixels), 0);
    // The snap gives back the start of the buffer and not the first pixel, so the offset is added
    // by hand below. With a pitch of 640, for example, the image would begin at byte 2 x 640 + 8 =
    // 1288.
    void* image = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &image), 0);
    ASSERT_NE(image, nullptr);
    // The board writes rows at the unit's pitch, from (lines x pitch + pixels) bytes on.
    const uint8_t* first = static_cast<const uint8_t*>(image) + kOffsetLines * rowPixels + kOffsetPixels;
    EXPECT_EQ(FirstDifference(first, rowPixels, 0, 0, kColumns, kLines, 0), "");
}

TEST_F(Acquisition, ASessionBufferIsReportedButAWrittenAddressIsNeverUsed)
{
    void* image = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &image), 0);
    // The attribute holds 32 bits, so on a 64-bit target just the low half of the pointer can be
    // compared.
    const auto low32 = [](const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); };
    uint32_t address = 0, size = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrSessionBufferAddress0, &address), 0);
    EXPECT_EQ(address, low32(image));
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrSessionBufferSize0, &size), 0);
    EXPECT_GE(size, kFrameBytes);

    // Files and the remote tool write these; the next snap still goes to the unit's own buffer.
    std::vector<uint8_t> elsewhere(2 * kFrameBytes, 0x5A);
    EXPECT_EQ(
        driver.imgSetAttribute(sessionId, kAttrSessionBufferAddress0, reinterpret_cast<uintptr_t>(elsewhere.data())),
        0);
    EXPECT_EQ(driver.imgSetAttribute(sessionId, kAttrSessionBufferSize0, 2 * kFrameBytes), 0);
    void* again = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &again), 0);
    EXPECT_EQ(again, image);
    // A count below the vector's size would mean that the snap had changed bytes in the written
    // address's block.
    EXPECT_EQ(std::count(elsewhere.begin(), elsewhere.end(), 0x5A), static_cast<std::ptrdiff_t>(elsewhere.size()));
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrSessionBufferAddress0, &address), 0);
    EXPECT_EQ(address, low32(image));
}

TEST_F(Acquisition, AFailedRingSetupHandsBackNoneOfTheBuffersItMade)
{
    // An odd offset misaligns every element, so the list is refused after its buffers were made.
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrImageOffsetX, 1), 0);
    void* ring[3] = {};
    // The entries must be null after the failure, so that the caller is not left with addresses of
    // buffers that the refused setup made.
    EXPECT_EQ(driver.imgRingSetup(sessionId, 3, ring, 0, 0), kErrBufferMisaligned);
    for (void* entry : ring)
        EXPECT_EQ(entry, nullptr);

    // A retry makes buffers of its own.
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrImageOffsetX, 0), 0);
    ASSERT_EQ(driver.imgRingSetup(sessionId, 3, ring, 0, 0), 0);
    EXPECT_NE(ring[0], nullptr);
    EXPECT_NE(ring[1], ring[0]);
    EXPECT_NE(ring[2], ring[1]);
}

TEST_F(Acquisition, AWaitForABufferLetsOthersReadAndEndsWithTheStop)
{
    void* ring[4] = {};
    // The last argument starts the acquisition with the setup: buffer numbers advance below
    // without a separate start call.
    ASSERT_EQ(driver.imgRingSetup(sessionId, 4, ring, 0, 1), 0);
    // Atomic because the main thread reads it while the waiter runs. waitStatus can be a plain
    // integer since it is read after the join.
    std::atomic<bool> waiting{true};
    int32_t waitStatus = 0;
    std::thread waiter([&] {
        uint32_t number = 0;
        void* address = nullptr;
        // Far ahead: the wait lasts until the stop.
        waitStatus = driver.imgSessionExamineBuffer2(sessionId, 100000, &number, &address);
        waiting = false;
    });
    // Attributes read meanwhile, and the acquisition keeps going.
    uint32_t first = 0, later = 0;
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &first), 0);
    // At least three more buffers must complete while the other thread waits, which shows that the
    // wait blocks neither attribute reads nor the acquisition.
    ASSERT_TRUE(test::Eventually(
        [&] { return driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &later) == 0 && later > first + 2; }));
    EXPECT_TRUE(waiting);
    // The stop has to come before the join, because the waiter returns when the acquisition ends
    // and the join would otherwise block.
    EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
    waiter.join();
    EXPECT_EQ(waitStatus, kErrBufferNotAvailable);
}

TEST_F(Acquisition, ClosingTheInterfaceEndsAWaitWithAnError)
{
    void* ring[4] = {};
    ASSERT_EQ(driver.imgRingSetup(sessionId, 4, ring, 0, 1), 0);
    int32_t waitStatus = 0;
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        uint32_t number = 0;
        void* address = nullptr;
        started = true;
        waitStatus = driver.imgSessionExamineBuffer2(sessionId, 100000, &number, &address);
    });
    ASSERT_TRUE(test::Eventually([&] { return started.load(); }));
    uint32_t last = 0;
    // The flag is set just before the wait is entered, so letting the buffer number pass 2 gives
    // the thread time to be inside the call when the interface is closed.
    ASSERT_TRUE(test::Eventually(
        [&] { return driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &last) == 0 && last > 2; }));
    EXPECT_EQ(driver.imgClose(interfaceId, 1), 0);
    interfaceId = 0;
    waiter.join();
    // Any error code is accepted here, while the stop in the test above must give
    // kErrBufferNotAvailable.
    EXPECT_LT(waitStatus, 0) << std::hex << waitStatus;
}

// Counts across callbacks that may run on other threads, hence atomic. It outlives a single test,
// so the test clears it before use.
std::atomic<int> servedWaits{0};

uint32_t CountServed(uint32_t, int32_t status, uint32_t, void*)
{
    // Waits that end with an error are not counted, so they cannot make up the expected four.
    if (status == 0)
        ++servedWaits;
    return 0;
}

TEST_F(Acquisition, FourAsynchronousWaitsAreServedAtOnce)
{
    servedWaits = 0;
    void* ring[4] = {};
    ASSERT_EQ(driver.imgRingSetup(sessionId, 4, ring, 0, 1), 0);
    // All four wait for the same signal and edge, so they are pending together and one must not
    // use up the event for the others.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(
            driver.imgSessionWaitSignalAsync(sessionId, kImgBufferComplete, kImgSignalRising, &CountServed, nullptr),
            0);
    EXPECT_TRUE(test::Eventually([] { return servedWaits.load() == 4; })) << servedWaits.load();
    EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
}

} // namespace
} // namespace loaded
