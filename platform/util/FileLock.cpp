#include "platform/util/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace util {

bool LocksUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

int LockRetrying(int descriptor, int operation)
{
    int result;
    do
        result = ::flock(descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

FileLock::FileLock(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    m_descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_descriptor < 0) {
        error = {errno, std::generic_category()};
        return;
    }
    if (LockRetrying(m_descriptor, LOCK_EX) != 0 && !LocksUnsupported(errno)) {
        error = {errno, std::generic_category()};
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

FileLock::~FileLock()
{
    // Closing the file gives the lock back.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace util
