// Reads a file whole, telling a file that is not there from one that is there but cannot be read, so that a reader
// never takes an unreadable file for an empty one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace util {

/// The bytes of the file at `path`. Nothing when no file is there, with `error` clear; nothing too when one is there
/// but cannot be read whole (no permission, a folder, a symbolic link to nothing, a read error), with the system's
/// error in `error`.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::error_code& error);

} // namespace util
