#include "platform/os/Log.h"

#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLogName = "system.log";

void WriteAll(int descriptor, const std::string& text)
{
    for (size_t written = 0; written < text.size();) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0)
            return;
        written += static_cast<size_t>(count);
    }
}

} // namespace

int logMsg(const char* format, ...)
{
    if (!format)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = util::VPrintf(format, arguments);
    va_end(arguments);

    static std::mutex lock;
    static const int log =
        ::open((util::StateRoot() / kLogName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::scoped_lock guard(lock);
    WriteAll(STDERR_FILENO, text);
    if (log >= 0)
        WriteAll(log, text);
    return static_cast<int>(text.size());
}
