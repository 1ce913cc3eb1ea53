#include "platform/util/ReplaceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "platform/util/ScopeExit.h"

namespace util {
namespace {

/// What follows the target's name in a side file's name; mkostemp puts six letters or digits in place of the Xs.
constexpr std::string_view kSideMark = ".replacing-";
constexpr std::string_view kUniquePart = "XXXXXX";
/// A sweep can take a side file only in the moment between its creation and its writer's lock; a writer that loses
/// it there makes another, and losing it this often means something else removes our files.
constexpr int kCreateAttempts = 8;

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

/// Creates a side file for `path` and locks it; the descriptor, or -1 with errno set.
int CreateLockedSideFile(const std::filesystem::path& path, std::string& name)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        name = path.string();
        name += kSideMark;
        name += kUniquePart;
        const int descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0)
            return -1;
        if (LockRetrying(descriptor, LOCK_EX) != 0) {
            const int error = errno;
            close(descriptor);
            errno = error;
            return -1;
        }
        // Once the lock is held and the name is still ours, no sweep removes the file.
        if (StillNamed(descriptor, name.c_str()))
            return descriptor;
        close(descriptor);
    }
    errno = EAGAIN;
    return -1;
}

/// Removes the side file unless its writer still holds it.
bool RemoveIfAbandoned(const std::filesystem::path& path)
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

std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content)
{
    std::string temporary;
    const int descriptor = CreateLockedSideFile(path, temporary);
    if (descriptor < 0)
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
    if (!error && fchmod(descriptor, 0644) != 0)
        error = LastError();
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = LastError();
    renamed = !error;
    return error;
}

size_t RemoveAbandonedSideFiles(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    size_t removed = 0;
    std::error_code error;
    // Links are not followed, so the sweep stays below the folder.
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code statusError;
        if (entry->symlink_status(statusError).type() == fs::file_type::regular &&
            IsSideFileName(entry->path().filename().native()) && RemoveIfAbandoned(entry->path()))
            ++removed;
    }
    return removed;
}

} // namespace util
