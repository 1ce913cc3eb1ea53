#include "platform/util/FileLock.h"

#include "platform/util/LastError.h"
#include "platform/util/SaidOnce.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace util {
namespace {

/// Where Linux lists the file locks that processes hold, one a line:
///     1: FLOCK  ADVISORY  WRITE 4242 08:02:1311 0 EOF
/// with "->" after the number for a process that waits for the lock above it.
constexpr const char* kLockList = "/proc/locks";

/// The first look again at a lock that another holds comes soon, since most holders are done in moments; later
/// ones grow to this, so a long wait costs little.
constexpr std::chrono::milliseconds kFirstPoll{1};
constexpr std::chrono::milliseconds kLongestPoll{50};

} // namespace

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

int FlockHolderPid(int descriptor)
{
    struct stat file
    {};
    if (::fstat(descriptor, &file) != 0)
        return 0;
    std::ostringstream wanted;
    wanted << std::hex;
    wanted.width(2);
    wanted.fill('0');
    wanted << major(file.st_dev) << ':';
    wanted.width(2);
    wanted << minor(file.st_dev) << ':' << std::dec << file.st_ino;
    std::ifstream list(kLockList);
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK")
            continue; // a waiter ("->"), or a record lock, which flock() never meets
        if (!(fields >> mode >> access >> pid >> device) || device != wanted.str())
            continue;
        return pid > 0 ? static_cast<int>(pid) : 0;
    }
    return 0;
}

std::string HolderNamed(int pid)
{
    return pid > 0 ? "process " + std::to_string(pid)
                   : std::string("a process on another machine or in another container");
}

FileLock::FileLock(const std::filesystem::path& path, const LockWait& wait, std::error_code& error)
{
    error.clear();
    m_descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_descriptor < 0) {
        error = LastError();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto poll = kFirstPoll;
    SaidOnce told;
    while (LockRetrying(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (LocksUnsupported(errno))
            return;
        if (errno != EWOULDBLOCK) {
            error = LastError();
            break;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= wait.limit) {
            m_holderPid = FlockHolderPid(m_descriptor);
            error = std::make_error_code(std::errc::timed_out);
            break;
        }
        if (waited >= kLongLockWait && told.First()) {
            if (wait.onLongWait)
                wait.onLongWait(FlockHolderPid(m_descriptor));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait.limit - waited);
        std::this_thread::sleep_for(std::min({poll, left + std::chrono::milliseconds(1)}));
        poll = std::min(poll * 2, kLongestPoll);
    }
    if (error) {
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
