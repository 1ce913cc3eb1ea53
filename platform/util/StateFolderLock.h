// The lock by which one program at a time may hold a state folder as its own. It is the lock of FileLock, taken on
// the open file and found held the same way, but never waited for. The kernel drops it when the holder's file is
// closed, so no stale lock outlives a killed holder; the file is opened close-on-exec, so no program that the holder
// starts keeps it.
#pragma once

#include <filesystem>
#include <system_error>

namespace util {

class StateFolderLock
{
public:
    /// Takes the lock on the file `path`, making the file when there is none, or finds out who holds it; never
    /// waits. Nothing is written into the file, so it holds no pid that could outlive its holder.
    explicit StateFolderLock(const std::filesystem::path& path);
    ~StateFolderLock();
    StateFolderLock(const StateFolderLock&) = delete;
    StateFolderLock& operator=(const StateFolderLock&) = delete;

    bool Held() const { return m_descriptor >= 0; }
    /// Whether another process holds the lock.
    bool HeldByAnother() const { return m_heldByAnother; }
    /// The process that holds the lock when another one does, as FlockHolderPid finds it; 0 when the system cannot
    /// tell it or none holds it. HolderNamed words it.
    int HolderPid() const { return m_holderPid; }
    /// Why the lock could be neither taken nor found held: the file could not be opened, or its file system keeps
    /// no locks.
    std::error_code Error() const { return m_error; }
    /// Whether the lock failed only because the file system keeps no locks at all, so that no process could take it.
    bool LocksUnsupported() const;
    /// Whether the lock failed because the file is a symbolic link, wherever it points: the lock does not follow one,
    /// as the file it leads to may be another folder's.
    bool IsLink() const { return m_isLink; }
    /// Whether the lock failed because the folder can only be read: a read-only file system, or a folder without the
    /// file that this user may not write to.
    bool FolderReadOnly() const { return m_folderReadOnly; }

private:
    int m_descriptor = -1;
    bool m_heldByAnother = false;
    int m_holderPid = 0;
    std::error_code m_error;
    bool m_folderReadOnly = false;
    bool m_isLink = false;
};

} // namespace util
