#include "platform/util/ReplaceFile.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

/// What a writer of `target` made beside it, besides the target: the folder held `before` when it started.
std::vector<fs::path> SideFiles(const fs::path& target, const std::set<fs::path>& before)
{
    std::vector<fs::path> found;
    for (const fs::path& entry : Entries(target.parent_path()))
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

/// Starts writers of `target` until one is caught with its side file on the disk and given `signal` there; the side
/// file, with the writer left as the signal left it.
std::optional<fs::path> CatchMidWrite(const fs::path& target, const std::string& content, int signal,
                                      std::unique_ptr<Writer>& writer)
{
    const std::set<fs::path> before = Entries(target.parent_path());
    for (int attempt = 0; attempt < kCatchAttempts; ++attempt) {
        writer = std::make_unique<Writer>(target, content);
        while (writer->Running() && SideFiles(target, before).empty())
            continue;
        writer->Signal(signal);
        if (signal == SIGKILL)
            writer->Wait();
        const std::vector<fs::path> sides = SideFiles(target, before);
        // Stopped before it took its lock, a writer is as a sweep finds it only for a moment: catch another.
        if (sides.size() == 1 && (signal == SIGKILL || HeldByAWriter(sides.front())))
            return sides.front();
        writer->Signal(SIGCONT);
        writer->Wait();
        fs::remove(target);
        util::RemoveAbandonedSideFiles(target.parent_path());
    }
    return std::nullopt;
}

} // namespace

TEST(ReplaceFile, TheSideFilesOfWritersThatAreGoneAreRemovedAndALiveWritersStays)
{
    const fs::path root = test::RootPath("state");
    fs::create_directories(root / "disk/c");
    const fs::path killedTarget = root / "disk/c/img0.vcf";
    const fs::path liveTarget = root / "store";
    // Files that are no side files stay, whatever their names look like.
    for (const char* name : {"img0.vcf.backup", "img0.vcf.replacing-toolong", "notes.replacing-"})
        test::WriteRootFile("state/disk/c/" + std::string(name), "kept");

    std::unique_ptr<Writer> killed, live;
    const auto abandoned = CatchMidWrite(killedTarget, std::string(kLargeContent, 'k'), SIGKILL, killed);
    ASSERT_TRUE(abandoned) << "no writer was caught before its rename";
    const std::string liveContent(kLargeContent, 'l');
    const auto held = CatchMidWrite(liveTarget, liveContent, SIGSTOP, live);
    ASSERT_TRUE(held) << "no writer was caught before its rename";

    EXPECT_EQ(util::RemoveAbandonedSideFiles(root), 1u);
    EXPECT_FALSE(fs::exists(*abandoned));
    EXPECT_TRUE(fs::exists(*held)) << "a live writer's side file stays";
    for (const char* name : {"img0.vcf.backup", "img0.vcf.replacing-toolong", "notes.replacing-"})
        EXPECT_TRUE(fs::exists(root / "disk/c" / name)) << name;

    // The stopped writer goes on and finishes its replace.
    live->Signal(SIGCONT);
    EXPECT_EQ(live->Wait(), 0);
    EXPECT_EQ(fs::file_size(liveTarget), liveContent.size());
    EXPECT_EQ(Entries(root), (std::set<fs::path>{root / "disk", liveTarget}));
    EXPECT_EQ(util::RemoveAbandonedSideFiles(root), 0u);
}
