// The option table as the INI file's values fill it.
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qv::sarvoXT::XTCore;

class OptionsTest : public ::testing::Test
{
protected:
    void TearDown() override { Options::unload(); }

    static void Load(std::map<std::string, std::string> values)
    {
        Options::load([values](const char* key) -> std::optional<std::string> {
            const auto found = values.find(key);
            return found == values.end() ? std::nullopt : std::optional(found->second);
        });
    }
};

TEST_F(OptionsTest, NoFileGivesEveryRowItsDefaultText)
{
    Load({});
    const char* defaults[k_OptionCount] = {"8192",  "16777216", "8192", "5",    "5",  "1024", "1",     "59110",
                                           "100",   "False",    "2048", "5",    "10", "128",  "60",    "65536",
                                           "65536", "16384",    "10",   "True", "2",  "5",    "False", "60"};
    for (uint32_t row = 0; row < k_OptionCount; ++row) {
        ASSERT_NE(Options::configEntries_[row].text, nullptr);
        EXPECT_EQ(*Options::configEntries_[row].text, defaults[row]) << Options::configEntries_[row].key;
    }
    EXPECT_EQ(Options::integer(Option::SarvoXT_PortBase), 59110);
    EXPECT_TRUE(Options::boolean(Option::Receiver_CacheBigBuffers));
    EXPECT_FALSE(Options::boolean(Option::TraceLog_LogTagNames));
    EXPECT_EQ(Options::integer(Option::Connection_AuthMessageInactivitityTimeout), 60);
}

struct Case
{
    const char* key;
    const char* text;
    Option row;
    int32_t integer;
};

TEST_F(OptionsTest, IntegersAreReadAsAtoiDoesAndUnworkableValuesGiveTheDefault)
{
    const Case cases[] = {
        {"SarvoXT_NumWorkerThreads", "4", Option::SarvoXT_NumWorkerThreads, 4},
        // A base that is no port gives the default.
        {"SarvoXT_PortBase", "abc", Option::SarvoXT_PortBase, 59110},
        {"SarvoXT_PortBase", "12abc", Option::SarvoXT_PortBase, 12},
        {"SarvoXT_PortBase", "65535", Option::SarvoXT_PortBase, 65535},
        {"SarvoXT_PortBase", "65536", Option::SarvoXT_PortBase, 59110},
        {"SarvoXT_PortBase", "99999", Option::SarvoXT_PortBase, 59110},
        // Beyond 32 bits: 4294967297 is 1 in the low 32 bits, and 4294971406 is 4110.
        {"SarvoXT_PortBase", "4294967297", Option::SarvoXT_PortBase, 59110},
        {"SarvoXT_PortBase", " +4294971406x", Option::SarvoXT_PortBase, 59110},
        {"SarvoXT_PortBase", "-4294907186", Option::SarvoXT_PortBase, 59110},
        {"SarvoXT_PortBase", " \t+46921 ", Option::SarvoXT_PortBase, 46921},
        // No count of ports to try gives the default.
        {"SarvoXT_NumPortsToCheck", "99999999999999999999999", Option::SarvoXT_NumPortsToCheck, 100},
        {"SarvoXT_NumPortsToCheck", "-4294967295", Option::SarvoXT_NumPortsToCheck, 100},
        {"SarvoXT_NumPortsToCheck", "-3", Option::SarvoXT_NumPortsToCheck, 100},
        {"SarvoXT_NumPortsToCheck", "0", Option::SarvoXT_NumPortsToCheck, 100},
        {"SarvoXT_NumPortsToCheck", "abc", Option::SarvoXT_NumPortsToCheck, 100},
        {"Receiver_PrimaryBufferSize", "14", Option::Receiver_PrimaryBufferSize, 8192},
        {"Receiver_PrimaryBufferSize", "15", Option::Receiver_PrimaryBufferSize, 15},
        {"XmitBufferFactory_BufferSize", "-1", Option::XmitBufferFactory_BufferSize, 8192},
        {"Xmitter_MaxBytesToEnqueue", "-1", Option::Xmitter_MaxBytesToEnqueue, 16777216},
        {"XmitBufferFactory_BuffersToCache", "0", Option::XmitBufferFactory_BuffersToCache, 0},
        {"TraceLogBufferFactory_BuffersToCache", "-2", Option::TraceLogBufferFactory_BuffersToCache, 5},
        {"SarvoXT_NumWorkerThreads", "0", Option::SarvoXT_NumWorkerThreads, 1},
        {"Heartbeat_SendTimeoutSecs", "0", Option::Heartbeat_SendTimeoutSecs, 2},
        {"XmitBufferFactory_PruningTimerSecs", "0", Option::XmitBufferFactory_PruningTimerSecs, 5},
        {"TraceLogBufferFactory_PruningTimerSecs", "-1", Option::TraceLogBufferFactory_PruningTimerSecs, 10},
        {"Connection_MsgQueueHighWaterMark", "0", Option::Connection_MsgQueueHighWaterMark, 65536},
        {"Connection_AuthMessageInactivityTimeout", "5", Option::Connection_AuthMessageInactivitityTimeout, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.text);
        Load({{c.key, c.text}});
        EXPECT_EQ(Options::integer(c.row), c.integer);
        if (std::string(c.key) == Options::entry(c.row).key) {
            EXPECT_EQ(*Options::entry(c.row).text, c.text);
        }
    }
}

TEST_F(OptionsTest, TheListeningRangeEndsAtTheLastPortAndEachValueNotTakenIsReported)
{
    std::vector<std::string> reports;
    const auto load = [&](std::map<std::string, std::string> values) {
        reports.clear();
        Options::load(
            [values](const char* key) -> std::optional<std::string> {
                const auto found = values.find(key);
                return found == values.end() ? std::nullopt : std::optional(found->second);
            },
            [&](const char* key, const std::string& text, const std::string& problem, const std::string& instead) {
                reports.push_back(std::string(key) + " = " + text + " " + problem + ": " + instead);
            });
    };
    load({{"SarvoXT_PortBase", "65530"}, {"SarvoXT_NumPortsToCheck", "100"}});
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumPortsToCheck), 6);
    EXPECT_EQ(reports, std::vector<std::string>{"SarvoXT_NumPortsToCheck = 100 runs past port 65535 (SarvoXT_PortBase "
                                                "65530, SarvoXT_NumPortsToCheck 100): ports 65530 to 65535 are tried"});
    load({{"SarvoXT_PortBase", "65535"}, {"SarvoXT_NumPortsToCheck", "3"}});
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumPortsToCheck), 1);
    EXPECT_EQ(reports, std::vector<std::string>{"SarvoXT_NumPortsToCheck = 3 runs past port 65535 (SarvoXT_PortBase "
                                                "65535, SarvoXT_NumPortsToCheck 3): port 65535 is tried"});
    // A row named for its own value says the cut in the same report.
    load({{"SarvoXT_PortBase", "65530"}, {"SarvoXT_NumPortsToCheck", "7x"}});
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumPortsToCheck), 6);
    EXPECT_EQ(reports, std::vector<std::string>{"SarvoXT_NumPortsToCheck = 7x has \"x\" after its number: 7 is used, "
                                                "which runs past port 65535 (SarvoXT_PortBase 65530, "
                                                "SarvoXT_NumPortsToCheck 7): ports 65530 to 65535 are tried"});
    // Up to the last port is no report.
    load({{"SarvoXT_PortBase", "65436"}});
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumPortsToCheck), 100);
    EXPECT_TRUE(reports.empty());
    load({{"SarvoXT_PortBase", "0"}, {"Heartbeat_SendTimeoutSecs", "0"}});
    EXPECT_EQ(Options::integer(Option::SarvoXT_PortBase), 59110);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"SarvoXT_PortBase = 0 is not a port (1 to 65535): 59110 is used instead",
                                        "Heartbeat_SendTimeoutSecs = 0 is less than 1: 2 is used instead"}));
}

TEST_F(OptionsTest, OnlyTheWordTrueInAnyCaseIsTrue)
{
    const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"tRuE", true},   {"1", false},
                                                  {"yes", false}, {"true ", false}, {"", false}};
    for (const auto& [text, value] : cases) {
        Load({{"TraceLog_WriteLogHeaderFooter", text}});
        EXPECT_EQ(Options::boolean(Option::TraceLog_WriteLogHeaderFooter), value) << text;
    }
}

TEST_F(OptionsTest, ASecondLoadReplacesTheTextsOfTheFirst)
{
    Load({{"SarvoXT_NumWorkerThreads", "4"}});
    Load({});
    EXPECT_EQ(Options::integer(Option::SarvoXT_NumWorkerThreads), 1);
    EXPECT_EQ(*Options::entry(Option::SarvoXT_NumWorkerThreads).text, "1");
}

} // namespace
