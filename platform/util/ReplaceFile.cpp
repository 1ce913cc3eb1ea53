#include "platform/util/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/util/ScopeExit.h"

namespace util {
namespace {

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

} // namespace

std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content)
{
    std::string temporary = path.string() + ".XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return LastError();
    bool renamed = false;
    ScopeExit cleanup([&] {
        if (!renamed)
            unlink(temporary.c_str());
    });

    std::error_code error;
    for (std::string_view rest = content; !rest.empty() && !error;) {
        const ssize_t written = write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno != EINTR)
            error = LastError();
        else if (written > 0)
            rest.remove_prefix(static_cast<size_t>(written));
    }
    if (!error && fsync(descriptor) != 0)
        error = LastError();
    if (close(descriptor) != 0 && !error)
        error = LastError();
    if (!error && fchmodat(AT_FDCWD, temporary.c_str(), 0644, 0) != 0)
        error = LastError();
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = LastError();
    renamed = !error;
    return error;
}

} // namespace util
