// The error of the system call that failed last, as an error code.
#pragma once

#include <cerrno>
#include <system_error>

namespace util {

/// What errno says of the last call that failed on this thread.
inline std::error_code LastError()
{
    return {errno, std::generic_category()};
}

} // namespace util
