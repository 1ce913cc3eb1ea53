// An interface and a session of the loaded driver's board 0, closed with the test.
#pragma once

#include "tests/vexa/loaded/LoadedDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace loaded {

/// The first line and column at which `image` (rows `pitch` bytes apart) differs from the model's frame `frame` in
/// the area at (left, top); empty when every pixel matches.
inline std::string FirstDifference(const uint8_t* image, uint32_t pitch, uint32_t left, uint32_t top, uint32_t width,
                                   uint32_t height, uint32_t frame)
{
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (image[y * pitch + x] != ModelPixel(left + x, top + y, frame))
                return "line " + std::to_string(y) + " column " + std::to_string(x) + " reads " +
                       std::to_string(image[y * pitch + x]);
    return {};
}

class SessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Loaded());
        ASSERT_EQ(driver.imgInterfaceOpen("boardIndex:0", &interfaceId), 0);
        ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
    }
    void TearDown() override
    {
        if (interfaceId != 0) {
            EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
            EXPECT_EQ(driver.imgClose(interfaceId, 1), 0);
        }
    }

    Driver driver;
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
};

} // namespace loaded
