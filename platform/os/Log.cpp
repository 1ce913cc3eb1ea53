#include "platform/os/Log.h"

#include "platform/util/LastError.h"
#include "platform/util/SaidOnce.h"
#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"
#include "platform/util/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLogName = "system.log";

/// The log file, opened at the first line. Its own failures can only go to standard error, once each, so that a log
/// that cannot be kept does not repeat itself with every line.
class LogFile
{
public:
    LogFile() : m_path(util::StateRoot() / kLogName)
    {
        m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_descriptor < 0)
            Report("cannot be opened", util::LastError());
    }

    void Write(const std::string& text)
    {
        if (m_descriptor < 0)
            return;
        const std::error_code error = util::WriteAll(m_descriptor, text);
        if (error && m_writeFailed.First())
            Report("could not be written", error);
    }

private:
    void Report(const char* what, std::error_code error) const
    {
        util::WriteAll(STDERR_FILENO, "system.log: " + m_path.string() + " " + what + ": " + error.message() +
                                          "; the log goes to standard error only\n");
    }

    std::filesystem::path m_path;
    int m_descriptor = -1;
    util::SaidOnce m_writeFailed;
};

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
    const std::scoped_lock guard(lock);
    // Never destroyed: modules log while the process ends, after the statics of this library are gone.
    static LogFile* const log = new LogFile;
    util::WriteAll(STDERR_FILENO, text);
    log->Write(text);
    return static_cast<int>(text.size());
}
