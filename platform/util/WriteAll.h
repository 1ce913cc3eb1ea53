// Writes a whole text to an open file, however many calls it takes.
#pragma once

#include <string_view>
#include <system_error>

namespace util {

/// Writes all of `content` to the open file `descriptor`, going on where a signal or a short write stops a call; the
/// error that kept it from the end, or none.
std::error_code WriteAll(int descriptor, std::string_view content);

} // namespace util
