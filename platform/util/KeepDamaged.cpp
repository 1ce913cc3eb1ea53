#include "platform/util/KeepDamaged.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/util/LastError.h"
#include "platform/util/ScopeExit.h"
#include "platform/util/WriteAll.h"

namespace util {
namespace {

constexpr std::string_view kKeptMark = ".damaged-";
/// More copies than anyone keeps: past it a name is refused rather than sought on.
constexpr unsigned kMostCopies = 9999;

} // namespace

std::error_code KeepDamaged(const std::filesystem::path& path, std::string_view content, std::filesystem::path& kept)
{
    int descriptor = -1;
    for (unsigned number = 1; descriptor < 0; ++number) {
        if (number > kMostCopies)
            return std::make_error_code(std::errc::file_exists);
        kept = path.string() + std::string(kKeptMark) + std::to_string(number);
        descriptor = open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST)
            return LastError();
    }
    bool done = false;
    ScopeExit cleanup([&] {
        close(descriptor);
        if (!done)
            unlink(kept.c_str());
    });

    std::error_code error = WriteAll(descriptor, content);
    // What the file system could not store shows here, before the caller goes on to write over the original.
    if (!error && fsync(descriptor) != 0)
        error = LastError();
    done = !error;
    return error;
}

} // namespace util
