/*
 * Checks how controller paths are turned into host paths below the disk folder, and how the file
 * calls built on that behave. Slashes and backslashes both separate, and a path that would lead
 * off the disk, through dots or through a link, is refused with EACCES. Many checks write through
 * the os calls and read through the test helpers, or the other way round, so that a wrong mapping
 * cannot hide by being wrong on both sides.
 */
#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Turns a refusal into a word, so that good and refused paths can be compared and printed alike.
std::string Mapped(const char* path)
{
    const auto mapped = os::MapPath(path);
    return mapped ? mapped->string() : "refused";
}

// Mapped paths come back with links resolved, so links in the test root itself must be resolved
// here too. The disk folder has to exist, or canonical throws.
std::string OnDisk(const char* relative)
{
    return fs::canonical(test::RootPath("disk")) / relative;
}

std::string ReadAll(const char* path)
{
    std::string content;
    std::FILE* file = os::fopen(path, "rb");
    if (!file)
        return "unreadable";
    // The character is kept as an int so that a byte of 0xFF is not taken for EOF.
    for (int character; (character = std::fgetc(file)) != EOF;)
        content += static_cast<char>(character);
    std::fclose(file);
    return content;
}

} // namespace

// These tests count and link what they find on the disk and beside it, so each begins where a new controller does.
class Disk : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first, because the iterator below throws when the folder is missing.
        fs::create_directories(test::RootPath("disk"));
        for (const fs::directory_entry& left : fs::directory_iterator(test::RootPath("disk")))
            fs::remove_all(left.path());
        for (const char* left : {"platform.ini", "outside.txt", "nowhere.txt"})
            test::RemoveRootFile(left);
    }
};

class Files : public Disk
{};

TEST_F(Disk, MapsControllerPathsBelowTheDisk)
{
    fs::create_directories(test::RootPath("disk"));
    // The disk is empty at this point, so the cases also show that a path is mapped whether or not
    // anything exists there.
    const std::pair<const char*, std::string> cases[] = {
        {"/c/qv-rt.ini", OnDisk("c/qv-rt.ini")},
        {"\\c\\qv-vexa\\data\\img0.vif", OnDisk("c/qv-vexa/data/img0.vif")},
        {"c/tmp/./x", OnDisk("c/tmp/x")},
        {"/c/a/../b", OnDisk("c/b")},
        {"/", fs::canonical(test::RootPath("disk")).string()},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(fs::path(Mapped(path)).lexically_normal(), fs::path(expected).lexically_normal()) << path;
}

TEST_F(Disk, RefusesPathsThatLeaveIt)
{
    test::WriteRootFile("outside.txt", "secret");
    // This also creates the folder c, which the links below need.
    test::WriteRootFile("disk/c/inside.txt", "mine");
    fs::create_directory_symlink("/etc", test::RootPath("disk/c/etc"));
    fs::create_symlink(test::RootPath("outside.txt"), test::RootPath("disk/c/outside-link"));
    // The target does not exist, but the link still counts as leading off the disk: opening it for
    // writing would otherwise create the file out there.
    fs::create_symlink(test::RootPath("nowhere.txt"), test::RootPath("disk/c/dangling"));
    fs::create_symlink("inside.txt", test::RootPath("disk/c/inside-link"));

    // Going up is counted from the disk's root: in \c\..\..\outside.txt the first step up returns
    // to the disk and the second leaves it. The empty path is refused too, although "/" is
    // accepted.
    for (const char* path : {"/c/../../etc/passwd", "..", "/../platform.ini", "\\c\\..\\..\\outside.txt",
                             "/c/etc/passwd", "/c/outside-link", "/c/dangling", ""}) {
        EXPECT_EQ(Mapped(path), "refused") << path;
    }
    EXPECT_EQ(Mapped("/c/inside-link"), OnDisk("c/inside.txt"));

    // Cleared so that the EACCES below can only come from this open.
    errno = 0;
    EXPECT_EQ(os::open("/c/../../etc/passwd", os::kOpenReadOnly), -1);
    EXPECT_EQ(errno, EACCES);
    // Mode "w" would empty the target of the first link and create that of the second. The checks
    // further down show that neither happened.
    EXPECT_EQ(os::fopen("/c/outside-link", "w"), nullptr);
    EXPECT_EQ(os::fopen("/c/dangling", "w"), nullptr);
    EXPECT_EQ(os::rename("/c/inside.txt", "/c/etc/passwd"), -1);
    EXPECT_EQ(test::ReadRootFile("outside.txt"), "secret");
    EXPECT_FALSE(fs::exists(test::RootPath("nowhere.txt")));
    EXPECT_EQ(ReadAll("/c/inside-link"), "mine");
}

TEST_F(Files, RemovingOrRenamingALinkActsOnTheLinkAndKeepsItsTarget)
{
    test::WriteRootFile("outside.txt", "secret");
    test::WriteRootFile("disk/c/inside.txt", "mine");
    fs::create_symlink("inside.txt", test::RootPath("disk/c/inside-link"));
    fs::create_symlink("inside.txt", test::RootPath("disk/c/second-link"));
    fs::create_symlink(test::RootPath("outside.txt"), test::RootPath("disk/c/outside-link"));
    fs::create_directory_symlink("/etc", test::RootPath("disk/c/etc"));

    EXPECT_EQ(os::unlink("/c/inside-link"), 0);
    EXPECT_FALSE(fs::is_symlink(test::RootPath("disk/c/inside-link")));
    EXPECT_EQ(os::rename("/c/second-link", "/c/moved-link"), 0);
    EXPECT_TRUE(fs::is_symlink(test::RootPath("disk/c/moved-link")));
    // This link can be removed although it cannot be opened, since the link itself lies on the
    // disk and only its target does not.
    EXPECT_EQ(os::remove("/c/outside-link"), 0);
    EXPECT_EQ(test::ReadRootFile("disk/c/inside.txt"), "mine");
    EXPECT_EQ(test::ReadRootFile("outside.txt"), "secret");

    // The folders on the way are still followed, and must stay on the disk.
    for (const char* path : {"/c/etc/hostname", "/", "/c/.."}) {
        // The first path leads through a linked folder off the disk. The other two name the root
        // of the disk, "/c/.." by stepping back out of c, and the root cannot be removed.
        errno = 0;
        EXPECT_EQ(os::unlink(path), -1) << path;
        EXPECT_EQ(errno, EACCES) << path;
    }
    EXPECT_EQ(os::rmdir("/"), -1);
}

TEST_F(Files, WriteReadListRenameAndRemove)
{
    ASSERT_EQ(os::mkdir("/c"), 0);
    // Files can be created in this folder below, so a mode of 0 does not lock it.
    ASSERT_EQ(os::mkdir("/c/data", 0), 0);
    const int out = os::open("/c/data/a.txt", os::kOpenWriteOnly | os::kOpenCreate | os::kOpenTruncate);
    ASSERT_GE(out, 0);
    // Five letters, a zero byte and an x make seven bytes. The lengths are given explicitly
    // because a plain C string would end at the zero.
    EXPECT_EQ(os::write(out, "hello\0x", 7), 7);
    EXPECT_EQ(os::close(out), 0);
    EXPECT_EQ(test::ReadRootFile("disk/c/data/a.txt"), std::string("hello\0x", 7));

    const int in = os::open("\\c\\data\\a.txt", os::kOpenReadOnly);
    char buffer[8] = {};
    // Starting at offset 1, six of the seven bytes are left, so a read of eight returns 6.
    EXPECT_EQ(os::lseek(in, 1, SEEK_SET), 1);
    EXPECT_EQ(os::read(in, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    os::close(in);

    os::FileStatus status;
    ASSERT_EQ(os::stat("/c/data/a.txt", &status), 0);
    EXPECT_EQ(status.mode & os::kModeTypeMask, os::kModeRegular);
    EXPECT_EQ(status.size, 7u);
    ASSERT_EQ(os::stat("/c/data", &status), 0);
    EXPECT_EQ(status.mode & os::kModeTypeMask, os::kModeDirectory);

    std::FILE* second = os::fopen("/c/data/b.vif", "w");
    ASSERT_NE(second, nullptr);
    std::fputs("[x]\n", second);
    std::fclose(second);

    std::set<std::string> names;
    os::Dir* listing = os::opendir("/c/data");
    ASSERT_NE(listing, nullptr);
    // The order of a listing is not fixed, hence the set. The entries "." and ".." are part of it.
    while (const os::DirEntry* entry = os::readdir(listing))
        names.insert(entry->d_name);
    EXPECT_EQ(os::closedir(listing), 0);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a.txt", "b.vif"}));

    EXPECT_EQ(os::rename("/c/data/b.vif", "/c/b.vif"), 0);
    EXPECT_EQ(ReadAll("/c/b.vif"), "[x]\n");
    EXPECT_EQ(os::remove("/c/b.vif"), 0);
    EXPECT_EQ(os::unlink("/c/data/a.txt"), 0);
    EXPECT_EQ(os::stat("/c/data/a.txt", &status), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(os::rmdir("/c/data"), 0);
    EXPECT_EQ(os::opendir("/c/data"), nullptr);

    char folder[2];
    // The answer needs two bytes, the slash and the terminating zero. With room for only one the
    // call returns null.
    EXPECT_STREQ(os::getcwd(folder, sizeof folder), "/");
    EXPECT_EQ(os::getcwd(folder, 1), nullptr);
}

TEST_F(Files, ReplaceKeepsTheOldFileWholeWhenTheWriteFails)
{
    test::WriteRootFile("disk/c/qv-rt.ini", "[old]\n");
    // The result is an error code, so false means success here and true means failure further
    // down.
    EXPECT_FALSE(os::ReplaceFile("/c/qv-rt.ini", "[new]\n"));
    EXPECT_EQ(ReadAll("/c/qv-rt.ini"), "[new]\n");

    // A write that the file system cuts short, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // A soft limit of 16 bytes cuts off the 64 written below. As SIGXFSZ is ignored, the write
    // reports an error instead of ending the process. The hard limit stays as it was so that the
    // soft one can be raised again.
    const rlimit small{16, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::error_code error = os::ReplaceFile("/c/qv-rt.ini", std::string(64, 'x'));
    // The limit holds for the whole process, so it is lifted before the checks write output of
    // their own.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(ReadAll("/c/qv-rt.ini"), "[new]\n");

    // A folder in the file's place cannot be replaced, and the folder's contents stay as they are.
    test::WriteRootFile("disk/c/folder/kept", "kept");
    EXPECT_TRUE(os::ReplaceFile("/c/folder", "content"));
    EXPECT_EQ(test::ReadRootFile("disk/c/folder/kept"), "kept");
    // The callers answer with statuses of their own: the log says which file it was, and why.
    const std::string line = "disk: " + OnDisk("c/folder") + " could not be written: Is a directory\n";
    EXPECT_NE(test::ReadRootFile("system.log").find(line), std::string::npos) << line;
    EXPECT_EQ(os::ReplaceFile("/c/../../platform.ini", "x"), std::errc::permission_denied);
    EXPECT_FALSE(fs::exists(test::RootPath("platform.ini")));
    // Just qv-rt.ini and folder remain: the failed replacements left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(test::RootPath("disk/c")), {}), 2);
}

TEST_F(Files, IdentityFollowsTheFileNotThePath)
{
    test::WriteRootFile("disk/c/a.ini", "a");
    // Two names for one file. The second name also keeps the old file alive after the replacement
    // below, so the new file cannot be given the same identity.
    fs::create_hard_link(test::RootPath("disk/c/a.ini"), test::RootPath("disk/c/same.ini"));
    const auto first = os::GetFileIdentity("/c/a.ini");
    ASSERT_TRUE(first);
    EXPECT_EQ(os::GetFileIdentity("\\c\\same.ini"), first);

    const auto before = os::GetModifiedTime("/c/a.ini");
    ASSERT_TRUE(before);
    ASSERT_FALSE(os::ReplaceFile("/c/a.ini", "b"));
    const auto after = os::GetFileIdentity("/c/a.ini");
    ASSERT_TRUE(after);
    // A replacement puts a new file in the old one's place rather than rewriting it, so the
    // identity changes although the path does not.
    EXPECT_NE(*after, *first);
    EXPECT_NE(after->ToString(), first->ToString());
    // Two writes in quick succession can carry the same time, so the time is moved an hour ahead
    // to make the difference certain.
    fs::last_write_time(test::RootPath("disk/c/a.ini"), fs::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_GT(*os::GetModifiedTime("/c/a.ini"), *before);

    EXPECT_FALSE(os::GetFileIdentity("/c/missing.ini"));
    EXPECT_FALSE(os::GetModifiedTime("/c/missing.ini"));
}
