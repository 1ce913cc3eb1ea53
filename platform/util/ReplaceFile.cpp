#include "platform/util/ReplaceFile.h"

#include "platform/util/FileLock.h"
#include "platform/util/ScopeExit.h"
#include "platform/util/StateRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace util {
namespace {

/// What follows the target's name in a side file's name; mkostemp puts six letters or digits in place of the Xs.
constexpr std::string_view kSideMark = ".replacing-";
constexpr std::string_view kUniquePart = "XXXXXX";
/// A side file's name starts with this much of the target's name at most, which is only there to tell a person
/// what was being written, so that the whole name stays within what a folder entry can hold.
constexpr size_t kTargetNameKept = 128;
/// A sweep can take a side file only in the moment between its creation and its writer's lock; a writer that loses
/// it there makes another, and losing it this often means something else removes our files.
constexpr int kCreateAttempts = 8;
constexpr mode_t kSideFolderMode = 0755;
constexpr mode_t kReplacedFileMode = 0644;

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

int LockRetrying(int descriptor, int operation)
{
    int result;
    do
        result = flock(descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

/// Whether the open file is the one that `path` names now.
bool StillNamed(int descriptor, const char* path)
{
    struct stat opened
    {
    }, named{};
    return fstat(descriptor, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool IsSideFileName(std::string_view name)
{
    const size_t mark = name.rfind(kSideMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view unique = name.substr(mark + kSideMark.size());
    return unique.size() == kUniquePart.size() && std::all_of(unique.begin(), unique.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c));
           });
}

/// The folder that holds `path`.
fs::path FolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

/// The state folder's side-file folder, made when it is missing, when it lies on the file system of `folder`;
/// nothing when it does not, or cannot be used. A link in its place is not followed: the sweep would not follow it.
std::optional<fs::path> OwnSideFolderFor(const fs::path& folder)
{
    const fs::path own = StateRoot() / kSideFileFolder;
    struct stat target
    {
    }, side{};
    if (stat(folder.c_str(), &target) != 0)
        return std::nullopt;
    if (lstat(own.c_str(), &side) != 0) {
        if (errno != ENOENT || (mkdir(own.c_str(), kSideFolderMode) != 0 && errno != EEXIST))
            return std::nullopt;
        if (lstat(own.c_str(), &side) != 0)
            return std::nullopt;
    }
    if (!S_ISDIR(side.st_mode) || side.st_dev != target.st_dev)
        return std::nullopt;
    return own;
}

/// Creates a side file for `path` in `folder` and locks it, where the file system keeps locks; the descriptor, or
/// -1 with errno set.
int CreateLockedSideFile(const fs::path& folder, const fs::path& path, std::string& name)
{
    const std::string target = path.filename().string();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        name = (folder / target.substr(0, kTargetNameKept)).string();
        name += kSideMark;
        name += kUniquePart;
        const int descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0)
            return -1;
        if (LockRetrying(descriptor, LOCK_EX) != 0 && !LocksUnsupported(errno)) {
            const int error = errno;
            unlink(name.c_str());
            close(descriptor);
            errno = error;
            return -1;
        }
        // Once the lock is held and the name is still ours, no sweep removes the file. Without locks no sweep
        // removes it either, as no sweep can lock it.
        if (StillNamed(descriptor, name.c_str()))
            return descriptor;
        close(descriptor);
    }
    errno = EAGAIN;
    return -1;
}

/// Replaces `path` through a side file in `folder`; `made` tells whether the side file could be made there.
std::error_code ReplaceThrough(const fs::path& folder, const fs::path& path, std::string_view content, bool& made)
{
    std::string temporary;
    const int descriptor = CreateLockedSideFile(folder, path, temporary);
    made = descriptor >= 0;
    if (!made)
        return LastError();
    bool renamed = false;
    // The lock goes with the descriptor, so it is closed after the rename (or the removal).
    ScopeExit cleanup([&] {
        if (!renamed)
            unlink(temporary.c_str());
        close(descriptor);
    });

    std::error_code error;
    for (std::string_view rest = content; !rest.empty() && !error;) {
        const ssize_t written = write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno != EINTR)
            error = LastError();
        else if (written > 0)
            rest.remove_prefix(static_cast<size_t>(written));
    }
    // What the file system could not store shows here, so the close that follows has nothing left to report.
    if (!error && fsync(descriptor) != 0)
        error = LastError();
    if (!error && fchmod(descriptor, kReplacedFileMode) != 0)
        error = LastError();
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = LastError();
    renamed = !error;
    return error;
}

/// Removes the side file unless its writer still holds it, or it cannot be locked at all.
bool RemoveIfAbandoned(const fs::path& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    ScopeExit closing([&] { close(descriptor); });
    if (LockRetrying(descriptor, LOCK_EX | LOCK_NB) != 0)
        return false;
    // A writer that was done in the meantime renamed the file into place: the name is gone, or another's.
    return StillNamed(descriptor, path.c_str()) && unlink(path.c_str()) == 0;
}

} // namespace

std::error_code ReplaceFile(const fs::path& path, std::string_view content)
{
    const fs::path beside = FolderOf(path);
    if (const std::optional<fs::path> own = OwnSideFolderFor(beside)) {
        bool made = false;
        const std::error_code error = ReplaceThrough(*own, path, content, made);
        // One file system can be mounted at two places, and a rename does not cross from one to the other.
        if (made && error != std::errc::cross_device_link)
            return error;
    }
    bool made = false;
    return ReplaceThrough(beside, path, content, made);
}

size_t RemoveAbandonedSideFiles(const fs::path& stateFolder)
{
    const fs::path folder = stateFolder / kSideFileFolder;
    std::error_code error;
    // A link in the folder's place leads out of the state folder: it is not followed.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return 0;
    size_t removed = 0;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code statusError;
        if (entry->symlink_status(statusError).type() == fs::file_type::regular &&
            IsSideFileName(entry->path().filename().native()) && RemoveIfAbandoned(entry->path()))
            ++removed;
    }
    return removed;
}

} // namespace util
