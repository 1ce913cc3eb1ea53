// INI files on the controller's disk through the manager, and the switch that shows release assertions.
#include "platform/os/SettingsFile.h"
#include "platform/util/Text.h"
#include "qv/bxl/osdep/INIFileManager.h"
#include "qv/bxl/osdep/ReleaseAssert.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qv::bxl::NarrowString;
using qv::bxl::osdep::INIFileManager;

namespace {

NarrowString N(const char* s)
{
    return NarrowString(s);
}

TEST(IniFile, ReadsTypedValuesAndDefaults)
{
    test::WriteRootFile("disk/c/app.ini", "; settings\n"
                                          "[Net]\n"
                                          "Port = 8080\n"
                                          "Mask=0xFFFFFFFF\n"
                                          "Gain= -1.5\n"
                                          "Name = \"camera one\"\n"
                                          "Fast=yes\n"
                                          "Odd=maybe\n"
                                          "[corvane]\n"
                                          "Default=on\n");
    INIFileManager ini(N("/c/app.ini"), N("Net"));
    int32_t port = 0;
    EXPECT_TRUE(ini.getInt(N("Net"), N("port"), port)); // names match without regard to case
    EXPECT_EQ(port, 8080);
    uint32_t mask = 0;
    EXPECT_TRUE(ini.getUInt(N("NET"), N("Mask"), mask));
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    int32_t tooBig = 7;
    EXPECT_FALSE(ini.getInt(N("Net"), N("Mask"), tooBig));
    EXPECT_EQ(tooBig, 7);
    double gain = 0;
    EXPECT_TRUE(ini.getDouble(N("Net"), N("Gain"), gain));
    EXPECT_EQ(gain, -1.5);
    NarrowString name;
    EXPECT_TRUE(ini.getString(N("Net"), N("Name"), name));
    EXPECT_EQ(name, N("camera one"));
    bool flag = false;
    EXPECT_TRUE(ini.getBoolean(N("Net"), N("Fast"), flag));
    EXPECT_TRUE(flag);
    flag = true;
    EXPECT_FALSE(ini.getBoolean(N("Net"), N("Odd"), flag));
    EXPECT_FALSE(ini.getBoolean(N("Net"), N("Missing"), flag));
    EXPECT_TRUE(flag);
    // Empty section and key stand for "Corvane" and "Default".
    flag = false;
    EXPECT_TRUE(ini.getBoolean({}, {}, flag));
    EXPECT_TRUE(flag);
}

TEST(IniFile, ReadsAFileThatBeginsWithAByteOrderMark)
{
    test::WriteRootFile("disk/c/marked.ini", "\xEF\xBB\xBF[WBRT]\r\nnetvar.pollrate = 25\r\n");
    INIFileManager ini(N("/c/marked.ini"), N("WBRT"));
    int32_t rate = 0;
    EXPECT_TRUE(ini.getInt(N("WBRT"), N("netvar.pollrate"), rate));
    EXPECT_EQ(rate, 25);
}

TEST(IniFile, ALineWithAControlByteIsSaidAndLeftOutWithTheKeysOfAHeaderThatHoldsOne)
{
    using namespace std::string_literals;
    test::WriteRootFile("disk/c/bytes.ini", "[WBRT]\n"
                                            "netvar.pollrate = 25\n"
                                            "[WBRT\0junk]\n"
                                            "netvar.pollrate = 99\n"
                                            "[Net\rWork]\n"
                                            "port = 1\n"
                                            "[Net]\n"
                                            "name = cam\0junk\n"
                                            "ke\0y = 2\n"
                                            "bell = \a\n"
                                            "tab = a\tb\r\n"
                                            "port = 8\n"s);
    INIFileManager ini(N("/c/bytes.ini"), N("WBRT"));
    int32_t number = 0;
    EXPECT_TRUE(ini.getInt(N("WBRT"), N("netvar.pollrate"), number));
    EXPECT_EQ(number, 25) << "the keys of a section whose name holds a NUL go to no other";
    EXPECT_TRUE(ini.getInt(N("Net"), N("port"), number));
    EXPECT_EQ(number, 8);
    NarrowString text;
    EXPECT_TRUE(ini.getString(N("Net"), N("tab"), text));
    EXPECT_EQ(text, N("a\tb")) << "a tab is white space";
    for (const char* left : {"name", "ke", "bell"})
        EXPECT_FALSE(ini.getString(N("Net"), N(left), text)) << left;

    const std::string log = test::ReadRootFile("system.log");
    for (
        const char* report : {
            R"(/c/bytes.ini:3: the line holds the control byte \x00 and is left out, with the keys of its section: "[WBRT\x00junk]")",
            R"(/c/bytes.ini:5: the line holds the control byte \x0D and is left out, with the keys of its section: "[Net\x0DWork]")",
            R"(/c/bytes.ini:8: the line holds the control byte \x00 and is left out: "name = cam\x00junk")",
            R"(/c/bytes.ini:9: the line holds the control byte \x00 and is left out: "ke\x00y = 2")",
            R"(/c/bytes.ini:10: the line holds the control byte \x07 and is left out: "bell = \x07")",
        })
        EXPECT_NE(log.find(report + "\n"s), std::string::npos) << report << "\n" << log;
    EXPECT_EQ(log.find("bytes.ini:11:"), std::string::npos) << log;
}

TEST(IniFile, ChangesStayInMemoryUntilSaved)
{
    test::WriteRootFile("disk/c/other.ini", ""); // the folder
    test::RemoveRootFile("disk/c/new.ini");      // saved by this test when it ran before in the process
    INIFileManager ini(N("/c/new.ini"), N("S"));
    EXPECT_FALSE(ini.reload()); // no file yet: empty and usable
    EXPECT_TRUE(ini.putInt(N("S"), N("count"), -3));
    EXPECT_TRUE(ini.putBoolean(N("S"), N("on"), true));
    EXPECT_TRUE(ini.putString(N("S"), N("text"), N("a b")));
    EXPECT_FALSE(ini.putString(N("S"), N("bad"), N("x\n[Other]\nkey=1"))); // would add lines of its own
    EXPECT_FALSE(ini.putString(N("S"), N("k=v"), N("x")));
    EXPECT_TRUE(ini.itemExists(N("S"), N("count")));
    EXPECT_EQ(ini.removeItem(N("S"), N("text")), 1);
    EXPECT_EQ(ini.removeItem(N("S"), N("text")), 0);
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(test::ReadRootFile("disk/c/new.ini"), "[S]\ncount=-3\non=TRUE\n\n");

    EXPECT_TRUE(ini.putUInt(N("S"), N("count"), 9));
    EXPECT_TRUE(ini.reload()); // discards the change
    int32_t count = 0;
    EXPECT_TRUE(ini.getInt(N("S"), N("count"), count));
    EXPECT_EQ(count, -3);
}

// Each put is refused or saved as a line that the next read of the file takes as the same section, key and value.
TEST(IniFile, WhatAPutStoresReadsBackFromTheFile)
{
    struct Case
    {
        std::string section, key, value;
        bool stored;
    };
    const Case cases[] = {
        {"S", "#k", "v", false},    // a comment
        {"S", ";k", "v", false},    // a comment
        {"S", "[k", "v", false},    // a section header
        {"S", " k", "v", false},    // trimmed
        {"S", "k\t", "v", false},   // trimmed
        {"S", "k\x01", "v", false}, // the line is left out
        {"S", "k\x7F", "v", false}, // the line is left out
        {" S", "k", "v", false},
        {"S]", "k", "v", false},    // trimmed
        {"S\x1B", "k", "v", false}, // the header is left out
        {"S", "k",
         "a\x01"
         "b",
         false},                        // the line is left out
        {"S", "k", "\"quoted\"", true}, // quotes taken off
        {"S", "k", " padded ", true},   // trimmed
        {"S", "k", "\tlead", true},     // trimmed
        {"S", "k", "\"\"", true},       // quotes taken off
        {"S", "k", "\" a \"", true},    // trimmed, then quotes taken off
        {"S", "k", "\"", true},
        {"S", "k", "\"open", true},
        {"S", "k", "'single'", true},
        {"S", "k", "a\tb", true},
        {"S", "k", "", true},
        {"S", "k]", "v]", true},
        {"S", "k\"", "=v", true},
        {"S", "k;#[", "v", true},
        {"S[", "k", "v", true},
        {"S=1", "k", "v", true},
        {"S\tT", "k\tl", "a b", true},
        {"\xC3\xA9t\xC3\xA9", "cl\xC3\xA9", "\xC3\xA9", true},
    };
    test::WriteRootFile("disk/c/puts/.keep", "");
    for (const auto& [section, key, value, stored] : cases) {
        const std::string shown = "[" + util::Escaped(section) + "] " + util::Escaped(key) + "=" + util::Escaped(value);
        test::RemoveRootFile("disk/c/puts/put.ini");
        {
            INIFileManager ini(N("/c/puts/put.ini"), N("S"));
            EXPECT_EQ(ini.putString(N(section.c_str()), N(key.c_str()), N(value.c_str())), stored) << shown;
            ASSERT_TRUE(ini.putString(N("Other"), N("after"), N("1"))) << shown;
            ASSERT_TRUE(ini.save()) << shown;
        }
        INIFileManager again(N("/c/puts/put.ini"), N("S"));
        NarrowString text;
        if (stored) {
            EXPECT_TRUE(again.getString(N(section.c_str()), N(key.c_str()), text)) << shown;
            EXPECT_EQ(std::string(text.c_str()), value) << shown;
        }
        EXPECT_TRUE(again.getString(N("Other"), N("after"), text)) << shown;
        EXPECT_EQ(std::string(text.c_str()), "1") << shown;
    }
}

// A value that a read took out of quotes keeps its white space when the file is written again.
TEST(IniFile, AQuotedValueOfAFileKeepsItsSpacesWhenSavedAgain)
{
    test::WriteRootFile("disk/c/quoted.ini", "[S]\nkept = \" a \"\nplain = \"b\"\nempty=\"\"\n=5\n");
    {
        INIFileManager ini(N("/c/quoted.ini"), N("S"));
        ASSERT_TRUE(ini.putInt(N("S"), N("n"), 1));
        ASSERT_TRUE(ini.save());
    }
    EXPECT_EQ(test::ReadRootFile("disk/c/quoted.ini"), "[S]\nkept=\" a \"\nplain=b\nempty=\nn=1\n\n");
    INIFileManager again(N("/c/quoted.ini"), N("S"));
    NarrowString text;
    EXPECT_TRUE(again.getString(N("S"), N("kept"), text));
    EXPECT_EQ(std::string(text.c_str()), " a ");
}

/// The settings readers that this test's program is without, as a controller built without them says; every reader
/// is there again when the test ends.
class WithoutReaders
{
public:
    explicit WithoutReaders(const std::vector<os::SettingsReader>& absent) { os::SetAbsentSettingsReaders(absent); }
    ~WithoutReaders() { os::SetAbsentSettingsReaders({}); }
    WithoutReaders(const WithoutReaders&) = delete;
    WithoutReaders& operator=(const WithoutReaders&) = delete;
};

TEST(IniFile, EachLineOfAReaderThatTheProgramIsWithoutIsNamedOnceAsIgnored)
{
    const WithoutReaders absent({os::SettingsReader::messagingCore, os::SettingsReader::networkVariables});
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\n"
                                          "SarvoXT_PortBase=1\n"
                                          "SarvoXT_PortBase=2\n"
                                          "SarvoXT_PortBsae=7000\n"
                                          "\xEF\xBB\xBFHeartbeat_SendTimeoutSecs=0\n"
                                          "[KRD]\n"
                                          "ShowReleaseAsserts=yes\n"
                                          "Other=1\n");
    test::WriteRootFile("disk/c/qv-rt.ini", "[WBRT]\n"
                                            "netvar.pollrate=1500\n"
                                            "NetVar.PollRate=20\n"
                                            "netvar.polrate=5\n"
                                            "Other=1\n"
                                            "[TimeSync]\n"
                                            "source.sntp.port=1\n"
                                            "source.sntp.port=2\n");
    // Read twice, as two modules of one program would: each line is named once, by the key's first spelling.
    for (int reading = 0; reading < 2; ++reading) {
        EXPECT_TRUE(qv::bxl::osdep::GetShowAssertDialog()) << "the release-assertion switch keeps its reader";
        INIFileManager card(N("/c/qv-rt.ini"), N("WBRT"));
        int32_t rate = 0;
        EXPECT_TRUE(card.getInt(N("WBRT"), N("netvar.pollrate"), rate)) << "the lines stay in the file as written";
        EXPECT_EQ(rate, 20);
    }

    const std::string log = test::ReadRootFile("system.log");
    const std::string core = " is for the messaging core, which this controller does not have: the line is ignored\n";
    const std::string card =
        " is for the network variables, which this controller does not have: the line is ignored\n";
    for (const std::string& report : {
             "/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase" + core,
             "/qv-rt.ini:3: [sarvoXT] SarvoXT_PortBase" + core,
             "/qv-rt.ini:4: [sarvoXT] SarvoXT_PortBsae" + core,
             "/qv-rt.ini:5: the line begins with a byte-order mark, which is ignored; [sarvoXT] "
             "Heartbeat_SendTimeoutSecs" +
                 core,
             "/c/qv-rt.ini:2: [WBRT] netvar.pollrate" + card,
             "/c/qv-rt.ini:3: [WBRT] netvar.pollrate" + card,
             "/c/qv-rt.ini:4: [WBRT] netvar.polrate" + card,
         }) {
        const size_t at = log.find(report);
        EXPECT_NE(at, std::string::npos) << report << log;
        EXPECT_EQ(log.find(report, at + 1), std::string::npos) << "said once: " << report << log;
    }
    // The lines of the readers that the program has are theirs to name; [WBRT]'s other keys are other programs'.
    for (const char* unsaid : {"given again", "/qv-rt.ini:6:", "/qv-rt.ini:7:", "/qv-rt.ini:8:", "/c/qv-rt.ini:5:",
                               "/c/qv-rt.ini:7:", "/c/qv-rt.ini:8:"})
        EXPECT_EQ(log.find(unsaid), std::string::npos) << unsaid << "\n" << log;
}

TEST(IniFile, TheLinesOfEveryReaderAreLeftToThemWhereTheProgramHasThem)
{
    // What this test's readings say, after whatever an earlier test of the process logged: the log is left whole for
    // the tests that look in it later.
    const size_t logged = test::ReadRootFile("system.log").size();
    test::WriteRootFile("disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=1\nSarvoXT_PortBase=2\nSarvoXT_PortBsae=7000\n");
    test::WriteRootFile("disk/c/qv-rt.ini", "[WBRT]\nnetvar.pollrate=1500\nnetvar.pollrate=20\nnetvar.polrate=5\n");
    {
        const WithoutReaders absent({os::SettingsReader::messagingCore, os::SettingsReader::networkVariables});
    }
    INIFileManager core(N("/qv-rt.ini"), N("sarvoXT"));
    INIFileManager card(N("/c/qv-rt.ini"), N("WBRT"));
    // The core and the network variables name these lines when they read their own keys, which no reader here does.
    const std::string log = test::ReadRootFile("system.log").substr(logged);
    EXPECT_EQ(log.find("qv-rt.ini:"), std::string::npos) << log;
}

TEST(ReleaseAssertSwitch, OffWithoutTheFile)
{
    // The switch is read once, at the first assertion of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    EXPECT_FALSE(qv::bxl::osdep::GetShowAssertDialog());
    EXPECT_FALSE(qv::bxl::osdep::ReleaseAssertionsShown());
    qv::bxl::osdep::OutputReleaseAssertion("x > 0", "", "a/b", 12);
    EXPECT_EQ(test::ReadRootFile("system.log").find("Release Assertion"), std::string::npos);
}

TEST(ReleaseAssertSwitch, OffWhenFalse)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("disk/qv-rt.ini", "[KRD]\nShowReleaseAsserts=FALSE\n");
    EXPECT_FALSE(qv::bxl::osdep::ReleaseAssertionsShown());
}

TEST(ReleaseAssertSwitch, TheKeyTurnsTheLineOn)
{
    if (test::HandedToAProcessOfItsOwn())
        return;
    test::WriteRootFile("disk/qv-rt.ini", "[KRD]\nShowReleaseAsserts=TRUE\n");
    ASSERT_TRUE(qv::bxl::osdep::ReleaseAssertionsShown());
    qv::bxl::osdep::OutputReleaseAssertion("x > 0", "", "a/b", 12);
    EXPECT_NE(test::ReadRootFile("system.log").find("a/b(12): Release Assertion failed: x > 0\a"), std::string::npos);
}

} // namespace
