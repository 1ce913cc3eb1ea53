// Copying a unit's configuration through the export.
#include "tests/vexa/api/ExportFixture.h"

#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

namespace {

class CopyBoardConfig : public apitest::ExportTest
{};

class CopyBetweenBoards : public apitest::ExportTest
{
protected:
    void SetUp() override
    {
        // The boards of platform.ini are fitted once for the life of the process.
        handedOver = test::HandedToAProcessOfItsOwn();
        if (handedOver)
            return;
        test::WriteRootFile("platform.ini", "[board]\ncount = 2\n");
        ExportTest::SetUp();
    }
    void TearDown() override
    {
        if (!handedOver)
            ExportTest::TearDown();
    }

    bool handedOver = false;
};

TEST_F(CopyBetweenBoards, TheGainReachesTheOtherBoard)
{
    if (handedOver)
        return;
    OpenSession();
    uint32_t otherInterface = 0;
    uint32_t otherSession = 0;
    ASSERT_EQ(imgInterfaceOpen("boardIndex:1", &otherInterface), 0);
    ASSERT_EQ(imgSessionOpen(otherInterface, &otherSession), 0);
    ASSERT_EQ(imgSetAttribute2(sessionId, kAttrGain, 7u), 0);
    uint32_t gain = 0;
    ASSERT_EQ(imgGetAttribute(otherSession, kAttrGain, &gain), 0);
    ASSERT_EQ(gain, 0u);

    EXPECT_EQ(qvvexauCopyBoardConfig(sessionId, otherSession), 0);
    EXPECT_EQ(imgGetAttribute(otherSession, kAttrGain, &gain), 0);
    EXPECT_EQ(gain, 7u);
}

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
