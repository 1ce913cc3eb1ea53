// Replaces a file whole or not at all: the new content is written to a side file, flushed, and renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace util {

/// The folder of the state folder's own that writers make their side files in. The system makes it with the mark
/// `kSideFileFolderMark` in it and then alone writes there, so a side file left there is known to be one of a write
/// that did not finish, whatever its name. A folder of that name without the mark, or a link, is the user's: no
/// writer uses it and no sweep looks into it. Only an empty one, such as a making that was cut off, is made anew.
inline constexpr std::string_view kSideFileFolder = "side-files";
inline constexpr std::string_view kSideFileFolderMark = ".qv-side-files";

/// Writes `content` to a side file "NAME.replacing-XXXXXX" and renames it to `path`. The side file lies in the state
/// folder's side-file folder when that is on the target's file system, so that the rename stays atomic; otherwise,
/// or when that folder cannot be used, beside the target, where no sweep ever looks. On failure the old file is
/// untouched, the side file is gone, and the error says why. The writer holds a lock on its side file until the
/// rename, so a side file whose lock is free was left by a writer that ended before it was done; where the file
/// system keeps no locks, the writer writes without one.
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content);

/// What a sweep of the side-file folder came to.
struct SideFileSweep
{
    size_t removed = 0;
    /// Something that this system did not make stands where the side-file folder belongs: it was left alone, and
    /// writers make their side files beside their targets.
    bool foreignFolder = false;
    /// Why the file system refused to lock a side file, where it keeps no locks: the sweep then removes none, as it
    /// cannot tell a write under way from one that was cut off.
    std::error_code lockError;
};

/// Removes from the side-file folder of the state folder `stateFolder` the side files that no writer holds any more:
/// those of writers that were killed, or lost power, between writing and renaming. A side file that a live writer
/// holds, or that cannot be locked at all, stays, and nothing outside that folder is touched.
SideFileSweep RemoveAbandonedSideFiles(const std::filesystem::path& stateFolder);

} // namespace util
