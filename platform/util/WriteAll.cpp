#include "platform/util/WriteAll.h"

#include "platform/util/LastError.h"

#include <unistd.h>

#include <cerrno>

namespace util {

std::error_code WriteAll(int descriptor, std::string_view content)
{
    for (std::string_view rest = content; !rest.empty();) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return LastError();
        // A file that takes nothing would keep the loop going for ever.
        if (written == 0)
            return std::make_error_code(std::errc::io_error);
        rest.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

} // namespace util
