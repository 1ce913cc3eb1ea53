// A frame through the loaded driver: opening by board index and by serial number, a snap and its pixels.
#include "tests/support/Environment.h"
#include "tests/vexa/loaded/Session.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using loaded::Driver;
using loaded::FirstDifference;
using loaded::kColumns;
using loaded::kFrameBytes;
using loaded::kLines;
using loaded::ModelPixel;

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
    // The unit has neither attribute that orders the fields; configuring the board takes both as 0.
    uint32_t value = 0;
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kAttrFirstFieldOdd, &value), kErrAttributeNotSupported);
    EXPECT_EQ(driver.imgGetAttribute(sessionId, kBufItemListBufferSize, &value), kErrAttributeNotSupported);

    void* image = nullptr;
    ASSERT_EQ(driver.imgSnap(sessionId, &image), 0);
    ASSERT_NE(image, nullptr);
    // The snap is the first frame of its acquisition.
    EXPECT_EQ(FirstDifference(static_cast<const uint8_t*>(image), kColumns, 0, 0, kColumns, kLines, 0), "");

    EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
    EXPECT_EQ(driver.imgClose(interfaceId, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(ByName, Snap, testing::Values("boardIndex:0", "serial:01A2B3C4"));

// A save reads the session's image out of the buffer: a driver buffer a line short of it is refused before anything
// is read or written, and one of its size is saved.
TEST(SaveBuffer, OfADriverBufferTooSmallForTheSessionsImageIsRefused)
{
    Driver driver;
    ASSERT_TRUE(driver.Loaded());
    uint32_t interfaceId = 0, sessionId = 0;
    ASSERT_EQ(driver.imgInterfaceOpen("boardIndex:0", &interfaceId), 0);
    ASSERT_EQ(driver.imgSessionOpen(interfaceId, &sessionId), 0);
    std::filesystem::create_directories(test::RootPath("disk/c"));
    for (const uint32_t lines : {kLines - 1, kLines}) {
        SCOPED_TRACE(testing::Message() << "a buffer of " << lines << " lines");
        void* buffer = nullptr;
        ASSERT_EQ(driver.imgCreateBuffer(0, kImgHostMemory, lines * kColumns, &buffer), 0);
        const std::string file = "/c/saved-" + std::to_string(lines) + ".png";
        const bool whole = lines == kLines;
        EXPECT_EQ(driver.imgSessionSaveBufferEx(sessionId, buffer, file.c_str()), whole ? 0 : kErrBufferTooSmall);
        EXPECT_EQ(std::filesystem::exists(test::RootPath("disk" + file)), whole);
        std::filesystem::remove(test::RootPath("disk" + file));
        EXPECT_EQ(driver.imgDisposeBuffer(buffer), 0);
    }
    EXPECT_EQ(driver.imgClose(sessionId, 0), 0);
    EXPECT_EQ(driver.imgClose(interfaceId, 1), 0);
}

} // namespace
