#include "platform/util/ReadFile.h"

#include "platform/util/LastError.h"
#include "platform/util/ScopeExit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {
namespace {

/// How much more room each read is given; the files read whole are small.
constexpr size_t kStep = 16 * 1024;

} // namespace

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const std::error_code failure = LastError();
        // A link to nothing is there, and what it stands for cannot be read.
        struct stat entry;
        if (failure != std::errc::no_such_file_or_directory || ::lstat(path.c_str(), &entry) == 0)
            error = failure;
        return std::nullopt;
    }
    const ScopeExit closing([descriptor] { ::close(descriptor); });
    // Read straight into the text, not through a buffer on the stack: tasks may have small stacks.
    std::string bytes;
    for (size_t size = 0;;) {
        bytes.resize(size + kStep);
        const ssize_t count = ::read(descriptor, bytes.data() + size, kStep);
        if (count == 0) {
            bytes.resize(size);
            return bytes;
        }
        if (count > 0)
            size += static_cast<size_t>(count);
        else if (errno != EINTR) {
            error = LastError();
            return std::nullopt;
        }
    }
}

} // namespace util
