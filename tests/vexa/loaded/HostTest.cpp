// The Wirebench host's variants of the loaded driver with the host's images, handles, occurrences and clean-up: a
// grab into a host image, a copy of part of a buffer into a padded one, a queued copy fired once, and the clean-up
// of a host program that stops with its interface open.
#include "tests/vexa/loaded/Host.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace loaded {
namespace {

TEST_F(Host, GrabAcquireFillsAHostImageWithTheFrame)
{
    StartRing();
    HostImage host;
    uint32_t copied = 0xFFFFFFFF;
    ASSERT_EQ(driver.imgGrabAcquire_WB(sessionId, 0, host.cluster(), &copied), 0);
    ASSERT_EQ(host.image().width, kColumns);
    ASSERT_EQ(host.image().height, kLines);
    EXPECT_EQ(host.image().type, grimage::kU8);
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kColumns; ++x)
            ASSERT_EQ(host.Row(y)[x], ModelPixel(x, y, copied)) << "column " << x << " line " << y;
    // The host may reshape its image again once the driver is done with it.
    EXPECT_EQ(host.image().external, 0u);
    EXPECT_EQ(grimage::ResizeAndCastImage(const_cast<GRImage_struct*>(&host.image()), 2, 2, grimage::kU8), 0);
}

/// A host handle holding the five words of a rectangle descriptor.
UHandle Rectangle(uint32_t kind, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    UHandle handle = DSNewHandle(5 * sizeof(uint32_t));
    const int32_t words[5] = {static_cast<int32_t>(kind), left, top, right, bottom};
    std::memcpy(*handle, words, sizeof words);
    return handle;
}

TEST_F(Host, CopyingSixtyColumnsFillsAPaddedImageAndLeavesThePaddingAlone)
{
    StartRing();
    HostImage host;
    UHandle rectangle = Rectangle(4, 40, -5, 100, 10000);
    uint32_t number = 0, index = 0;
    ASSERT_EQ(driver.imgCopyAcquiredBuffer_WB(sessionId, kLast, kImgOverwriteGetNewest, rectangle, host.cluster(),
                                              &number, &index),
              0);
    ASSERT_EQ(host.image().width, 60u);
    ASSERT_EQ(host.image().height, kLines);
    ASSERT_EQ(host.image().lineWidth, 64u) << "rows of 60 bytes are padded to 64";
    EXPECT_EQ(index, number % kRingSize);
    for (uint32_t y = 0; y < kLines; ++y) {
        for (uint32_t x = 0; x < 60; ++x)
            ASSERT_EQ(host.Row(y)[x], ModelPixel(40 + x, y, number)) << "column " << x << " line " << y;
        for (uint32_t x = 60; x < 64; ++x)
            ASSERT_EQ(host.Row(y)[x], 0) << "padding column " << x << " line " << y;
    }
    DSDisposeHandle(rectangle);
}

TEST_F(Host, AnImageOffsetThatWouldRunPastAHostImageIsRefusedUntouched)
{
    // The copy starts at the session's image offsets, and the host image holds only the copied area.
    constexpr uint32_t kOffsetPixels = 8, kOffsetLines = 2;
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrImageOffsetX, kOffsetPixels), 0);
    ASSERT_EQ(driver.imgSetAttribute(sessionId, kAttrImageOffsetY, kOffsetLines), 0);
    StartRing();
    UHandle rectangle = Rectangle(4, 40, 0, 100, 10000);
    for (const bool grab : {true, false}) {
        HostImage host;
        uint32_t number = 7, index = 7;
        const int32_t status = grab ? driver.imgGrabAcquire_WB(sessionId, 0, host.cluster(), &number)
                                    : driver.imgCopyAcquiredBuffer_WB(sessionId, kLast, kImgOverwriteGetNewest,
                                                                      rectangle, host.cluster(), &number, &index);
        EXPECT_EQ(status, kErrBufferTooSmall) << (grab ? "grab" : "copy");
        EXPECT_EQ(number, 0u) << (grab ? "grab" : "copy");
        for (uint32_t y = 0; y < host.image().height; ++y)
            for (uint32_t x = 0; x < host.image().lineWidth; ++x)
                ASSERT_EQ(host.Row(y)[x], 0) << (grab ? "grab" : "copy") << " column " << x << " line " << y;
        EXPECT_EQ(host.image().external, 0u) << "the image is unmarked and unlocked";
    }
    DSDisposeHandle(rectangle);
}

TEST_F(Host, TheCopyHelperTakesItsDestinationThroughThePointer)
{
    constexpr uint32_t kNone = 0xFFFFFFFF;
    StartRing();
    // Every element holds a frame, and the stopped ring leaves them as they are.
    ASSERT_TRUE(test::Eventually([&] {
        uint32_t last = 0;
        return driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &last) == 0 && last != kNone && last >= kRingSize;
    }));
    ASSERT_TRUE(test::Eventually([&] { return driver.imgSessionStopAcquisition(sessionId) == 0; }));
    std::vector<uint8_t> whole(kFrameBytes);
    void* address = whole.data();
    ASSERT_EQ(driver.imgSessionCopyAreaWbHelper(sessionId, 0, 0, 0, kLines, kColumns, &address, kColumns, 0), 0);
    constexpr uint32_t kTop = 2, kLeft = 3, kHeight = 4, kWidth = 5;
    std::vector<uint8_t> area(kWidth * kHeight, 0xEE);
    address = area.data();
    ASSERT_EQ(driver.imgSessionCopyAreaWbHelper(sessionId, 0, kTop, kLeft, kHeight, kWidth, &address, kWidth, 0), 0);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(area[y * kWidth + x], whole[(kTop + y) * kColumns + kLeft + x])
                << "column " << x << " line " << y;
}

TEST_F(Host, RectanglesThatHoldNoPixelOrAreNoBoxAreRefused)
{
    StartRing();
    struct Case
    {
        uint32_t kind;
        int32_t left, top, right, bottom;
    };
    // Left past the clipped right, top past the clipped bottom, and the kinds that are not boxes.
    const Case cases[] = {
        {4, 700, 0, 10000, 100}, {4, 0, 300, 100, 200}, {1, 0, 0, 10, 10}, {2, 0, 0, 10, 10}, {3, 0, 0, 10, 10}};
    for (const Case& c : cases) {
        HostImage host;
        UHandle rectangle = Rectangle(c.kind, c.left, c.top, c.right, c.bottom);
        uint32_t number = 7, index = 7;
        EXPECT_EQ(driver.imgCopyAcquiredBuffer_WB(sessionId, kLast, 0, rectangle, host.cluster(), &number, &index),
                  kErrRegionOutOfRange)
            << "kind " << c.kind << " left " << c.left << " top " << c.top;
        EXPECT_EQ(host.image().width, 0u) << "the image is not reshaped";
        EXPECT_EQ(number, 0u);
        DSDisposeHandle(rectangle);
    }
}

TEST_F(Host, AQueuedCopyFiresOnceAndItsResultIsCollectedOnce)
{
    StartRing();
    const uint32_t occurrence = wirebench::NewOccurrence();
    std::vector<uint8_t> destination(kFrameBytes);
    ASSERT_EQ(driver.imgSessionCopyAreaWithOccur(sessionId, kLast, 0, 0, kLines, kColumns, destination.data(), kColumns,
                                                 kImgOverwriteGetNewest, &occurrence),
              0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));

    uint32_t number = 0, index = 0, notReady = 7;
    WB_GRImage image{};
    ASSERT_EQ(driver.imgGetOccurData(&occurrence, &number, &index, &image, &notReady), 0);
    EXPECT_EQ(notReady, 0u);
    EXPECT_EQ(index, number % kRingSize);
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kColumns; ++x)
            ASSERT_EQ(destination[y * kColumns + x], ModelPixel(x, y, number)) << "column " << x << " line " << y;
    EXPECT_EQ(image.image, nullptr) << "a copy has no result image";

    EXPECT_EQ(driver.imgGetOccurData(&occurrence, &number, &index, &image, &notReady), kErrOccurrenceNotFired);
    EXPECT_EQ(notReady, 1u);
    EXPECT_EQ(wirebench::OccurrenceCount(occurrence), 1u);

    // A copy without a destination fires too, with its error.
    ASSERT_EQ(driver.imgSessionCopyAreaWithOccur(sessionId, kLast, 0, 0, 1, 1, nullptr, 1, 0, &occurrence), 0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 1, kWaitMs));
    EXPECT_EQ(driver.imgGetOccurData(&occurrence, &number, &index, &image, &notReady), kErrInvalidArgument);
    EXPECT_EQ(notReady, 0u);
    wirebench::DisposeOccurrence(occurrence);
}

// A queued copy into a driver buffer a line short of the area fires with kErrBufferTooSmall and writes nothing; one
// of the area's size gets the frame.
TEST_F(Host, AQueuedCopyIntoADriverBufferTooSmallForTheAreaIsRefusedUntouched)
{
    constexpr uint8_t kUntouched = 0x5A;
    StartRing();
    for (const uint32_t lines : {kLines - 1, kLines}) {
        SCOPED_TRACE(testing::Message() << "a buffer of " << lines << " lines");
        const uint32_t bytes = lines * kColumns;
        void* buffer = nullptr;
        ASSERT_EQ(driver.imgCreateBuffer(0, kImgHostMemory, bytes, &buffer), 0);
        std::memset(buffer, kUntouched, bytes);
        uint32_t occurrence = wirebench::NewOccurrence();
        ASSERT_EQ(driver.imgSessionCopyAreaWithOccur(sessionId, kLast, 0, 0, kLines, kColumns, buffer, kColumns,
                                                     kImgOverwriteGetNewest, &occurrence),
                  0);
        ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
        uint32_t number = 0, index = 0, notReady = 0;
        const int32_t status = driver.imgGetOccurData(&occurrence, &number, &index, nullptr, &notReady);
        const auto* pixels = static_cast<const uint8_t*>(buffer);
        if (lines < kLines) {
            EXPECT_EQ(status, kErrBufferTooSmall);
            EXPECT_EQ(std::count(pixels, pixels + bytes, kUntouched), static_cast<std::ptrdiff_t>(bytes));
        } else {
            ASSERT_EQ(status, 0);
            for (uint32_t y = 0; y < kLines; ++y)
                for (uint32_t x = 0; x < kColumns; ++x)
                    ASSERT_EQ(pixels[y * kColumns + x], ModelPixel(x, y, number)) << "column " << x << " line " << y;
        }
        wirebench::DisposeOccurrence(occurrence);
        EXPECT_EQ(driver.imgDisposeBuffer(buffer), 0);
    }
}

TEST_F(Host, AHostImageReceivesOnePendingCopyAtATime)
{
    StartRing();
    uint32_t imageType = 0;
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrImageType, &imageType), 0);
    HostImage host;
    ASSERT_EQ(grimage::ResizeAndCastImage(host.get(), kColumns, kLines, imageType), grimage::kOk);
    ASSERT_EQ(host.image().lineWidth, kColumns);
    std::vector<uint8_t> destination(kFrameBytes);
    const auto copy = [&](uint32_t number, uint32_t occurrence) {
        return driver.imgSessionCopyAreaWithOccur2(sessionId, number, 0, 0, kLines, kColumns, host.cluster(),
                                                   destination.data(), kColumns, kImgOverwriteFail, &occurrence);
    };
    const auto outcome = [&](uint32_t occurrence) {
        EXPECT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
        uint32_t number = 0, index = 0, notReady = 0;
        return driver.imgGetOccurData(&occurrence, &number, &index, nullptr, &notReady);
    };
    // A copy far ahead holds the image until the acquisition stops. Requests run on several workers, so a probe
    // may get the image first: then the holder is queued again until a probe finds the image held.
    uint32_t waiting = 0;
    ASSERT_TRUE(test::Eventually([&] {
        if (waiting != 0 && wirebench::OccurrenceCount(waiting) != 0) {
            outcome(waiting);
            wirebench::DisposeOccurrence(waiting);
            waiting = 0;
        }
        if (waiting == 0) {
            waiting = wirebench::NewOccurrence();
            EXPECT_EQ(copy(100000, waiting), 0);
        }
        const uint32_t probe = wirebench::NewOccurrence();
        EXPECT_EQ(copy(kLast, probe), 0);
        const int32_t status = outcome(probe);
        wirebench::DisposeOccurrence(probe);
        return status == kErrCopyImageInUse && wirebench::OccurrenceCount(waiting) == 0;
    }));
    const uint32_t second = wirebench::NewOccurrence(), third = wirebench::NewOccurrence();
    ASSERT_EQ(copy(kLast, second), 0);
    EXPECT_EQ(outcome(second), kErrCopyImageInUse);
    // The refused copies left the holder's reservation in place.
    ASSERT_EQ(copy(kLast, third), 0);
    EXPECT_EQ(outcome(third), kErrCopyImageInUse);
    EXPECT_EQ(wirebench::OccurrenceCount(waiting), 0u);

    // The model's transfer may still be busy at the first stop; the stop is asked again until it is done.
    ASSERT_TRUE(test::Eventually([&] { return driver.imgSessionStopAcquisition(sessionId) == 0; }));
    EXPECT_EQ(outcome(waiting), kErrBufferNotAvailable);
    for (const uint32_t occurrence : {waiting, second, third})
        wirebench::DisposeOccurrence(occurrence);
}

TEST_F(Host, ARepeatingWaitOnAClosedSessionFiresOnceAndEnds)
{
    const uint32_t occurrence = wirebench::NewOccurrence();
    constexpr uint32_t kClosedSession = 0x12345678;
    // Neither flag: the wait would be armed again after every firing.
    ASSERT_EQ(driver.imgSessionWaitSignalWithOccur(kClosedSession, kImgFrameDone, kImgSignalRising, kWaitMs, 0, 0,
                                                   &occurrence),
              0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(occurrence, 0, kWaitMs));
    // A second firing would come at once; none comes.
    EXPECT_FALSE(wirebench::WaitOnOccurrence(occurrence, 1, 200));
    EXPECT_EQ(wirebench::OccurrenceCount(occurrence), 1u);
    EXPECT_EQ(driver.imgSessionWaitSignalWithOccur(sessionId, 17, kImgSignalRising, 0, 1, 1, &occurrence),
              kErrBadSignalType);
    wirebench::DisposeOccurrence(occurrence);
}

TEST_F(Host, AFireAndForgetWaitLeavesTheRegistryAsItFires)
{
    const uint32_t forgotten = wirebench::NewOccurrence(), kept = wirebench::NewOccurrence();
    constexpr uint32_t kClosedSession = 0x12345678;
    // No result kept, deleted after firing; the wait fails at once.
    ASSERT_EQ(driver.imgSessionWaitSignalWithOccur(kClosedSession, kImgFrameDone, kImgSignalRising, kWaitMs, 0, 1,
                                                   &forgotten),
              0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(forgotten, 0, kWaitMs));
    // A request that keeps its result is looked for among the registered ones, where the deleted one left no entry.
    ASSERT_EQ(driver.imgSessionWaitBufferWithOccur(kClosedSession, 0, kWaitMs, &kept), 0);
    ASSERT_TRUE(wirebench::WaitOnOccurrence(kept, 0, kWaitMs));
    uint32_t word1 = 0, word2 = 0, notReady = 1;
    EXPECT_EQ(driver.imgGetOccurData(&kept, &word1, &word2, nullptr, &notReady), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(notReady, 0u);
    EXPECT_EQ(driver.imgGetOccurData(&forgotten, &word1, &word2, nullptr, &notReady), kErrOccurrenceNotFired);
    EXPECT_EQ(wirebench::OccurrenceCount(forgotten), 1u);
    wirebench::DisposeOccurrence(forgotten);
    wirebench::DisposeOccurrence(kept);
}

TEST(HostCleanup, AStoppedProgramHasItsInterfaceClosedAndItsPulseFreed)
{
    HostDriver driver;
    ASSERT_TRUE(driver.Loaded());
    constexpr uint32_t kProgram = 7;
    uint32_t interfaceId = 0, sessionId = 0, pulse = 0;
    {
        wirebench::ClientScope program(kProgram);
        ASSERT_EQ(driver.imgInterfaceOpen_WB("boardIndex:0", &interfaceId), 0);
        ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
        uint32_t delay = 0, width = 0;
        IMG_TIMEBASE timebase = 0;
        ASSERT_EQ(driver.imgPulseRate(0.001, 0.001, &delay, &width, &timebase), 0);
        ASSERT_EQ(driver.imgPulseStart_WB(sessionId, timebase, delay, width, kImgSignalStatus, 16, kImgPolarityAsIs,
                                          kImgSignalIsoOut, 0, kImgPolarityAsIs, 2, &pulse),
                  0);
    }
    EXPECT_EQ(wirebench::CleanupCount(kProgram), 1u);
    EXPECT_EQ(wirebench::StopClient(kProgram), 1u);

    uint32_t found = 0;
    EXPECT_EQ(driver.imgInterfaceFromSession(interfaceId, &found), kErrInvalidInterfaceOrSession)
        << "the interface is closed";
    EXPECT_EQ(driver.imgPulseStop(pulse), kErrPulseNotFound) << "the pulse went with its unit";
    EXPECT_EQ(wirebench::CleanupCount(kProgram), 0u);
}

} // namespace
} // namespace loaded
