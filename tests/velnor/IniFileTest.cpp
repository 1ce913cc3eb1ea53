#include "platform/os/Clock.h"
#include "platform/os/Files.h"
#include "tests/support/Environment.h"
#include "velnor/source/config/FileIniCache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kz_fwk::IniFile;

constexpr const char* kPath = "/c/qv-rt.ini";
constexpr const char* kDiskFile = "disk/c/qv-rt.ini";

std::shared_ptr<IniFile> Open(const char* path = kPath, bool create = false)
{
    return kz_fwk::IniFileCache::getInstance()->getIniFile(path, create);
}

std::vector<std::string> Sections(IniFile& file)
{
    std::vector<std::string> names;
    for (auto it = file.getSectionIterator(); !it->IsDone(); it->Next())
        names.push_back(it->GetSectionName());
    return names;
}

std::vector<std::string> FilesIn(const char* folder)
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
    test::WriteRootFile(kDiskFile, "ignored=1\r\n"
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
    const auto file = Open();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Sections(*file), (std::vector<std::string>{" WBRT ", "Q", "WBRT"}));
    EXPECT_EQ(Keys(*file, "wbrt"), (std::vector<std::pair<std::string, std::string>>{
                                       {";x", "1"}, {"a", "b=c"}, {"k", "2"}, {"netvar.pollrate", " 20"}}));
    EXPECT_EQ(file->getValue("WBRT", "NETVAR.POLLRATE"), "20");
    EXPECT_EQ(file->getValue(" WBRT ", "spaced"), "1");

    const std::pair<const char*, const char*> quoted[] = {
        {"dq", "on"}, {"sq", "on"}, {"one", "\""}, {"mixed", "'on\""}, {"padded", "a b"}, {"last", "no line feed"}};
    for (const auto& [key, value] : quoted)
        EXPECT_EQ(file->getValue("Q", key), value) << key;

    EXPECT_THROW(file->getValue("WBRT", "lost"), IniFile::EntryNotFoundError);
    EXPECT_THROW(file->getValue("Empty", "x"), IniFile::EntryNotFoundError);
    EXPECT_TRUE(Keys(*file, "missing").empty());
}

TEST(IniFile, WritesSortedWithoutCommentsAndKeepsFirstLetterCase)
{
    test::WriteRootFile(kDiskFile, "# comment\n[WBRT]\nnetvar.pollrate = 20\n[Alpha]\nz=1\nb=2\n");
    const auto file = Open();
    ASSERT_NE(file, nullptr);
    file->setValue("wbrt", "NetVar.PollRate", "5");
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[Alpha]\nb=2\nz=1\n\n[WBRT]\nnetvar.pollrate=5\n\n");

    file->deleteKey("alpha", "B");
    file->deleteKey("alpha", "z");
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[WBRT]\nnetvar.pollrate=5\n\n");
    EXPECT_EQ(Sections(*file), (std::vector<std::string>{"Alpha", "WBRT"})); // still there in memory
    EXPECT_THROW(file->deleteKey("Alpha", "z"), IniFile::EntryNotFoundError);
    EXPECT_THROW(file->deleteSection("None"), IniFile::EntryNotFoundError);

    file->setValue("New", "Key", "");
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[New]\nKey=\n\n[WBRT]\nnetvar.pollrate=5\n\n");
    file->deleteSection("new");
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[WBRT]\nnetvar.pollrate=5\n\n");

    file->wipe();
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "");
    EXPECT_TRUE(Sections(*file).empty());
}

TEST(IniFile, EqualValueLeavesTheFileUntouched)
{
    test::WriteRootFile(kDiskFile, "[WBRT]\nnetvar.pollrate=20\n");
    const auto file = Open();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getValue("WBRT", "netvar.pollrate"), "20");
    const auto before = std::filesystem::last_write_time(test::RootPath(kDiskFile));
    file->setValue("WBRT", "netvar.pollrate", "20");
    EXPECT_EQ(std::filesystem::last_write_time(test::RootPath(kDiskFile)), before);
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[WBRT]\nnetvar.pollrate=20\n"); // not rewritten
}

TEST(IniFile, FollowsChangesOnDiskAndSurvivesADeletedFile)
{
    test::WriteRootFile(kDiskFile, "[S]\nk=1\n");
    const auto file = Open();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getValue("S", "k"), "1");
    // Our own write is no change on disk.
    file->setValue("S", "k", "2");

    test::WriteRootFile(kDiskFile, "[S]\nk=3\n");
    std::filesystem::last_write_time(test::RootPath(kDiskFile),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(test::Eventually([&] { return file->getValue("S", "k") == "3"; }));

    std::filesystem::remove(test::RootPath(kDiskFile));
    EXPECT_EQ(file->getValue("S", "k"), "3");
    file->setValue("S", "other", "x");
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[S]\nk=3\nother=x\n\n");
}

TEST(IniFileCache, SharesOneObjectPerFileAndCreatesOnlyWhenAsked)
{
    EXPECT_EQ(Open(kPath, false), nullptr);
    EXPECT_FALSE(std::filesystem::exists(test::RootPath(kDiskFile)));

    test::WriteRootFile("disk/c/keep", "");
    const auto created = Open(kPath, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "\r\n");
    EXPECT_TRUE(Sections(*created).empty());

    EXPECT_EQ(Open("\\c\\qv-rt.ini"), created);
    EXPECT_EQ(Open("/c/../c/qv-rt.ini"), created);
    // Replacing the file through the store keeps it the same file.
    created->setValue("S", "k", "1");
    EXPECT_EQ(Open(kPath), created);
}

// An existing file that cannot be read is not emptied by a create, even when it could be written.
TEST(IniFileCache, CreateNeverWipesAnExistingFile)
{
    test::WriteRootFile(kDiskFile, "[S]\nk=1\n");
    std::filesystem::permissions(test::RootPath(kDiskFile), std::filesystem::perms::owner_write);
    if (std::FILE* probe = os::fopen(kPath, "rb")) {
        std::fclose(probe);
        GTEST_SKIP() << "running with rights that open any file";
    }
    EXPECT_EQ(Open(kPath, true), nullptr);
    std::filesystem::permissions(test::RootPath(kDiskFile), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::ReadRootFile(kDiskFile), "[S]\nk=1\n");
}

// A write that cannot replace the file is a failure, leaves what stands at the path alone and keeps the model.
TEST(IniFile, FailedWriteKeepsFileAndModel)
{
    test::WriteRootFile(kDiskFile, "[S]\nk=1\n");
    const auto file = Open();
    ASSERT_NE(file, nullptr);
    const uint64_t readAt = tick64Get();
    EXPECT_EQ(file->getValue("S", "k"), "1");
    // Within the check interval the store does not look at the disk again, so the write meets a folder that
    // now stands where the file was, and the rename over it fails.
    std::filesystem::remove(test::RootPath(kDiskFile));
    test::WriteRootFile(std::string(kDiskFile) + "/inside", "kept");
    EXPECT_THROW(file->setValue("S", "k", "2"), IniFile::FileIOError);
    if (tick64Get() - readAt > static_cast<uint64_t>(nQVEmbCfg::tIniFile::kCheckIntervalTicks))
        GTEST_SKIP() << "too slow to stay within the check interval";
    EXPECT_EQ(test::ReadRootFile(std::string(kDiskFile) + "/inside"), "kept");
    EXPECT_EQ(file->getValue("S", "k"), "1");
    EXPECT_EQ(FilesIn("disk/c"), std::vector<std::string>{"qv-rt.ini"}); // no temporary file stays behind
}

// A write that breaks off half way, here at the file size limit, leaves the old text whole: the new text never goes
// over the file in place.
TEST(IniFile, WriteCutShortLeavesTheOldFileWhole)
{
    const std::string old = "[S]\nk=1\n";
    test::WriteRootFile(kDiskFile, old);
    const auto file = Open();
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

    EXPECT_EQ(test::ReadRootFile(kDiskFile), old);
    EXPECT_EQ(file->getValue("S", "k"), "1");
    EXPECT_EQ(FilesIn("disk/c"), std::vector<std::string>{"qv-rt.ini"});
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
