#include "platform/util/ReplaceFile.h"
#include "platform/util/ScopeExit.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Long enough to write that a writer can be caught with its side file on the disk.
constexpr size_t kLargeContent = 32 << 20;
constexpr int kCatchAttempts = 20;

std::set<fs::path> Entries(const fs::path& folder)
{
    std::set<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        found.insert(entry.path());
    return found;
}

/// What appeared in `folder` since it held `before`, besides `target`: the side files of a writer of `target`.
std::vector<fs::path> NewEntries(const fs::path& folder, const fs::path& target, const std::set<fs::path>& before)
{
    std::vector<fs::path> found;
    for (const fs::path& entry : Entries(folder))
        if (entry != target && !before.contains(entry))
            found.push_back(entry);
    return found;
}

/// Whether another open file holds a lock on `path`.
bool HeldByAWriter(const fs::path& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0;
    close(descriptor);
    return held;
}

/// A process that replaces `target` with `content` and ends with 0 when that worked.
class Writer
{
public:
    Writer(const fs::path& target, const std::string& content) : m_pid(fork())
    {
        if (m_pid == 0)
            _exit(util::ReplaceFile(target, content) ? 1 : 0);
    }
    ~Writer()
    {
        Signal(SIGKILL);
        Wait();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Signal(int signal) const
    {
        if (m_pid > 0)
            kill(m_pid, signal);
    }

    /// The exit code; nothing when the process was killed.
    std::optional<int> Wait()
    {
        if (m_pid <= 0)
            return m_exit;
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        if (WIFEXITED(status))
            m_exit = WEXITSTATUS(status);
        return m_exit;
    }

    bool Running() const
    {
        siginfo_t info{};
        return m_pid > 0 && waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

private:
    pid_t m_pid;
    std::optional<int> m_exit;
};

/// Starts writers of `target` until one is caught with its side file in `sideFolder` and given `signal` there; the
/// side file, with the writer left as the signal left it.
std::optional<fs::path> CatchMidWrite(const fs::path& target, const std::string& content, int signal,
                                      std::unique_ptr<Writer>& writer, const fs::path& sideFolder)
{
    const std::set<fs::path> before = Entries(sideFolder);
    for (int attempt = 0; attempt < kCatchAttempts; ++attempt) {
        writer = std::make_unique<Writer>(target, content);
        while (writer->Running() && NewEntries(sideFolder, target, before).empty())
            continue;
        writer->Signal(signal);
        if (signal == SIGKILL)
            writer->Wait();
        const std::vector<fs::path> sides = NewEntries(sideFolder, target, before);
        // Stopped before it took its lock, a writer is as a sweep finds it only for a moment: catch another.
        if (sides.size() == 1 && (signal == SIGKILL || HeldByAWriter(sides.front())))
            return sides.front();
        writer->Signal(SIGCONT);
        writer->Wait();
        fs::remove(target);
        for (const fs::path& side : sides)
            fs::remove(side);
    }
    return std::nullopt;
}

/// A file that another program holds open under a lock of the kind that `flock` does not see.
class HeldWithRecordLock
{
public:
    explicit HeldWithRecordLock(const fs::path& path) : m_descriptor(open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock whole
        {
            .l_type = F_WRLCK, .l_whence = SEEK_SET
        };
        m_locked = m_descriptor >= 0 && fcntl(m_descriptor, F_SETLK, &whole) == 0;
    }
    ~HeldWithRecordLock()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    HeldWithRecordLock(const HeldWithRecordLock&) = delete;
    HeldWithRecordLock& operator=(const HeldWithRecordLock&) = delete;

    bool Locked() const { return m_locked; }

private:
    int m_descriptor;
    bool m_locked = false;
};

} // namespace

TEST(ReplaceFile, TheSweepRemovesTheSideFilesOfWritersThatAreGoneAndNoFileOfTheUsers)
{
    // The state folder of this process, whose side-file folder every writer of it uses.
    const fs::path root = test::RootPath();
    const fs::path sideFolder = root / util::kSideFileFolder;
    const fs::path mark = sideFolder / util::kSideFileFolderMark;
    fs::remove_all(sideFolder);
    fs::create_directories(root / "disk/c");
    // The first write makes the folder, and marks it as the system's own.
    ASSERT_FALSE(util::ReplaceFile(root / "disk/c/first", "first"));
    ASSERT_EQ(Entries(sideFolder), std::set<fs::path>{mark});
    const fs::path killedTarget = root / "disk/c/img0.vcf";
    const fs::path liveTarget = root / "store";
    // A user's files stay, whatever their names look like, wherever they lie, and whoever holds them.
    const std::vector<std::string> users{"disk/c/notes.replacing-ABC123", "disk/c/img0.vcf.replacing-backup",
                                         "mine.replacing-Xy12Zq",         "disk/c/held.replacing-Held01",
                                         "disk/c/img0.vcf.backup",        "notes.replacing-"};
    for (const std::string& name : users)
        test::WriteRootFile(name, "the user's " + name);
    const HeldWithRecordLock held(root / "disk/c/held.replacing-Held01");
    ASSERT_TRUE(held.Locked());

    std::unique_ptr<Writer> killed, live;
    const auto abandoned = CatchMidWrite(killedTarget, std::string(kLargeContent, 'k'), SIGKILL, killed, sideFolder);
    ASSERT_TRUE(abandoned) << "no writer was caught before its rename";
    const std::string liveContent(kLargeContent, 'l');
    const auto writing = CatchMidWrite(liveTarget, liveContent, SIGSTOP, live, sideFolder);
    ASSERT_TRUE(writing) << "no writer was caught before its rename";

    const util::SideFileSweep sweep = util::RemoveAbandonedSideFiles(root);
    EXPECT_EQ(sweep.removed, 1u);
    EXPECT_TRUE(sweep.foreignFolders.empty());
    EXPECT_FALSE(fs::exists(*abandoned));
    EXPECT_TRUE(fs::exists(*writing)) << "a live writer's side file stays";
    for (const std::string& name : users)
        EXPECT_EQ(test::ReadRootFile(name), "the user's " + name) << name;

    // The stopped writer goes on and finishes its replace, and leaves nothing behind.
    live->Signal(SIGCONT);
    EXPECT_EQ(live->Wait(), 0);
    EXPECT_EQ(fs::file_size(liveTarget), liveContent.size());
    EXPECT_EQ(Entries(sideFolder), std::set<fs::path>{mark});
    EXPECT_EQ(util::RemoveAbandonedSideFiles(root).removed, 0u);
}

TEST(ReplaceFile, ATargetOnAnotherFileSystemIsReplacedThroughASideFileBesideItThatNoSweepTouches)
{
    const fs::path root = test::RootPath();
    std::string made = "/dev/shm/qv-test-XXXXXX";
    struct stat state
    {
    }, other{};
    if (stat(root.c_str(), &state) != 0 || stat("/dev/shm", &other) != 0 || state.st_dev == other.st_dev ||
        !mkdtemp(made.data()))
        GTEST_SKIP() << "no second file system to write on";
    const fs::path folder = made;
    const util::ScopeExit removing([&] { fs::remove_all(folder); });
    const fs::path target = folder / "img0.vcf";

    std::unique_ptr<Writer> killed;
    const auto abandoned = CatchMidWrite(target, std::string(kLargeContent, 'k'), SIGKILL, killed, folder);
    ASSERT_TRUE(abandoned) << "no writer was caught before its rename";
    EXPECT_EQ(abandoned->parent_path(), folder);
    EXPECT_EQ(util::RemoveAbandonedSideFiles(root).removed, 0u);
    EXPECT_TRUE(fs::exists(*abandoned)) << "a side file outside the state folder's own folder is never swept";

    EXPECT_FALSE(util::ReplaceFile(target, "whole"));
    EXPECT_EQ(Entries(folder), (std::set<fs::path>{target, *abandoned}));
    std::ifstream file(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "whole");
}

TEST(ReplaceFile, TheSweepCountsTheSideFilesBesideTheirTargetsInABoundedNumberOfFolders)
{
    std::string made = test::RootPath() + "/counted-XXXXXX";
    ASSERT_TRUE(mkdtemp(made.data()));
    const fs::path root = made;
    const util::ScopeExit removing([&] { fs::remove_all(root); });
    // A folder of the user's in place of the side-file folder, so that none of the system's own can be made.
    fs::create_directories(root / util::kSideFileFolder);
    std::ofstream(root / util::kSideFileFolder / "mine.txt") << "the user's";
    constexpr size_t kFolders = 1200;
    for (size_t i = 0; i < kFolders; ++i) {
        const fs::path folder = root / "disk" / ("f" + std::to_string(i));
        fs::create_directories(folder);
        std::ofstream(folder / "img0.vcf.replacing-Ab12Cd") << "half";
    }

    const util::SideFileSweep sweep = util::RemoveAbandonedSideFiles(root);
    EXPECT_EQ(sweep.removed, 0u);
    ASSERT_EQ(sweep.besideTargets.size(), 1u);
    const util::SideFileSweep::Beside& beside = sweep.besideTargets.front();
    EXPECT_TRUE(beside.cut);
    EXPECT_GT(beside.count, 0u);
    EXPECT_LT(beside.count, kFolders) << "the sweep went through every folder";
    EXPECT_EQ(beside.count, beside.folderCount);
    for (size_t i = 0; i < kFolders; ++i)
        EXPECT_TRUE(fs::exists(root / "disk" / ("f" + std::to_string(i)) / "img0.vcf.replacing-Ab12Cd"));
}

TEST(ReplaceFile, TakesForItsSideFileFolderOnlyAFolderThatItMadeOrThatHoldsNothing)
{
    const fs::path root = test::RootPath();
    const fs::path sideFolder = root / util::kSideFileFolder;
    const fs::path elsewhere = root / "elsewhere";
    const fs::path target = root / "target";
    const struct
    {
        const char* what;
        void (*make)(const fs::path& sideFolder, const fs::path& elsewhere);
        bool taken;
    } cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, true},
        {"an empty folder, as a making cut off before its mark leaves",
         [](const fs::path& side, const fs::path&) { fs::create_directory(side); }, true},
        {"a folder of the user's",
         [](const fs::path& side, const fs::path&) {
             fs::create_directory(side);
             std::ofstream(side / "draft.replacing-Ab12Cd") << "the user's draft";
         },
         false},
        {"a link to an empty folder elsewhere",
         [](const fs::path& side, const fs::path& other) {
             fs::create_directory(other);
             fs::create_directory_symlink(other, side);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sideFolder);
        fs::remove_all(elsewhere);
        c.make(sideFolder, elsewhere);
        const std::set<fs::path> kept =
            c.taken ? std::set<fs::path>{sideFolder / util::kSideFileFolderMark} : Entries(sideFolder);
        std::set<fs::path> beside = Entries(root);
        beside.insert(sideFolder);

        EXPECT_FALSE(util::ReplaceFile(target, c.what));
        std::ifstream file(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), c.what);
        EXPECT_EQ(NewEntries(root, target, beside), std::vector<fs::path>{})
            << "a side file beside the target is gone once the write is done";
        const util::SideFileSweep sweep = util::RemoveAbandonedSideFiles(root);
        EXPECT_EQ(sweep.removed, 0u);
        EXPECT_EQ(sweep.foreignFolders.empty(), c.taken);
        EXPECT_EQ(Entries(sideFolder), kept) << "what is not the system's own is left as it was";
    }
    fs::remove_all(sideFolder);
    fs::remove_all(elsewhere);
}
