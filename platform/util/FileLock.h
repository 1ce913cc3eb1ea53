// An exclusive lock that processes sharing a state folder take on a file of it, so that one at a time changes what
// the folder holds. It is a flock() lock, held by the open file: a process that dies gives it back, and two opens of
// the file in one process keep each other out as two processes do. Every lock of the state folder is of this kind.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace util {

/// Whether `flock` failed with `error` because the file system keeps no locks at all, as some network and FUSE file
/// systems do, and not because a lock could not be had.
bool LocksUnsupported(int error);

/// `flock`, made again when a signal cuts it short: 0, or -1 with errno set.
int LockRetrying(int descriptor, int operation);

/// The process that holds a `flock` lock on the file open as `descriptor`, as the kernel lists it; 0 when the
/// system cannot tell (no such list, or a holder in another pid namespace or on another machine).
int FlockHolderPid(int descriptor);

/// The holder of a lock as every line that names one says it: "process 4242", or, for 0, "a process on another
/// machine or in another container", where the system cannot tell it.
std::string HolderNamed(int pid);

/// How long a take waits while another process holds the lock, and whom it tells when that is long.
struct LockWait
{
    std::chrono::milliseconds limit;
    /// Told once, when the wait has lasted `kLongLockWait`, of the holder's pid (0 when the system cannot tell it).
    std::function<void(int holderPid)> onLongWait;
};

/// How long a wait for a lock lasts before it is said.
inline constexpr std::chrono::milliseconds kLongLockWait{1000};

class FileLock
{
public:
    /// Takes the lock on `path`, making the file when there is none, waiting at most `wait.limit` while another
    /// process holds it; on failure `error` says why and nothing is held: std::errc::timed_out when the wait ran
    /// out, and HolderPid() then names the holder. Where the file system keeps no locks, the file is made and
    /// nothing is held, without an error: the processes of the folder then cannot keep each other out, but they
    /// still work.
    FileLock(const std::filesystem::path& path, const LockWait& wait, std::error_code& error);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// After a wait that ran out: the process that held the lock, 0 when the system cannot tell it.
    int HolderPid() const { return m_holderPid; }

private:
    int m_descriptor = -1;
    int m_holderPid = 0;
};

} // namespace util
