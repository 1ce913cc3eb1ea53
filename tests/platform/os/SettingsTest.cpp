#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/os/detail/ReportedLines.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace std::string_literals;

// Each test begins without the settings file that an earlier test of the process wrote.
class PlatformSettings : public testing::Test
{
protected:
    void SetUp() override { test::RemoveRootFile("platform.ini"); }
};

TEST_F(PlatformSettings, ReadsSectionsAndKeysAndSeesChanges)
{
    EXPECT_EQ(os::PlatformSetting("rpc", "listen"), std::nullopt);

    test::WriteRootFile("platform.ini", "; stand-ins\n[rpc]\nlisten = 127.0.0.1 \n\n[Board.1]\r\nProduct=QV-1722\r\n");
    EXPECT_EQ(os::PlatformSetting("RPC", "Listen"), "127.0.0.1");
    EXPECT_EQ(os::PlatformSetting("board.1", "product"), "QV-1722");
    EXPECT_EQ(os::PlatformSetting("board.1", "serial"), std::nullopt);
    EXPECT_EQ(os::PlatformSettings().Sections(), (std::vector<std::string>{"board.1", "rpc"}));

    test::WriteRootFile("platform.ini", "[rpc]\nlisten = 0.0.0.0\n");
    EXPECT_EQ(os::PlatformSetting("rpc", "listen"), "0.0.0.0");

    // As some editors save it: a byte-order mark, and CR LF line ends.
    test::WriteRootFile("platform.ini", "\xEF\xBB\xBF[rpc]\r\nlisten = 127.0.0.3\r\n");
    EXPECT_EQ(os::PlatformSetting("rpc", "listen"), "127.0.0.3");
}

TEST_F(PlatformSettings, AMalformedFileNamesTheLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"[a]\nx = 1\nnonsense\n", "platform.ini:3: expected \"key = value\" or \"[section]\", found \"nonsense\""},
        {"X = 1\n", "platform.ini:1: key \"X\" comes before any section"},
        {"[a]\n[b\n", "platform.ini:2: a section header must end with \"]\""},
        {"[a]\nx=1\n# note\nX=2", "platform.ini:4: key \"X\" is given twice"},
        // What a binary file holds is shown escaped, and a long line cut short.
        {"\x7F"
         "ELF\x01\"\\\n",
         "platform.ini:1: expected \"key = value\" or \"[section]\", found \"\\x7FELF\\x01\\x22\\x5C\""},
        {"[a]\n" + std::string(100, 'z') + "\n",
         "platform.ini:2: expected \"key = value\" or \"[section]\", found \"" + std::string(60, 'z') + "...\""},
        {"[]\n", "platform.ini:1: a section needs a name"},
        {"[a]\n = 1\n", "platform.ini:2: a key needs a name"},
        // A byte that would end the text early where it is passed on, or that no line of a text holds.
        {"[a]\nx = 127.0.0.1\0junk\n"s,
         R"(platform.ini:2: the line holds the control byte \x00: "x = 127.0.0.1\x00junk")"},
        {"[a\0b]\nx = 1\n"s, R"(platform.ini:1: the line holds the control byte \x00: "[a\x00b]")"},
        {"[a]\nx\0y = 1\n"s, R"(platform.ini:2: the line holds the control byte \x00: "x\x00y = 1")"},
        {"[a\rb]\nx = 1\n", R"(platform.ini:1: the line holds the control byte \x0D: "[a\x0Db]")"},
        {"[a]\nx = 1\x1B[2J\n", R"(platform.ini:2: the line holds the control byte \x1B: "x = 1\x1B[2J")"},
        {"[a]\nx = 1\x7F\n", R"(platform.ini:2: the line holds the control byte \x7F: "x = 1\x7F")"},
    };
    for (const auto& [text, message] : cases) {
        test::WriteRootFile("platform.ini", text);
        try {
            os::PlatformSetting("a", "x");
            ADD_FAILURE() << text;
        } catch (const os::SettingsError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST_F(PlatformSettings, AReaderSaysOnceWhichValueItCannotTakeAndWhatItUsesInstead)
{
    test::WriteRootFile("platform.ini", "[n]\n"
                                        "small = 3\n"
                                        "big = 99999999999999999999\n"
                                        "word = two\n"
                                        "negative = -0x10\n"
                                        "hex = 0x1F\n"
                                        "port = 0\n"
                                        "[c]\n"
                                        "pick = next\n"
                                        "other = Last\n"
                                        "empty =\n");
    constexpr std::string_view kChoices[] = {"First", "Next"};
    for (int round = 0; round < 2; ++round) {
        const os::Settings settings = os::PlatformSettings();
        EXPECT_EQ(os::NumberSetting(settings, "n", "small", 1, 0, 8), 3);
        EXPECT_EQ(os::NumberSetting(settings, "n", "big", 1, 0, 8), 8);
        EXPECT_EQ(os::NumberSetting(settings, "n", "word", 1, 0, 8), 1);
        EXPECT_EQ(os::NumberSetting(settings, "n", "negative", 0x9560, 0, UINT32_MAX, os::Beyond::fallback,
                                    os::Notation::hexadecimal),
                  0x9560);
        EXPECT_EQ(os::NumberSetting(settings, "n", "hex", 1, 0, 100), 31);
        EXPECT_EQ(os::NumberSetting(settings, "n", "port", 59110, 1, UINT16_MAX, os::Beyond::fallback), 59110);
        EXPECT_EQ(os::NumberSetting(settings, "n", "missing", 5, 0, 8), 5);
        EXPECT_EQ(os::ChoiceSetting(settings, "c", "pick", kChoices, "nothing is picked"), "Next");
        EXPECT_EQ(os::ChoiceSetting(settings, "c", "other", kChoices, "nothing is picked"), std::nullopt);
        EXPECT_EQ(os::TextSetting(settings, "c", "empty", "plain"), "plain");
        EXPECT_EQ(os::TextSetting(settings, "c", "pick", "plain"), "next");
    }
    const std::string log = test::ReadRootFile("system.log");
    for (const char* line : {
             "platform.ini:3: [n] big = \"99999999999999999999\" is beyond 32 bits: 8 is used instead\n",
             "platform.ini:4: [n] word = \"two\" is not a number: 1 is used instead\n",
             "platform.ini:5: [n] negative = \"-0x10\" is less than 0: 0x9560 is used instead\n",
             "platform.ini:7: [n] port = \"0\" is less than 1: 59110 is used instead\n",
             "platform.ini:10: [c] other = \"Last\" is not one of First and Next: nothing is picked\n",
             "platform.ini:11: [c] empty = \"\" is empty: plain is used instead\n",
         }) {
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << line << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "reported twice: " << line;
    }
    for (const char* taken : {"small", "hex", "pick"})
        EXPECT_EQ(log.find(std::string("] ") + taken + " ="), std::string::npos) << taken;
}

TEST_F(PlatformSettings, SaysOnceWhichSectionAndKeyNoStandInReads)
{
    // Tabs are white space, and the numbered interface sections are all known.
    test::WriteRootFile("platform.ini", "[bored]\n"
                                        "cuont = 2\n"
                                        "[board]\n"
                                        "count\t=\t2\n"
                                        "cuont = 2\n"
                                        "[interface.3]\n"
                                        "name = gei1\n"
                                        "adress = 10.0.0.3\n"
                                        "[Hosts]\n"
                                        "camera-7 = 10.1.0.7\n"
                                        "[interface.]\n"
                                        "[rpc]\n"
                                        "listen = 127.0.0.1\n"
                                        "hostname = cam\n");
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(os::PlatformSetting("board", "count"), "2");
    // What this test logs is the log's last lines, once.
    const std::string log = test::ReadRootFile("system.log");
    const std::string reports = "platform.ini:1: unknown section [bored]: ignored\n"
                                "platform.ini:5: unknown key [board] cuont: ignored\n"
                                "platform.ini:8: unknown key [interface.3] adress: ignored\n"
                                "platform.ini:11: unknown section [interface.]: ignored\n"
                                "platform.ini:14: unknown key [rpc] hostname: ignored\n";
    const size_t at = log.find(reports);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(at + reports.size(), log.size()) << log;
}

namespace {

/// What the system log gains while `text`, as platform.ini, is read twice for its [board] count, which it gives as 2.
std::string SaidByReadingTwice(const std::string& text)
{
    const std::string before = test::ReadRootFile("system.log");
    test::WriteRootFile("platform.ini", text);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(os::PlatformSetting("board", "count"), "2");
    const std::string log = test::ReadRootFile("system.log");
    EXPECT_EQ(log.compare(0, before.size(), before), 0) << log;
    return log.substr(std::min(before.size(), log.size()));
}

} // namespace

TEST_F(PlatformSettings, SaysOnceEachSectionWhoseReaderTheBuildIsWithout)
{
    // The thin authentication, which alone reads the machines and the users, is not in every build.
    const std::string said = SaidByReadingTwice("[security]\n"
                                                "machines = 10.0.0.1 010.0.0.2\n"
                                                "[users]\n"
                                                "operator = $6$salt$hash\n"
                                                "[board]\n"
                                                "count = 2\n");
    const std::string reports =
        QV_BUILDS_THIN_AUTHENTICATION
            ? ""
            : "platform.ini:1: section [security] is for the thin authentication, which this build does not have: "
              "ignored\n"
              "platform.ini:3: section [users] is for the thin authentication, which this build does not have: "
              "ignored\n";
    EXPECT_EQ(said, reports);
}

TEST_F(PlatformSettings, SaysOnceTheSectionOfTheNetworkVariablesWhereTheProcessIsWithoutThem)
{
    // Their real-time client alone reads [realtime], and a controller may be without them at run time: a bad port or a
    // misspelt key there would otherwise be kept for a reader that never comes.
    struct Absent
    {
        explicit Absent(const std::vector<os::SettingsReader>& readers) { os::SetAbsentSettingsReaders(readers); }
        ~Absent() { os::SetAbsentSettingsReaders({}); }
    };
    const struct
    {
        std::vector<os::SettingsReader> absent;
        std::string reports;
    } cases[] = {
        {{os::SettingsReader::networkVariables},
         "platform.ini:3: section [realtime] is for the network variables, which this controller does not have: "
         "ignored\n"},
        {{os::SettingsReader::messagingCore, os::SettingsReader::timeSource},
         "platform.ini:5: unknown key [realtime] sevrice: ignored\n"},
    };
    for (const auto& [absent, reports] : cases) {
        SCOPED_TRACE(reports);
        os::detail::ForgetReportedLines();
        const Absent without(absent);
        EXPECT_EQ(SaidByReadingTwice("[board]\n"
                                     "count = 2\n"
                                     "[realtime]\n"
                                     "port = 99999x\n"
                                     "sevrice = Controller\n"),
                  reports);
    }
}

TEST(ReportOnce, SaysEachLineOnceWhileItRemembersItAndKeepsNoMoreThanAThousandOrSo)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    const auto said = [](const std::string& line) {
        const std::string log = test::ReadRootFile("system.log");
        size_t count = 0;
        for (size_t at = log.find(line + "\n"); at != std::string::npos; at = log.find(line + "\n", at + 1))
            count += at == 0 || log[at - 1] == '\n';
        return count;
    };
    os::ReportOnce("platform.ini:1: the first");
    os::ReportOnce("platform.ini:1: the first");
    EXPECT_EQ(said("platform.ini:1: the first"), 1u);
    // A process that reads file after file with a new problem in each.
    constexpr int kNewLines = 2000;
    for (int line = 0; line < kNewLines; ++line)
        os::ReportOnce("platform.ini:" + std::to_string(line) + ": a new one");
    os::ReportOnce("platform.ini:1: the first");
    EXPECT_EQ(said("platform.ini:1: the first"), 2u);
    // What was said last is still remembered.
    const std::string last = "platform.ini:" + std::to_string(kNewLines - 1) + ": a new one";
    os::ReportOnce(last);
    EXPECT_EQ(said(last), 1u);
}
