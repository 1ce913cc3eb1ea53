#include "platform/util/ReplaceFile.h"

#include "platform/util/FileLock.h"
#include "platform/util/ScopeExit.h"
#include "platform/util/StateRoot.h"
#include "platform/util/WriteAll.h"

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
/// That of a replaced file and of the folder's mark.
constexpr mode_t kFileMode = 0644;
/// Another process can make or take over the side-file folder at the same moment; past this many turns the write
/// goes beside its target.
constexpr int kFolderAttempts = 4;
/// What the mark says to a person who looks into the folder.
constexpr std::string_view kSideFileFolderNote =
    "This folder holds the side files of writes that are under way: each is renamed over the file that it replaces\n"
    "once it is written whole. A start of the controller removes those that no writer holds any more.\n";

std::error_code LastError()
{
    return {errno, std::generic_category()};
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

enum class Found
{
    Nothing,
    OwnFolder,
    SomethingElse,
};

/// What stands at `folder`, the place of a side-file folder; `side` is its state when something does. A link is
/// not followed: what it leads to was not made here.
Found WhatStandsAt(const fs::path& folder, struct stat& side)
{
    if (lstat(folder.c_str(), &side) != 0)
        return errno == ENOENT ? Found::Nothing : Found::SomethingElse;
    struct stat mark
    {};
    const bool marked =
        S_ISDIR(side.st_mode) && lstat((folder / kSideFileFolderMark).c_str(), &mark) == 0 && S_ISREG(mark.st_mode);
    return marked ? Found::OwnFolder : Found::SomethingElse;
}

/// Makes the side-file folder and its mark. A process that makes it at the same time may win; its mark does as well.
void MakeSideFolder(const fs::path& folder)
{
    if (mkdir(folder.c_str(), kSideFolderMode) != 0)
        return;
    const fs::path mark = folder / kSideFileFolderMark;
    const int descriptor = open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (descriptor < 0)
        return;
    // The mark is its name: a note that a full disk cuts short marks the folder all the same.
    WriteAll(descriptor, kSideFileFolderNote);
    close(descriptor);
}

/// The state folder's side-file folder, made when it is missing, when it lies on the file system of `folder`;
/// nothing when it does not, or when what stands in its place is not the system's own.
std::optional<fs::path> OwnSideFolderFor(const fs::path& folder)
{
    const fs::path own = StateRoot() / kSideFileFolder;
    struct stat target
    {
    }, side{};
    if (stat(folder.c_str(), &target) != 0)
        return std::nullopt;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        switch (WhatStandsAt(own, side)) {
        case Found::OwnFolder: return side.st_dev == target.st_dev ? std::optional(own) : std::nullopt;
        case Found::Nothing: MakeSideFolder(own); break;
        case Found::SomethingElse:
            // Only an empty folder is made anew, such as one whose making was cut off before its mark: rmdir
            // leaves a link, a file and a folder that holds anything.
            if (rmdir(own.c_str()) != 0)
                return std::nullopt;
            break;
        }
    }
    return std::nullopt;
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
        // Never waits: only a sweep that met the file before this lock can hold it, and that sweep removes it, so
        // the writer makes another rather than wait on a process that may hang.
        const bool refused = LockRetrying(descriptor, LOCK_EX | LOCK_NB) != 0;
        if (refused && errno == EWOULDBLOCK) {
            close(descriptor);
            continue;
        }
        if (refused && !LocksUnsupported(errno)) {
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

    std::error_code error = WriteAll(descriptor, content);
    // What the file system could not store shows here, so the close that follows has nothing left to report.
    if (!error && fsync(descriptor) != 0)
        error = LastError();
    if (!error && fchmod(descriptor, kFileMode) != 0)
        error = LastError();
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = LastError();
    renamed = !error;
    return error;
}

/// Removes the side file unless its writer still holds it, or it cannot be locked at all; `lockError` then says why.
bool RemoveIfAbandoned(const fs::path& path, std::error_code& lockError)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    ScopeExit closing([&] { close(descriptor); });
    if (LockRetrying(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (LocksUnsupported(errno))
            lockError = LastError();
        return false;
    }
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

SideFileSweep RemoveAbandonedSideFiles(const fs::path& stateFolder)
{
    const fs::path folder = stateFolder / kSideFileFolder;
    struct stat side
    {};
    std::error_code error;
    switch (WhatStandsAt(folder, side)) {
    case Found::Nothing: return {};
    case Found::SomethingElse:
        // An empty folder is no one's yet: the next write makes it its own.
        return {.foreignFolder = !(S_ISDIR(side.st_mode) && fs::is_empty(folder, error))};
    case Found::OwnFolder: break;
    }
    SideFileSweep sweep;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code statusError;
        if (entry->symlink_status(statusError).type() == fs::file_type::regular &&
            IsSideFileName(entry->path().filename().native()) && RemoveIfAbandoned(entry->path(), sweep.lockError))
            ++sweep.removed;
    }
    return sweep;
}

} // namespace util
