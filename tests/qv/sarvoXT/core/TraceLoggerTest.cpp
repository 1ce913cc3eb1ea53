// The trace logger through its configuration file and the log file it writes.
#include "AceFixture.h"

#include "platform/os/Calendar.h"
#include "qv/sarvoXT/qvsxtcor/TraceLogBufferFactory.h"
#include "qv/sarvoXT/qvsxtcor/TraceTagManagerImp.h"
#include "tests/support/Environment.h"

#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace qv::sarvoXT::XTCore;

/// Each test begins without the trace configuration and the logs that an earlier test of the process wrote.
class TraceLoggerTest : public test::AceTest
{
protected:
    void SetUp() override
    {
        for (const char* left : {"disk/c/trace.cfg", "disk/c/tmp"})
            test::RemoveRootFile(left);
        AceTest::SetUp();
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::time_t Now()
{
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

/// The local date and time of every second from `first` to `last`, as a line's stamp begins.
std::set<std::string> StampsBetween(std::time_t first, std::time_t last)
{
    std::set<std::string> stamps;
    for (std::time_t second = first; second <= last; ++second) {
        std::tm local{};
        if (!os::LocalCalendar(second, local))
            continue;
        char text[96];
        std::snprintf(text, sizeof text, "%4d%02d%02d-%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        stamps.insert(text);
    }
    return stamps;
}

TEST_F(TraceLoggerTest, EveryLineIsStampedWithTheMomentItWasProduced)
{
    test::WriteRootFile("disk/c/trace.cfg", "Output_File : 0 : wire\nCtl : 28 : yes\n");
    TraceTagManagerImp* logger = TraceTagManagerImp::instance();
    ASSERT_EQ(logger->Initialize(TraceTagManagerImp::k_ConfigurationFile), 0);
    const std::time_t before = Now();
    TraceLog(28, "Fn", "tagged");
    TraceError("Fn", "failed");
    const std::time_t after = Now();
    logger->Finalize();

    const auto lines = Lines(test::ReadRootFile("disk/c/tmp/wire.txt"));
    ASSERT_EQ(lines.size(), 2u);
    const std::set<std::string> stamps = StampsBetween(before, after);
    for (const std::string& line : lines)
        EXPECT_EQ(stamps.count(line.substr(0, 17)), 1u) << line;
}

TEST_F(TraceLoggerTest, EnabledAndErrorLinesReachTheNamedLogInOrder)
{
    test::WriteRootFile("disk/c/trace.cfg", "# the core's tags\nOutput_File : 0 : corelog\n"
                                            "Connection : 4 : yes\nReceiver : 11 : no\n");
    TraceTagManagerImp* logger = TraceTagManagerImp::instance();
    ASSERT_EQ(logger->Initialize(TraceTagManagerImp::k_ConfigurationFile), 0);
    for (int i = 0; i < 300; ++i)
        TraceLog(4, "Fn", "line %d", i);
    TraceLog(11, "Fn", "dropped");
    TraceError("Fn", "failed %d", 7);
    logger->Finalize();

    const auto lines = Lines(test::ReadRootFile("disk/c/tmp/corelog.txt"));
    ASSERT_EQ(lines.size(), 301u);
    const std::regex written(R"(\d{8}-\d\d:\d\d:\d\d\.\d{3} \| t=\d+ +\| Fn \| line 0)");
    EXPECT_TRUE(std::regex_match(lines[0], written)) << lines[0];
    EXPECT_NE(lines[299].find("| Fn | line 299"), std::string::npos);
    EXPECT_NE(lines[300].find("| ERROR | Fn | failed 7"), std::string::npos);
}

TEST_F(TraceLoggerTest, LinesFromManyThreadsAreAllWrittenBeforeTheLogCloses)
{
    test::WriteRootFile("disk/c/trace.cfg", "Output_File : 0 : threads\nConnection : 4 : yes\n");
    TraceTagManagerImp* logger = TraceTagManagerImp::instance();
    ASSERT_EQ(logger->Initialize(TraceTagManagerImp::k_ConfigurationFile), 0);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                TraceLog(4, "Producer", "thread %d line %d", t, i);
        });
    for (auto& producer : producers)
        producer.join();
    logger->Finalize();
    EXPECT_EQ(Lines(test::ReadRootFile("disk/c/tmp/threads.txt")).size(), 800u);
}

TEST_F(TraceLoggerTest, WithoutAConfigurationTheDefaultLogStillTakesErrors)
{
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nTraceLog_WriteLogHeaderFooter=true\nTraceLog_LogTagNames=TRUE\n");
    TraceTagManagerImp* logger = TraceTagManagerImp::instance();
    ASSERT_EQ(logger->Initialize(TraceTagManagerImp::k_ConfigurationFile), 0);
    TraceLog(4, "Fn", "dropped");
    TraceError("Fn", "kept");
    logger->Finalize();

    const auto lines = Lines(test::ReadRootFile("disk/c/tmp/qvsxtcor_logfile.txt"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string(51, '='));
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(TraceLogger Started at \d{8}-\d\d:\d\d:\d\d\.\d{6})")));
    EXPECT_NE(lines[3].find("| ERROR | Fn | kept"), std::string::npos);
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(TraceLogger shutting down at \d{8}-\d\d:\d\d:\d\d\.\d{6})")));
    EXPECT_EQ(lines[5], std::string(51, '='));
}

TEST_F(TraceLoggerTest, TagNamesAppearBetweenTaskAndFunctionWhenAsked)
{
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nTraceLog_LogTagNames=True\n");
    test::WriteRootFile("disk/c/trace.cfg", "Output_File : 0 : named\nConnection : 4 : yes\n");
    TraceTagManagerImp* logger = TraceTagManagerImp::instance();
    ASSERT_EQ(logger->Initialize(TraceTagManagerImp::k_ConfigurationFile), 0);
    TraceLog(4, "Fn", "hello");
    logger->Finalize();
    EXPECT_NE(test::ReadRootFile("disk/c/tmp/named.txt").find("| Connection | Fn | hello"), std::string::npos);
}

TEST_F(TraceLoggerTest, ALineLongerThanItsPooledBufferIsCutThere)
{
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nTraceLogBufferFactory_BufferSize=64\n");
    test::WriteRootFile("disk/c/trace.cfg", "Output_File : 0 : short\nConnection : 4 : yes\n");
    TraceTagManagerImp* logger = TraceTagManagerImp::instance();
    ASSERT_EQ(logger->Initialize(TraceTagManagerImp::k_ConfigurationFile), 0);
    TraceLog(4, "Fn", "%s", std::string(500, 'x').c_str());
    logger->Finalize();
    const auto lines = Lines(test::ReadRootFile("disk/c/tmp/short.txt"));
    ASSERT_EQ(lines.size(), 1u);
    // The stamp, then the producer line cut to the 63 characters that fit before the terminator.
    EXPECT_EQ(lines[0].size(), std::string("20260101-00:00:00.000 | ").size() + 63);
    EXPECT_EQ(lines[0].back(), 'x');
}

TEST_F(TraceLoggerTest, TheBufferPoolServesLastInFirstOutAndPrunesTwentyAtATime)
{
    TraceLogBufferFactory pool;
    EXPECT_EQ(pool.pooled(), 5u);
    EXPECT_EQ(pool.bufferSize(), 2048u);
    std::vector<ACE_Message_Block*> taken;
    for (int i = 0; i < 6; ++i)
        taken.push_back(pool.getBuffer());
    EXPECT_EQ(pool.pooled(), 0u);
    pool.returnBuffer(nullptr);
    for (ACE_Message_Block* block : taken)
        pool.returnBuffer(block);
    EXPECT_EQ(pool.getBuffer(), taken.back());
    pool.returnBuffer(taken.back());

    for (int i = 0; i < 49; ++i)
        pool.returnBuffer(new ACE_Message_Block(2048));
    ASSERT_EQ(pool.pooled(), 55u);
    std::vector<size_t> sizes;
    bool more = true;
    while (more) {
        pool.prune(more);
        sizes.push_back(pool.pooled());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{35, 15, 5}));
}

} // namespace
