// Opening, snapping and closing through the loaded driver while another thread works on the same interface.
#include "tests/vexa/loaded/LoadedDriver.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using loaded::Driver;

constexpr int kRounds = 40;

TEST(Lifecycle, OpenSnapAndCloseInALoopAgainstAReaderOfTheSameInterface)
{
    Driver driver;
    ASSERT_TRUE(driver.Loaded());
    std::atomic<uint32_t> current{0};
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // The reader uses whatever id was last published, closed or not: a stale id must give an error, never a crash.
    std::thread reader([&] {
        while (!done) {
            const uint32_t id = current;
            if (id == 0)
                continue;
            uint32_t width = 0;
            const int32_t status = driver.imgGetAttribute(id, kAttrRoiWidth, &width);
            EXPECT_TRUE(status == 0 || status == kErrInvalidInterfaceOrSession) << std::hex << status;
            if (status == 0) {
                EXPECT_EQ(width, loaded::kColumns);
                ++reads;
            }
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        uint32_t interfaceId = 0;
        ASSERT_EQ(driver.imgInterfaceOpen("boardIndex:0", &interfaceId), 0) << "round " << round;
        current = interfaceId;
        uint32_t sessionId = 0;
        ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
        void* image = nullptr;
        ASSERT_EQ(driver.imgSnap(sessionId, &image), 0) << "round " << round;
        EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
        EXPECT_EQ(driver.imgClose(interfaceId, 1), 0);
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
}

} // namespace
