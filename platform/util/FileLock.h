// An exclusive lock that processes sharing a state folder take on a file of it, so that one at a time changes what
// the folder holds. It is held by the open file, so a process that dies gives it back.
#pragma once

#include <filesystem>
#include <system_error>

namespace util {

/// Whether `flock` failed with `error` because the file system keeps no locks at all, as some network and FUSE file
/// systems do, and not because a lock could not be had.
bool LocksUnsupported(int error);

/// `flock`, made again when a signal cuts it short: 0, or -1 with errno set.
int LockRetrying(int descriptor, int operation);

class FileLock
{
public:
    /// Waits until the lock on `path` is held, making the file when there is none; on failure `error` says why and
    /// nothing is held. Where the file system keeps no locks, the file is made and nothing is held, without an error:
    /// the processes of the folder then cannot keep each other out, but they still work.
    FileLock(const std::filesystem::path& path, std::error_code& error);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_descriptor = -1;
};

} // namespace util
