// Replaces a file whole or not at all: the new content is written beside it, flushed, and renamed over it.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace util {

/// Writes `content` to a sibling temporary file and renames it to `path`. On failure the old file is untouched,
/// the temporary file is gone, and the error says why.
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content);

} // namespace util
