// A frame through the loaded driver: opening by board index and by serial number, a snap and its pixels.
#include "tests/vexa/loaded/LoadedDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using loaded::Driver;
using loaded::kColumns;
using loaded::kFrameBytes;
using loaded::kLines;
using loaded::ModelPixel;

/// The first line, column and frame number at which `image` differs from the model's frame `frame`; empty when
/// it matches everywhere.
std::string FirstDifference(const uint8_t* image, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                            uint32_t frame)
{
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (image[y * width + x] != ModelPixel(left + x, top + y, frame))
                return "line " + std::to_string(y) + " column " + std::to_string(x) + " reads " +
                       std::to_string(image[y * width + x]);
    return {};
}

class Snap : public testing::TestWithParam<const char*>
{};

TEST_P(Snap, GivesTheModelsFrame)
{
    Driver driver;
    ASSERT_TRUE(driver.Loaded());
    uint32_t interfaceId = 0;
    ASSERT_EQ(driver.imgInterfaceOpen(GetParam(), &interfaceId), 0);
    uint32_t sessionId = 0;
    ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
    uint32_t size = 0;
    ASSERT_EQ(driver.imgSessionGetBufferSize(sessionId, &size), 0);
    EXPECT_EQ(size, kFrameBytes);

    void* image = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &image), 0);
    ASSERT_NE(image, nullptr);
    // The snap is the first frame of its acquisition.
    EXPECT_EQ(FirstDifference(static_cast<const uint8_t*>(image), 0, 0, kColumns, kLines, 0), "");

    EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
    EXPECT_EQ(driver.imgClose(interfaceId, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(ByName, Snap, testing::Values("boardIndex:0", "serial:01A2B3C4"));

} // namespace
