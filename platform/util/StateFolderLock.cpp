#include "platform/util/StateFolderLock.h"

#include "platform/util/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {
namespace {

/// A holder that ends between a refused take and the question who holds it leaves the lock free; the next take can
/// lose to another starter in turn, so the two are tried a few times.
constexpr int kAttempts = 4;

struct flock WholeFile(short type)
{
    struct flock range
    {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

} // namespace

StateFolderLock::StateFolderLock(const std::filesystem::path& path)
{
    // A record lock, not flock(): only a record lock has the kernel report the holder's pid. It is the process's, so
    // this process must open the file nowhere else, or closing that descriptor would drop the lock.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) {
        const int error = errno;
        m_error = {error, std::generic_category()};
        // Refused where the file is missing and could only be made in a folder that this user may not write to.
        struct stat file
        {};
        m_folderReadOnly = error == EROFS || (error == EACCES && ::lstat(path.c_str(), &file) != 0 &&
                                              ::access(path.parent_path().c_str(), W_OK) != 0);
        m_isLink = error == ELOOP && ::lstat(path.c_str(), &file) == 0 && S_ISLNK(file.st_mode);
        return;
    }
    int error = EAGAIN;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct flock take = WholeFile(F_WRLCK);
        if (::fcntl(descriptor, F_SETLK, &take) == 0) {
            m_descriptor = descriptor;
            return;
        }
        if (errno != EACCES && errno != EAGAIN) {
            error = errno;
            break;
        }
        struct flock holder = WholeFile(F_WRLCK);
        if (::fcntl(descriptor, F_GETLK, &holder) != 0) {
            error = errno;
            break;
        }
        if (holder.l_type != F_UNLCK) {
            m_heldByAnother = true;
            m_holderPid = holder.l_pid > 0 ? holder.l_pid : 0;
            break;
        }
    }
    if (!m_heldByAnother)
        m_error = {error, std::generic_category()};
    ::close(descriptor);
}

bool StateFolderLock::LocksUnsupported() const
{
    return m_error && util::LocksUnsupported(m_error.value());
}

StateFolderLock::~StateFolderLock()
{
    // Closing the file gives the lock back.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace util
