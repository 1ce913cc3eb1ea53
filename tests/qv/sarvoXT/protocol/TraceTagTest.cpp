// The trace configuration's lines, and the producer lines that the tags let through.
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

namespace {

using namespace qv::sarvoXT::XTCore;

// Static because the sink lambdas capture nothing; SetUp empties it for each test.
std::vector<std::string> s_lines;

class TraceTagTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_lines.clear();
        setTraceLineSink([](const char* line, const timespec&) { s_lines.emplace_back(line); });
    }
    // The sink, the tags and logTagNames outlive the fixture, so a test that changed them would
    // otherwise alter the output seen by the next one.
    void TearDown() override
    {
        setTraceLineSink(nullptr);
        traceTags().clear();
        traceTags().logTagNames = true;
    }

    void Apply(const char* line) { traceTags().applyLine(line, logFile); }

    // Receives the file name from an Output_File line. It starts zeroed in each test, because
    // gtest builds a new fixture object every time.
    char logFile[k_LogFileNameSize] = {};
};

// One configuration line, the tag number to look up after it, and the name and state expected for
// that tag.
struct LineCase
{
    const char* line;
    int tag;
    const char* name;
    bool enabled;
};

TEST_F(TraceTagTest, ConfigurationLinesDefineTagsAsTheirFieldsSay)
{
    // The separator is a colon with a space on both sides, and "yes" is matched by case. A line
    // without the third field still names its tag but leaves it disabled. The numbers 128 and -1
    // define nothing.
    const LineCase cases[] = {
        {"Receiver : 11 : yes", 11, "Receiver", true},      {"Receiver : 11 : Yes", 11, "Receiver", false},
        {"Receiver : 11", 11, "Receiver", false},           {"Receiver:11:yes", 11, "<unknown tag>", false},
        {"Receiver: 11 : yes", 11, "<unknown tag>", false}, {"Receiver 11 yes", 11, "<unknown tag>", false},
        {"Big : 128 : yes", 128, "<unknown tag>", false},   {"Negative : -1 : yes", -1, "<unknown tag>", false},
        {"# a comment", 0, "<unknown tag>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Several rows use tag 11, so without clearing, a refused line would still find the tag an
        // earlier row defined.
        traceTags().clear();
        Apply(c.line);
        EXPECT_STREQ(GetTagName(c.tag), c.name);
        EXPECT_EQ(traceEnabled(c.tag), c.enabled);
    }
    // Numbers outside the table can be looked up as well, and give a disabled tag and the unknown
    // name.
    EXPECT_FALSE(traceEnabled(-5));
    EXPECT_STREQ(GetTagName(200), "<unknown tag>");
}

TEST_F(TraceTagTest, LongFieldsAreBoundedAndALaterLineReplacesATag)
{
    // A name of 200 characters is stored as an empty one while the line still enables its tag. One
    // of 127 characters is kept whole, and the later line replaces both the name and the state.
    const std::string longName(200, 'n');
    Apply((longName + " : 3 : yes").c_str());
    EXPECT_STREQ(GetTagName(3), "");
    EXPECT_TRUE(traceEnabled(3));
    Apply((std::string(127, 'm') + " : 3 : no").c_str());
    EXPECT_EQ(std::string(GetTagName(3)), std::string(127, 'm'));
    EXPECT_FALSE(traceEnabled(3));

    // An Output_File line fills logFile with its third field and defines no tag, even though it
    // carries the number 0. A longer name is cut to leave room for the terminating zero.
    Apply("Output_File : 0 : corelog");
    EXPECT_STREQ(logFile, "corelog");
    EXPECT_STREQ(GetTagName(0), "<unknown tag>");
    Apply(("Output_File : 0 : " + std::string(1000, 'f')).c_str());
    EXPECT_EQ(std::string(logFile), std::string(k_LogFileNameSize - 1, 'f'));
}

TEST_F(TraceTagTest, TaggedLinesPassOnlyWhenEnabledAndErrorsAlways)
{
    Apply("Connection : 4 : yes");
    Apply("Other : 5 : no");
    traceTags().logTagNames = false;
    TraceLog(4, "Fn", "value %d", 12);
    // Tag 5 is defined but off and tag 6 was never defined; both lines are dropped.
    TraceLog(5, "Fn", "dropped");
    TraceLog(6, "Fn", "dropped");
    traceTags().logTagNames = true;
    TraceLog(4, "Fn", "named");
    // TraceError takes no tag, so no configuration line can silence it.
    TraceError("Fn", "broke %s", "here");
    {
        // A scope writes "In" when it is built and "Out" when it is destroyed, so the inner braces
        // must close before the lines are counted. Five remain: two tagged, one error, and the
        // pair from tag 4.
        FunctionTrace scope(4, "Scoped");
        FunctionTrace quiet(5, "Quiet");
    }
    ASSERT_EQ(s_lines.size(), 5u);
    // "t=%-6d | ..." with the calling task's number.
    const auto tail = [](const std::string& line) { return line.substr(line.find(" | ")); };
    EXPECT_EQ(s_lines[0].substr(0, 2), "t=");
    // The two characters of "t=" and a number padded to at least six put the first bar's space at
    // index 8 or later.
    EXPECT_GE(s_lines[0].find(" | "), 8u);
    EXPECT_EQ(tail(s_lines[0]), " | Fn | value 12");
    EXPECT_EQ(tail(s_lines[1]), " | Connection | Fn | named");
    EXPECT_EQ(tail(s_lines[2]), " | ERROR | Fn | broke here");
    EXPECT_EQ(tail(s_lines[3]), " | Connection | Scoped | In");
    EXPECT_EQ(tail(s_lines[4]), " | Connection | Scoped | Out");
}

TEST_F(TraceTagTest, AScopeLeavesErrnoAsTheTracedFunctionSetIt)
{
    // The logger's own calls may change errno; a caller reads the errno of the write it traced.
    Apply("Stream : 5 : yes");
    // This sink spoils errno on every line, as real output calls might, so the scope has to save
    // and restore it around its own logging.
    setTraceLineSink([](const char* line, const timespec&) {
        s_lines.emplace_back(line);
        errno = ENOENT;
    });
    errno = EINTR;
    {
        FunctionTrace scope(5, "Write");
        EXPECT_EQ(errno, EINTR);
        // Set inside the scope, so the destructor must bring back this value and not the EINTR
        // found on entry. The count of two lines shows that the sink really ran both times.
        errno = EWOULDBLOCK;
    }
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(s_lines.size(), 2u);
}

TEST_F(TraceTagTest, AMessageLongerThanALineIsCutAndTerminated)
{
    Apply("Connection : 4 : yes");
    // Both paths are given more text than a line holds. The result is one character short of
    // k_TraceLineSize, which leaves room for the zero that the sink's plain string needs.
    TraceLog(4, "Fn", "%s", std::string(5000, 'x').c_str());
    TraceError("Fn", "%s", std::string(5000, 'y').c_str());
    ASSERT_EQ(s_lines.size(), 2u);
    EXPECT_EQ(s_lines[0].size(), k_TraceLineSize - 1);
    EXPECT_EQ(s_lines[1].size(), k_TraceLineSize - 1);
}

TEST_F(TraceTagTest, TheDumpListsDefinedTagsInOrder)
{
    // Defined as 7 and then 1, yet dumped by number.
    Apply("Seven : 7 : no");
    Apply("One : 1 : yes");
    char text[256] = {};
    std::FILE* out = fmemopen(text, sizeof text, "w");
    traceTags().dump(out);
    // Closing the stream flushes it into text, so the comparison must come after.
    std::fclose(out);
    EXPECT_STREQ(text, "   1) yes : One\n   7) no  : Seven\n");
}

} // namespace
