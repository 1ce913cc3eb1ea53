/*
 * Drives the settings file class through files under the test root: loading, lookup, editing and
 * saving. Each object is bound to a path, and the same status variable is passed from call to
 * call, so an error set by one step keeps later ones from acting. The tests therefore reset it
 * wherever they provoke an error on purpose.
 */
#include "vexa/source/User/CameraFile/IniFileReaderWriter.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int32_t kRejected = static_cast<int32_t>(0xBFF60018);
constexpr int32_t kCannotOpen = static_cast<int32_t>(0xBFF600E0);

// Writes the whole content on one line, with sections and keys in their stored order. Section
// names already include their brackets.
std::string Dump(const IniFileReaderWriter& file)
{
    std::string dump;
    for (uint32_t s = 0; s < file.GetNumSections(); ++s) {
        dump += file.GetSectionName(s);
        dump += "{";
        for (uint32_t k = 0; k < file.GetNumKeys(s); ++k)
            dump += std::string(file.GetKeyName(s, k)) + "=" + file.GetKeyValue(s, k) + ";";
        dump += "}";
    }
    return dump;
}

} // namespace

TEST(IniFileReaderWriter, LoadsSectionsAndKeysWithTheDriversStatuses)
{
    // Key and equals sign add two characters, giving lines of 254 and 600. Both must load whole,
    // without being cut or split.
    const std::string line254 = "k=" + std::string(252, 'v');
    const std::string line600 = "k=" + std::string(598, 'v');
    // The cases also show that sections differing only in case stay apart, that a key before the
    // first section is refused and leaves nothing, that quotes are dropped, and that the last line
    // needs no newline.
    const struct
    {
        std::string text;
        int32_t status;
        std::string dump;
    } cases[] = {
        {"[A]\nx = 1\n[a]\nX = 2\n", 0, "[A]{x=1;}[a]{X=2;}"},
        {"key = value\n[A]\n", kRejected, ""},
        {"[Q]\nMode=\n", 0, "[Q]{Mode=;}"},
        {"[C]\nName = \"My Cam\"\nGain = 3", 0, "[C]{Name=My Cam;Gain=3;}"},
        {"[C]\n" + line254 + "\n[D]\n", 0, "[C]{k=" + std::string(252, 'v') + ";}[D]{}"},
        {"[C]\n" + line600 + "\nAfter = 1\n", 0, "[C]{k=" + std::string(598, 'v') + ";After=1;}"},
    };
    for (const auto& c : cases) {
        test::WriteRootFile("disk/c/img0.vif", c.text);
        int32_t status = 0;
        IniFileReaderWriter file("/c/img0.vif", status);
        file.Load(status);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(Dump(file), c.dump) << c.text;
    }

    int32_t status = 0;
    IniFileReaderWriter missing("/c/missing.vif", status);
    missing.Load(status);
    EXPECT_EQ(status, kCannotOpen);
}

TEST(IniFileReaderWriter, GetsTheFirstMatchAndReportsAMissingKey)
{
    test::WriteRootFile("disk/c/img0.vif", "[A]\nx = 1\n[a]\nX = 2\ny = 3\n");
    int32_t status = 0;
    IniFileReaderWriter file("/c/img0.vif", status);
    file.Load(status);
    std::string value = "old";
    // Lookup ignores case and takes the first match, so asking for [a] finds x in [A].
    file.GetValue("[a]", "x", value, status);
    EXPECT_EQ(value, "1");
    // y stands only in the second section, so the search goes on past [A] to the next section of
    // that name.
    EXPECT_TRUE(file.KeyExists("[A]", "Y"));
    EXPECT_FALSE(file.KeyExists("[B]", "y"));
    file.GetValue("[A]", "z", value, status);
    EXPECT_EQ(status, kRejected);
    EXPECT_EQ(value, "1");
    // With an error already set, the call changes neither the status nor the value, although y
    // exists.
    status = -7;
    file.GetValue("[a]", "y", value, status);
    EXPECT_EQ(status, -7);
    EXPECT_EQ(value, "1");
}

TEST(IniFileReaderWriter, SavesExactlyWhatItHolds)
{
    std::filesystem::create_directories(test::RootPath("disk/c"));
    const std::string path = "/c/img0.vif";
    int32_t status = 0;
    IniFileReaderWriter file(path.c_str(), status);
    file.SetValue("[H]", "Version", "9", status);
    file.AddKey("[C]", "Only", "1", status);
    // Replaces the value but keeps the spelling first given, so Version is saved with 10.
    file.SetValue("[h]", "VERSION", "10", status);
    file.RemoveKey("[C]", "Only");
    file.AddKey("[C]", "Later", "2", status);
    file.RemoveKey("[C]", "later");
    file.SetValue("[C]", "x", "", status);
    file.RemoveKey("[C]", "x");
    // An empty value is kept and saved, unlike the removed keys.
    file.AddKey("[C]", "Name", "", status);
    file.Save(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::ReadRootFile("disk/c/img0.vif"), "[H]\nVersion = 10\n\n[C]\nName = \n\n");
}

TEST(IniFileReaderWriter, RefusesAValueThatWouldNotReadBackAndKeepsTheFile)
{
    test::WriteRootFile("disk/c/img0.vif", "[H]\nName = cam\n");
    const std::string path = "/c/img0.vif";
    const std::string longValue(255, 'x');
    // Line breaks and an equals sign are refused, and so is a value of 255 characters.
    for (const char* value : {"cam\n[Injected]\nx = 1", "cam\rx", "a=b", longValue.c_str()}) {
        int32_t status = 0;
        IniFileReaderWriter file(path.c_str(), status);
        file.Load(status);
        file.SetValue("[H]", "Name", value, status);
        EXPECT_EQ(status, kRejected);
        status = 0;
        file.AddKey("[H]", "Other", value, status);
        EXPECT_EQ(status, kRejected);
        status = 0;
        file.Save(status);
        // Saving adds the blank line after the section; the refused values leave no trace.
        EXPECT_EQ(test::ReadRootFile("disk/c/img0.vif"), "[H]\nName = cam\n\n");
    }
    int32_t status = 0;
    IniFileReaderWriter fits(path.c_str(), status);
    // 254 characters is the longest value accepted.
    fits.SetValue("[H]", "Name", std::string(254, 'x').c_str(), status);
    EXPECT_EQ(status, 0);

    // A folder at the file's path makes opening it for writing fail.
    std::filesystem::create_directories(test::RootPath("disk/c/folder.vif"));
    IniFileReaderWriter overFolder("/c/folder.vif", status);
    overFolder.SetValue("[H]", "Name", "cam", status);
    status = static_cast<int32_t>(0xBFF60001);
    overFolder.Save(status);
    EXPECT_EQ(status, static_cast<int32_t>(0xBFF60001)) << "the first error survives";
    status = 0;
    overFolder.Save(status);
    EXPECT_EQ(status, kCannotOpen);
}
