/*
 * Checks path handling, both on text and on real directories. The text functions are compared with
 * expected strings. The file functions work on paths such as /c/data, which land in disk/c/data
 * under the test root, where std::filesystem confirms the result. The directory tests change that
 * tree, so the first of them begins by removing disk/c. Failures are told apart by exception type
 * and in places by the line number the exception carries.
 */
#include "qv/bxl/osdep/Path.h"
#include "qv/bxl/Exception.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv::bxl;
using namespace qv::bxl::osdep;

namespace {

std::u16string Text(const WideString& s)
{
    return std::u16string(s.view());
}

bool HostDirectoryExists(std::string_view relative)
{
    return std::filesystem::is_directory(test::RootPath(relative));
}

} // namespace

TEST(Path, AbsolutePaths)
{
    // A path is absolute with a leading slash, or with a prefix whose colon is directly followed
    // by a slash. host:x lacks that slash and counts as relative.
    EXPECT_TRUE(IsAbsolutePath(u"/c/x"));
    EXPECT_TRUE(IsAbsolutePath(u"host:/x"));
    EXPECT_FALSE(IsAbsolutePath(u"host:x"));
    EXPECT_FALSE(IsAbsolutePath(u"c/x"));
    EXPECT_FALSE(IsAbsolutePath(u""));
    // The cast names the wide overload, since a bare nullptr does not say which character type is
    // meant.
    EXPECT_FALSE(IsAbsolutePath(static_cast<const char16_t*>(nullptr)));
    // A ':' later in a path that starts with '/' does not make it relative.
    EXPECT_TRUE(IsAbsolutePath(u"/c/log 12:30"));
    EXPECT_TRUE(IsAbsolutePath("/c/log 12:30"));
    EXPECT_FALSE(IsAbsolutePath("log 12:30"));
    EXPECT_TRUE(IsAbsolutePath(WideString(u"a:/")));
}

TEST(Path, JoinAndSplit)
{
    EXPECT_EQ(Text(JoinPath(WideString(u"/c/a"), WideString(u"b"))), u"/c/a/b");
    EXPECT_EQ(Text(JoinPath(WideString(u"/c/a/"), WideString(u"b"))), u"/c/a/b");
    EXPECT_EQ(Text(JoinPath(WideString(), WideString(u"b"))), u"b");
    // An absolute right side replaces the left one altogether, even if a colon appears later in
    // it.
    EXPECT_EQ(Text(JoinPath(WideString(u"/c/a"), WideString(u"/d"))), u"/d");
    EXPECT_EQ(Text(JoinPath(WideString(u"/c/a"), WideString(u"/c/log 12:30"))), u"/c/log 12:30");
    EXPECT_STREQ(JoinPath(NarrowString("/c/a"), NarrowString("b")).c_str(), "/c/a/b");
    EXPECT_STREQ(JoinPath(NarrowString("/c/a"), NarrowString("h:/b")).c_str(), "h:/b");

    EXPECT_EQ(Text(LastPathComponent(WideString(u"/c/a/f.txt"))), u"f.txt");
    EXPECT_EQ(Text(LastPathComponent(WideString(u"/c/a/"))), u"");
    EXPECT_EQ(Text(LastPathComponent(WideString(u"f.txt"))), u"f.txt");

    // The last part goes together with the slashes before it, so a//b gives a. In /a/ the part
    // after the last slash is empty, which leaves /a. The root is its own parent, and a bare name
    // has an empty one.
    const std::pair<std::u16string_view, std::u16string_view> parents[] = {
        {u"/a/b/c", u"/a/b"}, {u"a//b", u"a"}, {u"/a/", u"/a"}, {u"/a", u"/"},
        {u"a", u""},          {u"/", u"/"},    {u"", u""},      {u"//", u"//"},
    };
    for (const auto& [path, parent] : parents)
        EXPECT_EQ(Text(ParentPath(WideString(path))), parent) << std::string(path.begin(), path.end());

    WideString dir(u"/c/a");
    EnsureTrailingSeparator(dir);
    EXPECT_EQ(Text(dir), u"/c/a/");
    EnsureTrailingSeparator(dir);
    EXPECT_EQ(Text(dir), u"/c/a/");
    WideString empty;
    // An empty path is refused; a slash added to it would make it the root.
    EXPECT_THROW(EnsureTrailingSeparator(empty), exception::InvalidArgument);

    EXPECT_EQ(Text(TemporaryDirectory()), u"/c/tmp/");
    EXPECT_EQ(Text(CurrentDirectory()), u"/");
    EXPECT_EQ(Text(MakeAbsolutePath(WideString(u"."))), u"/");
    EXPECT_EQ(Text(MakeAbsolutePath(WideString(u"c/x"))), u"/c/x");
    EXPECT_EQ(Text(MakeAbsolutePath(WideString(u"/d/x"))), u"/d/x");
}

TEST(Path, Normalize)
{
    // An empty result means that the path was refused: it is relative, has a part of three dots,
    // or climbs above the root. In /c/../.. the first .. removes c and the second finds nothing
    // left to remove. A trailing slash survives.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"/c/./a/../b", u"/c/b"},
        {u"/c/a/../b/", u"/c/b/"},
        {u"/c/a/./b", u"/c/a/b"},
        {u"/c/a/...", u""},
        {u"c/a", u""},
        {u"/c/a", u"/c/a"},
        {u"/..", u""},
        {u"/c/../..", u""},
        {u"/c/a/b/../../d", u"/c/d"},
        {u"h:/x/./y", u"h:/x/y"},
        {u"/c/x.txt", u"/c/x.txt"},
    };
    for (const auto& [path, normal] : cases)
        EXPECT_EQ(Text(NormalizePath(WideString(path))), normal) << std::string(path.begin(), path.end());
}

TEST(Path, TextHelpers)
{
    EXPECT_EQ(TextLength("abc"), 3u);
    EXPECT_EQ(TextLength(u"abcd"), 4u);
    char16_t wide[8] = {};
    TextCopy(wide, u"xyz");
    EXPECT_EQ(std::u16string(wide), u"xyz");
    // Filled with q so that the copy has to write its own terminator; without one the text would
    // read abqqq.
    char narrow[8] = {'q', 'q', 'q', 'q', 'q'};
    TextCopy(narrow, "ab");
    EXPECT_STREQ(narrow, "ab");
    EXPECT_TRUE(IsAlpha('q'));
    EXPECT_FALSE(IsAlpha('1'));
    // 0xE9 is a letter in Latin-1 but not in ASCII.
    EXPECT_FALSE(IsAlpha(0xE9));
    char16_t c = u'x';
    SetSeparator(c);
    EXPECT_EQ(c, u'/');
}

TEST(Path, DirectoriesAndFiles)
{
    test::RemoveRootFile("disk/c"); // what earlier tests made there
    EXPECT_FALSE(IsDirectory(u"/c/data"));
    // /c has to exist again before /c/data can be made, because a missing parent makes the call
    // fail, as /c/none/sub shows below.
    EXPECT_EQ(MakeDirectory(u"/c"), 0);
    MakeDirectoryOrThrow(u"/c/data");
    EXPECT_TRUE(HostDirectoryExists("disk/c/data"));
    // Enterable by its owner (the umask applies to the rest); root would not notice a mode of 0.
    namespace fs = std::filesystem;
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec;
    EXPECT_EQ(fs::status(test::RootPath("disk/c/data")).permissions() & owner, owner);
    EXPECT_TRUE(IsDirectory(u"/c/data"));
    EXPECT_TRUE(IsDirectory(u"/c/data/"));
    EXPECT_FALSE(IsDirectory(u"c/data"));
    EXPECT_THROW(MakeDirectoryOrThrow(u"/c/data"), exception::ObjectAlreadyExists);
    try {
        MakeDirectoryOrThrow(u"/c/none/sub");
        FAIL();
    } catch (const exception::AccessDenied& e) {
        EXPECT_STREQ(e.what(), "Access denied: /c/none/sub");
        EXPECT_STREQ(e.file, "qv/bxl/osdep/path");
        // The position is part of the expected result: the exception reports this exact file name
        // and line.
        EXPECT_EQ(e.line, 407u);
    }

    test::WriteRootFile("disk/c/data/f.txt", "x");
    EXPECT_TRUE(IsFile(WideString(u"/c/data/f.txt")));
    EXPECT_FALSE(IsFile(WideString(u"/c/data")));
    EXPECT_FALSE(IsDirectory(u"/c/data/f.txt"));
    // A relative path makes IsFile throw, while IsDirectory above just answers false.
    EXPECT_THROW(IsFile(WideString(u"data/f.txt")), exception::InvalidArgument);

    EXPECT_THROW(RemoveDirectoryOrThrow(u"/c/data"), exception::AccessDenied); // not empty
    RemoveFile(WideString(u"/c/data/f.txt"));
    EXPECT_FALSE(IsFile(WideString(u"/c/data/f.txt")));
    // A missing file and a relative path fail with different exceptions, so a caller can tell a
    // bad argument from a failed removal.
    EXPECT_THROW(RemoveFile(WideString(u"/c/data/f.txt")), osdep::PosixError);
    EXPECT_THROW(RemoveFile(WideString(u"c/data/f.txt")), exception::InvalidArgument);

    RemoveDirectoryChecked(u"/c/data");
    EXPECT_FALSE(HostDirectoryExists("disk/c/data"));
    // For a missing directory the checked form throws, and the plain form below returns -1.
    EXPECT_THROW(RemoveDirectoryChecked(u"/c/data"), exception::NonexistentException);
    EXPECT_EQ(RemoveDirectory(u"/c/data"), -1);
}

TEST(Path, CreateParentDirectories)
{
    // The last part is taken as a file name and is not created; data and log before it are.
    CreateParentDirectories(u"/c/data/log/file.txt");
    EXPECT_TRUE(HostDirectoryExists("disk/c/data/log"));
    EXPECT_FALSE(std::filesystem::exists(test::RootPath("disk/c/data/log/file.txt")));
    CreateParentDirectories(u"/c/data/log/other.txt"); // all there already
    CreateParentDirectories(u"/c/x");
    EXPECT_FALSE(std::filesystem::exists(test::RootPath("disk/c/x")));

    EXPECT_THROW(CreateParentDirectories(nullptr), exception::InvalidArgument);
    try {
        CreateParentDirectories(u"c/x");
        FAIL();
    } catch (const exception::InvalidArgument& e) {
        EXPECT_EQ(e.line, 492u);
    }
}
