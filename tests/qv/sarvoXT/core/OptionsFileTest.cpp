// The options as "/qv-rt.ini" sets them.
#include "AceFixture.h"

#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "tests/support/Environment.h"

namespace {

using namespace qv::sarvoXT::XTCore;

using OptionsFileTest = test::AceTest;

TEST_F(OptionsFileTest, NoFileGivesTheDefaults)
{
    Options options;
    EXPECT_EQ(Options::integer(Option::SarvoXT_PortBase), 59110);
    EXPECT_TRUE(Options::boolean(Option::Receiver_CacheBigBuffers));
    EXPECT_EQ(*Options::entry(Option::Heartbeat_AbsenceDetectCount).text, "5");
}

TEST_F(OptionsFileTest, TheSectionSetsItsKeysAndLeavesTheOthers)
{
    test::WriteRootFile("disk/qv-rt.ini", "[other]\nSarvoXT_PortBase=1\n"
                                          "[sarvoXT]\nSarvoXT_NumWorkerThreads=4\nTraceLog_WriteLogHeaderFooter=TRUE\n"
                                          "Connection_AuthMessageInactivityTimeout=5\n");
    // The controller-wide file of the same name is another one.
    test::WriteRootFile("disk/c/qv-rt.ini", "[sarvoXT]\nSarvoXT_NumPortsToCheck=7\n");
    Options options;
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumWorkerThreads), 4);
    EXPECT_TRUE(Options::boolean(Option::TraceLog_WriteLogHeaderFooter));
    EXPECT_EQ(Options::integer(Option::SarvoXT_PortBase), 59110);
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumPortsToCheck), 100);
    EXPECT_EQ(Options::integer(Option::Connection_AuthMessageInactivitityTimeout), 60);
}

TEST_F(OptionsFileTest, TheSingletonLoadsOnceAndAgainAfterACEIsFinalised)
{
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_NumWorkerThreads=3\n");
    EXPECT_EQ(Options::instance(), Options::instance());
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumWorkerThreads), 3);
    ACE::fini();
    EXPECT_EQ(Options::entry(Option::SarvoXT_NumWorkerThreads).text, nullptr);

    ACE::init();
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_NumWorkerThreads=2\n");
    Options::instance();
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumWorkerThreads), 2);
}

} // namespace
