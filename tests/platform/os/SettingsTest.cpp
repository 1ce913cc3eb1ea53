#include "platform/os/PlatformSettings.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <string>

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
