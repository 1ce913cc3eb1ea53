// Replaces a file whole or not at all: the new content is written beside it, flushed, and renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace util {

/// Writes `content` to a side file "NAME.replacing-XXXXXX" beside `path` and renames it to `path`. On failure the
/// old file is untouched, the side file is gone, and the error says why. The writer holds a lock on its side file
/// until the rename, so a side file whose lock is free was left by a writer that ended before it was done.
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content);

/// Removes the side files below `folder` and its subfolders that no writer holds any more: those of writers that were
/// killed, or lost power, between writing and renaming. A side file that a live writer holds stays. Returns how many
/// it removed.
size_t RemoveAbandonedSideFiles(const std::filesystem::path& folder);

} // namespace util
