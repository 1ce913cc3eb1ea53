#include "platform/util/StateFolderLock.h"

#include "platform/util/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {
namespace {

/// A holder that ends between a refused take and the question who holds it leaves the lock free; the next take can
/// lose to another starter in turn, so the two are tried a few times.
constexpr int kAttempts = 4;

} // namespace

StateFolderLock::StateFolderLock(const std::filesystem::path& path)
{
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
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (LockRetrying(descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_descriptor = descriptor;
            m_heldByAnother = false;
            return;
        }
        if (errno != EWOULDBLOCK) {
            m_error = {errno, std::generic_category()};
            m_heldByAnother = false;
            break;
        }
        m_heldByAnother = true;
        m_holderPid = FlockHolderPid(descriptor);
        if (m_holderPid > 0)
            break;
    }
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
