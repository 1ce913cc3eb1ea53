// A ring of driver buffers through the loaded driver: examining buffers while it runs, and picking buffers by
// overwrite mode once it has stopped.
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace loaded {
namespace {

using Ring = SessionTest;

// The copy cases below depend on this size: last - 5 and last - 1 share a ring position only
// because they are 4 apart.
constexpr uint32_t kRingSize = 4;
constexpr uint32_t kNone = static_cast<uint32_t>(kImgBufferNone);

TEST_F(Ring, ExaminingTwoHundredBuffersGivesRisingNumbersWhosePixelsCarryTheirNumber)
{
    // Setup fills this with the buffer addresses and also starts the acquisition, so no separate
    // start call follows.
    void* ring[kRingSize] = {};
    ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0);
    uint32_t previous = 0, wanted = 0;
    for (int examined = 0; examined < 200; ++examined) {
        uint32_t number = kNone;
        void* address = nullptr;
        ASSERT_EQ(driver.imgSessionExamineBuffer2(sessionId, wanted, &number, &address), 0) << "buffer " << wanted;
        // The first buffer may be number 0, which is not greater than the initial previous.
        if (examined != 0) {
            EXPECT_GT(number, previous);
        }
        EXPECT_GE(number, wanted);
        previous = number;
        ASSERT_NE(address, nullptr);
        // The address is one of the ring's buffers, the one at the buffer's ring position.
        EXPECT_EQ(address, ring[number % kRingSize]) << "buffer " << number;
        // Buffer number and model frame number run together from 0: pixel (0, 0) of buffer 5 reads
        // 7 * 5 = 35.
        EXPECT_EQ(FirstDifference(static_cast<const uint8_t*>(address), kColumns, 0, 0, kColumns, kLines, number), "")
            << "buffer " << number;
        // One buffer at a time can be examined, so the release must come before the next round.
        ASSERT_EQ(driver.imgSessionReleaseBuffer(sessionId), 0);
        // Counting on from the number received, not from the one asked for, keeps the numbers
        // rising when buffers are skipped: 9 received for 7 makes 10 the next wanted.
        wanted = number + 1;
    }
    EXPECT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
}

TEST_F(Ring, OnAStoppedRingEachOverwriteModeAnswersAsSpecified)
{
    void* ring[kRingSize] = {};
    ASSERT_EQ(driver.imgRingSetup(sessionId, kRingSize, ring, 0, 1), 0);
    uint32_t last = 0;
    // At least 9 buffers past the first keeps last - 5 a real number, already overwritten.
    ASSERT_TRUE(test::Eventually([&] {
        return driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &last) == 0 && last != kNone && last >= 9;
    }));
    ASSERT_EQ(driver.imgSessionStopAcquisition(sessionId), 0);
    // Buffers may have completed between the poll and the stop, so the number is read again now
    // that it stands still.
    ASSERT_EQ(driver.imgGetAttribute(sessionId, kAttrLastBufferNum, &last), 0);
    ASSERT_NE(last, kNone);
    ASSERT_GE(last, 9u);
    // With last = 9 the ring holds 6 to 9, so the oldest is 6.
    const uint32_t oldest = last - (kRingSize - 1);

    struct Case
    {
        uint32_t requested;
        uint32_t mode;
        int32_t status;
        uint32_t number;
    };
    // Buffer last - 5 is overwritten: its ring position is that of last - 1.
    const Case cases[] = {
        {static_cast<uint32_t>(kImgBufferOldest), kImgOverwriteFail, 0, oldest},
        {static_cast<uint32_t>(kImgBufferLast), kImgOverwriteFail, 0, last},
        {last - 1, kImgOverwriteFail, 0, last - 1},
        {last - 5, kImgOverwriteGetOldest, 0, oldest},
        {last - 5, kImgOverwriteGetSamePosition, 0, last - 1},
        {last - 5, kImgOverwriteFail, kErrBufferOverwritten, kNone},
        {last - 5, kImgOverwriteGetNewest, 0, last},
        {last + 1, kImgOverwriteGetNewest, kErrBufferNotAvailable, kNone},
    };
    // Shared by the cases: successive successful ones expect different frames, so a copy that
    // writes nothing fails the pixel check.
    std::vector<uint8_t> image(kFrameBytes);
    for (const Case& c : cases) {
        uint32_t number = kNone, index = kNone;
        const int32_t status =
            driver.imgSessionCopyBufferByNumber(sessionId, c.requested, image.data(), c.mode, &number, &index);
        const auto name = "requested " + std::to_string(c.requested) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(status, c.status) << name;
        // A refused copy is checked by its status alone.
        if (c.status != 0)
            continue;
        EXPECT_EQ(number, c.number) << name;
        EXPECT_EQ(index, c.number % kRingSize) << name;
        EXPECT_EQ(FirstDifference(image.data(), kColumns, 0, 0, kColumns, kLines, number), "") << name;
    }
}

} // namespace
} // namespace loaded
