// Keeps the bytes of a damaged file beside it before the file is written anew, so that what could not be read is
// not lost with it.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace util {

/// Writes `content` to a new file "NAME.damaged-N" beside `path`, N the lowest from 1 that names no file yet, and
/// flushes it to the disk. A file that is there is never written over, so every earlier copy stays. `kept` is the
/// copy's name, or on failure the name it was to have; on failure no copy is left.
std::error_code KeepDamaged(const std::filesystem::path& path, std::string_view content, std::filesystem::path& kept);

} // namespace util
