#include "platform/os/Clock.h"
#include "platform/os/Files.h"
#include "platform/util/Text.h"
#include "tests/support/Environment.h"
#include "velnor/source/config/FileIniCache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kz_fwk {

// For the messages of the tests below.
void PrintTo(const IniFile::ini_val& value, std::ostream* out)
{
    *out << util::Quoted(value.text);
}

} // namespace kz_fwk

namespace {

using kz_fwk::IniFile;

/// "qv-rt.ini" in a folder that no earlier test has used. The cache keeps the object of every file it has met for
/// the life of the process and looks at the disk at most once a second, so a test that wrote over the file of an
/// earlier one would be answered from what that one left.
struct FreshFile
{
    FreshFile()
        : folder("disk/c/ini-" + std::to_string(++s_made)), path(folder.substr(4) + "/qv-rt.ini"),
          disk(folder + "/qv-rt.ini")
    {}

    std::string folder; ///< below the root
    std::string path;   ///< on the controller's disk
    std::string disk;   ///< below the root

    static inline int s_made = 0;
};

std::shared_ptr<IniFile> Open(const std::string& path, bool create = false)
{
    return kz_fwk::IniFileCache::getInstance()->getIniFile(path, create);
}

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<std::string> Sections(IniFile& file)
{
    std::vector<std::string> names;
    for (auto it = file.getSectionIterator(); !it->IsDone(); it->Next())
        names.push_back(it->GetSectionName());
    return names;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::RootPath(folder)))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::pair<std::string, std::string>> Keys(IniFile& file, const std::string& section)
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (auto it = file.getKeyIterator(section); !it->IsDone(); it->Next())
        keys.emplace_back(it->GetKey(), it->GetValue());
    return keys;
}

TEST(IniFile, ReadsTheTextFormat)
{
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "ignored=1\r\n"
                                  "[WBRT]\r\n"
                                  "netvar.pollrate = 20\r\n"
                                  "a=b=c\n"
                                  "#x=1\n"
                                  ";x=1\n"
                                  "=5\n"
                                  "no equals\n"
                                  "k=1\n"
                                  "[]\n"
                                  "lost=1\n"
                                  "[ WBRT ]\n"
                                  "spaced=1\n"
                                  "[wbrt]\n"
                                  "K=2\n"
                                  "[Empty]\n"
                                  "[Q]\n"
                                  "dq=\"on\"\n"
                                  "sq='on'\n"
                                  "one=\"\n"
                                  "mixed='on\"\n"
                                  "padded=  'a b'  \n"
                                  "last=no line feed");
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    // "[ WBRT ]" is the same section, read trimmed; ";x=1" is a comment.
    EXPECT_EQ(Sections(*file), (std::vector<std::string>{"Q", "WBRT"}));
    EXPECT_EQ(Keys(*file, "wbrt"), (std::vector<std::pair<std::string, std::string>>{
                                       {"a", "b=c"}, {"k", "2"}, {"netvar.pollrate", " 20"}, {"spaced", "1"}}));
    EXPECT_EQ(file->getValue("WBRT", "NETVAR.POLLRATE"), "20");
    EXPECT_EQ(file->getValue("WBRT", "spaced"), "1");

    const std::pair<const char*, const char*> quoted[] = {
        {"dq", "on"}, {"sq", "on"}, {"one", "\""}, {"mixed", "'on\""}, {"padded", "a b"}, {"last", "no line feed"}};
    for (const auto& [key, value] : quoted)
        EXPECT_EQ(file->getValue("Q", key), value) << key;

    EXPECT_THROW(file->getValue("WBRT", "lost"), IniFile::EntryNotFoundError);
    EXPECT_THROW(file->getValue("Empty", "x"), IniFile::EntryNotFoundError);
    EXPECT_TRUE(Keys(*file, "missing").empty());
}

TEST(IniFile, ALineWithAControlByteIsLoggedAndLeftOutWithTheKeysOfAHeaderThatHoldsOne)
{
    using namespace std::string_literals;
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "[WBRT]\n"
                                  "netvar.pollrate=20\n"
                                  "[WBRT\0junk]\n"
                                  "netvar.pollrate=99\n"
                                  "other=1\n"
                                  "[Q]\n"
                                  "cut=a\0b\n"
                                  "ke\0y=1\n"
                                  "esc=\x1B[2J\n"
                                  "tab=a\tb\n"s);
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Sections(*file), (std::vector<std::string>{"Q", "WBRT"}));
    EXPECT_EQ(file->getValue("WBRT", "netvar.pollrate"), "20") << "no key goes to another section";
    EXPECT_EQ(Keys(*file, "Q"), (std::vector<std::pair<std::string, std::string>>{{"tab", "a\tb"}}));
    const std::string log = test::ReadRootFile("system.log");
    for (const std::string report : {
             ":3: the line holds the control byte \\x00 and is left out, with the keys of its section: "
             "\"[WBRT\\x00junk]\"",
             ":7: the line holds the control byte \\x00 and is left out: \"cut=a\\x00b\"",
             ":8: the line holds the control byte \\x00 and is left out: \"ke\\x00y=1\"",
             ":9: the line holds the control byte \\x1B and is left out: \"esc=\\x1B[2J\"",
         })
        EXPECT_NE(log.find(ini.path + report + "\n"), std::string::npos) << report << "\n" << log;
}

TEST(IniFile, WritesSortedWithoutCommentsAndKeepsFirstLetterCase)
{
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "# comment\n[WBRT]\nnetvar.pollrate = 20\n[Alpha]\nz=1\nb=2\n");
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    file->setValue("wbrt", "NetVar.PollRate", "5");
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[Alpha]\nb=2\nz=1\n\n[WBRT]\nnetvar.pollrate=5\n\n");

    file->deleteKey("alpha", "B");
    file->deleteKey("alpha", "z");
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[WBRT]\nnetvar.pollrate=5\n\n");
    EXPECT_EQ(Sections(*file), (std::vector<std::string>{"Alpha", "WBRT"})); // still there in memory
    EXPECT_THROW(file->deleteKey("Alpha", "z"), IniFile::EntryNotFoundError);
    EXPECT_THROW(file->deleteSection("None"), IniFile::EntryNotFoundError);

    file->setValue("New", "Key", "");
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[New]\nKey=\n\n[WBRT]\nnetvar.pollrate=5\n\n");
    file->deleteSection("new");
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[WBRT]\nnetvar.pollrate=5\n\n");

    file->wipe();
    EXPECT_EQ(test::ReadRootFile(ini.disk), "");
    EXPECT_TRUE(Sections(*file).empty());
}

TEST(IniFile, EqualValueLeavesTheFileUntouched)
{
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "[WBRT]\nnetvar.pollrate=20\n");
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getValue("WBRT", "netvar.pollrate"), "20");
    const auto before = std::filesystem::last_write_time(test::RootPath(ini.disk));
    file->setValue("WBRT", "netvar.pollrate", "20");
    EXPECT_EQ(std::filesystem::last_write_time(test::RootPath(ini.disk)), before);
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[WBRT]\nnetvar.pollrate=20\n"); // not rewritten
}

TEST(IniFile, FollowsChangesOnDiskAndSurvivesADeletedFile)
{
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "[S]\nk=1\n");
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getValue("S", "k"), "1");
    // Our own write is no change on disk.
    file->setValue("S", "k", "2");

    test::WriteRootFile(ini.disk, "[S]\nk=3\n");
    std::filesystem::last_write_time(test::RootPath(ini.disk),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(test::Eventually([&] { return file->getValue("S", "k") == "3"; }));

    std::filesystem::remove(test::RootPath(ini.disk));
    EXPECT_EQ(file->getValue("S", "k"), "3");
    file->setValue("S", "other", "x");
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[S]\nk=3\nother=x\n\n");
}

TEST(IniFileCache, SharesOneObjectPerFileAndCreatesOnlyWhenAsked)
{
    const FreshFile ini;
    EXPECT_EQ(Open(ini.path, false), nullptr);
    EXPECT_FALSE(std::filesystem::exists(test::RootPath(ini.disk)));

    test::WriteRootFile(ini.folder + "/keep", "");
    const auto created = Open(ini.path, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(test::ReadRootFile(ini.disk), "\r\n");
    EXPECT_TRUE(Sections(*created).empty());

    EXPECT_EQ(Open(Backslashed(ini.path)), created);
    EXPECT_EQ(Open("/c/.." + ini.path), created);
    // Replacing the file through the store keeps it the same file.
    created->setValue("S", "k", "1");
    EXPECT_EQ(Open(ini.path), created);
}

// An existing file that cannot be read is not emptied by a create, even when it could be written.
TEST(IniFileCache, CreateNeverWipesAnExistingFile)
{
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "[S]\nk=1\n");
    std::filesystem::permissions(test::RootPath(ini.disk), std::filesystem::perms::owner_write);
    if (std::FILE* probe = os::fopen(ini.path.c_str(), "rb")) {
        std::fclose(probe);
        GTEST_SKIP() << "running with rights that open any file";
    }
    EXPECT_EQ(Open(ini.path, true), nullptr);
    std::filesystem::permissions(test::RootPath(ini.disk), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::ReadRootFile(ini.disk), "[S]\nk=1\n");
}

// A write that cannot replace the file is a failure, leaves what stands at the path alone and keeps the model.
TEST(IniFile, FailedWriteKeepsFileAndModel)
{
    const FreshFile ini;
    test::WriteRootFile(ini.disk, "[S]\nk=1\n");
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    const uint64_t readAt = tick64Get();
    EXPECT_EQ(file->getValue("S", "k"), "1");
    // Within the check interval the store does not look at the disk again, so the write meets a folder that
    // now stands where the file was, and the rename over it fails.
    std::filesystem::remove(test::RootPath(ini.disk));
    test::WriteRootFile(ini.disk + "/inside", "kept");
    EXPECT_THROW(file->setValue("S", "k", "2"), IniFile::FileIOError);
    if (tick64Get() - readAt > static_cast<uint64_t>(nQVEmbCfg::tIniFile::kCheckIntervalTicks))
        GTEST_SKIP() << "too slow to stay within the check interval";
    EXPECT_EQ(test::ReadRootFile(ini.disk + "/inside"), "kept");
    EXPECT_EQ(file->getValue("S", "k"), "1");
    EXPECT_EQ(FilesIn(ini.folder), std::vector<std::string>{"qv-rt.ini"}); // no temporary file stays behind
}

// A write that breaks off half way, here at the file size limit, leaves the old text whole: the new text never goes
// over the file in place.
TEST(IniFile, WriteCutShortLeavesTheOldFileWhole)
{
    const FreshFile ini;
    const std::string old = "[S]\nk=1\n";
    test::WriteRootFile(ini.disk, old);
    const auto file = Open(ini.path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getValue("S", "k"), "1");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = old.size() / 2;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_THROW(file->setValue("S", "k", "a value longer than the limit"), IniFile::FileIOError);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(test::ReadRootFile(ini.disk), old);
    EXPECT_EQ(file->getValue("S", "k"), "1");
    EXPECT_EQ(FilesIn(ini.folder), std::vector<std::string>{"qv-rt.ini"});
}

// Each change is refused, with the file and the model as they were, or written as lines that a read of the file
// takes as the same section, key and stored text.
TEST(IniFile, WhatASetWritesReadsBackFromTheFile)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string section, key, value;
        bool written;
    };
    const Case cases[] = {
        {"", "k", "v", false},         // keys outside a section are skipped
        {"S\nT", "k", "v", false},     // a line of its own
        {"S\x01", "k", "v", false},    // the header is left out
        {"S\0T"s, "k", "v", false},    // names are cut at a NUL
        {"S", "", "v", false},         // skipped
        {"S", "#k", "v", false},       // a comment
        {"S", " k", "v", false},       // trimmed
        {"S", "k\t", "v", false},      // trimmed
        {"S", "k=1", "v", false},      // split at the first "="
        {"S", "k\n", "v", false},      // a line of its own
        {"S", "k\x7F", "v", false},    // the line is left out
        {"S", "[k", "v]", false},      // a section header
        {"S", "k", "trail ", false},   // trimmed
        {"S", "k", "tab\t", false},    // trimmed
        {"S", "k", "a\nb=1", false},   // a line of its own
        {"S", "k", "a\x1B[2J", false}, // the line is left out
        {"S", "k", "a\0b"s, false},    // the line is left out
        {" S ", "k", "v", false},      // a header is read trimmed
        {"a]b", "k", "v", false},      // a header ends at its first "]"
        {"[S", "k", "v", true},
        {"S=1", "k", "v", true},
        {"S", ";k", "v", false},            // a comment
        {"S", "[k", "v", false},            // a section header
        {"S", "\xEF\xBB\xBFk", "v", false}, // a byte-order mark is not part of a line
        {"S", "k]", "v]", true},
        {"S", "k\tk", "a\tb", true},
        {"S", "k", " lead", true},      // white space after the "=" stays
        {"S", "k", "\"quoted\"", true}, // stored as it is, quotes and all
        {"S", "k", "b=c", true},
        {"S", "k", "", true},
        {"\xC3\xA9t\xC3\xA9", "cl\xC3\xA9", "\xC3\xA9", true},
    };
    const std::string before = "[Other]\nafter=1\n\n";
    for (const auto& [section, key, value, written] : cases) {
        const std::string shown = "[" + util::Escaped(section) + "] " + util::Escaped(key) + "=" + util::Escaped(value);
        const FreshFile ini;
        test::WriteRootFile(ini.disk, before);
        const auto file = Open(ini.path);
        ASSERT_NE(file, nullptr);
        if (written) {
            EXPECT_NO_THROW(file->setValue(section, key, value)) << shown;
        } else {
            EXPECT_THROW(file->setValue(section, key, value), IniFile::FileIOError) << shown;
            EXPECT_EQ(test::ReadRootFile(ini.disk), before) << shown;
            EXPECT_NE(
                test::ReadRootFile("system.log").find(ini.path + ": not written, as a read would take it otherwise: "),
                std::string::npos)
                << shown;
        }
        IniFile::sections read;
        IniFile::Parse(test::ReadRootFile(ini.disk), read, ini.path);
        IniFile::sections held;
        for (const auto& name : Sections(*file))
            for (const auto& [k, v] : Keys(*file, name))
                held[name][k].text = v;
        EXPECT_EQ(read, held) << shown;
        if (written && read.count(section) && read[section].count(key))
            EXPECT_EQ(read[section][key].text, value) << shown;
        else
            EXPECT_FALSE(written) << shown << ": not read back";
    }
}

TEST(FileInfoErrors, MessagesAreCutTo255)
{
    EXPECT_STREQ(kz_fwk::FileIdError("/c/x").what(),
                 "FileIdError: Unable to open file '/c/x' to determine its unique ID.");
    EXPECT_STREQ(kz_fwk::FileTimeError("/c/x").what(),
                 "FileTimeError: Unable to determine modified time for file '/c/x'.");
    const std::string longPath(300, 'p');
    const std::string message = kz_fwk::FileTimeError(longPath).what();
    EXPECT_EQ(message.size(), 255u);
    EXPECT_EQ(message, ("FileTimeError: Unable to determine modified time for file '" + longPath).substr(0, 255));
}

} // namespace
