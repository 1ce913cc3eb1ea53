// Fitting a region of interest to the board's row rules through the loaded driver.
#include "tests/vexa/loaded/Session.h"

#include <gtest/gtest.h>

namespace loaded {
namespace {

using Fitting = SessionTest;

TEST_F(Fitting, ARegionIsFittedToTheRowRulesInTheDirectionAsked)
{
    struct Case
    {
        const char* what;
        uint32_t fitMode;
        uint32_t left;
        uint32_t width;
    };
    // Rows start on 8 bytes and are whole quadrants of 8 bytes: 5 and 50 become 8 and 40 inwards, 0 and 56 outwards.
    for (const Case& c :
         {Case{"shrinking", 1, 8, 40}, Case{"growing", 0, 0, 56}, Case{"any other mode grows", 2, 0, 56}}) {
        SCOPED_TRACE(c.what);
        uint32_t top = 9, left = 9, height = 9, width = 9;
        ASSERT_EQ(driver.imgSessionFitROI(sessionId, c.fitMode, 4, 5, 10, 50, &top, &left, &height, &width), 0);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(top, 4u);
        EXPECT_EQ(height, 10u);
    }
}

} // namespace
} // namespace loaded
