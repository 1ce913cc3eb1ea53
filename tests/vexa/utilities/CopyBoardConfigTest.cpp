// Copying a unit's configuration through the export.
#include "tests/vexa/api/ExportFixture.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

namespace {

class CopyBoardConfig : public apitest::ExportTest
{};

TEST_F(CopyBoardConfig, TwoIdsOfOneUnitChangeNothing)
{
    OpenSession();
    ASSERT_EQ(imgSetAttribute2(sessionId, kAttrGain, 5u), 0);
    // The interface id and the session id both name unit 0.
    EXPECT_EQ(qvvexauCopyBoardConfig(interfaceId, sessionId), 0);
    uint32_t gain = 0;
    EXPECT_EQ(imgGetAttribute(sessionId, kAttrGain, &gain), 0);
    EXPECT_EQ(gain, 5u);
}

TEST_F(CopyBoardConfig, AnUnknownIdOnEitherSideIsRefused)
{
    OpenSession();
    EXPECT_EQ(qvvexauCopyBoardConfig(0x7FFF0001, sessionId), kErrInvalidInterfaceOrSession);
    EXPECT_EQ(qvvexauCopyBoardConfig(sessionId, 0x7FFF0001), kErrInvalidInterfaceOrSession);
}

} // namespace
