// Replaces a file whole or not at all: the new content is written to a side file, flushed, and renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace util {

/// The folder that writers make their side files in, at the top of each file system of the state folder: the state
/// folder itself, and a disk or card mounted below it. The system makes it with the mark `kSideFileFolderMark` in it
/// and then alone writes there, so a side file left there is known to be one of a write that did not finish, whatever
/// its name. A folder of that name without the mark, or a link, is the user's: no writer uses it and no sweep looks
/// into it. Only an empty one, such as a making that was cut off, is made anew.
inline constexpr std::string_view kSideFileFolder = "side-files";
inline constexpr std::string_view kSideFileFolderMark = ".qv-side-files";

/// Writes `content` to a side file "NAME.replacing-XXXXXX" and renames it to `path`. The side file lies in the
/// side-file folder of the target's file system, so that the rename stays atomic; when that folder cannot be used, or
/// the target lies outside the state folder, beside the target, where no sweep removes it. On failure the old file is
/// untouched, the side file is gone, and the error says why. The writer holds a lock on its side file until the
/// rename, so a side file whose lock is free was left by a writer that ended before it was done; where the file
/// system keeps no locks, the writer writes without one.
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content);

/// The file that a rewrite of the state folder's own file `path` (the registry, the store) replaces: where a symbolic
/// link there leads, so that a rewrite keeps the link and writes the file the user keeps elsewhere, else `path`
/// itself. `outside` tells whether that file lies outside the state folder, which the caller says once.
std::filesystem::path FileBehindLink(const std::filesystem::path& path, bool& outside);

/// Where the symbolic links from `path` lead, followed one by one as far as they go, to nothing too, made canonical
/// as far as it exists; `path` when it is no link, and nothing for a loop or a link that cannot be read.
std::optional<std::filesystem::path> WhereLinksLead(const std::filesystem::path& path);

/// What a sweep of the side-file folders came to.
struct SideFileSweep
{
    size_t removed = 0;
    /// Where something that this system did not make stands in place of a side-file folder: it was left alone, and
    /// writers to that file system make their side files beside their targets.
    std::vector<std::filesystem::path> foreignFolders;
    /// Files named as side files on a file system with no side-file folder of the system's own: they cannot be told
    /// from the user's files, and none is removed.
    struct Beside
    {
        /// The top folder of the file system.
        std::filesystem::path fileSystem;
        size_t count = 0;
        /// How many folders hold them, and the first few of those.
        size_t folderCount = 0;
        std::vector<std::filesystem::path> folders;
        /// Whether the sweep stopped counting before it had gone through every folder, so that a big disk does not
        /// slow a start: there may be more.
        bool cut = false;
    };
    std::vector<Beside> besideTargets;
    /// Why the file system refused to lock a side file in the side-file folder `lockRefusedIn`, where it keeps no
    /// locks: the sweep then removes none there, as it cannot tell a write under way from one that was cut off.
    std::error_code lockError;
    std::filesystem::path lockRefusedIn;
};

/// Removes from the side-file folders of the state folder `stateFolder` (its own, and those at the top of each file
/// system mounted below it) the side files that no writer holds any more: those of writers that were killed, or
/// lost power, between writing and renaming. A side file that a live writer holds, or that cannot be locked at all,
/// stays, and nothing outside those folders is touched. Each folder is opened once and gone through by its
/// descriptor, so a link put in its place meanwhile leads nowhere.
SideFileSweep RemoveAbandonedSideFiles(const std::filesystem::path& stateFolder);

} // namespace util
