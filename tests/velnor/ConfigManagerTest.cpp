/*
 * Drives the configuration store through its public calls and compares the answers with the text
 * on disk below the test's root folder. The store's path /c/ints.ini is the file disk/c/ints.ini
 * below that root. The first test uses the one shared manager, while the others each build a
 * ConfigManager_file_io on a file name of their own, so that no test meets keys left by another.
 * Where a test starts without its file, it writes disk/c/.keep first, so that the folder is there
 * for the store's write.
 */
#include "velnor/source/config/ConfigManager.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kDiskFile = "disk/c/qv-rt.ini";

// The one manager lives as long as the module and keeps the file it has once found.
TEST(ConfigManager, MissingFileGivesDefaultsAndWritesCreateIt)
{
    // Must come before the first GetInstance: the manager that other tests in this process may
    // share is then left alone.
    if (test::HandedToAProcessOfItsOwn())
        return;
    kz_fwk::ConfigManager& config = *kz_fwk::ConfigManager::GetInstance();
    EXPECT_EQ(&config, kz_fwk::ConfigManager::GetInstance());
    // With no file on disk, a read gives the caller's default, the deletions and the wipe answer
    // false, and none of them creates the file.
    EXPECT_EQ(config.GetConfigInt("WBRT", "netvar.pollrate", 10), 10);
    EXPECT_FALSE(config.DeleteKey("WBRT", "netvar.pollrate"));
    EXPECT_FALSE(config.Wipe());
    EXPECT_TRUE(config.GetSectionIterator()->IsDone());
    EXPECT_FALSE(std::filesystem::exists(test::RootPath(kDiskFile)));

    // Makes the folder only; the file itself comes from the write that follows.
    test::WriteRootFile("disk/c/.keep", "");
    EXPECT_TRUE(config.WriteConfigInt("WBRT", "netvar.pollrate", 20));
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[WBRT]\nnetvar.pollrate=20\n\n");
    EXPECT_EQ(config.GetConfigString("wbrt", "NETVAR.POLLRATE", "none"), "20");
    // Once the file exists, deleting what is not in it answers true, unlike the same call before
    // the first write.
    EXPECT_TRUE(config.DeleteKey("WBRT", "missing"));
    EXPECT_TRUE(config.DeleteSection("missing"));
}

TEST(ConfigManager, ReadsIntegersAsAStreamWould)
{
    // The default is -1, so a -1 here means that no number was taken. Digits count up to the first
    // other character: "25ms" gives 25 and "0x19" gives 0. "2147483648" is one above the largest
    // int and falls back to the default.
    const std::pair<const char*, int> cases[] = {
        {" 25", 25}, {"'25'", 25},       {"25ms", 25}, {"0x19", 0}, {"abc", -1},
        {"", -1},    {"2147483648", -1}, {"-7", -7},   {"+7", 7},   {"2147483647", 2147483647},
        {"+-7", -1}, {"-", -1},
    };
    test::WriteRootFile("disk/c/.keep", "");
    kz_fwk::ConfigManager_file_io config("/c/ints.ini");
    for (const auto& [text, expected] : cases) {
        // Each round overwrites the same key, so the last text, "-", is what the file check below
        // finds under k.
        ASSERT_TRUE(config.WriteConfigString("S", "k", text));
        EXPECT_EQ(config.GetConfigInt("S", "k", -1), expected) << "'" << text << "'";
    }
    ASSERT_TRUE(config.WriteConfigInt("S", "n", -5));
    ASSERT_TRUE(config.WriteConfigInt("S", "z", 0));
    EXPECT_EQ(test::ReadRootFile("disk/c/ints.ini"), "[S]\nk=-\nn=-5\nz=0\n\n");
}

TEST(ConfigManager, BooleansListsAndDefaults)
{
    test::WriteRootFile("disk/c/.keep", "");
    kz_fwk::ConfigManager_file_io config("/c/other.ini");
    ASSERT_TRUE(config.WriteConfigString("S", "t", "True"));
    ASSERT_TRUE(config.WriteConfigString("S", "one", "1"));
    EXPECT_TRUE(config.GetConfigBool("S", "t", false));
    // A key that is present but does not read as true gives false, even though the default is
    // true.
    EXPECT_FALSE(config.GetConfigBool("S", "one", true));
    EXPECT_TRUE(config.GetConfigBool("S", "missing", true));
    EXPECT_TRUE(config.WriteConfigBool("S", "b", false));
    EXPECT_EQ(config.GetConfigString("S", "b", ""), "FALSE");

    using List = std::vector<std::string>;
    // A separator ends an item instead of standing between two: "a,b," holds two items and "," one
    // empty item. An empty value is an empty list, not the default.
    const std::pair<const char*, List> lists[] = {
        {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b"}}, {",", {""}}, {"", {}}};
    for (const auto& [text, expected] : lists) {
        ASSERT_TRUE(config.WriteConfigString("L", "k", text));
        EXPECT_EQ(config.GetConfigStringList("L", "k", {"default"}, ','), expected) << text;
    }
    EXPECT_EQ(config.GetConfigStringList("L", "none", {"default"}, ','), List{"default"});
    ASSERT_TRUE(config.WriteConfigStringList("L", "w", {"a", "b"}, ','));
    EXPECT_EQ(config.GetConfigString("L", "w", ""), "a,b,");
    EXPECT_EQ(config.GetConfigStringList("L", "w", {}, ','), (List{"a", "b"}));
    EXPECT_TRUE(config.KeyExists("l", "W"));

    // A value equal to the default removes the key, here the list "a,b,"; the second call finds
    // nothing to remove and still answers true.
    EXPECT_TRUE(config.WriteConfigIntUnlessDefault("L", "w", 3, 3));
    EXPECT_FALSE(config.KeyExists("L", "w"));
    EXPECT_TRUE(config.WriteConfigIntUnlessDefault("L", "w", 3, 3));
    EXPECT_TRUE(config.WriteConfigStringUnlessDefault("L", "s", "x", "y"));
    EXPECT_EQ(config.GetConfigString("L", "s", ""), "x");
    EXPECT_TRUE(config.WriteConfigBoolUnlessDefault("L", "s", true, true));
    EXPECT_FALSE(config.KeyExists("L", "s"));

    std::vector<std::string> sections;
    for (auto it = config.GetSectionIterator(); !it->IsDone(); it->Next())
        sections.push_back(it->GetSectionName());
    // S was written first, yet L comes first: the sections are listed in sorted order.
    EXPECT_EQ(sections, (List{"L", "S"}));
    EXPECT_TRUE(config.Wipe());
    EXPECT_EQ(test::ReadRootFile("disk/c/other.ini"), "");
}

// A file that has changed on disk and cannot be read again: a number keeps its default, while a text, the key and
// section lists and what is built on them let the failure through to their caller, who may tell it from a key that
// is not there.
TEST(ConfigManager, AFileThatCannotBeReadAgainGivesNumbersTheirDefaultAndPassesTheFailureOfTheRest)
{
    using FileIOError = kz_fwk::IniFile::FileIOError;
    const std::string disk = "disk/c/reread.ini";
    test::WriteRootFile(disk, "[S]\nk=7\n");
    kz_fwk::ConfigManager_file_io config("/c/reread.ini");
    // Loads the file into the model, so that the failures below come from reading it again.
    ASSERT_EQ(config.GetConfigString("S", "k", "none"), "7");
    std::filesystem::remove(test::RootPath(disk));
    // A folder in the file's place still has a modification time but cannot be read as text.
    std::filesystem::create_directory(test::RootPath(disk));
    // An hour ahead, the time is sure to differ from that of the file loaded before.
    std::filesystem::last_write_time(test::RootPath(disk),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    // The store looks at the disk again once its check interval has passed; until then it answers from the model.
    const auto fails = [](const std::function<void()>& call) {
        return test::Eventually([&] {
            try {
                call();
            } catch (const FileIOError&) {
                return true;
            }
            return false;
        });
    };
    EXPECT_TRUE(fails([&] { config.GetConfigString("S", "k", "none"); }));
    EXPECT_TRUE(fails([&] { config.GetKeyIterator("S"); }));
    EXPECT_TRUE(fails([&] { config.GetSectionIterator(); }));
    EXPECT_TRUE(fails([&] { config.GetConfigBool("S", "k", false); }));
    EXPECT_TRUE(fails([&] { config.KeyExists("S", "k"); }));
    // The default 3 differs from the stored 7, so an answer from the old model cannot pass for it.
    EXPECT_TRUE(test::Eventually([&] { return config.GetConfigInt("S", "k", 3) == 3; }));
}

} // namespace
