/*
 * Runs whole camera-file texts through a ParseContext and checks the parse result with its error
 * text, the lines the recording model kept of the calls it got, and what the context prints
 * afterwards. Texts go through test::ParseText, which puts each into a file first, while the test
 * on unreadable streams hands its own stream to test::ParseStream. Numbers such as #1 in the
 * expected lines follow the order of reading, so a new action in front shifts those behind it.
 */
#include "tests/support/Environment.h"
#include "tests/vexa/CameraFile/ParseFixture.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace

TEST(CameraFileParseContext, WritesAHeaderOnlyFile)
{
    const test::Parsed parsed = test::ParseText("CameraFile (6) { Model () }");
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.printed, "CameraFile (6.00) {\n"
                              "   Manufacturer ()\n"
                              "   Model ()\n"
                              "   CreationDate ()\n"
                              "}\n");
    uint32_t size = 0;
    int32_t status = 0;
    ParseContext context(status, 6.0, nullptr);
    EXPECT_EQ(status, static_cast<int32_t>(0xBFF60003)) << "a context needs its model";
    context.GetErrorText(&size, nullptr);
    EXPECT_EQ(size, 1u);
}

TEST(CameraFileParseContext, WritesEachPatternGeneratorActionInAPatternBlockOfItsOwn)
{
    // Actions are numbered as read: 1 and 4 are PG, 2 is Serial, 3 is Clock. Printing regroups
    // them: each PG action gets a Pattern block, while Clock, though read inside a Pattern block,
    // is listed under CameraReset behind Serial.
    const test::Parsed parsed =
        test::ParseText("CameraFile (4.5) { Type (Analog) "
                        "Pattern { Action (PG) { PulseMode (1) } } "
                        "CameraReset { Action (Serial) { Delay (1) } } "
                        "Pattern { Action (Clock) { ValueFrequency } Action (PG) { Line (1) { } } } }");
    EXPECT_EQ(parsed.result, 0) << parsed.error;
    EXPECT_EQ(parsed.printed, "CameraFile (4.50) {\n"
                              "   Type (Analog)\n"
                              "   Manufacturer ()\n"
                              "   Model ()\n"
                              "   CreationDate ()\n"
                              "   Pattern {\n"
                              "      Action (PG) #1\n"
                              "   }\n"
                              "   Pattern {\n"
                              "      Action (PG) #4\n"
                              "   }\n"
                              "   CameraReset {\n"
                              "      Action (Serial) #2\n"
                              "      Action (Clock) #3\n"
                              "   }\n"
                              "}\n");
}

TEST(CameraFileParseContext, EscapesTextsSoThatTheyReadBack)
{
    // A bare ')' gains a backslash, one already escaped stays as it is, and a backslash at the end
    // gains a space, since it would otherwise escape the parenthesis that closes the text.
    EXPECT_EQ(EscapeCameraFileText("a) b\\) c\\"), "a\\) b\\) c\\ ");
    const std::string written = "CameraFile (6) { Manufacturer (" + EscapeCameraFileText("Acme) } Model (x") +
                                ") Model (" + EscapeCameraFileText("ends\\") + ") }";
    const test::Parsed parsed = test::ParseText(written);
    EXPECT_EQ(parsed.result, 0) << parsed.error;
    EXPECT_NE(parsed.printed.find("   Manufacturer (Acme\\) } Model (x)\n   Model (ends\\ )\n"), std::string::npos)
        << parsed.printed;
}

TEST(CameraFileParseContext, AcceptsCarriageReturnsBeforeEveryNewline)
{
    std::string text = "CameraFile (6) {\n Manufacturer\n (Acme)\n Pattern {\n  Action (PG) {\n   Line (0) {\n"
                       "    Start (Low) (LineStart)\n + 10\n   }\n  }\n }\n"
                       " CameraReset { Action (Interface,\n 83XX) {\n BitDepth (8) } }\n}\n";
    std::string crlf;
    // Turns each newline into a CR LF pair. The text breaks lines between a keyword and its
    // parenthesis, inside an expression and inside an action's arguments, so the carriage return
    // turns up in each of these places.
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const test::Parsed parsed = test::ParseText(crlf);
    EXPECT_EQ(parsed.result, 0) << parsed.error;
    EXPECT_TRUE(Contains(parsed.calls, "#1 #2 op0 10"));
    // 83XX is recorded as a value and a mask: the two X digits give ff in the value and 00 in the
    // mask.
    EXPECT_TRUE(Contains(parsed.calls, "#3 InterfaceType 83ff/ff00"));
    EXPECT_TRUE(Contains(parsed.calls, "a#3 3FF60066=8"));
}

TEST(CameraFileParseContext, ReadsDecimalNumbersAsTheTargetDoes)
{
    // The target's conversion stops at the 32-bit limits; a wider one would wrap 3000000000 to a negative number.
    const test::Parsed parsed = test::ParseText("CameraFile (6) { Attribute (A) { Value (Integer) {"
                                                " Current (3000000000) Default (-3000000000) } } }");
    ASSERT_EQ(parsed.result, 0) << parsed.error;
    const auto called = [&](const std::string& end) {
        return std::any_of(parsed.calls.begin(), parsed.calls.end(), [&](const std::string& call) {
            return call.size() >= end.size() && call.compare(call.size() - end.size(), end.size(), end) == 0;
        });
    };
    EXPECT_TRUE(called(" Current=2147483647"));
    EXPECT_TRUE(called(" Default=-2147483648"));
}

TEST(CameraFileParseContext, AHeaderOnlyReadRefusesNoActionItDoesNotMake)
{
    const std::string text = "CameraFile (6) { Model (M) Pattern { Action (PG) { Clock (0x30) } } }";
    // The full read shows that this text is refused for its clock source, so the pass below can
    // only come from headerOnly.
    EXPECT_EQ(test::ParseText(text).error, "line 1: Bad clock source (0x30).");
    const test::Parsed headerOnly = test::ParseText(text, {.headerOnly = true});
    EXPECT_EQ(headerOnly.result, 0) << headerOnly.error;
}

TEST(CameraFileParseContext, EndsTheParseWhenABuildingStepFails)
{
    const struct
    {
        std::string body;
        std::string lastCall;
    } cases[] = {
        // A pulse-generator line beyond the eighth has no expressions.
        {"Pattern { Action (PG) { Line (8) { 10 } } }", "#1 Expression #2 on line 8"},
        {"Pattern { Action (PG) { Line (1) { -1.5 } } }", "#1 Expression #2 on line 1"},
        {"Pattern { Action (PG) { Line (1) { 5e9 } } }", "#1 Expression #2 on line 1"},
    };
    for (const auto& c : cases) {
        const test::Parsed parsed = test::ParseText("CameraFile (6) { " + c.body + " }");
        EXPECT_EQ(parsed.result, 1) << c.body;
        ASSERT_GE(parsed.calls.size(), 2u);
        // The line before the last one is the step that failed, so no building step came after it.
        // The size is checked first because this index would wrap with fewer than two lines.
        EXPECT_EQ(parsed.calls[parsed.calls.size() - 2], c.lastCall) << c.body;
    }
    // An integer constant keeps its 32-bit pattern.
    const test::Parsed pattern =
        test::ParseText("CameraFile (6) { Pattern { Action (PG) { Line (1) { 4294967295 / -1 } } } }");
    EXPECT_EQ(pattern.result, 0) << pattern.error;
    EXPECT_TRUE(Contains(pattern.calls, "#1 #2 op0 4294967295"));
    EXPECT_TRUE(Contains(pattern.calls, "#1 #2 op3 4294967295"));
}

TEST(CameraFileParseContext, RejectsHostileInputWithoutHarm)
{
    // The fixed seed gives the same noise in each run. Lengths go from 0 to 399, and odd rounds
    // put the noise inside an open InterfaceInfo section, past the file header.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string noise(static_cast<size_t>(random() % 400), '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        const std::string prefix = round % 2 ? "CameraFile (6) { InterfaceInfo (83XX) { " : "";
        const test::Parsed parsed = test::ParseText(prefix + noise);
        EXPECT_NE(parsed.result, 0);
        EXPECT_LT(parsed.error.size(), 512u);
    }

    std::string deep = "CameraFile (6) { InterfaceInfo (83XX) {";
    // The settings stand side by side, not nested. 11000 of them end the parse with result 2 and
    // no text, unlike the result 1 of the long name below.
    for (int i = 0; i < 11000; ++i)
        deep += " BitDepth (8)";
    const test::Parsed tooDeep = test::ParseText(deep + " } }");
    EXPECT_EQ(tooDeep.result, 2);
    EXPECT_EQ(tooDeep.error, "");

    const std::string longName(100000, 'n');
    const test::Parsed longText = test::ParseText("CameraFile (6) { Model (" + longName + ") " + longName + " }");
    EXPECT_EQ(longText.result, 1);
    EXPECT_EQ(longText.error.size(), 511u);
    EXPECT_EQ(longText.error.substr(0, 10), "line 1: \"n");
}

TEST(CameraFileParseContext, FailsAParseWhoseStreamCannotBeRead)
{
    std::filesystem::create_directories(test::RootPath("folder.vcf"));
    // On Linux a directory opens for reading but fails on the first read, which gives a stream
    // with a real read error.
    std::FILE* directory = std::fopen(test::RootPath("folder.vcf").c_str(), "rb");
    ASSERT_NE(directory, nullptr);
    const test::Parsed parsed = test::ParseStream(directory);
    std::fclose(directory);
    EXPECT_EQ(parsed.result, -1);
    EXPECT_EQ(parsed.error, "line 1: The camera file could not be read");

    const test::Parsed none = test::ParseStream(nullptr);
    EXPECT_NE(none.result, 0);
}

TEST(CameraFileParseContext, ParsesOnEightThreadsAtOnce)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, and each thread writes just its own element, so no lock is
    // needed.
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &errors] {
            std::string text = "CameraFile (6) {";
            for (int line = 0; line < t; ++line)
                text += "\n Model (x)";
            text += "\n Bogus" + std::to_string(t) + "\n}";
            for (int round = 0; round < 50; ++round) {
                const test::Parsed parsed = test::ParseText(text);
                // The first round sets the text to compare with. After a change the stored text
                // starts with "changed: ", so it no longer equals a parse's error and the mark
                // stays until the check after the joins.
                if (round == 0 || parsed.error != errors[t])
                    errors[t] = round == 0 ? parsed.error : "changed: " + parsed.error;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(errors[t], "line " + std::to_string(t + 2) + ": \"Bogus" + std::to_string(t) +
                                 "\" is not a valid camera file keyword");
}
