// The controller's disk: every file call maps its path here, and no path leaves $QV_ROOT/disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os {

/// The host path of a controller path: "/c/qv-rt.ini" is $QV_ROOT/disk/c/qv-rt.ini, "\" separates like "/", and a
/// relative path starts at the disk's root. Nothing when the path would leave the disk, by ".." above the root or
/// through a symbolic link, or when it is empty or holds a NUL.
std::optional<std::filesystem::path> MapPath(std::string_view controllerPath);

/// Why MapPath answers nothing for a path that names an entry of the disk: a symbolic link to nothing, one that leads
/// out of the disk, or a loop of links ("is a symbolic link to nothing (/c/gone.ini)"). Nothing when MapPath maps the
/// path, or when nothing is there.
std::optional<std::string> WhyUnmapped(std::string_view controllerPath);

/// As MapPath, for calls on the folder entry itself (unlink, remove, rename, rmdir): the folders on the way are
/// resolved, but a link at the end is the entry and not what it points to, so removing a link keeps its target.
/// Nothing for the disk's root.
std::optional<std::filesystem::path> MapEntryPath(std::string_view controllerPath);

} // namespace os
